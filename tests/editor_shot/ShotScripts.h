#pragma once

#include "editor/EditorState.h"

#include <fstream>
#include <sstream>
#include <string>

// The editorshot script of tools/editorshot/scripts/NAME with every shot written into folder,
// so two runs of one case (case by case and in the whole program) never share their pictures.
inline std::string shotScriptInFolder(const std::string& name, const std::string& folder) {
    std::ifstream in(std::string(TW_SOURCE_DIR) + "/tools/editorshot/scripts/" + name);
    std::ostringstream script;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("shot ", 0) == 0) {
            script << "shot " << folder << '/' << line.substr(5) << '\n';
        } else {
            script << line << '\n';
        }
    }
    return script.str();
}

// The editor keeps its mode, grid and view from one visit to the next; a script that leaves it in
// another mode or view must not hand that to the other cases of this program.
class KeptEditorChoices {
public:
    KeptEditorChoices()
        : m_mode(gEditor.mode), m_gridUnit(gEditor.gridUnit), m_alignX(gEditor.alignX),
          m_alignZ(gEditor.alignZ), m_viewFlags(gEditor.viewFlags) {}
    ~KeptEditorChoices() {
        gEditor.mode = m_mode;
        gEditor.gridUnit = m_gridUnit;
        gEditor.alignX = m_alignX;
        gEditor.alignZ = m_alignZ;
        gEditor.viewFlags = m_viewFlags;
    }

private:
    EditorMode m_mode;
    float m_gridUnit;
    GridAlignment m_alignX;
    GridAlignment m_alignZ;
    std::uint32_t m_viewFlags;
};
