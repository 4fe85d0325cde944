#include "core/Stream.h"
#include "scene/Model.h"
#include "scene/SceneNode.h"
#include "render/GLRenderer.h"
#include "tools/effectassets/parts/PlayModels.h"

#include <gtest/gtest.h>

namespace {

// The generated play models read back through the game's own model reader with every export
// and named node the drawing looks up.
TEST(PlayModels, ReadBackWithEveryExportAndName) {
    GLRenderer renderer(800, 600); // no device: the buffers stay in client memory
    const std::vector<std::uint8_t> bytes = writeGd(makePlayModels());
    ASSERT_FALSE(bytes.empty());
    MemoryStream stream(bytes.data(), 0, int(bytes.size()));
    std::unique_ptr<ModelSet> set = readModelSet(stream);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->meshes.size(), 3u + 1u + 20u);
    for (const char* name : {"1", "missile", "bullet", "sky", "capsule_0", "capsule_19"})
        EXPECT_NE(set->findMesh(name), nullptr) << name;
    const SceneNode* ball = set->findMesh("1");
    ASSERT_NE(ball->firstChild, nullptr);
    EXPECT_EQ(ball->firstChild->typeId(), kNodeGeometry);
}

} // namespace
