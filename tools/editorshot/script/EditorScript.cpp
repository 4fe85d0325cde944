/*
 * Turns script text into a flat list of elementary input steps and plays that list into the editor
 * screen through the global input state. Compound verbs such as click, drag and type are broken up
 * while parsing, so the runner knows nothing of them. For a step that takes time, the runner
 * changes gInput first and then ticks: stepEditor runs, the caller's afterStep looks at the
 * result, and the button edges are cleared. Parsing finishes before anything runs, and both halves
 * stop at the first failure with a message that names the script line unless a callback supplied
 * its own.
 */
#include "tools/editorshot/script/EditorScript.h"

#include "editor/EditorScreen.h"
#include "editor/EditorSelection.h"
#include "editor/EditorState.h"
#include "level/Level.h"
#include "platform/InputState.h"
#include "scene/Camera.h"
#include "shell/Tooltip.h"
#include "ui/UiAnimation.h"
#include "ui/UiContext.h"
#include "ui/UiElement.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace {

constexpr int kDefaultDragSteps = 8;

// On an unknown word it returns false and leaves bits as it was; the other word parsers below
// treat their output the same way.
bool parseButton(const std::string& word, int& bits) {
    if (word == "left")
        bits = int(kButtonLeft);
    else if (word == "right")
        bits = int(kButtonRight);
    else
        return false;
    return true;
}

bool parseHeld(const std::string& word, int& bits) {
    if (word == "none")
        bits = 0;
    else if (word == "shift")
        bits = int(kHeldShift);
    else if (word == "ctrl")
        bits = int(kHeldCtrl);
    else if (word == "shift+ctrl" || word == "ctrl+shift")
        bits = int(kHeldShift | kHeldCtrl);
    else
        return false;
    return true;
}

bool parseKey(const std::string& word, int& code) {
    static const struct {
        const char* name;
        int code;
    } kNames[] = {{"up", kInputUp},         {"down", kInputDown},
                  {"left", kInputLeft},     {"right", kInputRight},
                  {"pgup", kInputPageUp},   {"pgdn", kInputPageDown},
                  {"delete", kInputDelete}, {"enter", kInputEnter},
                  {"escape", kInputEscape}, {"backspace", kInputBackspace}};
    for (const auto& n : kNames) {
        if (word == n.name) {
            code = n.code;
            return true;
        }
    }
    // A single character from '!' to '~' is its own code. A byte above 127 fails one of the two
    // bounds whether char is signed or not, and a space can only be sent with the type verb, since
    // words are split at whitespace.
    if (word.size() == 1 && word[0] > ' ' && word[0] < 127) {
        code = word[0];
        return true;
    }
    return false;
}

bool parseInt(const std::string& word, int& value) {
    // Without this test an empty word would pass as 0, because strtol would stop at once on the
    // terminating null.
    if (word.empty())
        return false;
    char* end = nullptr;
    // Base 0 takes decimal, 0x hex and a leading 0 as octal, so "0x10" is 16 and "010" is 8.
    // Trailing characters as in "12a" are refused, and a number too large for long comes back as
    // the largest or smallest long, which the range test then refuses.
    const long v = std::strtol(word.c_str(), &end, 0);
    if (*end != '\0' || v < -100000 || v > 0xFFFF)
        return false;
    value = int(v);
    return true;
}

bool parseFloat(const std::string& word, float& value) {
    if (word.empty())
        return false;
    char* end = nullptr;
    const float v = std::strtof(word.c_str(), &end);
    // strtof also reads "inf" and "nan", so those are refused here along with anything beyond 1000
    // either way.
    if (*end != '\0' || !std::isfinite(v) || std::fabs(v) > 1000.0f)
        return false;
    value = v;
    return true;
}

ScriptStep step(ScriptStep::Kind kind, int line) {
    ScriptStep s;
    s.kind = kind;
    s.line = line;
    return s;
}

// Appends the steps of one script line; false when it does not parse.
bool parseLine(const std::string& text, int line, std::vector<ScriptStep>& out) {
    std::istringstream words(text);
    std::string verb;
    // Only a '#' that starts the first word makes a comment. In "steps 3 # wait" the '#' is an
    // ordinary argument, so the count is wrong and the line is refused.
    if (!(words >> verb) || verb[0] == '#')
        return true;
    std::vector<std::string> args;
    for (std::string w; words >> w;)
        args.push_back(w);
    // Reads count arguments from index first into values, and is false when there are too few or
    // one is not a number. Values before the bad one are already written by then, which does no
    // harm because the line is refused.
    const auto ints = [&args](std::size_t first, std::size_t count, int* values) {
        if (args.size() < first + count)
            return false;
        for (std::size_t i = 0; i < count; ++i)
            if (!parseInt(args[first + i], values[i]))
                return false;
        return true;
    };
    int v[5] = {};
    int bits = 0;
    const auto mouse = [&out, line](int x, int y) {
        ScriptStep s = step(ScriptStep::Kind::Mouse, line);
        s.x = x;
        s.y = y;
        out.push_back(s);
    };
    const auto floats = [&args](std::size_t first, std::size_t count, float* values) {
        if (args.size() < first + count)
            return false;
        for (std::size_t i = 0; i < count; ++i)
            if (!parseFloat(args[first + i], values[i]))
                return false;
        return true;
    };
    float f[6] = {};
    const auto point = [&out, line](const Vec3& at) {
        ScriptStep s = step(ScriptStep::Kind::Point, line);
        s.at = at;
        out.push_back(s);
    };
    const auto button = [&out, line](ScriptStep::Kind kind, int buttonBits) {
        ScriptStep s = step(kind, line);
        s.value = buttonBits;
        out.push_back(s);
    };
    // Each condition below checks the verb and the argument count and parses the arguments as it
    // goes, so the body can use v, f and bits directly. When one fails, no later verb matches
    // either and the line ends in the last else.
    if (verb == "steps" && args.size() == 1 && ints(0, 1, v) && v[0] >= 0) {
        ScriptStep s = step(ScriptStep::Kind::Steps, line);
        s.x = v[0];
        out.push_back(s);
    } else if (verb == "mouse" && args.size() == 2 && ints(0, 2, v)) {
        mouse(v[0], v[1]);
    } else if ((verb == "press" || verb == "release") && args.size() == 1 &&
               parseButton(args[0], bits)) {
        button(verb == "press" ? ScriptStep::Kind::Press : ScriptStep::Kind::Release, bits);
    } else if (verb == "click" && args.size() == 3 && parseButton(args[0], bits) && ints(1, 2, v)) {
        mouse(v[0], v[1]);
        button(ScriptStep::Kind::Press, bits);
        button(ScriptStep::Kind::Release, bits);
    } else if (verb == "drag" && (args.size() == 5 || args.size() == 6) &&
               parseButton(args[0], bits) && ints(1, args.size() - 1, v)) {
        // Five arguments are the button and v[0] to v[3]; a sixth is the step count and lands in
        // v[4].
        const int n = args.size() == 6 ? v[4] : kDefaultDragSteps;
        if (n < 1)
            return false;
        mouse(v[0], v[1]);
        button(ScriptStep::Kind::Press, bits);
        // Multiplying before dividing makes the last step land exactly on the end point. From 10
        // to 20 in 8 steps, x goes 11, 12, 13, 15, 16, 17, 18, 20: fractions are cut, and the loop
        // starts at 1 because the press was already made at the start.
        for (int k = 1; k <= n; ++k)
            mouse(v[0] + (v[2] - v[0]) * k / n, v[1] + (v[3] - v[1]) * k / n);
        button(ScriptStep::Kind::Release, bits);
    } else if (verb == "point" && args.size() == 3 && floats(0, 3, f)) {
        point({f[0], f[1], f[2]});
    } else if (verb == "dragpoint" && (args.size() == 7 || args.size() == 8) &&
               parseButton(args[0], bits) && floats(1, 6, f) &&
               (args.size() == 7 || ints(7, 1, v))) {
        // The coordinates went into f, so here the optional count is in v[0], not v[4] as for
        // drag.
        const int n = args.size() == 8 ? v[0] : kDefaultDragSteps;
        if (n < 1)
            return false;
        const Vec3 from{f[0], f[1], f[2]};
        const Vec3 to{f[3], f[4], f[5]};
        point(from);
        button(ScriptStep::Kind::Press, bits);
        // The line is divided evenly in world space, so the cursor's pixel steps may be uneven
        // under perspective. Each point is turned into a pixel only when its step runs.
        for (int k = 1; k <= n; ++k)
            point(vec3Add(from, vec3Scaled(vec3Sub(to, from), float(k) / float(n))));
        button(ScriptStep::Kind::Release, bits);
    } else if (verb == "save" && args.size() == 1) {
        // The path is a single word: one with a space in it makes two arguments and the line is
        // refused, as for shot.
        ScriptStep s = step(ScriptStep::Kind::Save, line);
        s.text = args[0];
        out.push_back(s);
    } else if (verb == "hold" && args.size() == 1 && parseHeld(args[0], bits)) {
        ScriptStep s = step(ScriptStep::Kind::Hold, line);
        s.value = bits;
        out.push_back(s);
    } else if (verb == "key" && args.size() == 1 && parseKey(args[0], v[0])) {
        ScriptStep s = step(ScriptStep::Kind::Key, line);
        s.value = v[0];
        out.push_back(s);
    } else if (verb == "type") {
        // The verb is the first word, so the first "type" in the line is the verb itself. Spaces
        // directly after it are skipped, later ones are typed: "type  ab c" gives four steps, a,
        // b, space and c. Nothing but spaces after the verb is an error.
        const std::size_t at = text.find("type") + 4;
        const std::size_t from = text.find_first_not_of(' ', at);
        if (from == std::string::npos)
            return false;
        for (std::size_t i = from; i < text.size(); ++i) {
            ScriptStep s = step(ScriptStep::Kind::Key, line);
            // The cast keeps bytes above 127 positive, so they enter the queue as 128 to 255.
            s.value = static_cast<unsigned char>(text[i]);
            out.push_back(s);
        }
    } else if (verb == "command" && args.size() == 1 && ints(0, 1, v)) {
        ScriptStep s = step(ScriptStep::Kind::Command, line);
        s.value = v[0];
        out.push_back(s);
    } else if (verb == "select" && args.size() == 1 && (args[0] == "none" || ints(0, 1, v))) {
        ScriptStep s = step(ScriptStep::Kind::Select, line);
        // Position 0 stands for no element, so "select 0" means the same as "select none";
        // negative positions are refused.
        s.value = args[0] == "none" ? 0 : v[0];
        if (s.value < 0)
            return false;
        out.push_back(s);
    } else if (verb == "shot" && args.size() == 1) {
        ScriptStep s = step(ScriptStep::Kind::Shot, line);
        s.text = args[0];
        out.push_back(s);
    } else {
        return false;
    }
    return true;
}

} // namespace

// Blank and comment lines count towards the line number, so it matches what a text editor shows. A
// failure empties out, so the caller never gets half a script; an empty script succeeds with no
// steps.
bool parseEditorScript(const std::string& script, std::vector<ScriptStep>& out,
                       std::string& error) {
    out.clear();
    std::istringstream lines(script);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        if (!parseLine(line, number, out)) {
            error = "line " + std::to_string(number) + ": cannot read '" + line + "'";
            out.clear();
            return false;
        }
    }
    return true;
}

void stepEditor(EditorScreen& screen, int elapsedMs) {
    setTooltipText(nullptr);
    // The UI is asked first, unless something has captured the mouse, and a result of 0 or more
    // counts as taken. Only the press edge is removed: buttons still shows the button as held.
    if (gInput && gUiRoot && gUiContext && (gInput->pressed & kButtonLeft) && !gUiMouseCapture &&
        gUiRoot->dispatchClick(gInput->mouseX, gInput->mouseY, *gUiContext) >= 0)
        gInput->pressed &= ~kButtonLeft;
    if (gUiAnimations)
        gUiAnimations->advance(elapsedMs);
    if (gUiRoot)
        gUiRoot->update(elapsedMs);
    screen.update(elapsedMs);
}

bool runEditorScript(EditorScreen& screen, const std::vector<ScriptStep>& steps,
                     const ScriptRunner& runner, std::string& error) {
    // Held buttons, modifiers and the cursor position stay in gInput after the run, so a second
    // call goes on from where the first ended. The reference is taken once, so gInput must not be
    // replaced meanwhile.
    InputState& input = *gInput;
    const auto tick = [&] {
        stepEditor(screen, kScriptStepMs);
        if (runner.afterStep)
            runner.afterStep();
        // Cleared after afterStep, so that the callback can still see this step's edges, while the
        // next step starts without them.
        input.pressed = 0;
        input.released = 0;
    };
    for (const ScriptStep& s : steps) {
        switch (s.kind) {
        case ScriptStep::Kind::Steps:
            for (int i = 0; i < s.x; ++i)
                tick();
            break;
        case ScriptStep::Kind::Mouse:
            input.mouseX = s.x;
            input.mouseY = s.y;
            tick();
            break;
        case ScriptStep::Kind::Press:
            // The edge and the held state change together before the tick, so the screen sees both
            // in the same step; liveButtons is kept equal to buttons.
            input.pressed |= std::uint32_t(s.value);
            input.buttons |= std::uint32_t(s.value);
            input.liveButtons = input.buttons;
            tick();
            break;
        case ScriptStep::Kind::Release:
            input.released |= std::uint32_t(s.value);
            input.buttons &= ~std::uint32_t(s.value);
            input.liveButtons = input.buttons;
            tick();
            break;
        case ScriptStep::Kind::Hold:
            // Replaces just the Shift and Ctrl bits: "hold ctrl" after "hold shift" leaves Ctrl
            // alone held, and other held keys keep their state.
            input.heldKeys = (input.heldKeys & ~(kHeldShift | kHeldCtrl)) | std::uint32_t(s.value);
            break;
        case ScriptStep::Kind::Key:
            input.pushKey(s.value);
            tick();
            break;
        case ScriptStep::Kind::Command:
            screen.onCommand(s.value);
            tick();
            break;
        case ScriptStep::Kind::Select:
            // Without an edited level the step is skipped and the script goes on; a position the
            // level does not have stops it.
            if (Level* level = gEditor.editedLevel) {
                LevelElement* e = s.value > 0 ? level->elementAt(s.value) : nullptr;
                if (s.value > 0 && !e) {
                    error = "line " + std::to_string(s.line) + ": the level has no element " +
                            std::to_string(s.value);
                    return false;
                }
                selectElement(gEditor, e, false, false);
            }
            break;
        case ScriptStep::Kind::Point: {
            // Projecting here rather than while parsing lets the point follow whatever earlier
            // steps did to the camera.
            screen.applyCamera();
            const Vec3 p = screen.camera().project(s.at);
            // Written as a negation so that a depth that is not a number is refused too.
            if (!(p.z > 0.0f)) {
                error = "line " + std::to_string(s.line) + ": the point is behind the camera";
                return false;
            }
            // Rounds to the nearest pixel, 399.6 to 400. Nothing is clamped, so a point outside
            // the view puts the cursor off the surface.
            input.mouseX = int(std::lround(p.x));
            input.mouseY = int(std::lround(p.y));
            tick();
            break;
        }
        case ScriptStep::Kind::Shot:
        case ScriptStep::Kind::Save: {
            const bool shot = s.kind == ScriptStep::Kind::Shot;
            const auto& callback = shot ? runner.shot : runner.save;
            if (callback && !callback(s.text, error)) {
                // A message set by the callback is kept. The general one is used only when error
                // is still empty, so callers should pass in an empty string.
                if (error.empty())
                    error = "line " + std::to_string(s.line) +
                            (shot ? ": the shot failed" : ": the save failed");
                return false;
            }
            break;
        }
        }
    }
    return true;
}
