/*
 * Sets up the global state the front end runs on before each test and takes it down afterwards.
 * The constructor clears the globals, makes a start folder, reads the built UI definition and
 * wires up the context, scheduler, host and sound port; build() then creates the screen. Many
 * globals point at objects the fixture owns, so only one fixture can exist at a time, and the
 * destructor clears such pointers around freeing their targets.
 */
#include "tests/frontend/FrontEndFixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "assets/ui/UiIds.h"
#include "core/Stream.h"
#include "os/files/Files.h"
#include "platform/InputState.h"
#include "shell/BuildAfterLoading.h"
#include "shell/EditorEntry.h"
#include "shell/EditorProfile.h"
#include "shell/FrontEndScreen.h"
#include "shell/Game.h"
#include "shell/GameHost.h"
#include "shell/GameResources.h"
#include "shell/GameSettings.h"
#include "shell/MessageBox.h"
#include "shell/PlayStats.h"
#include "shell/Profile.h"
#include "shell/ProfileList.h"
#include "shell/Tooltip.h"
#include "sound/SoundSample.h"
#include "ui/UiAnimation.h"
#include "ui/UiContext.h"
#include "ui/UiElement.h"
#include "ui/UiLabel.h"

namespace {

// The samples serve as identities: tests compare the pointers recorded by the sound port with
// gSfxSiren or gSfxWhoosh.
SoundSample sSiren{std::vector<std::int16_t>{1, 2, 3}};
SoundSample sWhoosh{std::vector<std::int16_t>{4, 5, 6}};

const char16_t* labelText(int id) {
    const UiElement* const e = gUiResources->trees.findElement(id);
    // The type is checked before the cast, so an id that is missing or belongs to another kind of
    // element gives null, which str() turns into an empty string.
    if (e == nullptr || (e->typeId() != kUiTypeLabel && e->typeId() != kUiTypeWaveLabel)) {
        return nullptr;
    }
    return static_cast<const UiLabel*>(e)->text();
}

// Runs at both ends of a test, so nothing leaks in from an earlier one. The pointers set to null
// here are only dropped, not freed; their owners do that.
void resetGlobals() {
    gFrontEnd = FrontEndState{};
    gEditorFileName.assign("");
    gProfileList.setCurrent(nullptr);
    for (LevelSet*& set : gWorldSets) {
        set = nullptr;
    }
    gPlayedLevelSet = nullptr;
    gPlayStats = PlayStats{};
    setCurrentLevel(nullptr);
    setTooltipText(nullptr);
    setSoundPort(nullptr);
    setGameHost(GameHost{});
    setEditorHooks(EditorHooks{});
    gSfxSiren = nullptr;
    gSfxWhoosh = nullptr;
    gEditorScreen = nullptr;
    gPlayScreen = nullptr;
    freeMessageAnswer();
}

} // namespace

std::u16string str(const char16_t* text) {
    return text != nullptr ? std::u16string(text) : std::u16string();
}

FrontEndTest::FrontEndTest() {
    resetGlobals();
    // mkdtemp writes the generated name over the X's, so this must be a writable array. If it
    // fails, a fixed folder is used.
    char pattern[] = "/tmp/tw_frontend_XXXXXX";
    m_start = ::mkdtemp(pattern) != nullptr ? pattern : "/tmp/tw_frontend";
    std::filesystem::create_directories(m_start + "/levels");
    os::setStartDirectory(m_start);

    gInput = std::make_unique<InputState>();
    startUiRoot(800, 600);
    std::ifstream in(TW_BINARY_DIR "/data/ui/ui.uie", std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    resources = std::make_unique<UiResources>();
    MemoryStream stream(bytes.data(), 0, int(bytes.size()));
    // An unreadable definition leaves resources null, which build() reports later, since a
    // constructor cannot return a failure.
    if (bytes.empty() || !resources->read(stream)) {
        resources.reset();
    }
    gUiResources = resources.get();
    gUiContext = new UiContext;
    gUiContext->resources = gUiResources;
    // The scheduler is made with the context and the context then points back to it, so they are
    // linked in two steps.
    gUiAnimations = new UiAnimationScheduler(gUiContext);
    gUiContext->scheduler = gUiAnimations;

    GameHost host;
    host.isAppActive = [] { return true; };
    setGameHost(host);
    sounds.midi = true;
    setSoundPort(&sounds);
    gSfxSiren = &sSiren;
    gSfxWhoosh = &sWhoosh;
}

FrontEndTest::~FrontEndTest() {
    if (gUiContext != nullptr) {
        // Unregistered before the screen is deleted, so the context never holds a dangling
        // handler.
        gUiContext->setHandler<FrontEndScreen>(nullptr);
    }
    delete gFrontEndScreen;
    gFrontEndScreen = nullptr;
    gPendingScreen = nullptr;
    gCurrentScreen = nullptr;
    freeMessageAnswer();
    releaseMenus();
    if (gUiAnimations != nullptr) {
        gUiAnimations->clear();
    }
    stopUiRoot();
    delete gUiAnimations;
    gUiAnimations = nullptr;
    delete gUiContext;
    gUiContext = nullptr;
    gUiResources = nullptr;
    resources.reset();
    gInput.reset();
    // The list lets go of the profile before it is freed.
    gProfileList.setCurrent(nullptr);
    m_profile.reset();
    resetGlobals();
    std::error_code error;
    // The error code form keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(m_start, error);
}

bool FrontEndTest::build() {
    if (!resources) {
        // ADD_FAILURE does not stop the test, so callers should use ASSERT_TRUE(build()).
        ADD_FAILURE() << "no " TW_BINARY_DIR "/data/ui/ui.uie: build the data target first";
        return false;
    }
    buildMenus();
    gUiContext->setHandler(static_cast<FrontEndScreen*>(gFrontEndScreen));
    return gFrontEndScreen != nullptr;
}

// Valid only after build() has returned true, as it dereferences the global screen.
FrontEndScreen& FrontEndTest::screen() {
    return *static_cast<FrontEndScreen*>(gFrontEndScreen);
}

std::u16string FrontEndTest::uiText(int n) const {
    return str(gUiResources != nullptr ? gUiResources->strings.get(n) : nullptr);
}

std::u16string FrontEndTest::messageTitle() const {
    return str(labelText(uiid::element::kMessageTitle));
}

std::u16string FrontEndTest::messageText() const {
    return str(labelText(uiid::element::kMessageText));
}

std::unique_ptr<Level> FrontEndTest::makeLevel(const char16_t* name) {
    auto level = std::make_unique<Level>();
    level->setName(name);
    level->preview.width = 4;
    level->preview.height = 3;
    // 4 x 3 pixels make 12; the size, the allocation and the fill below must agree.
    level->preview.pixels = std::make_unique<std::uint32_t[]>(12);
    std::fill_n(level->preview.pixels.get(), 12, 0xFF336699u);
    return level;
}

void FrontEndTest::writeSet(const std::string& stem, std::initializer_list<const char16_t*> names) {
    LevelSet set;
    int slot = 0;
    for (const char16_t* name : names) {
        set.setLevelAt(slot++, makeLevel(name));
    }
    // A failed ASSERT returns only from this helper, so the calling test goes on.
    ASSERT_TRUE(set.saveFile(levelFile(stem)));
}

void FrontEndTest::setBank(int bank, int n) {
    m_banks[bank] = std::make_unique<LevelSet>();
    for (int slot = 0; slot < n; ++slot) {
        auto level = makeLevel(u"World level");
        // Ids differ between banks while n is at most 100: bank 2, slot 0 gets 201.
        level->id = std::uint32_t(bank * 100 + slot + 1);
        m_banks[bank]->setLevelAt(slot, std::move(level));
    }
    gWorldSets[bank] = m_banks[bank].get();
}

Profile& FrontEndTest::useProfile(const char* name) {
    // Assigning m_profile frees the previous profile, so the list must stop pointing at it first.
    gProfileList.setCurrent(nullptr);
    m_profile = std::make_unique<Profile>(name);
    gProfileList.setCurrent(m_profile.get());
    return *m_profile;
}
