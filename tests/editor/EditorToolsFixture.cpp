/*
 * Builds input scripts as text and plays them against the editor screen with the mouse tools
 * installed. The script helpers return whole lines ending in a newline, so a case can join several
 * before passing them to run. Those that need pixels or ground points work them out from the
 * screen's camera while the text is built, so the camera must not change before the script runs.
 * Huts and rails are put straight into the level, without a script.
 */
#include "tests/editor/EditorToolsFixture.h"

#include "editor/EditorTools.h"
#include "editor/UndoHistory.h"
#include "level/Hut.h"
#include "level/Level.h"
#include "level/Rail.h"
#include "scene/Camera.h"
#include "tools/editorshot/script/EditorScript.h"

#include <cmath>
#include <cstdio>

void EditorToolsTest::SetUp() {
    EditorScreenTest::SetUp();
    setEditorTools(&editorMouseTools());
}

// A failed assertion leaves only this function: the case is marked failed, but its next lines
// still run.
void EditorToolsTest::run(const std::string& script) {
    std::vector<ScriptStep> steps;
    std::string error;
    ASSERT_TRUE(parseEditorScript(script, steps, error)) << error;
    ASSERT_TRUE(runEditorScript(*screen, steps, ScriptRunner{}, error)) << error;
}

int EditorToolsTest::commits() const {
    return gUndoHistory.index();
}

std::string EditorToolsTest::at(const Vec3& p) {
    char line[96];
    std::snprintf(line, sizeof line, "point %.4f %.4f %.4f\n", double(p.x), double(p.y),
                  double(p.z));
    return line;
}

std::string EditorToolsTest::clickAt(const char* button, const Vec3& p) {
    return at(p) + "press " + button + "\nrelease " + button + "\n";
}

// Follows the ray from the eye through p until its height is 0. From an eye at height 16 through a
// point at height 4 the factor is 16 / (16 - 4) = 4/3. A point on the ground gives 1 and is
// returned as it is. The point must lie below the eye.
Vec3 EditorToolsTest::groundBehind(const Vec3& p) const {
    screen->applyCamera();
    const Vec3 eye = screen->camera().transform.translation;
    return vec3Add(eye, vec3Scaled(vec3Sub(p, eye), eye.y / (eye.y - p.y)));
}

void EditorToolsTest::pixelOf(const Vec3& p, int& x, int& y) const {
    screen->applyCamera();
    const Vec3 s = screen->camera().project(p);
    x = int(std::lround(s.x));
    y = int(std::lround(s.y));
}

// The press is at grab but the moves start from the ground behind it. Both lie on one line of
// sight and so on one pixel, which keeps the mouse from jumping at the first move.
std::string EditorToolsTest::groundDrag(const char* button, const Vec3& grab, const Vec3& delta,
                                        int steps) const {
    const Vec3 start = groundBehind(grab);
    std::string script = at(grab) + "press " + button + "\n";
    for (int k = 1; k <= steps; ++k)
        script += at(vec3Add(start, vec3Scaled(delta, float(k) / float(steps))));
    return script + "release " + button + "\n";
}

std::string EditorToolsTest::pixelDrag(const char* button, const Vec3& grab, int dx, int dy,
                                       int steps) const {
    int x = 0;
    int y = 0;
    pixelOf(grab, x, y);
    std::string script = at(grab) + "press " + button + "\n";
    // Multiplying before dividing keeps the last move exact: dx = 10 in 4 steps gives 2, 5, 7, 10.
    for (int k = 1; k <= steps; ++k)
        script += "mouse " + std::to_string(x + dx * k / steps) + " " +
                  std::to_string(y + dy * k / steps) + "\n";
    return script + "release " + button + "\n";
}

// Inserting at the current count appends, so the path keeps the order of points. The level owns
// the hut; the returned pointer only refers to it.
Hut* EditorToolsTest::addHut(const Vec3& position, const std::vector<Vec3>& points) {
    std::unique_ptr<Hut> hut(new Hut());
    hut->position = position;
    for (const Vec3& p : points)
        hut->path.insert(hut->path.count, p);
    Hut* added = hut.get();
    level().addHut(std::move(hut));
    return added;
}

Rail* EditorToolsTest::addRail(const Vec3& position, const std::vector<Vec3>& points) {
    std::unique_ptr<Rail> rail(new Rail());
    rail->position = position;
    for (const Vec3& p : points)
        rail->path.insert(rail->path.count, p);
    Rail* added = rail.get();
    level().addRail(std::move(rail));
    return added;
}
