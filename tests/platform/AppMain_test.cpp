/*
 * Checks the decisions taken around start-up and exit: the renderer for a command line, forced
 * full screen, colour depth, which web links may be opened, and the process exit status. Most are
 * tables of inputs and expected results run through plain functions. The renderer choice runs
 * against fake factories that share one log with the renderers they make, so the order of creation
 * and initialisation can be compared exactly. The link launcher is replaced for one test and put
 * back within it.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "os/window/WebLink.h"
#include "platform/AppMain.h"
#include "platform/GameLoop.h"
#include "tools/recording_renderer/RecordingRenderer.h"

namespace {

// Renderers of either kind whose init succeeds or fails as told; the log says what was made and
// initialised.
class ChoiceFactories final : public ShellFactories {
public:
    // None makes the factory return null, Fails makes a renderer whose init returns false, and
    // Works makes one whose init succeeds.
    enum class Direct3D { None, Fails, Works };

    // Writes its init into the log it was built with, which is the factory's own, so both kinds of
    // entry stand in one sequence.
    class Made final : public RecordingRenderer {
    public:
        Made(std::vector<std::string>& callLog, int madeKind, bool initWorks)
            : RecordingRenderer(callLog), m_kind(madeKind), m_initWorks(initWorks) {}
        int kind() const override { return m_kind; }
        bool init() override {
            frameLog->push_back(m_kind == kRendererKindD3D8 ? "initD3D8" : "initGL");
            return m_initWorks;
        }

    private:
        int m_kind;
        bool m_initWorks;
    };

    explicit ChoiceFactories(Direct3D d3d) : direct3D(d3d) {}
    // Logs before looking at the setting, so an attempt that yields null still shows: with None
    // and an empty command line the log is the Direct3D creation followed by the OpenGL one.
    std::unique_ptr<Renderer> createD3D8Renderer(int width, int height) override {
        log.push_back("createD3D8Renderer " + std::to_string(width) + "x" + std::to_string(height));
        if (direct3D == Direct3D::None) {
            return nullptr;
        }
        return std::make_unique<Made>(log, kRendererKindD3D8, direct3D == Direct3D::Works);
    }
    // Would log initGL if it were initialised. No expected log contains that entry, so the choice
    // must hand back an OpenGL renderer without calling its init.
    std::unique_ptr<Renderer> createGLRenderer(int width, int height) override {
        log.push_back("createGLRenderer " + std::to_string(width) + "x" + std::to_string(height));
        return std::make_unique<Made>(log, kRendererKindOpenGL, true);
    }
    // The remaining factory methods only satisfy the interface; choosing a renderer needs no
    // window and no game.
    void setDeviceWindow(Renderer&, os::NativeWindow*) override {}
    std::unique_ptr<GameLoop> createGameApp(Renderer&) override { return nullptr; }
    bool loaderFailed() override { return false; }

    Direct3D direct3D;
    std::vector<std::string> log;
};

// A switch counts only if it is the entire command line, in upper or lower case. "-opengl x", "
// -opengl" and "-dx -opengl" match nothing and take the default: Direct3D first, then OpenGL if
// that cannot be made or initialised. A lone "-dx" or "-forcedx" removes the fallback, so a
// failure ends in Direct3DOnlyError with no renderer and no OpenGL attempt in the log.
TEST(RendererChoice, FollowsTheWholeCommandLine) {
    using D = ChoiceFactories::Direct3D;
    const std::string d3d = "createD3D8Renderer 800x600";
    const std::string gl = "createGLRenderer 800x600";
    struct Row {
        const char* commandLine;
        D direct3D;
        RendererPath path;
        int kind; // of the renderer handed back; 0 for none
        std::vector<std::string> log;
    };
    const Row rows[] = {
        {"", D::Works, RendererPath::Direct3D, kRendererKindD3D8, {d3d, "initD3D8"}},
        {"", D::Fails, RendererPath::OpenGL, kRendererKindOpenGL, {d3d, "initD3D8", gl}},
        {"", D::None, RendererPath::OpenGL, kRendererKindOpenGL, {d3d, gl}},
        {"-opengl", D::Works, RendererPath::OpenGL, kRendererKindOpenGL, {gl}},
        {"-OpenGL", D::Works, RendererPath::OpenGL, kRendererKindOpenGL, {gl}},
        {"-forcegl", D::Works, RendererPath::OpenGL, kRendererKindOpenGL, {gl}},
        {"-FORCEGL", D::Fails, RendererPath::OpenGL, kRendererKindOpenGL, {gl}},
        {"-opengl x", D::Works, RendererPath::Direct3D, kRendererKindD3D8, {d3d, "initD3D8"}},
        {"-opengl x", D::Fails, RendererPath::OpenGL, kRendererKindOpenGL, {d3d, "initD3D8", gl}},
        {" -opengl", D::Works, RendererPath::Direct3D, kRendererKindD3D8, {d3d, "initD3D8"}},
        {"-dx", D::Works, RendererPath::Direct3D, kRendererKindD3D8, {d3d, "initD3D8"}},
        {"-dx", D::Fails, RendererPath::Direct3DOnlyError, 0, {d3d, "initD3D8"}},
        {"-dx", D::None, RendererPath::Direct3DOnlyError, 0, {d3d}},
        {"-FORCEDX", D::Fails, RendererPath::Direct3DOnlyError, 0, {d3d, "initD3D8"}},
        {"-forcedx", D::Works, RendererPath::Direct3D, kRendererKindD3D8, {d3d, "initD3D8"}},
        {"-dx -opengl", D::Fails, RendererPath::OpenGL, kRendererKindOpenGL, {d3d, "initD3D8", gl}},
        {"-dxx", D::Fails, RendererPath::OpenGL, kRendererKindOpenGL, {d3d, "initD3D8", gl}},
    };
    for (const Row& row : rows) {
        // Declared before the choice so that it is destroyed after it; the renderer handed back
        // still refers to this object's log.
        ChoiceFactories factories(row.direct3D);
        const RendererChoice choice = chooseRenderer(factories, row.commandLine);
        // The number in the failure text is the enum's: 0 for None, 1 for Fails, 2 for Works.
        const std::string name = std::string("\"") + row.commandLine + "\" direct3D " +
                                 std::to_string(int(row.direct3D));
        EXPECT_EQ(choice.path, row.path) << name;
        EXPECT_EQ(choice.renderer ? choice.renderer->kind() : 0, row.kind) << name;
        // True once a Direct3D renderer was created, even if its init failed and OpenGL was handed
        // back. It is false for "-opengl", whose log starts with the OpenGL creation, and for
        // None, where creation gave null.
        EXPECT_EQ(choice.direct3DBuilt, row.direct3D != D::None && row.log.front() == d3d)
            << name;
        EXPECT_EQ(factories.log, row.log) << name;
    }
}

// A window needs a desktop larger than 800x600 in both directions and at least 16 bits deep.
// 801x601 is enough, while 1280x600 and 800x1024 each fail on one side, and 15 bits fails on
// depth.
TEST(ForcedFullScreen, SmallOrShallowDesktopsForbidAWindow) {
    struct Row {
        int w;
        int h;
        int bits;
        bool forced;
    };
    const Row rows[] = {
        {800, 600, 32, true},   {801, 601, 32, false}, {1024, 768, 8, true},
        {1280, 1024, 24, false}, {1280, 600, 32, true}, {800, 1024, 32, true},
        {1024, 768, 16, false},  {1024, 768, 15, true}, {640, 480, 32, true},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(desktopForcesFullScreen(row.w, row.h, row.bits), row.forced)
            << row.w << "x" << row.h << "x" << row.bits;
    }
}

// Only 1 and 0 are codes, for 32 and 16 bits; other tested values are taken as the depth itself.
TEST(ColorDepthSetting, MapsOneAndZeroAndKeepsOtherDepths) {
    EXPECT_EQ(colorDepthFromSetting(1), 32);
    EXPECT_EQ(colorDepthFromSetting(0), 16);
    EXPECT_EQ(colorDepthFromSetting(24), 24);
    EXPECT_EQ(colorDepthFromSetting(16), 16);
}

TEST(WebLinkCheck, OpensOnlyPlainWebAddresses) {
    struct Row {
        // A std::string, because one row holds a zero byte: its length of 22 is the 20 characters
        // of the address, the zero and the x. A C string would end at the zero and look
        // acceptable.
        std::string link;
        bool openable;
    };
    // The scheme must stand at the very start, in any case, with something after the slashes.
    // Spaces, control characters and 0x7F are refused anywhere, but bytes above that, as in the
    // UTF-8 row, pass. The last two rows test the length limit: the scheme is 8 bytes, so
    // kMaxWebLinkBytes - 8 more reach the limit exactly and one more exceeds it.
    const Row rows[] = {
        {"http://example.org/", true},
        {"https://example.org/a?b=c&d=e#f", true},
        {"HTTPS://EXAMPLE.ORG", true},
        {"hTtP://x", true},
        {"https://", false},
        {"http:/example.org", false},
        {"ftp://example.org/", false},
        {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},
        {"-e http://example.org", false},
        {"javascript:alert(1)", false},
        {" https://example.org", false},
        {"https://example.org/a b", false},
        {"https://example.org/\n--help", false},
        {std::string("https://example.org/\0x", 22), false},
        {"https://example.org/\x7f", false},
        {"https://example.org/caf\xc3\xa9", true},
        {"", false},
        {"https://" + std::string(os::kMaxWebLinkBytes - 8, 'a'), true},
        {"https://" + std::string(os::kMaxWebLinkBytes - 7, 'a'), false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(os::isOpenableWebLink(row.link), row.openable) << row.link.substr(0, 40);
    }
}

TEST(WebLinkCheck, RefusedLinksNeverReachTheLauncher) {
    std::vector<std::string> launched;
    // The replacement records links instead of opening a browser; it refers to the local vector
    // and must not outlive this test.
    os::setWebLinkLauncherForTest([&](const std::string& link) {
        launched.push_back(link);
        return true;
    });
    EXPECT_FALSE(os::openWebLink("file:///etc/passwd"));
    EXPECT_FALSE(os::openWebLink("xterm"));
    EXPECT_TRUE(os::openWebLink("https://example.org/"));
    // Put back before the assertion, which could leave the test early.
    os::setWebLinkLauncherForTest({});
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0], "https://example.org/");
}

TEST(MainMapping, NormalRunExitsZeroAndTheTailIsJoined) {
    EXPECT_EQ(exitStatusFromAppMain(1, false), 0);
    EXPECT_EQ(exitStatusFromAppMain(0, false), 1);
    // A failed asset load is reported after a normal shut-down, and is no success either.
    EXPECT_EQ(exitStatusFromAppMain(1, true), 1);
    EXPECT_EQ(exitStatusFromAppMain(0, true), 1);
    const char* argv[] = {"tumblewisp", "-dx", "extra"};
    // The program name is skipped and the rest joined with single spaces, the form the renderer
    // switches are compared in.
    EXPECT_EQ(commandLineTail(3, argv), "-dx extra");
    // The count decides, not the array: with 1 the later entries are ignored.
    EXPECT_EQ(commandLineTail(1, argv), "");
}

} // namespace
