#pragma once

#include <cstdint>

#include "ui/UiElements.h"

class UiResources;

// A picture that takes the place of an image element of the UI definition and rocks between two
// angles about a pivot, resting briefly at each end (the front end's swinging title). Main
// thread only.
class SwingingImage : public UiImage {
public:
    // Takes image's place and deletes it: the rect, texture, source rect, command, sticky flag,
    // flags, name id, click timer and image flags are copied, its children move over in their
    // order, and the new picture is appended to image's parent (last among its siblings) or, when
    // image is an element tree of resources, stands in the tree table in its place. Every
    // animation track and action of resources that pointed at image points at the new picture
    // from then on. Pivot at the middle, not mirrored, scale 1, white; the swing starts at a
    // random point of its cycle (the gameplay random stream). Angles in degrees, the period in
    // seconds (a period of 0 or less holds the picture at the middle of its swing). resources
    // may be null; image must not be.
    SwingingImage(UiResources* resources, UiImage* image, float firstAngle, float secondAngle,
                  float periodSeconds);

    std::int32_t typeId() const override { return kUiTypeSwingingImage; }
    UiElement* clone() const override { return nullptr; }
    // The base update, then the phase moves on by the elapsed time, wrapping into the cycle.
    void update(int elapsedMs) override;
    // The picture turned by the swing angle of its phase about the pivot, scaled, mirrored when
    // asked, tinted with the colour whose alpha is scaled by the UI alpha.
    void drawSelf(Renderer* renderer) override;

    // Where in its swing the picture is at a fraction of its cycle (0..1): 0 at the first angle,
    // 1 at the second; 0.5, 0, 0.5, 1, 0.5 at 0, 0.25, 0.5, 0.75 and 1, easing into each end.
    static float swingPosition(float cycleFraction);

    float pivotX = 0.0f; // relative to the top-left corner
    float pivotY = 0.0f;
    float angleA = 0.0f; // degrees
    float angleB = 0.0f;
    float period = 0.0f;   // seconds of one whole swing
    float phase = 0.0f;    // seconds into the cycle, 0 <= phase < period
    bool mirrored = false; // drawn mirrored left to right
    float scaleX = 1.0f;
    float scaleY = 1.0f;
};
