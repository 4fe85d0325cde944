// The API object and the device's life: the adapter's modes and injected failures, device
// creation, the scene rules, reset and its refusal, simulated loss, the front-buffer copy, and
// resources that outlive their device.

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "os/window/DisplayMode.h"
#include "os/window/Window.h"
#include "tests/d3dlayer/DeviceTestSupport.h"

namespace d3dtest {
namespace {

// --- Adapter and creation -----------------------------------------------------------------

class Adapter : public ::testing::Test {
protected:
    // The adapter and the display modes are set through free functions, so they would outlast the
    // test that set them. GoogleTest runs TearDown even after a failed ASSERT, so the next test
    // does not inherit an injected failure or a made-up desktop.
    void TearDown() override {
        clearAdapterForTest();
        os::clearDisplayModesForTest();
    }
};

// The display's own adapter: the desktop and its modes as os/window reports them, then the
// virtual modes in 16 and 32 bits, each mode once.
TEST_F(Adapter, DisplayAdapterAddsTheVirtualModes) {
    // The fields are width, height, colour bits and refresh rate. The desktop's 24 bits come back
    // as X8R8G8B8, so the first entry expected below ends in /32.
    const os::DisplayMode desktop{1280, 1024, 24, 60};
    const os::DisplayMode listed[] = {{1280, 1024, 24, 60}, {1024, 768, 16, 75}};
    os::setDisplayModesForTest(desktop, listed, 2);
    std::unique_ptr<Direct3D> d3d = direct3DCreate8(kSdkVersion);
    ASSERT_TRUE(d3d);
    // The version must match exactly; for any other number the factory is expected to return null,
    // not an object that fails later.
    EXPECT_FALSE(direct3DCreate8(kSdkVersion + 1));
    EXPECT_EQ(d3d->adapterCount(), 1u);

    DisplayMode mode;
    ASSERT_EQ(d3d->adapterDisplayMode(0, mode), Result::Ok);
    EXPECT_EQ(mode.width, 1280u);
    EXPECT_EQ(mode.format, Format::X8R8G8B8);
    std::vector<std::string> modes;
    // Each mode becomes one string of size, rate and colour bits, so a single comparison checks
    // content, order and count, and a failure prints both lists.
    for (std::uint32_t i = 0; i < d3d->adapterModeCount(0); ++i) {
        ASSERT_EQ(d3d->enumAdapterModes(0, i, mode), Result::Ok);
        modes.push_back(std::to_string(mode.width) + "x" + std::to_string(mode.height) + "@" +
                        std::to_string(mode.refreshRate) + "/" +
                        std::to_string(formatColorBits(mode.format)));
    }
    // Two listed modes, then three at 16 bits and three at 32. The refresh rate does not make a
    // mode a new one: 1024x768 at 16 bits is listed at 75 Hz, so no 60 Hz twin is added. Likewise
    // 1280x1024 appears among the added modes only at 16 bits, since the desktop already gives it
    // at 32.
    const std::vector<std::string> expected = {
        "1280x1024@60/32", "1024x768@75/16", "640x480@60/16", "800x600@60/16",
        "1280x1024@60/16", "640x480@60/32",  "800x600@60/32", "1024x768@60/32"};
    EXPECT_EQ(modes, expected);
    // Valid indices run from 0 to the count less one, so the count itself is the first index
    // refused.
    EXPECT_EQ(d3d->enumAdapterModes(0, d3d->adapterModeCount(0), mode), Result::InvalidCall);
    EXPECT_EQ(d3d->adapterDisplayMode(1, mode), Result::InvalidCall);

    Caps caps;
    ASSERT_EQ(d3d->deviceCaps(0, DeviceType::Hardware, caps), Result::Ok);
    EXPECT_TRUE(caps.devCaps & kDevCapsHwTransformAndLight);
    EXPECT_EQ(caps.vertexShaderMajor, 1u);
    EXPECT_EQ(caps.pixelShaderMajor, 1u);
}

// The two injections work differently. Failures to read the current mode are a count that is used
// up: 2 gives two NotAvailable, then Ok. Unreadable modes are named by index, so index 1 fails
// while 0 and 2 on either side of it can be read.
TEST_F(Adapter, InjectedModeFailuresAreUsedUpInOrder) {
    AdapterConfig config = testAdapter();
    config.displayModeReadFailures = 2;
    config.unreadableModes = {1};
    setAdapterForTest(config);
    std::unique_ptr<Direct3D> d3d = direct3DCreate8(kSdkVersion);
    DisplayMode mode;
    EXPECT_EQ(d3d->adapterDisplayMode(0, mode), Result::NotAvailable);
    EXPECT_EQ(d3d->adapterDisplayMode(0, mode), Result::NotAvailable);
    EXPECT_EQ(d3d->adapterDisplayMode(0, mode), Result::Ok);
    EXPECT_EQ(d3d->enumAdapterModes(0, 0, mode), Result::Ok);
    EXPECT_EQ(d3d->enumAdapterModes(0, 1, mode), Result::InvalidCall);
    EXPECT_EQ(d3d->enumAdapterModes(0, 2, mode), Result::Ok);
    // The unreadable mode still counts. A caller walking the list has to step over a failed index;
    // stopping there would lose the modes behind it.
    EXPECT_EQ(d3d->adapterModeCount(0), 5u);
}

// Each row starts from the same valid parameters and adapter and changes one thing, so the result
// can be put down to that change. The result code tells the kinds of refusal apart: InvalidCall
// for a bad request, NotAvailable for one this adapter cannot serve, and OutOfVideoMemory for the
// injected failure.
TEST_F(Adapter, CreateDeviceChecksTable) {
    struct Case {
        const char* name;
        std::uint32_t flags;
        // Receives the row's own copies of the parameters and the adapter, before the adapter is
        // installed and the device is created.
        std::function<void(PresentParameters&, AdapterConfig&)> change;
        Result expected;
    };
    constexpr std::uint32_t hw =
        kCreateHardwareVertexProcessing | kCreateMultithreaded | kCreateDisableDriverManagement;
    const auto same = [](PresentParameters&, AdapterConfig&) {};
    // Builds a row's change function. The inner lambda captures by value because it is called from
    // the loop, long after w, h and f of this call are gone.
    const auto fullScreen = [](std::uint32_t w, std::uint32_t h, Format f) {
        return [=](PresentParameters& p, AdapterConfig&) {
            p.windowed = false;
            p.backBufferWidth = w;
            p.backBufferHeight = h;
            p.backBufferFormat = f;
        };
    };
    // Exactly one kind of vertex processing has to be named: none and two are both refused. With
    // devCaps at 0 only hardware processing suffers; software processing still succeeds. The
    // full-screen rows separate format from size: 800x600 in X1R5G5B5 is not a listed mode, while
    // 1024x768 in X8R8G8B8 is listed but does not fit the frame.
    const Case cases[] = {
        {"hardware processing", hw, same, Result::Ok},
        {"mixed processing", kCreateMixedVertexProcessing, same, Result::Ok},
        {"software processing", kCreateSoftwareVertexProcessing | kCreateMultithreaded, same,
         Result::Ok},
        {"no processing", kCreateMultithreaded, same, Result::InvalidCall},
        {"two kinds of processing",
         kCreateSoftwareVertexProcessing | kCreateHardwareVertexProcessing, same,
         Result::InvalidCall},
        {"unknown flag", hw | 0x1, same, Result::InvalidCall},
        {"hardware processing without transform and lighting", hw,
         [](PresentParameters&, AdapterConfig& a) { a.caps.devCaps = 0; }, Result::NotAvailable},
        {"software processing without transform and lighting", kCreateSoftwareVertexProcessing,
         [](PresentParameters&, AdapterConfig& a) { a.caps.devCaps = 0; }, Result::Ok},
        {"windowed in another format than the desktop", hw,
         [](PresentParameters& p, AdapterConfig&) { p.backBufferFormat = Format::R5G6B5; },
         Result::InvalidCall},
        {"full screen in a listed 16-bit mode", hw, fullScreen(800, 600, Format::R5G6B5),
         Result::Ok},
        {"full screen in a mode not listed", hw, fullScreen(800, 600, Format::X1R5G5B5),
         Result::InvalidCall},
        {"full screen in a listed mode of another size than the frame", hw,
         fullScreen(1024, 768, Format::X8R8G8B8), Result::NotAvailable},
        {"two back buffers", hw,
         [](PresentParameters& p, AdapterConfig&) { p.backBufferCount = 2; }, Result::InvalidCall},
        {"no depth format", hw,
         [](PresentParameters& p, AdapterConfig&) { p.autoDepthStencilFormat = Format::Unknown; },
         Result::InvalidCall},
        {"a failure injected for the depth format", hw,
         [](PresentParameters&, AdapterConfig& a) { a.failingDepthFormats = {Format::D16}; },
         Result::OutOfVideoMemory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PresentParameters params = windowedParams();
        AdapterConfig config = testAdapter();
        c.change(params, config);
        // The adapter goes in before the API object and the device are made, so that both see this
        // row's caps and injected failures.
        setAdapterForTest(config);
        std::unique_ptr<Direct3D> d3d = direct3DCreate8(kSdkVersion);
        std::unique_ptr<Device> device;
        EXPECT_EQ(d3d->createDevice(0, DeviceType::Hardware, nullptr, c.flags, params, device),
                  c.expected);
        // The out parameter has to agree with the result: a device on Ok, null on every refusal.
        EXPECT_EQ(device != nullptr, c.expected == Result::Ok);
        // Refused calls are logged too, even those turned down for bad flags. The ASSERT guards
        // the index on the next check.
        ASSERT_EQ(d3d->createAttempts().size(), 1u);
        EXPECT_EQ(d3d->createAttempts()[0].result, c.expected);
        // Of the three full-screen rows only the 800x600 R5G6B5 one yields a device, which is why
        // the size and format can be literals here.
        if (device && !params.windowed) {
            // A full-screen device's mode is the adapter's mode while it lives.
            DisplayMode mode;
            ASSERT_EQ(d3d->adapterDisplayMode(0, mode), Result::Ok);
            EXPECT_EQ(mode.width, 800u);
            EXPECT_EQ(mode.format, Format::R5G6B5);
            // Destroying the device must give the desktop mode back: the width goes from 800 to
            // 1280 again.
            device.reset();
            ASSERT_EQ(d3d->adapterDisplayMode(0, mode), Result::Ok);
            EXPECT_EQ(mode.width, 1280u);
        }
    }
    // The last row's adapter is still installed, and it fails D16, the depth format windowedParams
    // asks for. InvalidCall in place of OutOfVideoMemory therefore shows that the adapter index is
    // judged before the injected failure.
    std::unique_ptr<Direct3D> d3d = direct3DCreate8(kSdkVersion);
    std::unique_ptr<Device> device;
    EXPECT_EQ(d3d->createDevice(1, DeviceType::Hardware, nullptr, hw, windowedParams(), device),
              Result::InvalidCall);
}

// Each attempt is recorded with its flags and depth format, so a caller's order of fallbacks
// can be checked.
TEST_F(Adapter, InjectedCreationFailuresAndTheAttemptLog) {
    AdapterConfig config = testAdapter();
    // These failures match by value. The first attempt uses the failing flags; the second changes
    // the flags but still asks for D16 and fails on that; the third keeps the new flags, asks for
    // D32 and succeeds.
    config.failingBehaviourFlags = {0x144};
    config.failingDepthFormats = {Format::D16};
    setAdapterForTest(config);
    std::unique_ptr<Direct3D> d3d = direct3DCreate8(kSdkVersion);
    std::unique_ptr<Device> device;
    PresentParameters params = windowedParams();
    EXPECT_EQ(d3d->createDevice(0, DeviceType::Hardware, nullptr, 0x144, params, device),
              Result::OutOfVideoMemory);
    EXPECT_EQ(d3d->createDevice(0, DeviceType::Hardware, nullptr, 0x184, params, device),
              Result::OutOfVideoMemory);
    params.autoDepthStencilFormat = Format::D32;
    EXPECT_EQ(d3d->createDevice(0, DeviceType::Hardware, nullptr, 0x184, params, device),
              Result::Ok);
    const std::vector<CreateAttempt>& log = d3d->createAttempts();
    // An ASSERT, because the checks below index up to log[2].
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].behaviourFlags, 0x144u);
    EXPECT_EQ(log[1].behaviourFlags, 0x184u);
    EXPECT_EQ(log[1].depthFormat, Format::D16);
    EXPECT_EQ(log[2].depthFormat, Format::D32);
    EXPECT_EQ(log[2].result, Result::Ok);
}

// A positive count is used up by failures, and vertex and index buffers share it: with 2, one of
// each fails and the third creation succeeds. The negative texture count does not run out over the
// three tries made here.
TEST_F(Adapter, InjectedResourceFailuresCountDown) {
    AdapterConfig config = testAdapter();
    config.bufferCreationFailures = 2;
    config.textureCreationFailures = -1;
    setAdapterForTest(config);
    std::unique_ptr<Direct3D> d3d = direct3DCreate8(kSdkVersion);
    std::unique_ptr<Device> device;
    ASSERT_EQ(d3d->createDevice(0, DeviceType::Hardware, nullptr, 0x144, windowedParams(), device),
              Result::Ok);
    VertexBuffer* vb = nullptr;
    IndexBuffer* ib = nullptr;
    EXPECT_EQ(device->createVertexBuffer(65536 * 28, kUsageWriteOnly, 0, Pool::Managed, vb),
              Result::OutOfVideoMemory);
    EXPECT_EQ(
        device->createIndexBuffer(65536 * 2, kUsageWriteOnly, Format::Index16, Pool::Managed, ib),
        Result::OutOfVideoMemory);
    // A failed creation leaves the pointer null, so there is nothing to release.
    EXPECT_EQ(vb, nullptr);
    ASSERT_EQ(device->createVertexBuffer(16384 * 28, kUsageWriteOnly, 0, Pool::Managed, vb),
              Result::Ok);
    vb->release();
    Texture* texture = nullptr;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(device->createTexture(4, 4, 0, 0, Format::A8R8G8B8, Pool::Managed, texture),
                  Result::OutOfVideoMemory);
    }
}

// --- The device -------------------------------------------------------------------------------

using Lifecycle = DeviceTest;

// Each rule broken once among calls in a legal order; every break is refused and counted.
TEST_F(Lifecycle, SceneRulesAreRefusedAndCounted) {
    // Three vertices, enough for the single triangle each D draws. Stream and format are set up
    // front, so a refused draw can only be due to the scene rules.
    VertexBuffer* quad = makeVertices(kFvfXyzRhw, {at(0, 0), at(10, 0), at(0, 10)});
    device->setStreamSource(0, quad, vertexStride(kFvfXyzRhw));
    device->setVertexFormat(kFvfXyzRhw);
    struct Case {
        const char* sequence; // B begin, E end, D draw, P present, R reset
        const char* refused;  // the calls refused, as 1 or 0 in the same order
    };
    // A refused call must leave the scene as it was. In BPE the present inside the scene is
    // refused, yet the following E succeeds because the scene is still open; BRE shows the same
    // for reset. BDEBDEP shows that several scenes may come before one present.
    const Case cases[] = {
        {"BDEP", "0000"}, {"BDEBDEP", "0000000"}, {"BB", "01"},   {"E", "1"},       {"D", "1"},
        {"BEE", "001"},   {"BPE", "010"},         {"BRE", "010"}, {"BEDP", "0010"},
    };
    // A running total over all rows, because the device's counter is not cleared between them.
    // Seven rows break one rule each, so it ends at 7.
    std::uint64_t expectedViolations = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sequence);
        bool open = false;
        for (std::size_t i = 0; c.sequence[i]; ++i) {
            Result r = Result::Ok;
            switch (c.sequence[i]) {
            case 'B':
                r = device->beginScene();
                break;
            case 'E':
                r = device->endScene();
                break;
            case 'D':
                r = device->drawPrimitive(PrimitiveType::TriangleList, 0, 1);
                break;
            case 'P':
                r = device->present(nullptr);
                break;
            case 'R':
                r = device->reset(windowedParams());
                break;
            }
            const bool refused = c.refused[i] == '1';
            EXPECT_EQ(r, refused ? Result::InvalidCall : Result::Ok) << i;
            expectedViolations += refused ? 1 : 0;
            // Only accepted calls move the scene state; a refused B or E changes nothing.
            if (!refused && (c.sequence[i] == 'B' || c.sequence[i] == 'E')) {
                open = c.sequence[i] == 'B';
            }
        }
        EXPECT_EQ(device->counters().sceneRuleViolations, expectedViolations);
        // BB ends with its first scene still open. Closing it lets the next row start outside a
        // scene; the call is legal, so it adds no violation.
        if (open) {
            device->endScene();
        }
        // An accepted reset would unset the stream and the format, so they are set again and every
        // row starts with the same bindings.
        device->setStreamSource(0, quad, vertexStride(kFvfXyzRhw));
        device->setVertexFormat(kFvfXyzRhw);
    }
    // Tells the fixture how many violations this test caused on purpose.
    expectedSceneRuleViolations = expectedViolations;
    // Unsets the stream before our reference goes, so the device is not left with the buffer
    // bound.
    device->setStreamSource(0, nullptr, 0);
    quad->release();
}

// A resource of the default pool would not survive a reset, so reset waits for its release.
TEST_F(Lifecycle, ResetIsRefusedWhileADefaultPoolResourceLives) {
    VertexBuffer* managed = makeVertices(kFvfXyz, {at(0, 0)});
    Texture* texture = nullptr;
    ASSERT_EQ(device->createTexture(4, 4, 0, 0, Format::A8R8G8B8, Pool::Managed, texture),
              Result::Ok);
    Surface* surface = nullptr;
    ASSERT_EQ(device->createImageSurface(8, 8, Format::A8R8G8B8, surface), Result::Ok);
    // Managed resources and an image surface are alive here and do not stand in the way of a
    // reset.
    EXPECT_EQ(device->reset(windowedParams()), Result::Ok);

    VertexBuffer* dynamic = nullptr;
    ASSERT_EQ(
        device->createVertexBuffer(64, kUsageWriteOnly | kUsageDynamic, 0, Pool::Default, dynamic),
        Result::Ok);
    IndexBuffer* indices = nullptr;
    ASSERT_EQ(
        device->createIndexBuffer(64, kUsageWriteOnly, Format::Index16, Pool::Default, indices),
        Result::Ok);
    // Two default-pool buffers are alive now. Releasing one is not enough: the reset is refused
    // again with only the index buffer left, and succeeds once both are gone.
    EXPECT_EQ(device->reset(windowedParams()), Result::InvalidCall);
    dynamic->release();
    EXPECT_EQ(device->reset(windowedParams()), Result::InvalidCall);
    indices->release();
    EXPECT_EQ(device->reset(windowedParams()), Result::Ok);
    managed->release();
    texture->release();
    surface->release();
}

// Reset puts every state back and lets go of what was set on the device.
TEST_F(Lifecycle, ResetRestoresDefaultsAndUnsetsBindings) {
    Texture* texture = nullptr;
    ASSERT_EQ(device->createTexture(4, 4, 0, 0, Format::A8R8G8B8, Pool::Managed, texture),
              Result::Ok);
    // The device takes a reference of its own here, which the release count at the end depends on.
    device->setTexture(0, texture);
    // Each value set here differs from the default checked below, so a state that the reset
    // skipped would show up.
    device->setRenderState(RenderState::Lighting, 0);
    device->setRenderState(RenderState::CullMode, kCullNone);
    device->setTextureStageState(0, TextureStageState::MinFilter, kFilterLinear);
    device->setViewport(Viewport{10, 10, 100, 100, 0.0f, 1.0f});
    ASSERT_EQ(device->reset(windowedParams()), Result::Ok);
    EXPECT_EQ(device->renderState(RenderState::Lighting), 1u);
    EXPECT_EQ(device->renderState(RenderState::CullMode), kCullCounterClockwise);
    EXPECT_EQ(device->textureStageState(TextureStageState::MinFilter), kFilterPoint);
    EXPECT_EQ(device->viewport().width, 800u);
    EXPECT_EQ(device->viewport().x, 0u);
    // The device's reference is gone: ours is the last.
    EXPECT_EQ(texture->release(), 0u);
}

// Values out of a state's list are refused and leave it as it was.
TEST_F(Lifecycle, StatesRefuseValuesTheyDoNotServe) {
    struct Case {
        RenderState state;
        std::uint32_t value;
    };
    // Most values sit just outside a range: AlphaRef goes up to 255, so 256 is refused, and
    // Lighting takes only 0 or 1. The last row passes the enum's end marker, which is no state;
    // both setting and reading it have to be harmless.
    const Case refused[] = {{RenderState::CullMode, 0},
                            {RenderState::CullMode, 4},
                            {RenderState::ZFunc, 8},
                            {RenderState::AlphaRef, 256},
                            {RenderState::Clipping, 0},
                            {RenderState::ZBias, 1},
                            {RenderState::SpecularMaterialSource, kSourceColor1},
                            {RenderState::Lighting, 2},
                            {RenderState::Count, 0}};
    for (const Case& c : refused) {
        // The value is read first, so the check holds whatever the state's default is.
        const std::uint32_t before = device->renderState(c.state);
        EXPECT_EQ(device->setRenderState(c.state, c.value), Result::InvalidCall);
        EXPECT_EQ(device->renderState(c.state), before);
    }
    // The operation itself is not the point here; the call names stage 1, and stage 0 is the one
    // in use.
    EXPECT_EQ(device->setTextureStageState(1, TextureStageState::ColorOp, kOpModulate),
              Result::InvalidCall);
    EXPECT_EQ(device->setTextureStageState(0, TextureStageState::MipFilter, kFilterLinear),
              Result::InvalidCall);
    // 700 + 101 = 801, one pixel beyond the 800-pixel frame. The next viewport fits, but its
    // nearest depth 0.6 lies beyond its farthest 0.5.
    EXPECT_EQ(device->setViewport(Viewport{700, 0, 101, 600, 0.0f, 1.0f}), Result::InvalidCall);
    EXPECT_EQ(device->setViewport(Viewport{0, 0, 800, 600, 0.6f, 0.5f}), Result::InvalidCall);
    os::d3d8::Light point;
    point.type = 1;
    // With a unit direction given, a missing direction cannot be the ground for the refusal.
    point.direction = Vec3{0, 0, 1};
    EXPECT_EQ(device->setLight(0, point), Result::InvalidCall);
    os::d3d8::Light zero;
    EXPECT_EQ(device->setLight(0, zero), Result::InvalidCall);
    EXPECT_EQ(device->setLight(8, os::d3d8::Light{}), Result::InvalidCall);
    // Pre-transformed vertices are not lit, so a normal beside them is refused.
    EXPECT_EQ(device->setVertexFormat(kFvfXyzRhw | kFvfNormal), Result::InvalidCall);
    EXPECT_EQ(device->setVertexFormat(0x200), Result::InvalidCall);
    // A clear must name at least one target, and its depth must lie within 0 to 1.
    EXPECT_EQ(device->clear(0, 0, 1.0f, 0), Result::InvalidCall);
    EXPECT_EQ(device->clear(kClearZBuffer, 0, 1.5f, 0), Result::InvalidCall);
}

// The simulated loss: lost for a while, then waiting for a reset; presents fail and draws show
// nothing meanwhile; after the reset managed textures draw from memory as before.
TEST_F(Lifecycle, SimulatedLossSequence) {
    // Four different colours, one per texel. The quad spans 200 pixels from -0.5, so pixel 150
    // samples at 150.5 / 200 = 0.7525 on both axes, which falls in the last texel, white.
    const std::uint32_t texels[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    Texture* texture = makeTexture(2, 2, Format::A8R8G8B8, texels);
    constexpr std::uint32_t fvf = kFvfXyzRhw | kFvfTex1;
    const std::vector<Vertex> quad = {{-0.5f, -0.5f, 0, 1, {}, 0, 0, 0},
                                      {199.5f, -0.5f, 0, 1, {}, 0, 1, 0},
                                      {-0.5f, 199.5f, 0, 1, {}, 0, 0, 1},
                                      {199.5f, 199.5f, 0, 1, {}, 0, 1, 1}};
    // Sets the texture and the depth state on each call, since the reset in between unsets both.
    // Without that the second picture could not match the first.
    const auto drawScene = [&] {
        device->setTexture(0, texture);
        device->setRenderState(RenderState::ZEnable, 0);
        device->clear(kClearTarget, 0xFF202020, 1.0f, 0);
        drawVertices(fvf, quad);
    };
    drawScene();
    ASSERT_EQ(device->present(nullptr), Result::Ok);
    const golden::Image before = frame();
    EXPECT_EQ(pixelAt(before, 150, 150), 0xFFFFFFFFu);

    // The 2 counts polls of testCooperativeLevel: the first two answer DeviceLost, and from the
    // third on it is DeviceNotReset. The present and the reset in between do not use up the count.
    device->simulateDeviceLoss(2);
    EXPECT_EQ(device->testCooperativeLevel(), Result::DeviceLost);
    EXPECT_EQ(device->present(nullptr), Result::DeviceLost);
    // While the device is fully lost even a reset is refused, and with DeviceLost, not the
    // InvalidCall that a live default-pool buffer causes further down.
    EXPECT_EQ(device->reset(windowedParams()), Result::DeviceLost);
    // Drawing while lost succeeds and draws nothing.
    const std::uint64_t draws = device->counters().draws;
    device->clear(kClearTarget, 0xFF00FFFF, 1.0f, 0);
    // This triangle covers about half the frame, and the clear before it all of it, so either
    // would be seen in the comparison if it got through.
    drawVertices(kFvfXyzRhw, {at(0, 0), at(800, 0), at(0, 600)});
    EXPECT_EQ(device->counters().draws, draws);
    EXPECT_TRUE(sameImage("loss_unchanged", frame(), before, {0, 0.0}));
    EXPECT_EQ(device->testCooperativeLevel(), Result::DeviceLost);
    EXPECT_EQ(device->testCooperativeLevel(), Result::DeviceNotReset);
    EXPECT_EQ(device->testCooperativeLevel(), Result::DeviceNotReset);
    // Waiting for a reset is still a lost state as far as present is concerned.
    EXPECT_EQ(device->present(nullptr), Result::DeviceLost);

    // A dynamic buffer left alive blocks the reset; released, the reset ends the loss.
    VertexBuffer* dynamic = nullptr;
    device->createVertexBuffer(64, kUsageWriteOnly | kUsageDynamic, 0, Pool::Default, dynamic);
    // A refused reset changes nothing: the device keeps waiting, and the caller can release the
    // buffer and try again.
    EXPECT_EQ(device->reset(windowedParams()), Result::InvalidCall);
    EXPECT_EQ(device->testCooperativeLevel(), Result::DeviceNotReset);
    dynamic->release();
    ASSERT_EQ(device->reset(windowedParams()), Result::Ok);
    EXPECT_EQ(device->testCooperativeLevel(), Result::Ok);

    // The texels are not written again after the reset, so a matching picture shows that the
    // texture was restored from its memory copy.
    drawScene();
    EXPECT_EQ(device->present(nullptr), Result::Ok);
    EXPECT_TRUE(sameImage("loss_after_reset", frame(), before, {0, 0.0}));
    device->setTexture(0, nullptr);
    texture->release();
}

// A reset to another colour depth makes a frame of that depth; managed data comes back.
TEST_F(Lifecycle, ResetToSixteenBitsKeepsManagedResources) {
    // Full red survives the 16-bit frame exactly: 255 becomes 31 in five bits and comes back as
    // 255. The frame is read as R, G, B, A, so 0xFFFF0000 is expected as 0xFF0000FF.
    const std::uint32_t red = 0xFFFF0000;
    Texture* texture = makeTexture(1, 1, Format::A8R8G8B8, &red);
    PresentParameters params = windowedParams();
    params.windowed = false;
    params.backBufferFormat = Format::R5G6B5;
    ASSERT_EQ(device->reset(params), Result::Ok);
    // Bound only after the reset, which would have unset it.
    device->setTexture(0, texture);
    device->setRenderState(RenderState::ZEnable, 0);
    drawVertices(kFvfXyzRhw | kFvfTex1, {{0, 0, 0, 1, {}, 0, 0, 0},
                                         {100, 0, 0, 1, {}, 0, 1, 0},
                                         {0, 100, 0, 1, {}, 0, 0, 1},
                                         {100, 100, 0, 1, {}, 0, 1, 1}});
    EXPECT_EQ(pixelAt(frame(), 50, 50), 0xFF0000FFu);
    device->setTexture(0, nullptr);
    texture->release();
}

// The front buffer is the frame last presented, placed at the window's client origin on a
// desktop-sized surface; pixels off the surface are left out.
TEST_F(Lifecycle, FrontBufferCopyIsTheLastPresentedFrameAtTheClientOrigin) {
    // The static makes the registration happen once per process, even if the test is run
    // repeatedly.
    static const bool registered =
        os::registerWindowClass("d3dlayer_front", os::defaultWindowProcedure, false);
    ASSERT_TRUE(registered);
    struct Case {
        int x, y;
    };
    // Before any present the front buffer is black.
    Surface* surface = nullptr;
    ASSERT_EQ(device->createImageSurface(1280, 1024, Format::A8R8G8B8, surface), Result::Ok);
    ASSERT_EQ(device->getFrontBuffer(surface), Result::Ok);
    LockedRect locked;
    ASSERT_EQ(surface->lockRect(locked, nullptr, kLockReadOnly), Result::Ok);
    // Starts at a value that is not the expected black, so the check depends on what the copy
    // really reads.
    std::uint32_t texel = 1;
    // Pixel (40, 60) with rows of 1280 * 4 bytes: 4 * 76840 = 307360 bytes into the surface.
    std::memcpy(&texel, static_cast<std::uint8_t*>(locked.bits) + 4 * (1280 * 60 + 40), 4);
    EXPECT_EQ(texel, 0xFF000000u);
    surface->unlockRect();

    // The first window fits the 1280x1024 desktop; the second runs off the right and bottom edges
    // (700 + 800 = 1500); the third runs off the left and top.
    const Case origins[] = {{37, 52}, {700, 600}, {-30, -20}};
    for (const Case& origin : origins) {
        SCOPED_TRACE(testing::Message() << origin.x << ", " << origin.y);
        const os::WindowHandle window =
            os::createWindow("d3dlayer_front", "front", 0, origin.x, origin.y, 800, 600);
        ASSERT_NE(window, os::kNoWindow);
        int cx = 0, cy = 0, cw = 0, ch = 0;
        // The copy is placed by the client area, which need not start where the window does, so
        // its origin is asked for and not taken from the row.
        ASSERT_TRUE(os::clientRect(window, cx, cy, cw, ch));
        ASSERT_EQ(device->reset(windowedParams(os::nativeWindow(window))), Result::Ok);

        // A frame with a marked corner, presented; then another drawn but not presented.
        device->setRenderState(RenderState::ZEnable, 0);
        device->clear(kClearTarget, 0xFF102030, 1.0f, 0);
        // The mark is 4 by 3 pixels with three different colour channels, so a flipped, transposed
        // or channel-swapped copy would not match.
        drawVertices(kFvfXyzRhw | kFvfDiffuse, {{0, 0, 0, 1, {}, 0xFFFF8040},
                                                {4, 0, 0, 1, {}, 0xFFFF8040},
                                                {0, 3, 0, 1, {}, 0xFFFF8040},
                                                {4, 3, 0, 1, {}, 0xFFFF8040}});
        ASSERT_EQ(device->present(nullptr), Result::Ok);
        // Taken before the white clear, so it holds the presented frame. A front-buffer copy that
        // read the frame being drawn would come out white and mismatch.
        const golden::Image presented = frame();
        device->clear(kClearTarget, 0xFFFFFFFF, 1.0f, 0);

        ASSERT_EQ(device->getFrontBuffer(surface), Result::Ok);
        ASSERT_EQ(surface->lockRect(locked, nullptr, kLockReadOnly), Result::Ok);
        // Mismatches are counted and checked once; an EXPECT for each of the 1,310,720 pixels
        // would flood the output on failure.
        int mismatches = 0;
        for (int y = 0; y < 1024; ++y) {
            for (int x = 0; x < 1280; ++x) {
                const std::uint8_t* p =
                    static_cast<std::uint8_t*>(locked.bits) + y * locked.pitch + x * 4;
                // Desktop to frame coordinates. With a client origin of 37, x = 37 gives 0 and x =
                // 836 gives 799, the last column; with -30, x = 0 already shows column 30.
                const int fx = x - cx;
                const int fy = y - cy;
                std::uint32_t want = 0xFF; // black, opaque: R, G, B, A as pixelAt gives them
                if (fx >= 0 && fx < 800 && fy >= 0 && fy < 600) {
                    want = pixelAt(presented, fx, fy);
                }
                // A8R8G8B8 lies in memory as B, G, R, A. The mark 0xFFFF8040 is stored as 40 80 FF
                // FF and is put together here as 0xFF8040FF, the order pixelAt uses.
                const std::uint32_t got = std::uint32_t(p[2]) << 24 | std::uint32_t(p[1]) << 16 |
                                          std::uint32_t(p[0]) << 8 | p[3];
                mismatches += got != want ? 1 : 0;
            }
        }
        EXPECT_EQ(mismatches, 0);
        surface->unlockRect();

        // A surface of another size than the display mode is refused.
        Surface* small = nullptr;
        ASSERT_EQ(device->createImageSurface(800, 600, Format::A8R8G8B8, small), Result::Ok);
        EXPECT_EQ(device->getFrontBuffer(small), Result::InvalidCall);
        small->release();
        // Moves the device off the window before the window is destroyed. The order matters,
        // because the device would otherwise still refer to a window that is gone.
        ASSERT_EQ(device->reset(windowedParams()), Result::Ok);
        os::destroyWindow(window);
    }
    surface->release();
}

// Resources still held when the device goes keep working on their data and can be released
// from any thread.
TEST_F(Lifecycle, ResourcesOutliveTheirDevice) {
    const std::uint32_t texels[4] = {1, 2, 3, 4};
    Texture* texture = makeTexture(2, 2, Format::A8R8G8B8, texels);
    VertexBuffer* buffer = makeVertices(kFvfXyzRhw, {at(0, 0), at(10, 0), at(0, 10)});
    // Both resources are bound and drawn first, so the device has used them and holds them when it
    // is destroyed.
    device->setTexture(0, texture);
    device->setStreamSource(0, buffer, vertexStride(kFvfXyzRhw));
    device->setVertexFormat(kFvfXyzRhw);
    device->beginScene();
    ASSERT_EQ(device->drawPrimitive(PrimitiveType::TriangleList, 0, 1), Result::Ok);
    device->endScene();
    device.reset();

    LockedRect locked;
    ASSERT_EQ(texture->lockRect(0, locked, nullptr, 0), Result::Ok);
    // Index 3 is the second texel of the second row, reached through rows of 8 bytes. Its value
    // shows that the data is still there without the device.
    EXPECT_EQ(static_cast<std::uint32_t*>(locked.bits)[3], 4u);
    EXPECT_EQ(texture->unlockRect(0), Result::Ok);
    // The lambda captures by reference, which is sound because join waits for the thread before
    // the locals go out of scope.
    std::thread([&] {
        texture->release();
        buffer->release();
    }).join();
}

} // namespace
} // namespace d3dtest
