/*
 * Tests how a picture is reduced to at most 256 colours and how a level's preview picture is
 * captured and shown. A capture runs as a chain: startLevel prepares the target texture, start
 * arms the capture, the next step hands a request to the host, and a later step finds it done,
 * reduces the colours and fills level.preview. FakeHost and grab play the host's part, so a test
 * decides on which step the frame arrives. The request's status is the state both sides share, and
 * captureDelay and previewTime show which stage the capture has reached.
 */
#include "game/Thumbnail.h"

#include "level/Level.h"
#include "platform/GameLoop.h"
#include "render/Texture.h"
#include "tools/recording_renderer/RecordingRenderer.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// Stands in for the game loop: a request goes pending; the test plays the grab.
class FakeHost : public ThumbnailHost {
public:
    // A replaced request goes idle, which is how its owner learns that it was dropped. This
    // happens before the new one is marked pending, so handing in the same request twice leaves it
    // pending. Null withdraws the current request and is not counted.
    void requestFrameCapture(FrameCaptureRequest* request) override {
        if (pending)
            pending->status = FrameCaptureRequest::kIdle;
        pending = request;
        if (request) {
            request->status = FrameCaptureRequest::kPending;
            ++requests;
        }
    }
    void setCaptureHiddenElementVisible(bool visible) override { elementVisible = visible; }
    void hideFrameRate() override { ++fpsHidden; }

    FrameCaptureRequest* pending = nullptr;
    int requests = 0;
    bool elementVisible = true;
    int fpsHidden = 0;
};

// Red is in the lowest byte and the alpha byte stays 0, so rgb(200, 10, 10) is 0x000A0AC8. Tests
// that expect an opaque pixel add 0xFF000000.
std::uint32_t rgb(int r, int g, int b) {
    return std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16;
}

TEST(Quantizer, FewColoursAreKeptExactlyWithOpaqueAlpha) {
    std::vector<std::uint32_t> pixels;
    // Blue is i itself, so the 200 colours are distinct and fit a palette of 256. The alpha of
    // 0x40 shows that the quantiser writes 0xFF rather than keeping what it was given.
    for (int i = 0; i < 200; ++i)
        pixels.push_back(rgb((i * 37) & 255, (i * 11) & 255, i) | 0x40000000u);
    std::vector<std::uint32_t> picture;
    // Five copies of 200 colours make the 1,000 pixels of a 100 x 10 picture.
    for (int k = 0; k < 5; ++k)
        picture.insert(picture.end(), pixels.begin(), pixels.end());
    quantizePicture(picture.data(), 100, 10, 100);
    for (std::size_t i = 0; i < picture.size(); ++i) {
        EXPECT_EQ(picture[i] >> 24, 0xFFu);
        ASSERT_EQ(picture[i] & 0xFFFFFFu, pixels[i % pixels.size()] & 0xFFFFFFu) << i;
    }
    // The free list is global, so nodes left on it would carry over into the next picture.
    EXPECT_EQ(gOctreeFreeList, nullptr);
}

TEST(Quantizer, ManyColoursBecomeAtMost256AndTheTreeStaysBounded) {
    // A gradient of 3,000 distinct colours, in a texture padded to 128 x 64.
    const int w = 100, h = 30, stride = 128;
    // The filler marks texels outside the picture: columns 100 to 127 and rows 30 to 63.
    std::vector<std::uint32_t> picture(std::size_t(stride) * 64, 0xDEADBEEFu);
    // Red is x * 2 (at most 198) and green is y * 8 (at most 232). Neither wraps, so each of the
    // 100 * 30 positions has a colour of its own whatever the blue byte is.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            picture[std::size_t(y) * stride + x] = rgb(x * 2, y * 8, (x * 7 + y * 13) & 255);
    quantizePicture(picture.data(), w, h, stride);
    std::set<std::uint32_t> colours;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = picture[std::size_t(y) * stride + x];
            EXPECT_EQ(p >> 24, 0xFFu);
            colours.insert(p);
        }
    // The lower bound catches a quantiser that merges far too much and would still pass the limit
    // of 256.
    EXPECT_LE(colours.size(), 256u);
    EXPECT_GT(colours.size(), 64u);
    // Rows past the picture's height are left alone.
    EXPECT_EQ(picture[std::size_t(h) * stride], 0xDEADBEEFu);
}

TEST(Quantizer, NearestEntryTakesTheFirstOfEquallyNearEntries) {
    // The entries are out of order on purpose: 30 comes before 20, so a tie at 25 shows that the
    // index decides and not the colour value.
    const std::uint32_t palette[4] = {rgb(0, 0, 0), rgb(10, 0, 0), rgb(30, 0, 0), rgb(20, 0, 0)};
    struct Case {
        std::uint32_t pixel;
        int expected;
    } cases[] = {
        {rgb(5, 0, 0), 0},   // 0 and 10 equally near: the lower index
        {rgb(25, 0, 0), 2},  // 30 (index 2) before 20 (index 3)
        {rgb(19, 0, 0), 3},
        {rgb(10, 0, 0) | 0xFF000000u, 1}, // alpha is ignored at 24 bits
    };
    for (const Case& c : cases)
        EXPECT_EQ(nearestPaletteColour(c.pixel, palette, 4), c.expected);
    // At 32 bits the alpha byte counts too.
    const std::uint32_t withAlpha[2] = {rgb(10, 0, 0) | 0xFF000000u, rgb(10, 0, 0)};
    // At the default 24 bits both entries are at distance 0 and the first wins; at 32 bits the
    // second also matches the pixel's alpha of 0.
    EXPECT_EQ(nearestPaletteColour(rgb(10, 0, 0), withAlpha, 2), 0);
    EXPECT_EQ(nearestPaletteColour(rgb(10, 0, 0), withAlpha, 2, 32), 1);
    // An empty palette also gives 0, so the result alone does not tell that an entry was found.
    EXPECT_EQ(nearestPaletteColour(rgb(1, 2, 3), palette, 0), 0);
}

class CaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The preview is emptied first, so a picture found there later must come from the capture.
        level.preview.width = 0;
        level.preview.pixels.reset();
        capture.startLevel(&level, host);
    }
    // The game loop's grab: the frame is a few flat colours.
    void grab() {
        // A failed ASSERT here leaves grab but not the calling test. Rows are paddedWidth texels
        // apart, which may be more than the width.
        Texture* t = capture.target();
        ASSERT_NE(t, nullptr);
        for (std::uint32_t y = 0; y < t->height; ++y)
            for (std::uint32_t x = 0; x < t->width; ++x)
                t->pixels[y * t->paddedWidth + x] = x < t->width / 2 ? rgb(200, 10, 10)
                                                                     : rgb(10, 10, 200);
        // The host lets go of the finished request. If it stayed in pending, the next
        // requestFrameCapture would turn its kDone back to kIdle.
        host.pending->status = FrameCaptureRequest::kDone;
        host.pending = nullptr;
    }
    RecordingRenderer renderer;
    Level level;
    FakeHost host;
    ThumbnailCapture capture;
};

// Follows captureDelay through one capture: 1 once armed, -1 while the request is out, 0 when
// finished. step returns true for as long as play has to stand still, including the step that
// takes the picture.
TEST_F(CaptureTest, SpaceCountsRequestsGrabsQuantisesAndShows) {
    ASSERT_NE(capture.target(), nullptr);
    EXPECT_EQ(capture.target()->width, std::uint32_t(kDefaultPreviewWidth));
    EXPECT_FALSE(capture.step(16, 0.016f, &level, host)); // idle: play goes on
    ASSERT_TRUE(capture.start(host));
    EXPECT_EQ(capture.captureDelay, 1.0f);
    EXPECT_FALSE(host.elementVisible);
    EXPECT_FALSE(capture.start(host)); // a second Space does nothing
    // Next step: the request goes out and the level is marked modified.
    level.modified = false;
    EXPECT_TRUE(capture.step(16, 0.016f, &level, host));
    EXPECT_EQ(capture.captureDelay, -1.0f);
    EXPECT_EQ(host.requests, 1);
    EXPECT_TRUE(level.modified);
    EXPECT_EQ(capture.request().status, FrameCaptureRequest::kPending);
    EXPECT_FALSE(capture.start(host));
    // Not grabbed yet: still frozen, checked again.
    EXPECT_TRUE(capture.step(16, 0.016f, &level, host));
    EXPECT_EQ(capture.captureDelay, -1.0f);
    grab();
    EXPECT_TRUE(capture.step(16, 0.016f, &level, host));
    EXPECT_EQ(capture.captureDelay, 0.0f);
    EXPECT_EQ(capture.previewTime, 2.0f);
    EXPECT_TRUE(host.elementVisible);
    EXPECT_EQ(capture.request().status, FrameCaptureRequest::kIdle);
    ASSERT_EQ(level.preview.width, kDefaultPreviewWidth);
    // grab wrote these colours with alpha 0, so the 0xFF shows that the pixels went through the
    // quantiser. The two indexes are the ends of the first row, one in each colour half.
    EXPECT_EQ(level.preview.pixels[0], rgb(200, 10, 10) | 0xFF000000u);
    EXPECT_EQ(level.preview.pixels[kDefaultPreviewWidth - 1], rgb(10, 10, 200) | 0xFF000000u);
    // The preview counts down in seconds while play goes on.
    EXPECT_FALSE(capture.step(16, 0.5f, &level, host));
    EXPECT_EQ(capture.previewTime, 1.5f);
    // And a new capture may start again.
    EXPECT_TRUE(capture.start(host));
}

// An idle status while captureDelay is -1 means the request was lost. The step that notices it
// still returns true but shows the hidden element again; play goes on from the step after.
TEST_F(CaptureTest, ADroppedRequestReturnsToIdleWithoutAPreview) {
    ASSERT_TRUE(capture.start(host));
    capture.step(16, 0.016f, &level, host);
    host.requestFrameCapture(nullptr); // a newer request drops ours
    EXPECT_EQ(capture.request().status, FrameCaptureRequest::kIdle);
    EXPECT_TRUE(capture.step(16, 0.016f, &level, host));
    EXPECT_EQ(capture.captureDelay, 0.0f);
    EXPECT_EQ(capture.previewTime, 0.0f);
    EXPECT_TRUE(host.elementVisible);
    EXPECT_FALSE(capture.step(16, 0.016f, &level, host));
}

TEST_F(CaptureTest, ALevelStartWithdrawsAPendingRequestAndEndsThePreview) {
    ASSERT_TRUE(capture.start(host));
    capture.step(16, 0.016f, &level, host);
    ASSERT_NE(host.pending, nullptr);
    Level other;
    // The request has to be withdrawn with the level change, or the grab would deliver a frame for
    // a level that is no longer current.
    capture.startLevel(&other, host);
    EXPECT_EQ(host.pending, nullptr);
    EXPECT_EQ(capture.captureDelay, 0.0f);
    EXPECT_EQ(capture.previewTime, 0.0f);
    EXPECT_TRUE(host.elementVisible);
    capture.startLevel(nullptr, host);
    EXPECT_FALSE(capture.start(host)); // no level, no target
}

// The sprite is 256 x 184, so on 800 x 600 it starts at (800 - 256) / 2 = 272 and (600 - 184) / 2
// = 208. The frame's lines are 2 wide and run one unit outside it, from 271, 207 to 529, 393.
TEST_F(CaptureTest, PreviewIsCentredFramedGreenAndFadesInItsLastSecond) {
    ASSERT_TRUE(capture.start(host));
    capture.step(16, 0.016f, &level, host);
    grab();
    capture.step(16, 0.016f, &level, host);
    struct Case {
        float time;
        // Alpha is the remaining time times 255, held at 255 above one second; 0.5 gives 127.5,
        // cut to 127.
        std::uint32_t alpha;
    } cases[] = {{2.0f, 255}, {1.0f, 255}, {0.5f, 127}};
    for (const Case& c : cases) {
        capture.previewTime = c.time;
        renderer.clearCalls();
        capture.draw(renderer, 800, 600);
        const auto sprites = renderer.callsNamed("drawSpriteTinted");
        ASSERT_EQ(sprites.size(), 1u);
        EXPECT_EQ(sprites[0].colours[0], c.alpha << 24 | 0xFFFFFFu);
        const std::vector<float> rect(sprites[0].values.begin(), sprites[0].values.begin() + 4);
        EXPECT_EQ(rect, (std::vector<float>{272, 208, 528, 392}));
        const auto lines = renderer.callsNamed("drawLineWidth");
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[0].color, c.alpha << 24 | 0x00F900u);
        EXPECT_EQ(lines[0].values, (std::vector<float>{271, 207, 529, 207, 2}));
        // The third line is the bottom edge, drawn from right to left as the frame goes round.
        EXPECT_EQ(lines[2].values, (std::vector<float>{529, 393, 271, 393, 2}));
        EXPECT_EQ(capture.target()->blendMode, 0);
    }
    // A preview time of 0 means that there is nothing to show, so no sprite may be drawn.
    capture.previewTime = 0.0f;
    renderer.clearCalls();
    capture.draw(renderer, 800, 600);
    EXPECT_EQ(renderer.countOf("drawSpriteTinted"), 0);
}

} // namespace
