// The device side of the Direct3D 8 renderer: present parameters and mode scoring, creation
// fallbacks, the clip rect as the viewport, and a device lost between frames.

#include <memory>

#include "game/Sky.h"
#include "os/d3d8/Direct3D.h"
#include "render/D3D8BufferPool.h"
#include "render/D3D8Texture.h"
#include "tests/d3d8/D3D8TestSupport.h"
#include "tools/golden_support/Golden.h"

namespace {

using namespace os::d3d8;
using d3d8test::RendererTest;
using d3d8test::testAdapter;

// One choice of present parameters: the adapter's desktop and modes, the request (bits and
// windowed) and what must come out. When chosen is false the last five fields are placeholders
// that the loop does not compare.
struct PresentCase {
    const char* name;
    DisplayMode desktop;
    std::vector<DisplayMode> modes;
    // Indices into modes whose read fails.
    std::vector<std::uint32_t> unreadable;
    int bits;
    bool windowed;
    // The expected return value of choosePresentParameters.
    bool chosen;
    bool expectWindowed;
    std::uint32_t width, height;
    Format format;
    Format depth;
};

// Runs the real chooser against a fresh adapter and renderer for each case and compares the global
// gD3DPresentParameters it fills. The depth format follows the back buffer chosen, not the bits
// asked for: R5G6B5 goes with D16 and X8R8G8B8 with D24S8.
TEST(D3D8PresentParameters, WindowedOnTheDesktopFormatElseTheBestScoredMode) {
    const DisplayMode big{1280, 1024, 60, Format::X8R8G8B8};
    const DisplayMode small{640, 480, 60, Format::X8R8G8B8};
    // The order matters to the unreadable case: index 1 is the X8R8G8B8 mode, so losing it leaves
    // R5G6B5 and a D16 depth buffer although 32 bits were asked for.
    const std::vector<DisplayMode> both = {{800, 600, 60, Format::R5G6B5},
                                           {800, 600, 60, Format::X8R8G8B8}};
    const std::vector<PresentCase> cases = {
        {"windowed on a large desktop", big, both, {}, 32, true, true, true, 800, 600,
         Format::X8R8G8B8, Format::D24S8},
        {"windowed on a 16-bit desktop", {1280, 1024, 60, Format::R5G6B5}, both, {}, 16, true,
         true, true, 800, 600, Format::R5G6B5, Format::D16},
        {"a desktop smaller than the window goes full screen", small, both, {}, 32, true, true,
         false, 800, 600, Format::X8R8G8B8, Format::D24S8},
        {"32 bits prefers X8R8G8B8 (score 14) over R5G6B5", big, both, {}, 32, false, true, false,
         800, 600, Format::X8R8G8B8, Format::D24S8},
        {"16 bits prefers R5G6B5 and a D16 depth buffer", big, both, {}, 16, false, true, false,
         800, 600, Format::R5G6B5, Format::D16},
        {"the first of equal scores wins", big,
         {{800, 600, 60, Format::X8R8G8B8}, {800, 600, 60, Format::A8R8G8B8}}, {}, 32, false,
         true, false, 800, 600, Format::X8R8G8B8, Format::D24S8},
        {"an unreadable mode is skipped", big, both, {1}, 32, false, true, false, 800, 600,
         Format::R5G6B5, Format::D16},
        {"no size match still scores the format", big, {{1024, 768, 60, Format::X8R8G8B8}}, {},
         32, false, true, false, 1024, 768, Format::X8R8G8B8, Format::D24S8},
        {"no mode at all", big, {}, {}, 32, false, false, false, 0, 0, Format::Unknown,
         Format::Unknown},
        {"a desktop format no back buffer has", {1280, 1024, 60, Format::D16}, both, {}, 32, true,
         false, false, 0, 0, Format::Unknown, Format::Unknown},
    };
    for (const PresentCase& c : cases) {
        SCOPED_TRACE(c.name);
        AdapterConfig adapter = testAdapter();
        adapter.desktop = c.desktop;
        adapter.modes = c.modes;
        adapter.unreadableModes = c.unreadable;
        setAdapterForTest(adapter);
        D3D8Renderer renderer(800, 600);
        // Init is expected to succeed even with an empty mode list or an unusable desktop format;
        // those cases fail later, in choosePresentParameters.
        ASSERT_TRUE(renderer.init());
        // Emptied so that a value left by an earlier case cannot satisfy the checks below.
        gD3DPresentParameters = PresentParameters{};
        EXPECT_EQ(renderer.choosePresentParameters(800, 600, c.bits, 0, c.windowed), c.chosen);
        if (c.chosen) {
            const PresentParameters& p = gD3DPresentParameters;
            EXPECT_EQ(p.windowed, c.expectWindowed);
            EXPECT_EQ(p.backBufferWidth, c.width);
            EXPECT_EQ(p.backBufferHeight, c.height);
            EXPECT_EQ(p.backBufferFormat, c.format);
            EXPECT_EQ(p.autoDepthStencilFormat, c.depth);
            EXPECT_TRUE(p.enableAutoDepthStencil);
            EXPECT_EQ(p.backBufferCount, 0u);
            EXPECT_EQ(p.fullScreenRefreshRate, 0u);
        }
        clearAdapterForTest();
    }
}

// Both shader versions count. No vertex shader gives level 0 even with a pixel shader, a vertex
// shader alone gives 1, and both give 2; version 2 of each raises it no further.
TEST(D3D8Init, CapabilityLevelFromTheShaderVersions) {
    struct Case {
        std::uint32_t vs, ps;
        int level;
    };
    for (const Case& c : {Case{0, 1, 0}, Case{1, 0, 1}, Case{1, 1, 2}, Case{2, 2, 2}}) {
        AdapterConfig adapter = testAdapter();
        adapter.caps.vertexShaderMajor = c.vs;
        adapter.caps.pixelShaderMajor = c.ps;
        setAdapterForTest(adapter);
        {
            // The inner block destroys the renderer before the check that follows it, which looks
            // at the level left behind once no renderer exists.
            D3D8Renderer renderer(800, 600);
            ASSERT_TRUE(renderer.init());
            EXPECT_EQ(gD3DCapabilityLevel, c.level) << c.vs << "." << c.ps;
            // The game draws its sky layers and water at this level.
            EXPECT_EQ(drawCapabilityLevel(), c.level) << c.vs << "." << c.ps;
        }
        EXPECT_EQ(gD3DCapabilityLevel, 2) << "without a renderer the level is 2";
        clearAdapterForTest();
    }
}

// One failed read of the desktop mode is enough: init does not try again. createDevice after a
// failed init must return false, so a caller that ignores the first result still gets a clean
// refusal.
TEST(D3D8Init, AnUnreadableDesktopFailsInit) {
    AdapterConfig adapter = testAdapter();
    adapter.displayModeReadFailures = 1;
    setAdapterForTest(adapter);
    D3D8Renderer renderer(800, 600);
    EXPECT_FALSE(renderer.init());
    EXPECT_FALSE(renderer.createDevice());
    clearAdapterForTest();
}

// One run of createDevice: which behaviour flags and depth formats the adapter refuses, whether a
// device results, and the exact attempts made on the way.
struct FallbackCase {
    const char* name;
    bool hardware;
    std::vector<std::uint32_t> failingFlags;
    std::vector<Format> failingDepths;
    bool made;
    // Flags and depth format of each attempt in order, ending with the one that succeeds, if there
    // is one.
    std::vector<std::pair<std::uint32_t, Format>> attempts;
};

// The flags are the inner loop and the depth format the outer one. With hardware transform and
// lighting the flags go 0x144 (hardware), 0x184 (mixed), 0x124 (software); without it there is
// just 0x24. The format from the present parameters is tried first, then D16, D32 and D24S8.
TEST(D3D8CreateDevice, BehaviourFlagsThenDepthFormatsInOrder) {
    using F = Format;
    // In the fourth case D24S8 and D16 are refused for all three flags, which makes six failures;
    // D32 then fails with 0x144 and 0x184 and succeeds with 0x124, the ninth attempt. In the last
    // case D24S8 appears twice, once as the chosen format and once as the end of the fallback
    // list.
    const std::vector<FallbackCase> cases = {
        {"hardware first", true, {}, {}, true, {{0x144, F::D24S8}}},
        {"mixed, then software", true, {0x144, 0x184}, {}, true,
         {{0x144, F::D24S8}, {0x184, F::D24S8}, {0x124, F::D24S8}}},
        {"without hardware transform and lighting only software", false, {}, {}, true,
         {{0x24, F::D24S8}}},
        {"depth formats D16, D32, then D24S8", true, {0x144, 0x184}, {F::D24S8, F::D16},
         true,
         {{0x144, F::D24S8}, {0x184, F::D24S8}, {0x124, F::D24S8}, {0x144, F::D16},
          {0x184, F::D16}, {0x124, F::D16}, {0x144, F::D32}, {0x184, F::D32},
          {0x124, F::D32}}},
        {"every attempt failing", false, {0x24}, {}, false,
         {{0x24, F::D24S8}, {0x24, F::D16}, {0x24, F::D32}, {0x24, F::D24S8}}},
    };
    for (const FallbackCase& c : cases) {
        SCOPED_TRACE(c.name);
        AdapterConfig adapter = testAdapter();
        adapter.caps.devCaps = c.hardware ? kDevCapsHwTransformAndLight : 0;
        adapter.failingBehaviourFlags = c.failingFlags;
        adapter.failingDepthFormats = c.failingDepths;
        setAdapterForTest(adapter);
        {
            D3D8Renderer renderer(800, 600);
            ASSERT_TRUE(renderer.init());
            EXPECT_EQ(renderer.createDevice(), c.made);
            EXPECT_EQ(gD3DDevice != nullptr, c.made);
            // The flag must be down again after a failure as well as after a success.
            EXPECT_FALSE(gD3DCreating);
            std::vector<std::pair<std::uint32_t, Format>> seen;
            for (const CreateAttempt& a : gD3D->createAttempts()) {
                seen.emplace_back(a.behaviourFlags, a.depthFormat);
            }
            // The whole list is compared, so an extra attempt, a missing one or a changed order
            // fails the case.
            EXPECT_EQ(seen, c.attempts);
            // A successful createDevice also makes the four dynamic pools that the drawing
            // operations fill.
            if (c.made) {
                EXPECT_NE(renderer.pool2D(), nullptr);
                EXPECT_NE(renderer.pool2DTex(), nullptr);
                EXPECT_NE(renderer.pool3D(), nullptr);
                EXPECT_NE(renderer.pool3DTex(), nullptr);
            }
        }
        clearAdapterForTest();
    }
}

// Makes the renderer but opens no frame, so a test can look at the device or its textures before
// the first beginFrame.
class D3D8Frame : public RendererTest {
protected:
    void SetUp() override { makeRenderer(testAdapter()); }
};

// The stored rectangle and the device viewport are checked separately because they can differ when
// the request lies wholly off the surface.
TEST_F(D3D8Frame, TheClipRectIsClampedToTheSurfaceAndBecomesTheViewport) {
    struct Case {
        ClipRect in, stored;
        Viewport viewport;
    };
    // An edge beyond the surface is cut and the size shrinks with it: x 700 with width 200 keeps
    // 800 - 700 = 100, and x -10 with width 100 keeps 90. A rectangle wholly to the left ends at
    // width 0, not at a negative one. At 900, 700 the stored origin stays as given, but the
    // viewport origin is held at 800, 600.
    const std::vector<Case> cases = {
        {{700, 500, 200, 200}, {700, 500, 100, 100}, {700, 500, 100, 100}},
        {{-10, -20, 100, 100}, {0, 0, 90, 80}, {0, 0, 90, 80}},
        {{100, 50, 300, 200}, {100, 50, 300, 200}, {100, 50, 300, 200}},
        {{-500, 10, 100, 100}, {0, 10, 0, 100}, {0, 10, 0, 100}},
        {{900, 700, 50, 50}, {900, 700, 0, 0}, {800, 600, 0, 0}},
        {{0, 0, 800, 600}, {0, 0, 800, 600}, {0, 0, 800, 600}},
    };
    beginFrame();
    for (const Case& c : cases) {
        renderer->setClipRect(c.in.x, c.in.y, c.in.w, c.in.h);
        ClipRect stored;
        // Read through the class, not the object: the clip rectangle is state of Renderer itself.
        Renderer::clipRect(stored);
        EXPECT_EQ(stored.x, c.stored.x);
        EXPECT_EQ(stored.y, c.stored.y);
        EXPECT_EQ(stored.w, c.stored.w);
        EXPECT_EQ(stored.h, c.stored.h);
        const Viewport& v = gD3DDevice->viewport();
        EXPECT_EQ(v.x, c.viewport.x);
        EXPECT_EQ(v.y, c.viewport.y);
        EXPECT_EQ(v.width, c.viewport.width);
        EXPECT_EQ(v.height, c.viewport.height);
    }
    // The scene stays open around the viewport change.
    EXPECT_TRUE(renderer->endView());
}

TEST_F(D3D8Frame, ColourScaledByTheRendererAlphaTurnsBlendingOn) {
    beginFrame();
    // An alpha of 0xFF scaled by 127 becomes 0x7F, so opaque white turns into 0x7FFFFFFF and needs
    // blending. At 255 the same colour stays opaque and blending goes off again.
    renderer->alpha = 127;
    renderer->setColor(0xFFFFFFFF);
    EXPECT_EQ(renderer->color, 0x7FFFFFFFu);
    EXPECT_EQ(Renderer::blendModeWord(), kBlendAlpha);
    EXPECT_EQ(gD3DDevice->renderState(RenderState::AlphaBlendEnable), 1u);
    renderer->alpha = 255;
    renderer->setColor(0xFFFFFFFF);
    EXPECT_EQ(Renderer::blendModeWord(), 0);
    EXPECT_EQ(gD3DDevice->renderState(RenderState::AlphaBlendEnable), 0u);
}

// The renderer remembers the last depth mode and skips a request for the same one. setDepthWrite
// changes the device without touching that memory, so asking again for the current mode does not
// bring depth writes back.
TEST_F(D3D8Frame, TheCachedDepthModeIgnoresDepthWrites) {
    beginFrame();
    renderer->setDepthMode(kDepthLessEqual);
    renderer->setDepthWrite(false);
    // Same mode as the remembered one, so nothing is sent and writes stay off.
    renderer->setDepthMode(kDepthLessEqual);
    EXPECT_EQ(gD3DDevice->renderState(RenderState::ZWriteEnable), 0u);
    renderer->setDepthMode(kDepthTestOff | kDepthWriteOff);
    EXPECT_EQ(gD3DDevice->renderState(RenderState::ZEnable), 0u);
    // The mode before this one was different, so this request is applied in full: test on, writes
    // on and the compare function set.
    renderer->setDepthMode(kDepthLess);
    EXPECT_EQ(gD3DDevice->renderState(RenderState::ZEnable), 1u);
    EXPECT_EQ(gD3DDevice->renderState(RenderState::ZWriteEnable), 1u);
    EXPECT_EQ(gD3DDevice->renderState(RenderState::ZFunc), kCmpLess);
}

// The renderer's record and the device state are set in different places, so both are checked
// after creation and again after a reset. If they drifted apart, a later request equal to the
// record could be skipped while the device held something else.
TEST_F(D3D8Frame, TheDeviceHoldsTheAlphaTestTheRendererRecordsAfterAReset) {
    const auto expectRecordedTest = [&](const char* when) {
        // The record packs the function into the high half and the reference into the low half: 2
        // and 1 give 0x20001. The device shows that 2 as kCmpGreater.
        EXPECT_EQ(renderer->alphaTestState, 2u << 16 | 1u) << when;
        EXPECT_EQ(gD3DDevice->renderState(RenderState::AlphaTestEnable), 1u) << when;
        EXPECT_EQ(gD3DDevice->renderState(RenderState::AlphaFunc), kCmpGreater) << when;
        EXPECT_EQ(gD3DDevice->renderState(RenderState::AlphaRef), 1u) << when;
    };
    expectRecordedTest("after the device was made");
    beginFrame();
    // Values unlike the expected ones, so that a reset which left either of them in place is
    // caught.
    renderer->setAlphaTest(3, 200);
    renderer->reset(800, 600);
    expectRecordedTest("after a reset inside a frame");
}

// A frame with a blended texture and untextured fills, drawn the same way each time.
void drawLossFrame(Renderer& r, ::Texture* texture) {
    r.fillRectColor(0xFF2050A0, 20.0f, 20.0f, 200.0f, 100.0f);
    r.drawImageRect(texture, RectF{260.0f, 40.0f, 128.0f, 128.0f});
    r.fillRectColor(0x80FFC000, 100.0f, 60.0f, 300.0f, 80.0f);
}

// Ends the open frame and reads its picture back. It leaves a new frame open, so the caller can go
// on drawing after a clear.
golden::Image grab(Renderer& r) {
    r.endFrame();
    std::unique_ptr<::Texture> target(createTexture(800, 600, nullptr));
    // Depth alone is cleared here, so the colours just drawn are not wiped before the grab.
    r.beginFrame(nullptr, 0xFF000000, kClearDepth);
    EXPECT_EQ(r.grabFrame(target.get()), 1);
    return golden::fromPixels(target->pixels, 800, 600, 800);
}

// Draws a reference picture, loses the device, then follows the repair step by step: the
// cooperative level, the dynamic pools, the texture's device copy, and at last the same picture
// again.
TEST_F(D3D8Frame, ALossBetweenFramesIsRepairedAtTheNextPresent) {
    std::unique_ptr<::Texture> texture(createTexture(64, 64, nullptr));
    // A checkerboard of 8 x 8 squares: i / 8 changes every 8 texels along a row and i / 512 every
    // 8 rows of 64. Texel 0 has an even sum and so gets 0x80F04020, the value read back below; the
    // half-transparent squares make blending part of the picture.
    for (std::uint32_t i = 0; i < 64 * 64; ++i) {
        texture->pixels[i] = (i / 8 + i / 512) % 2 ? 0xFF20C0F0u : 0x80F04020u;
    }
    // Marks the pixels as changed, so that the next bind converts them for the device.
    texture->dirty = 1;
    beginFrame();
    drawLossFrame(*renderer, texture.get());
    const golden::Image reference = grab(*renderer);

    // The grab has left a frame open, so the loss happens with drawing still to come.
    gD3DDevice->simulateDeviceLoss(2);
    // A frame drawn while lost shows nothing; the next present repairs the device.
    renderer->clearFrame(nullptr, 0xFF000000, kClearColor | kClearDepth);
    drawLossFrame(*renderer, texture.get());
    renderer->endFrame();
    ASSERT_TRUE(renderer->beginFrame(nullptr, 0xFF000000, kClearDepth));
    EXPECT_EQ(gD3DDevice->testCooperativeLevel(), Result::Ok);
    // Dynamic buffers do not survive a device reset in Direct3D 8, so each pool must hold a new
    // buffer, at first size and with its fill back at zero. An old fill count would point into
    // vertices that no longer exist.
    for (D3D8VertexBufferPool* pool : {renderer->pool2D(), renderer->pool2DTex(),
                                       renderer->pool3D(), renderer->pool3DTex()}) {
        ASSERT_NE(pool->buffer, nullptr) << "dynamic pools made again";
        EXPECT_EQ(pool->capacity, kPoolFirstSize);
        EXPECT_EQ(pool->used, 0u);
    }
    auto* const d3dTexture = static_cast<D3D8Texture*>(texture.get());
    ASSERT_NE(d3dTexture->deviceTexture, nullptr);
    EXPECT_EQ(d3dTexture->dirty, 1u) << "filled again at its next bind";
    // The device texture exists again but holds no texels until the bind below converts them from
    // the game's pixels.
    EXPECT_FALSE(d3dTexture->deviceTexture->holdsLevelZero());
    texture->bind(0);
    EXPECT_EQ(d3dTexture->dirty, 0u);
    LockedRect locked;
    ASSERT_EQ(d3dTexture->deviceTexture->lockRect(0, locked, nullptr, kLockReadOnly), Result::Ok);
    const auto* texel = static_cast<const std::uint8_t*>(locked.bits);
    EXPECT_EQ(texel[0], 0xF0); // B, G, R, A of 0x80F04020 (bytes R 0x20, G 0x40, B 0xF0)
    EXPECT_EQ(texel[1], 0x40);
    EXPECT_EQ(texel[2], 0x20);
    EXPECT_EQ(texel[3], 0x80);
    d3dTexture->deviceTexture->unlockRect(0);

    // The same clear and 2D set-up as the fixture's beginFrame, so that both pictures start from
    // equal state.
    renderer->clearFrame(nullptr, 0xFF000000, kClearColor | kClearDepth);
    renderer->begin2D();
    drawLossFrame(*renderer, texture.get());
    const golden::Image after = grab(*renderer);
    EXPECT_TRUE(golden::compare(after, reference).matches);
}

// A texture's converted texels exist only from the bind that fills its device copy to the draw
// that uploads them; a screen switch drops the device's texels and the next bind fills them again
// from the pixels, drawing the same picture.
TEST_F(D3D8Frame, ConvertedTexelsLiveOnlyFromTheBindToTheDraw) {
    std::unique_ptr<::Texture> texture(createTexture(64, 64, nullptr));
    // A checkerboard as in the test above, but with 4 x 4 squares: i / 4 steps along the row and i
    // / 256 every 4 rows.
    for (std::uint32_t i = 0; i < 64 * 64; ++i) {
        texture->pixels[i] = (i / 4 + i / 256) % 2 ? 0xFF3080F0u : 0x90F0A010u;
    }
    auto* const d3dTexture = static_cast<D3D8Texture*>(texture.get());
    // Kept to show at the end that the same device texture lived through the switch and only its
    // texels went.
    os::d3d8::Texture* const made = d3dTexture->deviceTexture;
    ASSERT_NE(made, nullptr) << "made at once while a device exists";
    EXPECT_EQ(texture->dirty, 1u);
    EXPECT_FALSE(made->holdsLevelZero()) << "not filled before its first bind";
    // The fill happens in the bind itself; no frame is open yet.
    texture->bind(0);
    EXPECT_TRUE(made->holdsLevelZero());
    beginFrame();
    drawLossFrame(*renderer, texture.get());
    const golden::Image first = grab(*renderer);
    EXPECT_FALSE(made->holdsLevelZero()) << "let go once the device has them";

    // Drops the texels and marks the texture dirty, but keeps the device texture object. The draw
    // below binds it, which is what fills it again.
    releaseD3D8Textures(false);
    EXPECT_EQ(texture->dirty, 1u);
    renderer->clearFrame(nullptr, 0xFF000000, kClearColor | kClearDepth);
    renderer->begin2D();
    drawLossFrame(*renderer, texture.get());
    const golden::Image again = grab(*renderer);
    EXPECT_EQ(d3dTexture->deviceTexture, made);
    EXPECT_FALSE(made->holdsLevelZero());
    EXPECT_TRUE(golden::compare(again, first).matches);
}

// Asks for each format directly and checks the converted bytes, then checks that a capability
// level below 2 prefers the 16-bit one.
TEST_F(D3D8Frame, TexturesAreSixteenBitOnASixteenBitDisplayAndBelowLevelTwo) {
    std::unique_ptr<::Texture> texture(createTexture(4, 4, nullptr));
    for (std::uint32_t i = 0; i < 16; ++i) {
        texture->pixels[i] = 0xF0A05010u; // R 0x10, G 0x50, B 0xA0, A 0xF0
    }
    auto* const d3dTexture = static_cast<D3D8Texture*>(texture.get());
    // Both passes use one texture: create makes its device copy anew in the format asked for, and
    // the texels are read with no bind in between.
    for (const bool use16 : {false, true}) {
        ASSERT_TRUE(d3dTexture->create(use16));
        SurfaceDesc desc;
        ASSERT_EQ(d3dTexture->deviceTexture->levelDesc(0, desc), Result::Ok);
        EXPECT_EQ(desc.format, use16 ? Format::A4R4G4B4 : Format::A8R8G8B8);
        LockedRect locked;
        ASSERT_EQ(d3dTexture->deviceTexture->lockRect(0, locked, nullptr, kLockReadOnly),
                  Result::Ok);
        const auto* b = static_cast<const std::uint8_t*>(locked.bits);
        if (use16) {
            // Each channel keeps its high four bits: A 0xF0 gives F, R 0x10 gives 1, G 0x50 gives
            // 5 and B 0xA0 gives A. The low byte comes first in memory, so the bytes are 0x5A and
            // 0xF1.
            EXPECT_EQ(b[0] | b[1] << 8, 0xF15A); // A4 R4 G4 B4
        } else {
            EXPECT_EQ(b[0], 0xA0);
            EXPECT_EQ(b[1], 0x50);
            EXPECT_EQ(b[2], 0x10);
            EXPECT_EQ(b[3], 0xF0);
        }
        d3dTexture->deviceTexture->unlockRect(0);
    }
    // The level is a global, so it is lowered by hand for this one check and put back for what
    // runs next.
    gD3DCapabilityLevel = 1;
    EXPECT_TRUE(preferD3D8Texture16());
    gD3DCapabilityLevel = 2;
}

TEST_F(D3D8Frame, ATextureTheDeviceCannotMakeIsTriedAgainAtTheNextBind) {
    AdapterConfig adapter = testAdapter();
    // Set after the device was made, so the single failure falls on the createTexture below.
    adapter.textureCreationFailures = 1;
    setAdapterForTest(adapter);
    std::unique_ptr<::Texture> texture(createTexture(8, 8, nullptr));
    auto* const d3dTexture = static_cast<D3D8Texture*>(texture.get());
    // createTexture still returns a usable texture; just its device copy is missing.
    EXPECT_EQ(d3dTexture->deviceTexture, nullptr);
    beginFrame();
    // The failure is used up, so this bind makes the device copy and the texture becomes the
    // current one.
    texture->bind(0);
    EXPECT_NE(d3dTexture->deviceTexture, nullptr);
    EXPECT_EQ(renderer->currentTexture, texture.get());
}

} // namespace
