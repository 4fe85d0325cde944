#pragma once

#include "tests/editor/EditorScreenFixture.h"

#include <string>
#include <vector>

class Hut;
class Rail;

// The editor screen with its real mouse tools, driven by input scripts under the fixed camera of
// the front view ('>': the eye at (0, 16, -23), pitch 34, no yaw). The grid is the editor's
// first one: unit 0.5, low edges on the grid lines.
class EditorToolsTest : public EditorScreenTest {
protected:
    void SetUp() override;

    // Runs the lines of an input script (tools/editorshot/script); a line that does not parse
    // or run fails the case.
    void run(const std::string& script);
    // The number of edits committed since the level was opened (undo snapshots after the first).
    int commits() const;
    Level& level() const { return *gEditor.editedLevel; }

    // Script lines. A point step at a world point.
    static std::string at(const Vec3& p);
    // A drag with the button ("left" or "right") that takes what shows at the world point grab
    // and moves the mouse until the ground under it has moved by delta (in steps).
    std::string groundDrag(const char* button, const Vec3& grab, const Vec3& delta,
                           int steps = 4) const;
    // A drag that takes what shows at grab and moves the mouse by (dx, dy) pixels.
    std::string pixelDrag(const char* button, const Vec3& grab, int dx, int dy,
                          int steps = 4) const;
    // A click at a world point.
    static std::string clickAt(const char* button, const Vec3& p);

    // Where the camera's line of sight through a world point meets the ground.
    Vec3 groundBehind(const Vec3& p) const;
    // The mouse pixel of a world point.
    void pixelOf(const Vec3& p, int& x, int& y) const;

    // A hut of the edited level at position with a path of points relative to it (the door
    // first); the default path runs from the door 2 units along +x and 2 along +z.
    Hut* addHut(const Vec3& position,
                const std::vector<Vec3>& points = {{0, 0, 0}, {2, 0.25f, 0}, {2, 0.5f, 2}});
    // A rail of the edited level at position with path points relative to it.
    Rail* addRail(const Vec3& position, const std::vector<Vec3>& points = {{-2, 0, 0}, {2, 0, 0}});
};
