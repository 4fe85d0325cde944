/*
 * Sets up a small UI in memory for panel tests and takes it down afterwards. The constructor
 * clears the shared globals, starts the input state and UI root, fills the resource tables, and
 * then publishes them through gUiResources along with a host and a sound port. Tests swap in
 * texts, trees, level banks and profiles, and drive the root with step and renderUi. Several
 * globals hold plain pointers to fixture members, so the bank and profile pointers are cleared
 * before their objects are replaced, and teardown stops the root while the resources still exist.
 */
#include "tests/panels/PanelTestSupport.h"

#include "core/PixelImage.h"
#include "platform/GameLoop.h"
#include "platform/InputState.h"
#include "render/Texture.h"
#include "shell/EditorProfile.h"
#include "shell/GameHost.h"
#include "shell/GameResources.h"
#include "shell/HighScoreTable.h"
#include "shell/LevelRecords.h"
#include "shell/PlayStats.h"
#include "shell/Profile.h"
#include "shell/ProfileList.h"
#include "shell/Tooltip.h"
#include "ui/UiElements.h"
#include "ui/UiLabel.h"

#include "assets/ui/UiIds.h"

namespace {

// Runs at both ends of a test. The last run matters because the banks, profile, click sample and
// sound port are fixture members, which die after the destructor body and would leave these
// globals dangling.
void resetPanelGlobals() {
    gProfileList.setCurrent(nullptr);
    for (int b = 0; b < kWorldBankCount; ++b) {
        gWorldSets[b] = nullptr;
        gBankImages[b] = nullptr;
    }
    gHighScores.reset();
    freeLevelRecords();
    gPlayStats = PlayStats{};
    setCurrentLevel(nullptr);
    setTooltipText(nullptr);
    setSoundPort(nullptr);
    setGameHost(GameHost{});
    gSfxClick = nullptr;
    gUiHasMouse = false;
}

// Returns a new[] array with one extra element for the closing zero, so u"Bat" takes four. It must
// be released with delete[], as setText does.
char16_t* copyText(const char16_t* text) {
    const std::u16string s(text);
    auto* out = new char16_t[s.size() + 1];
    std::copy(s.begin(), s.end(), out);
    out[s.size()] = 0;
    return out;
}

// Every character 32..255 is a 10 x 16 picture advancing 10 pixels, on a line of 20.
BitmapFont* makeFont(Texture* page, int width, int lineHeight) {
    auto* font = new BitmapFont();
    font->lineHeight = lineHeight;
    font->setPageCount(1);
    font->setPage(0, page);
    for (int c = 32; c < 256; ++c) {
        BitmapGlyph glyph;
        glyph.page = 0;
        glyph.width = std::uint8_t(width);
        glyph.height = 16;
        glyph.advance = std::uint8_t(width);
        font->setGlyph(char16_t(c), glyph);
    }
    return font;
}

// The texts all differ, so an expected line points to one id. The comma is what turns a score of
// 1500 into "1,500".
const struct {
    int id;
    const char16_t* text;
} kTexts[] = {
    {uiid::text::kResultCapsules, u"Capsules"},
    {uiid::text::kResultBalls, u"Balls"},
    {uiid::text::kResultBatDistance, u"Bat"},
    {uiid::text::kResultFreeBallDistance, u"Free"},
    {uiid::text::kResultCarriedBallDistance, u"Carried"},
    {uiid::text::kResultShots, u"Shots"},
    {uiid::text::kResultBlocks, u"Blocks"},
    {uiid::text::kResultLevels, u"Levels"},
    {uiid::text::kThousandsSeparator, u","},
    {uiid::text::kRecordBest, u"Best"},
    {uiid::text::kNewBestScore, u"NewScore"},
    {uiid::text::kNewHighScore, u"NewHigh"},
    {uiid::text::kNewBestTime, u"NewTime"},
    {uiid::text::kEmptySlot, u"Empty"},
};

} // namespace

// A std::u16string can't be built from a null pointer, hence the check. Comparisons made through
// this can't tell a null text from an empty one.
std::u16string str(const char16_t* text) {
    return text ? std::u16string(text) : std::u16string();
}

PanelTest::PanelTest() {
    resetPanelGlobals();
    gInput = std::make_unique<InputState>();
    startUiRoot(800, 600);

    resources.strings.resize(600);
    for (const auto& entry : kTexts) {
        resources.strings.set(entry.id, copyText(entry.text));
    }
    resources.images.resize(100);
    // Image 0 has to exist before the fonts below, which take it as their glyph page; addImage
    // uses it too.
    resources.images.set(0, createTexture(16, 16, nullptr));
    resources.images.set(uiid::image::kLevelMarks, createTexture(64, 32, nullptr));
    resources.rects.resize(400);
    resources.rects.set(uiid::rect::kLevelNotDone, new RectF{0.0f, 0.0f, 20.0f, 20.0f});
    resources.rects.set(uiid::rect::kLevelDone, new RectF{20.0f, 0.0f, 20.0f, 20.0f});
    resources.fonts.resize(5);
    resources.fonts.set(uiid::font::kHighlight,
                        makeFont(resources.images.get(0), kGlyphWidth, kLineHeight));
    resources.fonts.set(uiid::font::kTooltip,
                        makeFont(resources.images.get(0), kGlyphWidth, kLineHeight));
    resources.trees.resize(100);
    for (int n = 0; n < 100; ++n) {
        // A separate element per slot, because putTree deletes whatever the slot held before.
        resources.trees.set(n, new UiElement(0.0f, 0.0f, 1.0f, 1.0f));
    }
    gUiResources = &resources;

    GameHost host;
    host.isAppActive = [] { return true; };
    setGameHost(host);
    setSoundPort(&sounds);
    gSfxClick = &click;
}

PanelTest::~PanelTest() {
    stopUiRoot();
    gInput.reset();
    gUiResources = nullptr;
    resetPanelGlobals();
}

void PanelTest::setText(int n, const char16_t* text) {
    // set hands back the text it replaced, which is freed here, so a pointer read earlier from
    // slot n is no longer valid.
    delete[] resources.strings.set(n, copyText(text));
}

UiElement* PanelTest::putTree(int n, UiElement* root) {
    delete resources.trees.set(n, root);
    return root;
}

UiElement* PanelTest::attachHost(int n, float x, float y, float w, float h) {
    UiElement* const host = putTree(n, new UiElement(x, y, w, h));
    gUiRoot->addChild(host);
    return host;
}

UiLabel* PanelTest::addLabel(UiElement& parent, int nameId) {
    auto* label = new UiLabel(0.0f, 0.0f, 100.0f, 20.0f, resources.fonts.get(1), nullptr);
    label->nameId = std::int16_t(nameId);
    parent.addChild(label);
    return label;
}

UiWaveLabel* PanelTest::addWaveLabel(UiElement& parent, int nameId) {
    auto* label = new UiWaveLabel(0.0f, 0.0f, 100.0f, 20.0f, resources.fonts.get(1), nullptr);
    label->nameId = std::int16_t(nameId);
    parent.addChild(label);
    return label;
}

UiImage* PanelTest::addImage(UiElement& parent, int nameId) {
    auto* image = new UiImage(0.0f, 0.0f, 256.0f, 128.0f, resources.images.get(0), RectF{});
    image->nameId = std::int16_t(nameId);
    parent.addChild(image);
    return image;
}

void PanelTest::step(int ms, int x, int y, bool press) {
    gInput->mouseX = x;
    gInput->mouseY = y;
    // Overwritten on each call, so a press lasts one step and a second click must ask for it
    // again.
    gInput->pressed = press ? kButtonLeft : 0;
    gUiHasMouse = false;
    setTooltipText(nullptr);
    gUiRoot->update(ms);
}

void PanelTest::renderUi() {
    renderer.clearCalls();
    gUiRoot->render(&renderer);
}

std::unique_ptr<Level> PanelTest::makeLevel(const char16_t* name, bool loaded, int w, int h,
                                            std::uint32_t colour) {
    auto level = std::make_unique<Level>();
    level->setName(name);
    level->loaded = loaded;
    level->preview.width = w;
    level->preview.height = h;
    level->preview.pixels = std::make_unique<std::uint32_t[]>(std::size_t(w) * std::size_t(h));
    std::fill_n(level->preview.pixels.get(), w * h, colour);
    return level;
}

// The global is cleared before its set is freed, and set again once the new one is filled. Bank 1,
// slot 2 gives the name W1L2 and the id 1 * 100 + 2 + 1 = 103. The name's last character is a
// digit up to slot 9, and ids stay distinct between banks up to 100 slots.
void PanelTest::setBank(int bank, int n) {
    gWorldSets[bank] = nullptr;
    m_banks[bank].reset();
    if (n <= 0) {
        return;
    }
    m_banks[bank] = std::make_unique<LevelSet>();
    for (int slot = 0; slot < n; ++slot) {
        const std::u16string name{u'W', char16_t(u'0' + bank), u'L', char16_t(u'0' + slot)};
        auto level = makeLevel(name.c_str());
        level->id = std::uint32_t(bank * 100 + slot + 1);
        m_banks[bank]->setLevelAt(slot, std::move(level));
    }
    gWorldSets[bank] = m_banks[bank].get();
}

Profile& PanelTest::useProfile(const char* name) {
    // The list must drop the old profile first, because the next line destroys it.
    gProfileList.setCurrent(nullptr);
    m_profile = std::make_unique<Profile>(name);
    gProfileList.setCurrent(m_profile.get());
    return *m_profile;
}

EditorProfile& PanelTest::useEditorProfile() {
    gProfileList.setCurrent(nullptr);
    auto editor = std::make_unique<EditorProfile>("Editor");
    // Taken before the move, which empties editor but leaves the object where it is.
    EditorProfile& ref = *editor;
    m_profile = std::move(editor);
    gProfileList.setCurrent(m_profile.get());
    return ref;
}
