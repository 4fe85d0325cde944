// The swinging title: the swing's curve as drawn, and the picture taking an element's place in
// its tree, in the tree table and in every animation and action that moved the element.

#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/InputState.h"
#include "render/Texture.h"
#include "shell/SwingingImage.h"
#include "tools/recording_renderer/RecordingRenderer.h"
#include "ui/UiAction.h"
#include "ui/UiAnimation.h"
#include "ui/UiContext.h"
#include "ui/UiElements.h"
#include "ui/UiLabel.h"
#include "ui/UiResources.h"

namespace {

constexpr int kTitleId = 740;

// Gives each test a UI root, an input state and two textures. The textures are declared before
// resources, so they are destroyed after the trees that draw them. The alpha is put back at the
// end because the swing test changes this global.
class SwingingImageTest : public ::testing::Test {
protected:
    SwingingImageTest() {
        gInput = std::make_unique<InputState>();
        startUiRoot(800, 600);
        picture.reset(createTexture(256, 128, nullptr));
        other.reset(createTexture(16, 16, nullptr));
        context.resources = &resources;
    }
    ~SwingingImageTest() override {
        stopUiRoot();
        gInput.reset();
        gUiAlpha = kUiOpaque;
    }

    // Sets a recognisable value in each property the replacement has to take over. The picture's
    // centre lies at (40 + 128, 30 + 64) = (168, 94), which the drawing checks rely on. The caller
    // has to put the image into a tree.
    UiImage* makeTitle() {
        auto* const image = new UiImage(40.0f, 30.0f, 256.0f, 128.0f, picture.get(),
                                        RectF{0.0f, 0.0f, 256.0f, 128.0f});
        image->nameId = kTitleId;
        image->commandId = 0x7001;
        image->sticky = 1;
        image->imageFlags = kUiImageTiled;
        return image;
    }

    RecordingRenderer renderer;
    std::unique_ptr<Texture> picture;
    std::unique_ptr<Texture> other;
    UiResources resources;
    UiContext context;
};

// The angle of the picture's top edge as drawn, in degrees clockwise on the screen.
float drawnAngle(const RecordingRenderer& renderer) {
    const std::vector<RecordedCall> calls = renderer.callsNamed("drawImageCornersRegionTinted");
    EXPECT_EQ(calls.size(), 1u);
    if (calls.empty()) {
        // NaN fails any EXPECT_NEAR, so a missing draw can't pass for an angle.
        return NAN;
    }
    const std::vector<float>& v = calls[0].values; // tl, tr, bl, br, then the source rect
    // Screen y grows downwards, so a positive result is clockwise. Level, the top edge runs from
    // (40, 30) to (296, 30) and gives 0; after a quarter turn it runs from (232, -34) to (232,
    // 222), and atan2(256, 0) gives 90.
    return std::atan2(v[3] - v[1], v[2] - v[0]) * 180.0f / 3.14159265f;
}

TEST_F(SwingingImageTest, TheSwingRestsAtEachEnd) {
    UiElement* const tree = new UiElement(0.0f, 0.0f, 800.0f, 600.0f);
    UiImage* const image = makeTitle();
    tree->addChild(image);
    resources.trees.resize(1);
    resources.trees.set(0, tree);
    // The constructor puts the swing in the image's place, so the image must already be in its
    // tree and must not be used afterwards. The range of 0 to 90 degrees makes the expected angle
    // 90 times the position.
    auto* const swing = new SwingingImage(&resources, image, 0.0f, 90.0f, 4.0f);
    gUiRoot->addChild(tree);
    gUiRoot->update(0);
    struct Case {
        float fraction; // of the cycle
        float position; // 0 at the first angle, 1 at the second
    };
    // The swing starts in the middle, reaches the first angle at a quarter of the cycle and the
    // second at three quarters. It eases at both ends with a parabola: halfway from the rest at
    // 0.25 to the middle at 0.5, the position is 2 * 0.25 * 0.25 = 0.125, where a sine would give
    // about 0.146.
    const Case cases[] = {
        {0.0f, 0.5f}, {0.125f, 0.125f}, {0.25f, 0.0f}, {0.375f, 0.125f},
        {0.5f, 0.5f}, {0.625f, 0.875f}, {0.75f, 1.0f}, {0.875f, 0.875f},
    };
    gUiAlpha = 128;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fraction);
        EXPECT_NEAR(SwingingImage::swingPosition(c.fraction), c.position, 1e-5f);
        // Phase and period share a unit: the fraction 0.125 of a period of 4 sets the phase to
        // 0.5, and the angle should be 11.25 degrees.
        swing->phase = c.fraction * swing->period;
        // drawnAngle expects exactly one recorded call, so the previous case's must go first.
        renderer.clearCalls();
        swing->drawSelf(&renderer);
        EXPECT_NEAR(drawnAngle(renderer), 90.0f * c.position, 1e-3f);
        const RecordedCall call = renderer.callsNamed("drawImageCornersRegionTinted")[0];
        EXPECT_EQ(call.colours[0], 0x7FFFFFFFu) << "white at the UI's alpha";
        // Turned about the pivot: the middle of the picture stays where it was.
        EXPECT_NEAR((call.values[0] + call.values[6]) / 2.0f, 40.0f + 128.0f, 1e-3f);
        // Values 0 and 1 are the top left corner, 6 and 7 the bottom right. Their midpoint is the
        // centre at any angle.
        EXPECT_NEAR((call.values[1] + call.values[7]) / 2.0f, 30.0f + 64.0f, 1e-3f);
    }
    // The phase wraps into the cycle.
    swing->phase = 3.9f;
    // The update takes milliseconds while the phase counts seconds: 3.9 + 0.2 = 4.1, which wraps
    // at the period of 4 to 0.1.
    swing->update(200);
    EXPECT_NEAR(swing->phase, 0.1f, 1e-4f);
}

// Runs the same replacement for an image inside a tree, for one that is a whole tree in the table,
// and for such a tree that also hangs from the UI root, where both the table and the root must end
// up with the swing.
TEST_F(SwingingImageTest, ThePictureTakesTheElementsPlaceEverywhere) {
    enum class Place { InsideATree, AWholeTree, AWholeTreeOnTheScreen };
    for (const Place place :
         {Place::InsideATree, Place::AWholeTree, Place::AWholeTreeOnTheScreen}) {
        SCOPED_TRACE(int(place));
        // A new definition for each round, so that the title found by its id is this round's.
        UiResources definition;
        UiElement* const tree = new UiElement(0.0f, 0.0f, 800.0f, 600.0f);
        UiImage* const image = makeTitle();
        auto* const caption = new UiLabel(0.0f, 0.0f, 10.0f, 10.0f, nullptr, u"x");
        // A child of the image, to show that children move over to the swing.
        image->addChild(caption);
        definition.trees.resize(2);
        definition.trees.set(0, tree);
        if (place == Place::InsideATree) {
            // Siblings on both sides make the new position visible: the image starts in the
            // middle, and the swing is expected at the end.
            tree->addChild(new UiElement(0.0f, 0.0f, 1.0f, 1.0f));
            tree->addChild(image);
            tree->addChild(new UiElement(0.0f, 0.0f, 1.0f, 1.0f));
        } else {
            definition.trees.set(1, image);
            if (place == Place::AWholeTreeOnTheScreen) {
                gUiRoot->addChild(image);
            }
        }
        // An animation track that moves the element and actions that change it.
        auto* const move = new UiAnimation;
        UiAnimationTrack track;
        track.element = image;
        // The first key keeps its default frame and the second is at frame 2, so time 1 should
        // fall halfway: x (40 + 80) / 2 = 60 and y (30 + 70) / 2 = 50.
        UiKeyframe from;
        from.x = 40;
        from.y = 30;
        UiKeyframe to;
        to.frame = 2;
        to.x = 80;
        to.y = 70;
        track.keys = {from, to};
        move->tracks.push_back(track);
        move->computeLength();
        definition.animations.resize(1);
        definition.animations.set(0, move);
        auto* const list = new UiActionList;
        auto setImage = std::make_unique<UiSetImageAction>();
        setImage->element = image;
        // A different texture from the title's, so that a change would show.
        setImage->texture = other.get();
        list->append(std::move(setImage));
        auto command = std::make_unique<UiSetCommandAction>();
        command->element = image;
        command->commandId = 0x7002;
        list->append(std::move(command));
        // Only the element is set; the action's default value is what switches the enabled flag
        // off.
        auto disable = std::make_unique<UiSetEnabledAction>();
        disable->element = image;
        list->append(std::move(disable));
        // This action is given no element, so the replacement has to get past an entry that
        // doesn't concern the image.
        list->append(std::make_unique<UiSendCommandAction>());
        definition.actionLists.resize(1);
        definition.actionLists.set(0, list);

        auto* const swing = new SwingingImage(&definition, image, -3.0f, -2.0f, 3.1f);

        EXPECT_EQ(swing->nameId, kTitleId);
        EXPECT_EQ(swing->commandId, 0x7001);
        EXPECT_EQ(swing->sticky, 1);
        EXPECT_EQ(swing->imageFlags, kUiImageTiled);
        EXPECT_EQ(swing->texture, picture.get());
        EXPECT_EQ(swing->pivotX, 128.0f);
        EXPECT_EQ(swing->pivotY, 64.0f);
        // The test doesn't fix the starting phase, so only its range is checked: from 0 up to, but
        // not including, the period.
        EXPECT_GE(swing->phase, 0.0f);
        EXPECT_LT(swing->phase, 3.1f);
        EXPECT_EQ(caption->parent(), swing);
        EXPECT_EQ(definition.findElement(kTitleId), swing);
        switch (place) {
        case Place::InsideATree:
            EXPECT_EQ(swing->parent(), tree);
            EXPECT_EQ(swing->nextSibling(), nullptr) << "last among its siblings";
            break;
        case Place::AWholeTree:
            EXPECT_EQ(definition.trees.get(1), swing);
            EXPECT_EQ(swing->parent(), nullptr);
            break;
        case Place::AWholeTreeOnTheScreen:
            EXPECT_EQ(definition.trees.get(1), swing);
            EXPECT_EQ(swing->parent(), gUiRoot);
            break;
        }

        // The animation and the actions act on the new picture (the old element is gone).
        move->applyTime(1, 0.0f, nullptr);
        EXPECT_EQ(swing->x, 60.0f);
        EXPECT_EQ(swing->y, 50.0f);
        list->run(context);
        EXPECT_EQ(swing->commandId, 0x7002);
        EXPECT_EQ(swing->flags & kUiEnabled, 0u);
        // Setting an image's texture is for plain images only: the swinging one keeps its own.
        EXPECT_EQ(swing->texture, picture.get());

        if (place == Place::AWholeTreeOnTheScreen) {
            // The root outlives this round's definition, so the swing is taken off it before the
            // definition is destroyed at the end of the loop body.
            gUiRoot->removeChild(swing);
        }
    }
}

} // namespace
