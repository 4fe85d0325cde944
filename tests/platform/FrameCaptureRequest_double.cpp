#include <gtest/gtest.h>

#include "platform/GameLoop.h"

// The texture layer defines this destructor where Texture is complete; these tests link no
// texture layer, so they supply it, and never give a request a texture.
FrameCaptureRequest::~FrameCaptureRequest() {
    EXPECT_EQ(target, nullptr);
}
