// The menu panels' helpers: number and time formatting, label fitting, the random tip and the
// key-press click.
#include <climits>
#include <set>
#include <string>

#include "core/Random.h"
#include "shell/GameHost.h"
#include "shell/GameResources.h"
#include "shell/GameSound.h"
#include "shell/MenuHelpers.h"
#include "sound/SoundSample.h"
#include "tests/records/RecordsTestSupport.h"
#include "tests/shell_support/RecordingSoundPort.h"
#include "ui/BitmapFont.h"
#include "ui/UiLabel.h"
#include "ui/UiResources.h"

namespace {

// Returns a new terminated array that the caller has to release with delete[] or hand to a list
// that keeps it.
char16_t* newText(const std::u16string& s) {
    auto* text = new char16_t[s.size() + 1];
    std::copy(s.begin(), s.end(), text);
    text[s.size()] = u'\0';
    return text;
}

// A UI definition with as many texts and trees as a case needs; installed as gUiResources.
class MenuHelpersTest : public RecordsTest {
protected:
    void SetUp() override {
        RecordsTest::SetUp();
        gUiResources = &resources;
    }
    void TearDown() override {
        // The pointer is cleared because resources is a member and is destroyed along with the
        // fixture.
        gUiResources = nullptr;
        RecordsTest::TearDown();
    }
    void setText(int n, const std::u16string& s) {
        if (resources.strings.count() <= n) {
            resources.strings.resize(n + 1);
        }
        // set returns the text it replaces, which is freed here; the new one stays with the list.
        delete[] resources.strings.set(n, newText(s));
    }
    // Also checks that the returned length agrees with where the terminator was put.
    std::u16string thousands(std::int32_t value) {
        char16_t out[kThousandsTextSize];
        const int n = formatThousands(out, value);
        EXPECT_EQ(std::u16string(out).size(), std::size_t(n));
        return out;
    }

    UiResources resources;
};

TEST_F(MenuHelpersTest, ThousandsSeparators) {
    struct Case {
        std::int32_t value;
        const char16_t* text;
    };
    // INT_MIN has no positive counterpart in 32 bits, so its digits cannot be found by simply
    // negating it. Its text is also the longest, 14 characters and the terminator.
    const Case cases[] = {
        {1234567, u"1,234,567"},
        {-1000, u"-1,000"},
        {999, u"999"},
        {1000, u"1,000"},
        {0, u"0"},
        {-1, u"-1"},
        {INT_MAX, u"2,147,483,647"},
        {INT_MIN, u"-2,147,483,648"},
    };
    setText(kThousandsSeparatorText, u",");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(thousands(c.value), c.text);
    }

    setText(kThousandsSeparatorText, u".'");
    EXPECT_EQ(thousands(1234567), u"1.234.567") << "the text's first character";
    setText(kThousandsSeparatorText, u"");
    EXPECT_EQ(thousands(1234567), u"1234567") << "an empty text: no separator";
    gUiResources = nullptr;
    EXPECT_EQ(thousands(-1234567), u"-1234567") << "no UI definition: no separator";
}

TEST_F(MenuHelpersTest, FormattingStaysInsideItsBuffer) {
    setText(kThousandsSeparatorText, u",");
    char16_t out[8];
    // The filler shows any write beyond the span that is passed in.
    std::fill(std::begin(out), std::end(out), u'#');
    // Five places hold four characters and the terminator, so "-1,234,567" is cut to "-1,2" and 4
    // is returned.
    EXPECT_EQ(formatThousands(std::span<char16_t>(out, 5), -1234567), 4);
    EXPECT_EQ(std::u16string(out), u"-1,2");
    EXPECT_EQ(out[5], u'#') << "nothing past the buffer";
    EXPECT_EQ(formatThousands(std::span<char16_t>(out, 0), 5), 0);
    // An empty span has no room even for a terminator, so the earlier text is still there.
    EXPECT_EQ(out[0], u'-');

    struct Case {
        std::int32_t seconds;
        const char16_t* text;
    };
    // Minutes are not carried into hours, so 3600 gives 60:00. INT_MAX is 35791394 * 60 + 7.
    const Case times[] = {
        {125, u"2:05"}, {0, u"0:00"}, {59, u"0:59"}, {3600, u"60:00"}, {INT_MAX, u"35791394:07"}};
    for (const Case& c : times) {
        SCOPED_TRACE(c.seconds);
        char16_t text[16];
        formatMinutesSeconds(text, c.seconds);
        EXPECT_EQ(std::u16string(text), c.text);
    }
    std::fill(std::begin(out), std::end(out), u'#');
    // Three places leave room for "2:" and the terminator.
    EXPECT_EQ(formatMinutesSeconds(std::span<char16_t>(out, 3), 125), 2);
    EXPECT_EQ(std::u16string(out), u"2:");
    EXPECT_EQ(out[3], u'#');

    EXPECT_EQ(countSetBits(0), 0);
    EXPECT_EQ(countSetBits(0x80000001u), 2);
    EXPECT_EQ(countSetBits(0xFFFFFFFFu), 32);
}

TEST_F(MenuHelpersTest, FittingBesideALabel) {
    BitmapFont font;
    BitmapGlyph glyph;
    glyph.page = 0;
    glyph.advance = 10;
    glyph.width = 8;
    font.setGlyph(u'A', glyph);
    // The last glyph counts with its width and not its advance, so the text is 18 wide.
    font.setGlyph(u'B', glyph); // "AB" measures 10 + 8

    struct Case {
        const char* what;
        float labelWidth;
        float labelScale;
        bool alignRight;
        float width;
        float x;
    };
    // The text's width times its scale is taken off the label's width. Right-aligned, a gap of 2
    // follows: 200 - 18 - 2 = 180 at x = 100 + 18 + 2 = 120, and at half scale 200 - 9 - 2 = 189.
    // Otherwise x stays and 200 - 18 - 6 = 176 is left. With a label only 20 wide that would be
    // -4, which becomes 0.
    const Case cases[] = {
        {"beside the text, right-aligned", 200, 1.0f, true, 180, 120},
        {"beside the text", 200, 1.0f, false, 176, 7},
        {"a scaled text", 200, 0.5f, true, 189, 111},
        {"no room, right-aligned", 20, 1.0f, true, 0, 120},
        {"no room", 20, 1.0f, false, 0, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* root = new UiElement(0, 0, 800, 600);
        auto* first = new UiElement(7, 0, 50, 20);
        first->nameId = 1337;
        auto* label = new UiLabel(100, 0, c.labelWidth, 20, &font, u"AB");
        label->nameId = 1338;
        label->scale = c.labelScale;
        auto* plain = new UiElement(0, 0, 30, 20);
        plain->nameId = 1339;
        root->addChild(first);
        root->addChild(label);
        root->addChild(plain);
        resources.trees.resize(1);
        // Installs this case's tree and deletes the one from the case before, which set returns.
        delete resources.trees.set(0, root);

        fitTextWidth(1337, 1338, c.alignRight);
        EXPECT_FLOAT_EQ(first->w, c.width);
        EXPECT_FLOAT_EQ(first->x, c.x);

        // Puts the width back to its first value, so a change by one of the three calls below
        // would show.
        first->w = 50;
        fitTextWidth(1337, 1339, c.alignRight); // not a label
        fitTextWidth(1337, 1400, c.alignRight); // no such element
        fitTextWidth(1401, 1338, c.alignRight);
        EXPECT_FLOAT_EQ(first->w, 50);
    }
}

TEST_F(MenuHelpersTest, TheTipLineShowsTipsInTheirOrder) {
    // Maps a tip index to its text number. The order is not a plain count: 96 comes before 95 and
    // 98 before 97.
    const int tipTexts[9] = {90, 91, 92, 93, 94, 96, 95, 98, 97};
    for (int n = 90; n <= 98; ++n) {
        setText(n, u"tip " + std::u16string(1, char16_t(u'0' + n - 90)));
    }
    resources.trees.resize(kTipTree + 1);
    auto* tree = new UiElement(0, 0, 800, 40);
    auto* line = new UiLabel(0, 0, 800, 40, nullptr, u"");
    line->nameId = kTipElement;
    tree->addChild(line);
    resources.trees.set(kTipTree, tree);

    // The tips only decorate: the gameplay stream is not drawn from.
    resetRand15();
    // Notes the first number of the stream and then rewinds it. If the 40 tips below took even one
    // number, the draw at the end would differ.
    const int expectedDraw = rand15();
    resetRand15();
    std::set<int> seen;
    for (int i = 0; i < 40; ++i) {
        // Read before the call, because showRandomTip shows the current index and then picks the
        // next one.
        const int index = tipIndex();
        ASSERT_GE(index, 0);
        ASSERT_LT(index, 9);
        seen.insert(index);
        showRandomTip();
        EXPECT_EQ(std::u16string(line->text()),
                  std::u16string(resources.strings.get(tipTexts[index])));
    }
    EXPECT_GT(seen.size(), 4u) << "the next tip is drawn at random";
    EXPECT_EQ(rand15(), expectedDraw);

    // Without its text the line keeps what it shows; the index still moves on.
    line->setText(u"kept", true);
    for (int n = 90; n <= 98; ++n) {
        // Removes the tip texts one by one, freeing each, so that the next tip has nothing to
        // show.
        delete[] resources.strings.set(n, nullptr);
    }
    showRandomTip();
    EXPECT_EQ(std::u16string(line->text()), u"kept");
}

// A sound port that records which samples start, each a plain click: once, at full volume and
// its own pitch.
class ClickPort : public RecordingSoundPort {
public:
    // Checks how the sample is started and then passes the call on, so the base class still
    // records it in played.
    int playSample(const SoundSample* sample, bool loop, float volume, int pitch) override {
        EXPECT_FALSE(loop);
        EXPECT_FLOAT_EQ(volume, 1.0f);
        EXPECT_EQ(pitch, 256);
        return RecordingSoundPort::playSample(sample, loop, volume, pitch);
    }
};

// Kept outside the test so that the host's callback can read it without a capture.
bool sWindowActive = true;

TEST_F(MenuHelpersTest, KeyPressClicks) {
    SoundSample first({1, 2});
    SoundSample second({3, 4});
    gSfxKeyPress1 = &first;
    gSfxKeyPress2 = &second;
    ClickPort port;
    setSoundPort(&port);
    GameHost host;
    host.isAppActive = [] { return sWindowActive; };
    setGameHost(host);

    sWindowActive = true;
    // Both samples have to turn up within these twenty clicks.
    for (int i = 0; i < 20; ++i) {
        playRandomClick();
    }
    ASSERT_EQ(port.played.size(), 20u);
    const std::set<const SoundSample*> samples(port.played.begin(), port.played.end());
    EXPECT_EQ(samples, (std::set<const SoundSample*>{&first, &second}));

    sWindowActive = false;
    playRandomClick();
    EXPECT_EQ(port.played.size(), 20u) << "no click while the window is inactive";

    // The host, the port and the samples are replaced or cleared here because the port and samples
    // are locals and are destroyed when the test ends.
    setGameHost(GameHost());
    setSoundPort(nullptr);
    gSfxKeyPress1 = nullptr;
    gSfxKeyPress2 = nullptr;
}

} // namespace
