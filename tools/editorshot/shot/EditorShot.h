#pragma once

#include <string>

// What editorshot draws.
struct EditorShotOptions {
    // The program folder: its "data.bwp" is loaded by the game's asset loader, and it is the
    // start folder while the editor runs (pieces would be saved in its levels/library).
    std::string programDir;
    // The level set file and the slot of the level to edit (an empty slot, or no file, gives a
    // new level). A save step of the script writes the set with the edited level in that slot.
    std::string levelFile;
    int slot = 0;
    // The input script (tools/editorshot/script/EditorScript.h), run after the editor came in;
    // its shot steps write frames.
    std::string script;
    // The frame after the script, when not empty.
    std::string out;
};

// Builds the editor screen as the game does after loading, without the front end: the assets
// loaded, the UI context and animations, what play needs (shell/PlayBuild.h), the scene lights,
// the editor screen made through the shell's editor hooks and bound to the UI; opens the level in
// it, lets it come in, runs the script and writes the frames (the game's 3D pass and overlay with
// the mouse cursor) as 800 x 600 PNG files. False with error set when anything fails.
bool renderEditorShots(const EditorShotOptions& options, std::string& error);
