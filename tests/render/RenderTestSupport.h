#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "os/gl/GLContext.h"
#include "platform/Renderer.h"
#include "render/GLRenderer.h"

// Back to an unlocked, stored mode of 0: the blend-mode word outlives every renderer.
inline void resetBlendWord() {
    Renderer::acceptBlendMode(kBlendUnlock);
    Renderer::acceptBlendMode(0);
}

// A GL renderer with a windowless device and an open frame in its 2D state.
class GLFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetBlendWord();
        renderer = std::make_unique<GLRenderer>(800, 600);
        ASSERT_TRUE(renderer->createDevice());
        ASSERT_TRUE(renderer->beginFrame(nullptr, 0xFF000000, kClearDepth));
        ASSERT_TRUE(renderer->begin2D());
    }
    void TearDown() override {
        if (renderer) {
            renderer->endFrame();
            renderer.reset();
        }
        resetBlendWord();
    }

    // The frame as drawn so far, RGBA rows top-down.
    std::vector<std::uint8_t> frame() const {
        std::vector<std::uint8_t> rgba;
        EXPECT_TRUE(os::readFrameRGBA(renderer->renderingContext(), rgba));
        return rgba;
    }
    // R, G, B of pixel (x, y) of the frame so far, as 0xRRGGBB.
    std::uint32_t rgbAt(int x, int y) const {
        const std::vector<std::uint8_t> rgba = frame();
        const std::size_t i = (static_cast<std::size_t>(y) * os::kFrameWidth + x) * 4;
        return std::uint32_t(rgba[i]) << 16 | std::uint32_t(rgba[i + 1]) << 8 | rgba[i + 2];
    }

    std::unique_ptr<GLRenderer> renderer;
};

// Each channel of a within tolerance of b (both 0xRRGGBB).
inline bool nearRgb(std::uint32_t a, std::uint32_t b, int tolerance = 2) {
    for (int shift = 0; shift <= 16; shift += 8) {
        const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        if (d > tolerance || d < -tolerance) {
            return false;
        }
    }
    return true;
}
