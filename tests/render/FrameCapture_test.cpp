/*
 * Checks that deleting a FrameCaptureRequest also removes its target from gTextureList, and that a
 * request without a target starts idle.
 */
#include <gtest/gtest.h>

#include "platform/GameLoop.h"
#include "platform/Renderer.h"
#include "render/Texture.h"

TEST(FrameCaptureRequest, DeletesItsTarget) {
    auto* request = new FrameCaptureRequest;
    request->target = createTextureOfKind(kMemoryTextureKind, 4, 4, nullptr);
    const Texture* target = request->target;
    bool listed = false;
    {
        // The lock lasts only for this block, so it is released before the delete changes the
        // list.
        const TextureListLock lock;
        for (const Texture* t = gTextureList; t; t = t->next) {
            listed = listed || t == target;
        }
    }
    EXPECT_TRUE(listed);
    delete request;
    const TextureListLock lock;
    for (const Texture* t = gTextureList; t; t = t->next) {
        // Only the address is compared, because target has been deleted by now.
        EXPECT_NE(t, target);
    }
    FrameCaptureRequest empty; // no target: nothing to delete
    EXPECT_EQ(empty.status, FrameCaptureRequest::kIdle);
}
