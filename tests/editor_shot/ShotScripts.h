#pragma once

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
