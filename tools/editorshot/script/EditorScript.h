#pragma once

#include "core/Math.h"

#include <functional>
#include <string>
#include <vector>

class EditorScreen;

// Scripts of input steps for the editor screen: what a level designer does with the mouse and
// the keyboard, one step to a line, fed to the input state the way the game's update feeds it
// (the cursor position and the button edges of one step, the held Shift and Ctrl, the key queue)
// and run through the same order of the game's step (see stepEditor). The editor's tests and
// editorshot share them.
//
//   # a comment; blank lines are skipped
//   steps N                  N steps with nothing new
//   mouse X Y                the cursor moves to (X, Y) on the 800 x 600 surface; one step
//   press left|right         the button goes down where the cursor is; one step
//   release left|right       the button comes up; one step
//   click left|right X Y     mouse, press and release: three steps
//   drag left|right X0 Y0 X1 Y1 [N]
//                            mouse to (X0, Y0), press, N steps (8 when left out) moving in a
//                            straight line to (X1, Y1), release
//   point X Y Z              the cursor moves to where the world point (X, Y, Z) shows under the
//                            editor's camera as it then stands (the nearest pixel); one step
//   dragpoint left|right X0 Y0 Z0 X1 Y1 Z1 [N]
//                            the same as drag, between the pixels of two world points: N steps
//                            through the world points on the line between them
//   hold none|shift|ctrl|shift+ctrl
//                            the modifier keys held from now on (no step)
//   key NAME                 one key code into the queue, then one step: a single character
//                            stands for itself ("p", "7", "!"); the names are up, down, left,
//                            right, pgup, pgdn, delete, enter, escape, backspace
//   type TEXT                each character of the rest of the line into the queue, one a step
//   command N                the editor screen's command N (decimal or 0x hex), then one step
//   select N|none            selects element N of the edited level's element list (1 the
//                            first) as a click of the current tool would, or nothing; no step
//   shot FILE                hands FILE to the runner's shot callback (editorshot writes the
//                            frame there); no step
//   save FILE                hands FILE to the runner's save callback (editorshot writes the
//                            edited level there as a level set); no step
//
// A step is kScriptStepMs milliseconds. Button edges live for the one step they are made in; the
// button stays held between press and release.

constexpr int kScriptStepMs = 16;

struct ScriptStep {
    enum class Kind {
        Steps,
        Mouse,
        Press,
        Release,
        Hold,
        Key,
        Command,
        Select,
        Shot,
        Point,
        Save,
    };
    Kind kind = Kind::Steps;
    int x = 0; // Mouse: the position; Steps: the count in x
    int y = 0;
    int value = 0;    // Press, Release: the button bits; Hold: the held-key bits; Key: the
                      // code; Command: the id; Select: the element's position, 0 none
    Vec3 at;          // Point: the world point
    std::string text; // Shot, Save: the file
    int line = 0;     // the script line the step came from
};

// Parses a script; false with error ("line 3: unknown step 'jump'") at the first bad line.
bool parseEditorScript(const std::string& script, std::vector<ScriptStep>& out, std::string& error);

// One game step of the editor as the game's update runs it after polling the input: the
// tooltip cleared, a left press dispatched into the UI (a click the UI takes is hidden from the
// screen), the UI animations advanced, the UI tree updated, then the screen.
void stepEditor(EditorScreen& screen, int elapsedMs);

// Runs the steps against screen through gInput (which must exist). Each step that takes time
// runs stepEditor and then, when given, afterStep (an editorshot frame, a test's check).
struct ScriptRunner {
    std::function<void()> afterStep;
    // For shot and save steps; a runner without one skips them.
    std::function<bool(const std::string& file, std::string& error)> shot;
    std::function<bool(const std::string& file, std::string& error)> save;
};
// False with error when a shot or a save fails, or a point lies behind the camera.
bool runEditorScript(EditorScreen& screen, const std::vector<ScriptStep>& steps,
                     const ScriptRunner& runner, std::string& error);
