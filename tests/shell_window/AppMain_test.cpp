/*
 * Runs appMain from start to finish with test factories in place of the real renderers, game and
 * loader. Tables of rows inject one failure at a time or vary the command line; other tests cover
 * a normal run, an unusable start folder and stop signals. Results are read from the return value,
 * the captured error boxes, the factories' call logs, the saved settings and the globals a run
 * leaves behind. Window classes outlive a run within the process, so most tests unregister them
 * before calling appMain.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include "os/files/Files.h"
#include "os/system/Registry.h"
#include "tests/shell_window/ShellTestSupport.h"

namespace {

// These texts are compared in full, line breaks included, so a change of wording in the program
// has to be repeated here.
const char* const kResourcesText =
    "An error occurred creating internal resources.\n\nPlease restart your computer and try "
    "launching\nTumbleWisp again.";
// Expected when the command line rules out OpenGL. The rows for a missing window or device without
// such a switch expect kDisplayText, which also names OpenGL.
const char* const kDirect3DOnlyText =
    "Failed to initialise display!\n\nTumbleWisp requires at least a 16-bit desktop to\nrun in a "
    "window or a 640x480 16/32bit full-screen mode.\nYour video card must also support DirectX "
    "(R) 8.1.\nPlease check your display settings and restart TumbleWisp.";
const char* const kDisplayText =
    "Failed to initialise display!\n\nTumbleWisp requires at least a 800x640 16-bit desktop "
    "to\nrun in a window or a 640x480 16/32bit full-screen mode.\nYour video card must also "
    "support DirectX (R) 8.1 or OpenGL.\nPlease check your display settings and restart "
    "TumbleWisp.";
const char* const kStartGameText =
    "An error occurred starting the game.\n\nPlease restart your computer and try "
    "launching\nTumbleWisp again.";
const char* const kLoadText = "Your TumbleWisp installation appears to have become\ncorrupted.  "
                              "Please re-install TumbleWisp and try\nlaunching it again";

class AppMainTest : public ShellTest {};

TEST_F(AppMainTest, EveryFailureShowsItsBoxAndReturnsItsResult) {
    struct Row {
        const char* name;
        const char* commandLine;
        TestFactories::Direct3D direct3D;
        // -1 makes the window call fail during the run; 0 lets it work.
        int registerFailures;
        int createWindowFailures;
        bool deviceFails;
        bool startFails;
        bool loaderFails;
        // Failures before the game has started return 0. A failed loader returns 1, the same as a
        // normal run, although it shows a box too.
        int result;
        // This is not the same as a "Video Error" box: the row without a window shows that caption
        // and still expects false.
        bool displayErrorShown;
        const char* caption;
        const char* text;
        const char* reason; // the line on stderr that says why; null: none
    };
    using D = TestFactories::Direct3D;
    // Direct3D is unavailable in nearly all rows, but without a switch that refuses OpenGL this is
    // no error in itself. The "no device" row, for example, gets past the choice of renderer and
    // fails only when the device is made.
    const Row rows[] = {
        {"classes", "", D::None, -1, 0, false, false, false, 0, false, "Internal Error", kResourcesText,
         "Reason: no window can be opened\n"},
        {"-dx without Direct3D", "-dx", D::None, 0, 0, false, false, false, 0, true, "Video Error",
         kDirect3DOnlyText,
         "Reason: this build has no Direct3D 8 renderer, and the command line refuses the OpenGL "
         "one\n"},
        {"-FORCEDX with a failing Direct3D", "-FORCEDX", D::Fails, 0, 0, false, false, false, 0, true,
         "Video Error", kDirect3DOnlyText,
         "Reason: the Direct3D 8 renderer did not start, and the command line refuses the OpenGL "
         "one\n"},
        {"no window", "", D::None, 0, -1, false, false, false, 0, false, "Video Error", kDisplayText,
         "Reason: no window can be opened\n"},
        {"no device", "", D::None, 0, 0, true, false, false, 0, true, "Video Error", kDisplayText,
         "Reason: no rendering device can be made on the game window\n"},
        {"the game does not start", "", D::None, 0, 0, false, true, false, 0, false, "Internal Error",
         kStartGameText, "Reason: the game's own start failed\n"},
        {"the loader failed", "", D::None, 0, 0, false, false, true, 1, false, "Load Error", kLoadText,
         nullptr},
    };
    for (const Row& row : rows) {
        boxes.clear();
        TestFactories factories;
        factories.direct3D = row.direct3D;
        factories.createDeviceSucceeds = !row.deviceFails;
        factories.state.startSucceeds = !row.startFails;
        // A limit, so that a row that gets as far as stepping the game still ends.
        factories.state.quitAfterSteps = 3;
        factories.loaderFails = row.loaderFails;
        // A class still registered from an earlier run could keep the injected RegisterClass
        // failure from being reached.
        os::unregisterWindowClassesForTest();
        os::setWindowCallFailsForTest(os::WindowCall::RegisterClass, row.registerFailures);
        os::setWindowCallFailsForTest(os::WindowCall::CreateWindow, row.createWindowFailures);
        testing::internal::CaptureStderr();
        EXPECT_EQ(appMain(factories, row.commandLine), row.result) << row.name;
        const std::string err = testing::internal::GetCapturedStderr();
        // The box is written to stderr first, then the reason.
        EXPECT_EQ(err.find(std::string(row.caption) + ": " + row.text), 0u) << row.name << err;
        if (row.reason) {
            EXPECT_NE(err.find(row.reason), std::string::npos) << row.name << err;
        } else {
            EXPECT_EQ(err.find("Reason:"), std::string::npos) << row.name << err;
        }
        // The injected failures are lifted before the ASSERT below, which leaves the test at once
        // when it fails and would otherwise pass them on to later tests.
        os::setWindowCallFailsForTest(os::WindowCall::RegisterClass, 0);
        os::setWindowCallFailsForTest(os::WindowCall::CreateWindow, 0);
        ASSERT_EQ(boxes.size(), 1u) << row.name;
        EXPECT_EQ(boxes[0].caption, row.caption) << row.name;
        EXPECT_EQ(boxes[0].text, row.text) << row.name;
        EXPECT_EQ(gDisplayErrorShown, row.displayErrorShown) << row.name;
        // Nothing of the run is left behind.
        EXPECT_EQ(gGameApp, nullptr) << row.name;
        EXPECT_EQ(gGameWindowHandle, os::kNoWindow) << row.name;
        EXPECT_EQ(gPauseSemaphore, nullptr) << row.name;
        EXPECT_EQ(gInput, nullptr) << row.name;
        EXPECT_FALSE(os::displayModeEntered()) << row.name;
    }
}

TEST_F(AppMainTest, TheRendererFollowsTheCommandLine) {
    struct Row {
        const char* commandLine;
        TestFactories::Direct3D direct3D;
        bool triesDirect3D;
        bool openGL;
    };
    using D = TestFactories::Direct3D;
    // With no switch, Direct3D is tried first and OpenGL is the fallback: "" with D::Fails must
    // log createD3D8Renderer, createGLRenderer, createGameApp. "-OpenGL" skips the Direct3D
    // attempt even where it would work, while "-opengl x" does not select OpenGL.
    const Row rows[] = {
        {"", D::Works, true, false},
        {"", D::Fails, true, true},
        {"-OpenGL", D::Works, false, true},
        {"-opengl x", D::Works, true, false},
        {"-dx", D::Works, true, false},
    };
    for (const Row& row : rows) {
        TestFactories factories;
        factories.direct3D = row.direct3D;
        factories.state.quitAfterSteps = 2;
        os::unregisterWindowClassesForTest();
        EXPECT_EQ(appMain(factories, row.commandLine), 1) << row.commandLine;
        std::vector<std::string> expected;
        if (row.triesDirect3D) {
            expected.push_back("createD3D8Renderer");
        }
        if (row.openGL) {
            expected.push_back("createGLRenderer");
        }
        expected.push_back("createGameApp");
        // The whole log is compared, so an OpenGL renderer made needlessly after a working
        // Direct3D one fails the row too.
        EXPECT_EQ(factories.log, expected) << row.commandLine;
        EXPECT_EQ(gUsingOpenGL, row.openGL) << row.commandLine;
        EXPECT_TRUE(boxes.empty()) << row.commandLine;
    }
}

TEST_F(AppMainTest, ANormalRunStepsShutsDownInOrderAndSavesTheSettings) {
    TestFactories factories;
    factories.state.quitAfterSteps = 30;
    os::unregisterWindowClassesForTest();
    EXPECT_EQ(appMain(factories, ""), 1);
    EXPECT_GE(factories.state.steps, 30); // the tick that asked to quit finishes its steps
    // The batch in which the game asks to quit may run past 30 steps, but no further batch may
    // follow it.
    EXPECT_EQ(factories.state.batches, factories.state.batchAtQuit);
    EXPECT_EQ(factories.state.log, (std::vector<std::string>{"start", "stop", "shutdown"}));
    EXPECT_EQ(factories.rendererLog.front(), "createDevice");
    EXPECT_TRUE(gQuitThreads.load());
    EXPECT_TRUE(gStartingUp);
    EXPECT_EQ(gGameWindowHandle, os::kNoWindow);
    EXPECT_EQ(gInput, nullptr);
    ASSERT_FALSE(factories.deviceWindows.empty());
    EXPECT_NE(factories.deviceWindows.front(), nullptr);

    const std::string file = os::registryFileForKey(kAppRegistryKey);
    std::ifstream in(file);
    ASSERT_TRUE(in.good()) << file;
    std::stringstream text;
    text << in.rdbuf();
    // These are substring searches in tab-separated lines of type, name and value. FullScreen is
    // given without a value, so either setting passes, and bitDepth matches any value that begins
    // with 1, such as 16.
    for (const char* line : {"dword\tFullScreen\t", "dword\tbitDepth\t1", "dword\tsfxVolume\t128",
                             "dword\tmusVolume\t192", "dword\tmuteAll\t0"}) {
        EXPECT_NE(text.str().find(line), std::string::npos) << line << " in\n" << text.str();
    }
}

} // namespace

namespace {

TEST_F(AppMainTest, AnUnreadableStartFolderIsReportedBeforeAnythingStarts) {
    // Taken while the current folder still exists, since it is the only way back.
    const std::string before = os::currentDirectory();
    // mkdtemp writes the final name into this array, so it cannot be a pointer to a literal.
    char pattern[] = "/tmp/tw-gone-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    ASSERT_EQ(chdir(pattern), 0);
    // POSIX systems such as Linux let a process remove the empty folder it stands in; asking for
    // the current directory then fails, which is the condition under test.
    ASSERT_EQ(rmdir(pattern), 0);
    TestFactories factories;
    const int result = appMain(factories, "");
    // Goes back before the results are checked, so a failed check cannot leave later tests in a
    // removed folder.
    ASSERT_EQ(chdir(before.c_str()), 0);
    EXPECT_EQ(result, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Internal Error");
    EXPECT_EQ(boxes[0].text, kResourcesText);
    EXPECT_TRUE(factories.log.empty()) << "nothing was made";
}

} // namespace

namespace {

TEST_F(AppMainTest, AStopSignalTakesAnErrorBoxDown) {
    // The real box on the test display, which nobody answers.
    os::setMessageBoxSink({});
    // Has to exist before the signal is sent, because SIGTERM by default ends the process.
    const StopSignalsForTest signals;
    // showErrorBox holds up the calling thread, so another thread must send the signal. It does so
    // after 500 ms, which leaves about 1.5 s of the 2 s limit for the box to go.
    std::thread signaller([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ::kill(::getpid(), SIGTERM);
    });
    const auto start = std::chrono::steady_clock::now();
    os::showErrorBox("Test Box", "A box that nobody answers.");
    const auto took = std::chrono::steady_clock::now() - start;
    signaller.join();
    EXPECT_LT(took, std::chrono::seconds(2));
    int status = 0;
    // waitpid returns -1 only when there is no child process to wait for. 0 would mean one is
    // still running, and a positive number one that had ended without being collected.
    EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1) << "nothing of the box is left";

    // Once stopping, no box shows at all.
    const auto again = std::chrono::steady_clock::now();
    os::showErrorBox("Test Box", "Not shown.");
    EXPECT_LT(std::chrono::steady_clock::now() - again, std::chrono::milliseconds(500));
}

} // namespace

namespace {

TEST_F(AppMainTest, AStopSignalDuringTheStartUpEndsItAsAQuitWithoutADevice) {
    const StopSignalsForTest signals;
    // Raised before appMain is called, so the stop is already pending when start-up begins. The
    // run must then return 1 like an ordinary quit, not 0 like a failed start.
    std::raise(SIGTERM);
    TestFactories factories;
    // Should the game start after all, it still ends after these steps, and the checks below fail
    // instead of the test hanging.
    factories.state.quitAfterSteps = 30;
    os::unregisterWindowClassesForTest();
    EXPECT_EQ(appMain(factories, ""), 1);
    // Only the device is ruled out; other renderer calls may appear in the log.
    for (const std::string& call : factories.rendererLog) {
        EXPECT_NE(call, "createDevice") << "no device is made only to be dropped";
    }
    for (const std::string& call : factories.state.log) {
        EXPECT_NE(call, "start") << "the game never starts";
    }
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(gGameWindowHandle, os::kNoWindow);
    EXPECT_EQ(gPauseSemaphore, nullptr);

    // Even a run stopped this early has to leave its settings in the registry file.
    std::ifstream in(os::registryFileForKey(kAppRegistryKey));
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("dword\tFullScreen\t"), std::string::npos) << text.str();
}

} // namespace
