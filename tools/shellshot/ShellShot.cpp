/*
 * Renders a fixed series of front-end pictures without a window and saves them as PNG files: three
 * message boxes, a tooltip, a popup list and the world map after a flight. Probe loads the data,
 * points the UI globals at its own members and undoes that when destroyed. shootAll then
 * alternates between changing the UI, running simulated steps so it settles, and shooting a frame.
 * The shots share one Probe, so each starts from the state the previous one left, and their order
 * matters.
 */
#include "tools/shellshot/ShellShot.h"

#include <functional>
#include <memory>
#include <vector>

#include "assets/ui/UiIds.h"
#include "core/Stream.h"
#include "game/Sky.h"
#include "platform/InputState.h"
#include "render/GLRenderer.h"
#include "scene/Camera.h"
#include "scene/Lights.h"
#include "scene/Model.h"
#include "scene/RenderQueue.h"
#include "shell/GameResources.h"
#include "shell/MessageBox.h"
#include "shell/PopupList.h"
#include "shell/Tooltip.h"
#include "shell/WorldMapView.h"
#include "tools/probe_support/DataFiles.h"
#include "tools/probe_support/FrameGrab.h"
#include "tools/probe_support/GameLights.h"
#include "ui/BitmapFont.h"
#include "ui/UiAnimation.h"
#include "ui/UiContext.h"
#include "ui/UiElement.h"
#include "ui/UiResources.h"
#include "ui/UiWidgets.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
// Fixed simulated time per step, so steps(30, ...) advances 480 ms however fast the machine runs.
constexpr int kStepMs = 16;
constexpr ColorRGBA kClear = 0xFF000000u;

// The screens' side of the message box: the three buttons' commands become answers.
struct ProbeScreen {
    // The distance from kMessageFirst picks the answer bit: the first command answers 1, the next
    // 2 and the one after 4. Ids outside the range are ignored.
    void onCommand(int id) {
        if (id >= uiid::command::kMessageFirst && id <= uiid::command::kMessageThird) {
            answerMessage(1 << (id - uiid::command::kMessageFirst));
        }
    }
};

// Everything a front-end frame needs, made as the game's build makes it.
class Probe {
public:
    // Reports a failure through error and returns early with m_ready still false, so the caller
    // must check ready() before using the probe. The destructor runs in that case too.
    Probe(GLRenderer& glRenderer, const std::string& dataDir, std::string& error)
        : m_renderer(glRenderer) {
        std::vector<std::uint8_t> bytes;
        if (!readDataFile(dataDir + "/ui/ui.uie", bytes)) {
            error = dataDir + "/ui/ui.uie is missing";
            return;
        }
        MemoryStream uiStream(bytes.data(), 0, int(bytes.size()));
        // Has to be set before the read below. The themes stream further down keeps its default
        // byte order.
        uiStream.useLittleEndian();
        if (!m_ui.read(uiStream)) {
            error = "ui/ui.uie does not read";
            return;
        }
        if (!readDataFile(dataDir + "/models/themes.gd", bytes)) {
            error = dataDir + "/models/themes.gd is missing";
            return;
        }
        MemoryStream themeStream(bytes.data(), 0, int(bytes.size()));
        if (!m_themes.read(themeStream)) {
            error = "models/themes.gd does not read";
            return;
        }
        startUiRoot(kWidth, kHeight);
        gInput = std::make_unique<InputState>();
        // From here on the globals point into this object's members, so the destructor has to
        // clear them before the members go.
        gUiResources = &m_ui;
        m_context.resources = &m_ui;
        m_context.scheduler = &m_scheduler;
        m_context.setHandler(&m_screen);
        gUiContext = &m_context;
        gUiAnimations = &m_scheduler;

        // Image ids indexed by world: world 0 takes image 13 and world 8 image 12.
        const int bankImages[kWorldMapWorlds] = {13, 15, 11, 14, 7, 8, 9, 10, 12};
        for (int bank = 0; bank < kWorldMapWorlds; ++bank) {
            gBankImages[bank] = m_ui.images.get(bankImages[bank]);
        }
        gWorldMapModel = m_themes.findExport(0x500, false);
        SceneNode* backdrops[6] = {};
        // The position in this list counts, not the id: 0x511 is third, after 0x512 and 0x513.
        // Sorting the ids would swap backdrops.
        const std::uint16_t ids[6] = {0x512, 0x513, 0x511, 0x514, 0x515, 0x516};
        for (int i = 0; i < 6; ++i) {
            backdrops[i] = m_themes.findExport(ids[i], false);
        }
        // The models are handed over before initBackdrop runs.
        setBackdropModels(m_themes.findExport(0x510, false), backdrops);
        initBackdrop();

        // The build's scene and fill lights at full detail.
        m_lights.install();

        // The message box's buttons are option items of a group on the box, as the build makes
        // them.
        if (UiElement* panel = m_ui.trees.get(uiid::tree::kMessagePanel)) {
            auto* group = new UiOptionGroup(panel, setToggleLook, 1);
            const int buttons[3] = {uiid::element::kMessageButton1, uiid::element::kMessageButton2,
                                    uiid::element::kMessageButton3};
            for (int b = 0; b < 3; ++b) {
                if (UiElement* host = panel->findChild(std::int16_t(buttons[b]))) {
                    // The third button alone gets 16 as its last argument. A button the panel
                    // lacks is skipped.
                    new UiOptionItem(host, group, b == 2 ? 16 : 0);
                }
            }
        }
        m_camera.reset(new Camera);
        m_camera->setViewport(0, 0, kWidth, kHeight);
        worldMapInitTargets();
        worldMapCenterView();
        // Reached only when both data files were read and everything above is set up.
        m_ready = true;
    }

    ~Probe() {
        // Cleared first, while the context, the UI tree and the resources still exist. The globals
        // are reset in this body because the members they point to are destroyed right after it.
        m_scheduler.clear();
        gUiAnimations = nullptr;
        gUiContext = nullptr;
        freeMessageAnswer();
        stopUiRoot();
        gUiResources = nullptr;
        gInput.reset();
        gWorldMapModel = nullptr;
        for (Texture*& image : gBankImages) {
            image = nullptr;
        }
        releaseBackdrop();
        resetLights();
    }

    bool ready() const { return m_ready; }

    // n game steps: the scheduler, the globe and the UI tree; the mouse at (x, y).
    void steps(int n, int x, int y) {
        // The pointer is set once and stays put for all n steps, as if the mouse were resting
        // there.
        gInput->mouseX = x;
        gInput->mouseY = y;
        for (int i = 0; i < n; ++i) {
            m_scheduler.advance(kStepMs);
            // The map and the backdrop take seconds, 0.016 a step, while the scheduler and the UI
            // tree take milliseconds.
            worldMapUpdate(kStepMs * 0.001f);
            animateBackdrop(kStepMs * 0.001f);
            gUiAnimations = &m_scheduler;
            gUiRoot->update(kStepMs);
        }
    }

    // One frame as the front end draws it, overlay after the UI tree, written to path.
    bool shoot(const std::string& path, const std::function<void()>& overlay, std::string& error) {
        // Two passes: the first uploads every texture the frame shows.
        for (int pass = 0; pass < 2; ++pass) {
            if (!beginShownFrame(m_renderer, kClear, kClearColor | kClearDepth, error)) {
                return false;
            }
            resetDrawState(ClipRect{});
            // Passes no clear flags, because beginShownFrame has just cleared colour and depth.
            begin3DView(nullptr, 0, 0);
            pushCamera(m_camera.get());
            renderWorldMap(*m_camera);
            // The 3D view is flushed and closed before the 2D drawing starts, so the UI lands on
            // top of the globe.
            flush3DView();
            return2DView();
            m_renderer.begin2D();
            m_renderer.reset(kWidth, kHeight);
            gUiRoot->render(&m_renderer);
            // A caller without an overlay passes nullptr, which makes an empty function that tests
            // false.
            if (overlay) {
                overlay();
            }
        }
        // Taken once, after the second pass. No step runs between the passes, so both draw the
        // same UI state.
        golden::Image image;
        if (!grabShownFrame(m_renderer, kClear, image, error)) {
            return false;
        }
        if (!golden::savePng(path, image)) {
            error = "cannot write " + path;
            return false;
        }
        return true;
    }

    UiResources& ui() { return m_ui; }
    const char16_t* text(int n) const { return m_ui.strings.get(n); }

private:
    GLRenderer& m_renderer;
    UiResources m_ui;
    Model m_themes;
    UiContext m_context;
    // Holds a pointer to m_context and so is declared after it: members are destroyed in reverse
    // order, and the scheduler goes first.
    UiAnimationScheduler m_scheduler{&m_context};
    ProbeScreen m_screen;
    GameLights m_lights;
    Ref<Camera> m_camera;
    bool m_ready = false;
};

// Stops at the first shot that fails, with error set by shoot; pictures already saved stay on
// disk.
bool shootAll(Probe& probe, const std::string& out, std::string& error) {
    using namespace uiid::text;
    const auto answer = [](int) { return 1; };
    // The pointer over the first shown button of each box, so its lit look shows.
    probe.steps(120, 700, 80);
    showMessage(probe.text(kSetSavedTitle), probe.text(kSetSavedText), kMessageButton3, answer,
                nullptr, nullptr, probe.text(kMessageOk));
    probe.steps(30, 400, 382);
    if (!probe.shoot(out + "/message1.png", nullptr, error)) {
        return false;
    }
    // Answers the first box with its only button before the next one is shown.
    answerMessage(kMessageButton3);
    probe.steps(30, 700, 80);
    showMessage(u"'Ada'", probe.text(kDeletePlayerQuestion), kMessageButton1 | kMessageButton2,
                answer);
    probe.steps(30, 300, 382);
    if (!probe.shoot(out + "/message2.png", nullptr, error)) {
        return false;
    }
    // This box is shown with no answerMessage call for the second one in between, and it is the
    // only one passed kMessageNoOpening.
    showMessage(probe.text(kUnsavedTitle), probe.text(kUnsavedLeave),
                kMessageButton1 | kMessageButton2 | kMessageButton3 | kMessageNoOpening, answer);
    probe.steps(30, 220, 382);
    if (!probe.shoot(out + "/message3.png", nullptr, error)) {
        return false;
    }
    // The last box is answered and given 480 ms before the tooltip shot.
    answerMessage(kMessageButton3);
    probe.steps(30, 640, 200);
    const char16_t* const tip = u"Start the chosen level";
    // The tooltip is not part of the UI tree, so it is drawn as an overlay, in both passes.
    if (!probe.shoot(
            out + "/tooltip.png", [tip] { drawTooltip(*Renderer::current(), tip, -1); }, error)) {
        return false;
    }
    // The closing nullptr marks the end of the rows.
    const char16_t* const rows[] = {u"Sideshow", u"Western", u"Oriental",
                                    u"Space",    u"Dino",    nullptr};
    UiElement* popup = buildPopupList(rows, 0x7200, uiid::font::kHighlight, 0.75f, 8.0f);
    popup->x = 560.0f;
    popup->y = 96.0f;
    gUiRoot->addChild(popup);
    // Repeats the 0.75 scale and 8.0 spacing given to buildPopupList; change them together, or the
    // pointer below misses its row.
    const float rowH =
        0.75f * float(probe.ui().fonts.get(uiid::font::kHighlight)->lineHeight) + 8.0f;
    // Aims at the middle of the second row: the popup's y of 96, an offset of 16, then one and a
    // half rows. With a line height of 32 a row is 32 high and the pointer sits at 160.
    probe.steps(4, 600, int(96.0f + 16.0f + 1.5f * rowH));
    // The result is kept rather than returned at once, so the popup is removed and deleted even
    // when the shot fails. Removing it first keeps the root from holding a dangling pointer.
    const bool shot = probe.shoot(out + "/popup.png", nullptr, error);
    gUiRoot->removeChild(popup);
    delete popup;
    if (!shot) {
        return false;
    }
    worldMapJumpTo(2);
    worldMapFlyTo(5);
    // 300 steps give the flight from world 2 to world 5 4.8 simulated seconds before the shot.
    probe.steps(300, 700, 80);
    return probe.shoot(
        out + "/flight.png", [] { drawWorldTitle(*Renderer::current()); }, error);
}

} // namespace

bool renderShellShots(const std::string& dataDir, const std::string& outDir, std::string& error) {
    GLRenderer renderer(kWidth, kHeight);
    if (!startHeadlessRenderer(renderer, error)) {
        return false;
    }
    bool ok = false;
    {
        // The inner scope destroys the probe, and with it the UI and backdrop set up on this
        // renderer, before releaseDevice. If the probe is not ready, shootAll is skipped and error
        // already holds the reason.
        Probe probe(renderer, dataDir, error);
        ok = probe.ready() && shootAll(probe, outDir, error);
    }
    renderer.releaseDevice();
    return ok;
}
