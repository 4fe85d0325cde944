/*
 * Puts doubles behind the game's host, sound, screens and loader, so that a test can run a Game
 * and read back what it asked for. Most of the doubles' calls end up as strings in one shared log,
 * while window and cursor queries are answered from one FakeWindow that tests edit. SetUp installs
 * everything before it creates the game, and TearDown destroys the game before it takes the rest
 * out again. Between the two, steps drives the updates and delivers a click queued by
 * clickAtNextPoll.
 */
#include "tests/shell/GameTestSupport.h"

#include <algorithm>

#include "os/files/Files.h"
#include "shell/LevelRecords.h"

int gFixtureLoaderStarts = 0;

namespace {
// Set by clickAtNextPoll and used up by the first update in steps. SetUp clears it, so a click
// that was queued but never stepped does not reach the next test.
bool sClickPending = false;

// Serves both the host and the UI's cursor query, so the two agree on the position. The
// coordinates are filled in even when the result is false.
bool fakeCursorQuery(int& x, int& y) {
    x = fakeWindow().cursorX;
    y = fakeWindow().cursorY;
    return fakeWindow().cursorReadable;
}

std::string format(const char* what, int value) {
    return std::string(what) + " " + std::to_string(value);
}
} // namespace

std::vector<std::string>& eventLog() {
    static std::vector<std::string> log;
    return log;
}

int countEvents(const std::string& entry) {
    return static_cast<int>(std::count(eventLog().begin(), eventLog().end(), entry));
}

FakeWindow& fakeWindow() {
    static FakeWindow window;
    return window;
}

GameHost fakeGameHost() {
    GameHost host;
    host.isAppActive = [] { return fakeWindow().active; };
    host.isMinimised = [] { return fakeWindow().minimised; };
    host.isFullScreen = [] { return fakeWindow().fullScreen; };
    host.canToggleFullScreen = [] { return fakeWindow().canToggle; };
    host.requestQuit = [] {
        ++fakeWindow().quitRequests;
        eventLog().push_back("host.requestQuit");
    };
    host.cursorPosition = fakeCursorQuery;
    // Moves the fake cursor as well as logging, so a later cursor query answers with the warped
    // position.
    host.warpCursor = [](int x, int y) {
        fakeWindow().cursorX = x;
        fakeWindow().cursorY = y;
        eventLog().push_back("host.warpCursor " + std::to_string(x) + "," + std::to_string(y));
    };
    return host;
}

StubScreen::~StubScreen() {
    eventLog().push_back(name + ".destroy");
}
void StubScreen::onCommand(int commandId) {
    eventLog().push_back(format((name + ".command").c_str(), commandId));
}
void StubScreen::onPause() {
    eventLog().push_back(name + ".pause");
}
void StubScreen::activate(int flag) {
    eventLog().push_back(format((name + ".activate").c_str(), flag));
}
void StubScreen::deactivate(int arg) {
    eventLog().push_back(format((name + ".deactivate").c_str(), arg));
}
void StubScreen::draw() {
    eventLog().push_back(name + ".draw");
}
void StubScreen::update(int elapsedMs) {
    (void)elapsedMs;
    // Updates leave no log entry; only those that see the left-button edge are counted. The null
    // check allows an update without an input state.
    if (gInput && (gInput->pressed & kButtonLeft) != 0) {
        ++clicksSeen;
    }
}
void StubScreen::drawBackground(Renderer& renderer) {
    (void)renderer;
    eventLog().push_back(name + ".drawBackground");
}
void StubScreen::drawOverlay(Renderer& renderer) {
    (void)renderer;
    eventLog().push_back(name + ".drawOverlay");
}

void FakeSoundPort::pause() {
    eventLog().push_back("sound.pause");
}
bool FakeSoundPort::resumeSong() {
    eventLog().push_back("sound.resumeSong");
    return true;
}
bool FakeSoundPort::playSong(const MidiSong* newSong, bool loop) {
    (void)loop;
    // A non-null song makes isSongPlaying true until stopSong clears it; pause leaves it alone.
    song = newSong;
    ++songStarts;
    eventLog().push_back("sound.playSong");
    return true;
}
bool FakeSoundPort::stopSong() {
    song = nullptr;
    eventLog().push_back("sound.stopSong");
    return true;
}
void FakeSoundPort::setMusicVolume(int volume) {
    musicVolume = volume;
    eventLog().push_back(format("sound.setMusicVolume", volume));
}
void FakeSoundPort::setSfxVolume(int volume) {
    sfxVolume = volume;
    eventLog().push_back(format("sound.setSfxVolume", volume));
}
void FakeSoundPort::applyVolumes() {
    eventLog().push_back("sound.applyVolumes");
}
void FakeSoundPort::update(int ms) {
    (void)ms;
    ++updates;
}
int FakeSoundPort::playSample(const SoundSample* sample, bool loop, float volume, int pitch) {
    played.push_back({sample, loop, volume, pitch});
    // The number does not advance by itself: samples share one voice until the test changes
    // nextVoice.
    return nextVoice;
}
void FakeSoundPort::setVoiceVolume(int voice, float volume) {
    (void)volume;
    eventLog().push_back(format("sound.setVoiceVolume", voice));
}
void FakeSoundPort::stopVoice(int voice) {
    eventLog().push_back(format("sound.stopVoice", voice));
}
void FakeSoundPort::close() {
    eventLog().push_back("sound.close");
}

void GameFixture::SetUp() {
    eventLog().clear();
    // The window outlives each test, so it is reset in place; the host's lambdas fetch it anew on
    // every call and see the fresh values.
    fakeWindow() = FakeWindow{};
    setGameHost(fakeGameHost());
    setSoundPort(&sound);
    GameParts parts;
    parts.startLoader = [] {
        ++gFixtureLoaderStarts;
        return true;
    };
    setGameParts(parts);
    gFixtureLoaderStarts = 0;
    gLoaderDone = false;
    gLoaderFailed = false;
    resetGameState();
    freeLevelRecords();
    gLevelRecordsLoaded = false;
    // The start-up images are looked for in the start directory: an empty one by default.
    os::setStartDirectory(config.path());
    gInput = std::make_unique<InputState>();
    setCursorPositionQuery(fakeCursorQuery);
    startUiRoot(800, 600);
    sClickPending = false;
    // Created last, so that the host, sound port, parts and input it may look up are already the
    // doubles.
    game = std::make_unique<Game>(&loop);
}

void GameFixture::TearDown() {
    game.reset();
    // Deletes through the globals, which buildRunningGame filled; in a test that never built the
    // screens they are null and the deletes do nothing.
    delete gFrontEndScreen;
    delete gPlayScreen;
    delete gEditorScreen;
    delete gUiAnimations;
    gUiAnimations = nullptr;
    delete gUiContext;
    gUiContext = nullptr;
    resetGameState();
    stopUiRoot();
    setCursorPositionQuery(nullptr);
    gInput.reset();
    // The port is a member of the fixture and dies with it, so the global pointer must not outlast
    // this call.
    setSoundPort(nullptr);
    setGameParts(GameParts{});
    setGameHost(applicationGameHost());
    gLoaderDone = false;
    gLoaderFailed = false;
    freeLevelRecords();
    gLevelRecordsLoaded = false;
}

void GameFixture::steps(int n) {
    for (int i = 0; i < n; ++i) {
        // The button is down for one update only: after a click, steps(3) runs the first update
        // with it held and the other two without. With n = 0 the click stays pending.
        if (sClickPending) {
            gInput->liveButtons |= kButtonLeft;
        }
        game->update(16, true);
        if (sClickPending) {
            gInput->liveButtons &= ~kButtonLeft;
            sClickPending = false;
        }
    }
}

// There is no queue: two calls before a step give one click, at the later position.
void GameFixture::clickAtNextPoll(int x, int y) {
    fakeWindow().cursorX = x;
    fakeWindow().cursorY = y;
    sClickPending = true;
}

// Needs the game from SetUp as the UI handler. The fixture's front, play and editor only alias the
// screens; TearDown frees them through the globals.
void GameFixture::buildRunningGame() {
    front = new StubScreen("front");
    play = new StubScreen("play");
    editor = new StubScreen("editor");
    gFrontEndScreen = front;
    gPlayScreen = play;
    gEditorScreen = editor;
    gPendingScreen = front;
    gUiContext = new UiContext();
    gUiContext->setHandler(game.get());
    gUiAnimations = new UiAnimationScheduler(gUiContext);
    // The scheduler takes the context in its constructor, so the link back can only be set
    // afterwards.
    gUiContext->scheduler = gUiAnimations;
    gStartupState = kStartupRunning;
    gMusicLevel = 1.0f;
}
