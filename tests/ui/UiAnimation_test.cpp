/*
 * Exercises keyframe animations from easing curve to finished play, against a clock the tests move
 * by hand. The fixture hangs elements under the root, make() turns key lists into an animation,
 * and a test then either calls applyTime with a frame and a fraction or starts a play and calls
 * advance with milliseconds. Results are read back from the element's position, flags, parent and
 * alpha, and from handler.ids, which collects the commands that key lists send. A frame lasts 100
 * ms, so advance(500) on a fresh play lands on frame 5. A list has to be stored with putList
 * before the clock reaches the key that names it.
 */
#include <climits>

#include "tests/ui/UiTestSupport.h"

namespace {

// The defaults give a linear, shown, opaque key that fires no list. The casts narrow silently: a
// frame of 256 would become 0, so frames have to stay within 0 to 255.
UiKeyframe key(int frame, int x, int y, int easing = kUiEaseLinear, int shownMode = 1,
               int actionList = -1, int alpha = 255) {
    UiKeyframe k;
    k.frame = std::uint8_t(frame);
    k.x = std::int16_t(x);
    k.y = std::int16_t(y);
    k.easing = std::uint8_t(easing);
    k.shownMode = std::uint8_t(shownMode);
    k.actionList = actionList;
    k.alpha = alpha;
    return k;
}

// Animations of the tests: owned by the test, tracks added with track().
class UiAnimationTest : public UiTest {
protected:
    UiAnimationTest() {
        panel = new UiElement(0, 0, 800, 600);
        resources.trees.resize(3);
        resources.trees.set(0, panel);
        gUiRoot->addChild(panel);
        // 999 is a position no key here uses, so an x still at 999 proves that no animation has
        // placed the element yet.
        inPanel = new UiElement(999, 999, 200, 100);
        panel->addChild(inPanel);
        // Unlike inPanel this element hangs directly under the root. That difference decides
        // whether hiding it detaches it or just clears its visible flag.
        topLevel = new UiElement(999, 999, 200, 100);
        resources.trees.set(1, topLevel);
        gUiRoot->addChild(topLevel);
        spare = new UiElement(999, 999, 10, 10);
        resources.trees.set(2, spare);
        panel->addChild(spare);
    }
    // Builds one animation from pairs of element and keys, giving each track the same anchor. A
    // null element or an empty key list is passed through as it is, which the skipping test relies
    // on.
    UiAnimation& make(std::vector<std::pair<UiElement*, std::vector<UiKeyframe>>> tracks,
                      int anchor = kUiAnchorTopLeft) {
        // Held by pointer so that a reference returned earlier stays valid when the vector grows;
        // several tests hold two animations at once.
        animations.push_back(std::make_unique<UiAnimation>());
        UiAnimation& animation = *animations.back();
        for (auto& [element, keys] : tracks) {
            UiAnimationTrack track;
            track.element = element;
            track.anchor = anchor;
            track.keys = keys;
            animation.tracks.push_back(track);
        }
        // Has to follow the last push_back, since the length comes from the tracks: it is the
        // highest key frame plus one, so keys at 0 and 20 give 21.
        animation.computeLength();
        return animation;
    }

    UiElement* panel;
    UiElement* inPanel;
    UiElement* topLevel;
    UiElement* spare;
    std::vector<std::unique_ptr<UiAnimation>> animations;
};

} // namespace

TEST(UiEasing, Table) {
    const float us[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    struct Row {
        int code;
        float e[5];
    };
    // Ease in is u squared and ease out its mirror: at 0.25, 1 - 0.75 * 0.75 = 0.4375. The
    // combined curves run each half at double speed and half height, so out-then-in at 0.25 is
    // 0.75 / 2 = 0.375. Hold stays 0 even at u = 1, and unknown codes such as 6 and 200 fall back
    // to linear.
    const Row rows[] = {
        {kUiEaseHold, {0, 0, 0, 0, 0}},
        {kUiEaseLinear, {0, 0.25f, 0.5f, 0.75f, 1}},
        {kUiEaseIn, {0, 0.0625f, 0.25f, 0.5625f, 1}},
        {kUiEaseOut, {0, 0.4375f, 0.75f, 0.9375f, 1}},
        {kUiEaseOutThenIn, {0, 0.375f, 0.5f, 0.625f, 1}},
        {kUiEaseInThenOut, {0, 0.125f, 0.5f, 0.875f, 1}},
        {6, {0, 0.25f, 0.5f, 0.75f, 1}},
        {200, {0, 0.25f, 0.5f, 0.75f, 1}},
    };
    for (const Row& row : rows) {
        for (int i = 0; i < 5; ++i) {
            EXPECT_FLOAT_EQ(uiEase(row.code, us[i]), row.e[i]) << row.code << " at " << us[i];
        }
    }
}

TEST_F(UiAnimationTest, AnchorTable) {
    // A 200 x 100 element keyed at (400, 300).
    struct Row {
        int anchor;
        float x, y;
    };
    // The code is column + 3 * row; a column shifts left by half the width, a row up by half the
    // height. Anchor 5 is column 2, row 1: 400 - 200 = 200 and 300 - 50 = 250. Codes outside 0 to
    // 8 act as top left.
    const Row rows[] = {
        {0, 400, 300}, {1, 300, 300}, {2, 200, 300}, {3, 400, 250}, {4, 300, 250},  {5, 200, 250},
        {6, 400, 200}, {7, 300, 200}, {8, 200, 200}, {9, 400, 300}, {-1, 400, 300},
    };
    for (const Row& row : rows) {
        UiAnimation& animation = make({{inPanel, {key(0, 400, 300)}}}, row.anchor);
        // A lone key at frame 0 gives length 1, so frame 1 is already the end: the result is
        // false, yet the last key is still placed.
        EXPECT_FALSE(animation.applyTime(1, 0.0f, &context));
        EXPECT_EQ(inPanel->x, row.x) << row.anchor;
        EXPECT_EQ(inPanel->y, row.y) << row.anchor;
    }
}

TEST_F(UiAnimationTest, KeysFireOncePerPlayEvenAcrossAJump) {
    putList(1, readList({sendAction(0x7005)}));
    putList(2, readList({sendAction(0x7006)}));
    putList(3, readList({sendAction(0x7007)}));
    // Frame 5 fires list 1; the second key at frame 8 is shadowed by the first.
    UiAnimation& animation =
        make({{inPanel,
               {key(0, 0, 0), key(5, 0, 0, kUiEaseLinear, 1, 1), key(8, 0, 0, kUiEaseLinear, 1, 2),
                key(8, 0, 0, kUiEaseLinear, 1, 3), key(20, 0, 0)}}});
    EXPECT_EQ(animation.length, 21);

    scheduler.playNow(&animation);
    scheduler.advance(400);
    EXPECT_TRUE(handler.ids.empty());
    scheduler.advance(500); // 0.4 s to 0.9 s: past frames 5 and 8 at once
    EXPECT_EQ(handler.ids, (std::vector<int>{0x7005, 0x7006}));
    // First to 1.0 s, then far past the end at 2.1 s: neither step may repeat a fired key or bring
    // out the shadowed list 3.
    scheduler.advance(100);
    scheduler.advance(5000);
    EXPECT_FALSE(scheduler.isPlaying(&animation));
    EXPECT_EQ(handler.ids, (std::vector<int>{0x7005, 0x7006}));

    // Playing again fires again.
    scheduler.playNow(&animation);
    scheduler.advance(500); // exactly frame 5: it fires at its own time
    EXPECT_EQ(handler.ids, (std::vector<int>{0x7005, 0x7006, 0x7005}));
}

TEST_F(UiAnimationTest, SingleKeyAtFrameZeroShowsItsKeyUntilItEnds) {
    UiAnimation& animation = make({{inPanel, {key(0, 40, 50)}}});
    EXPECT_EQ(animation.length, 1);
    scheduler.playNow(&animation);
    EXPECT_EQ(inPanel->x, 999.0f); // nothing before the first advance
    scheduler.advance(16);
    EXPECT_EQ(inPanel->x, 40.0f);
    EXPECT_EQ(inPanel->y, 50.0f);
    // 16 + 83 = 99 ms, one short of the single frame; the next millisecond ends the play.
    scheduler.advance(83);
    EXPECT_TRUE(scheduler.isPlaying(&animation));
    scheduler.advance(1);
    EXPECT_FALSE(scheduler.isPlaying(&animation));
    EXPECT_EQ(inPanel->x, 40.0f);
}

TEST_F(UiAnimationTest, BeforeTheFirstKeyTopLevelIsDetachedAndPanelChildHidden) {
    UiAnimation& animation = make({
        {topLevel, {key(3, 10, 0), key(6, 70, 0, kUiEaseLinear, 0)}},
        {inPanel, {key(3, 10, 0), key(6, 70, 0)}},
    });
    scheduler.playNow(&animation);
    scheduler.advance(100);
    // Detaching does not delete the element: the test keeps reading it, and it returns to the root
    // once its first key is reached.
    EXPECT_EQ(topLevel->parent(), nullptr);
    EXPECT_EQ(inPanel->parent(), panel);
    EXPECT_FALSE(inPanel->flags & kUiVisible);

    scheduler.advance(300); // t = 4: between the keys, a third of the way
    EXPECT_EQ(topLevel->parent(), gUiRoot);
    EXPECT_TRUE(topLevel->flags & kUiVisible);
    EXPECT_TRUE(inPanel->flags & kUiVisible);
    // 10 + (70 - 10) * (4 - 3) / (6 - 3) = 30.
    EXPECT_FLOAT_EQ(topLevel->x, 30.0f);
    EXPECT_FLOAT_EQ(inPanel->x, 30.0f);

    scheduler.advance(300); // the end: shown mode 0 detaches, shown mode 1 places
    EXPECT_FALSE(scheduler.isPlaying(&animation));
    EXPECT_EQ(topLevel->parent(), nullptr);
    EXPECT_EQ(inPanel->parent(), panel);
    EXPECT_EQ(inPanel->x, 70.0f);
}

TEST_F(UiAnimationTest, HoldJumpsAtTheLaterKeyAndAlphaTruncates) {
    UiAnimation& hold = make({{inPanel, {key(0, 0, 0), key(10, 100, 20, kUiEaseHold)}}});
    for (const int frames : {1, 5, 9}) {
        EXPECT_TRUE(hold.applyTime(frames, 0.99f, &context));
        EXPECT_EQ(inPanel->x, 0.0f);
    }
    // Exactly at the later key the hold still shows the earlier one; past it, the later key.
    EXPECT_TRUE(hold.applyTime(10, 0.0f, &context));
    EXPECT_EQ(inPanel->x, 0.0f);
    // 10.5 lies past the last key but before the length of 11, so the animation still counts as
    // running.
    EXPECT_TRUE(hold.applyTime(10, 0.5f, &context));
    EXPECT_EQ(inPanel->x, 100.0f);
    EXPECT_EQ(inPanel->y, 20.0f);

    UiAnimation& fade =
        make({{inPanel,
               {key(0, 0, 0, kUiEaseLinear, 1, -1, 0), key(2, 0, 0, kUiEaseLinear, 1, -1, 255)}}});
    fade.applyTime(1, 0.0f, &context);
    EXPECT_EQ(inPanel->alpha, 127); // 127.5 truncated
    // Equal alphas have to survive an uneven fraction (1.3 / 2 before easing): a blend landing
    // just below 77 would truncate to 76.
    UiAnimation& steady = make(
        {{inPanel, {key(0, 0, 0, kUiEaseLinear, 1, -1, 77), key(2, 9, 0, kUiEaseIn, 1, -1, 77)}}});
    steady.applyTime(1, 0.3f, &context);
    EXPECT_EQ(inPanel->alpha, 77);
}

TEST_F(UiAnimationTest, DelayedPlaysStopsAndRepeatedPlays) {
    UiAnimation& animation = make({{inPanel, {key(0, 10, 0), key(10, 110, 0)}}});
    scheduler.play(&animation, 100);
    scheduler.advance(50);
    EXPECT_EQ(inPanel->x, 999.0f);
    scheduler.advance(50); // due now: shown at its start
    EXPECT_EQ(inPanel->x, 10.0f);
    scheduler.advance(50);
    // Half a frame after the due time: 10 + 100 * 0.5 / 10 = 15. The delay does not count towards
    // the animation's own time.
    EXPECT_FLOAT_EQ(inPanel->x, 15.0f);

    // The delayed play is still running, so this adds a second one, and each stop takes away a
    // single play.
    scheduler.playNow(&animation);
    scheduler.stop(&animation);
    EXPECT_TRUE(scheduler.isPlaying(&animation)); // one of the two plays is left
    scheduler.stop(&animation);
    EXPECT_FALSE(scheduler.isPlaying(&animation));
    // A play still waiting for its delay counts as playing and can be stopped before it shows
    // anything.
    scheduler.play(&animation, 500);
    EXPECT_TRUE(scheduler.isPlaying(&animation));
    scheduler.stop(&animation);
    EXPECT_FALSE(scheduler.isPlaying(&animation));
    scheduler.stop(&animation); // nothing left to stop
}

TEST_F(UiAnimationTest, ClockKeepsCountingPastThirtyTwoBits) {
    // Three steps reach 6442450941 ms, beyond both signed and unsigned 32-bit range.
    for (int i = 0; i < 3; ++i) {
        scheduler.advance(INT_MAX);
    }
    EXPECT_EQ(scheduler.total(), 3 * std::int64_t(INT_MAX));
    UiAnimation& animation = make({{inPanel, {key(0, 0, 0), key(10, 100, 0)}}});
    scheduler.playNow(&animation);
    // 2.5 of 10 frames give 25. The start has to be subtracted in integers: at this size
    // neighbouring floats are 512 ms apart, and 250 ms would vanish.
    scheduler.advance(250);
    EXPECT_FLOAT_EQ(inPanel->x, 25.0f);
    scheduler.stop(&animation);
    scheduler.play(&animation, 300);
    scheduler.advance(299);
    // Still the 25 left by the stopped play, because a waiting play does not touch its element.
    EXPECT_FLOAT_EQ(inPanel->x, 25.0f);
    scheduler.advance(1);
    EXPECT_FLOAT_EQ(inPanel->x, 0.0f);
}

TEST_F(UiAnimationTest, KeyListsMayChangeThePlaysWhileTheyAreWalked) {
    putList(1, readList({sendAction(0x7001)}));
    // The key at frame 0 fires list 1 on the first advance, so the handler's react runs while the
    // scheduler is in the middle of walking its plays.
    UiAnimation& first = make({{inPanel, {key(0, 1, 0, kUiEaseLinear, 1, 1), key(10, 1, 0)}}});
    UiAnimation& second = make({{spare, {key(0, 50, 0), key(10, 50, 0)}}});

    struct Case {
        const char* what;
        std::function<void()> react;
        bool firstPlaying, secondPlaying;
        float spareXAfterFirstAdvance;
    };
    // First is started before second, so its reaction comes before second is shown: stopping
    // second there leaves spare at 999, while leaving it alone lets the same advance move spare to
    // 50.
    const Case cases[] = {
        {"clear everything", [&] { scheduler.clear(); }, false, false, 999.0f},
        {"stop a later play", [&] { scheduler.stop(&second); }, true, false, 999.0f},
        {"stop the play itself", [&] { scheduler.stop(&first); }, false, true, 50.0f},
        {"stop itself and start another on its node",
         [&] {
             scheduler.stop(&second);
             scheduler.stop(&first);
             // The new play may take over the node the walk is standing on. It must not be shown
             // in the current advance, so spare moves only on the next one.
             scheduler.playNow(&second);
         },
         false, true, 999.0f},
        {"start itself again", [&] { scheduler.playNow(&first); }, true, true, 50.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scheduler.clear();
        spare->x = 999.0f;
        bool reacted = false;
        handler.react = [&](int) {
            // Reacts once per case; otherwise the case that starts first again would start yet
            // another play each time the new one fires its key.
            if (!reacted) {
                reacted = true;
                c.react();
            }
        };
        scheduler.playNow(&first);
        scheduler.playNow(&second);
        scheduler.advance(16);
        EXPECT_EQ(scheduler.isPlaying(&first), c.firstPlaying);
        EXPECT_EQ(scheduler.isPlaying(&second), c.secondPlaying);
        EXPECT_EQ(spare->x, c.spareXAfterFirstAdvance);
        scheduler.advance(16);
        EXPECT_EQ(spare->x, c.secondPlaying ? 50.0f : 999.0f);
    }
    // The lambda refers to locals of the loop that are gone by now, so it must not stay installed.
    handler.react = nullptr;
}

TEST_F(UiAnimationTest, TracksWithoutElementOrKeysAreSkipped) {
    UiAnimation& animation = make({{nullptr, {key(0, 5, 5), key(4, 6, 6)}}, {inPanel, {}}});
    // The track without an element still counts towards the length: its last key at 4 gives 5.
    EXPECT_EQ(animation.length, 5);
    scheduler.playNow(&animation);
    for (int i = 0; i < 10; ++i) {
        scheduler.advance(100);
    }
    EXPECT_FALSE(scheduler.isPlaying(&animation));
    EXPECT_EQ(inPanel->x, 999.0f);
    // A track without keys must not be treated as waiting before its first key, which would hide
    // the element.
    EXPECT_TRUE(inPanel->flags & kUiVisible);
}

// Two animations whose first keys start each other twice would double their plays at every
// advance; the plays stop at kMaxPlays and each advance's key lists share one dispatch budget.
TEST_F(UiAnimationTest, AnimationsThatStartEachOtherStayBounded) {
    UiKeyframe first = key(0, 0, 0);
    first.actionList = 0;
    UiKeyframe second = key(0, 0, 0);
    second.actionList = 1;
    // The key at frame 50 keeps a play alive for 5100 ms, while the loop below covers 1600 ms. No
    // play ends meanwhile, so the count can fill up to the limit and stay there.
    UiAnimation& a = make({{inPanel, {first, key(50, 0, 0)}}});
    UiAnimation& b = make({{spare, {second, key(50, 0, 0)}}});
    resources.animations.resize(2);
    resources.animations.set(0, &a);
    resources.animations.set(1, &b);
    // The tables do not own the test's animations, whichever way the test ends.
    struct Unlend {
        UiResources& resources;
        // Also runs when an ASSERT returns early, so the slots are empty before the fixture
        // deletes the animations.
        ~Unlend() {
            resources.animations.set(0, nullptr);
            resources.animations.set(1, nullptr);
        }
    } const unlend{resources};
    const auto playNow = [](int animation) {
        return Bytes().s16(0x2000).s16(animation).u8(0);
    };
    putList(0, readList({sendAction(0x7000), playNow(1), playNow(1)}));
    putList(1, readList({sendAction(0x7001), playNow(0), playNow(0)}));

    scheduler.playNow(&a);
    for (int step = 0; step < 100; ++step) {
        handler.ids.clear();
        scheduler.advance(16);
        ASSERT_LE(scheduler.playCount(), UiAnimationScheduler::kMaxPlays) << step;
        // A play sends one command, at its first key, so one advance cannot send more commands
        // than there are plays.
        ASSERT_LE(handler.ids.size(), std::size_t(UiAnimationScheduler::kMaxPlays)) << step;
    }
    EXPECT_EQ(scheduler.playCount(), UiAnimationScheduler::kMaxPlays);
    scheduler.clear();
    EXPECT_EQ(scheduler.playCount(), 0);
}

// A key of shown mode 0 on an element inside a panel hides it in place: taken out of the tree
// that owns it, it would belong to nothing and never be freed.
TEST_F(UiAnimationTest, ShownModeZeroHidesAPanelChildInPlace) {
    UiAnimation& animation = make({
        {inPanel, {key(0, 10, 0), key(2, 20, 0, kUiEaseLinear, 0)}},
        {topLevel, {key(0, 10, 0), key(2, 20, 0, kUiEaseLinear, 0)}},
    });
    scheduler.playNow(&animation);
    scheduler.advance(100);
    EXPECT_TRUE(inPanel->flags & kUiVisible);
    // Reaches 400 ms, past the end at 300 ms, where the last key's shown mode 0 takes effect.
    for (int i = 0; i < 3; ++i) {
        scheduler.advance(100);
    }
    EXPECT_FALSE(scheduler.isPlaying(&animation));
    EXPECT_EQ(inPanel->parent(), panel);
    EXPECT_FALSE(inPanel->flags & kUiVisible);
    EXPECT_EQ(topLevel->parent(), nullptr);

    // Played again, the element comes back between its keys.
    scheduler.playNow(&animation);
    scheduler.advance(116);
    EXPECT_EQ(inPanel->parent(), panel);
    EXPECT_TRUE(inPanel->flags & kUiVisible);
}
