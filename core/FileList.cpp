#include "core/FileList.h"

#include "os/files/Files.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The folder part of a pattern as it exists on disk: each component matched without regard to
// case, as every read of a data path is. A folder that cannot be resolved is kept as written (it
// then lists nothing).
std::string resolveFolder(const std::string& folder) {
    if (folder.empty())
        return "/";
    const std::size_t start = folder.find_first_not_of('/');
    if (start == std::string::npos || folder == ".")
        return folder;
    const bool absolute = start > 0;
    const std::string relative = folder.substr(start);
    if (!os::isConfinedPath(relative))
        return folder;
    const auto resolved = os::resolveNoCase(absolute ? "/" : ".", relative);
    return resolved ? *resolved : folder;
}

// The names matching the pattern, extensions cut as asked.
std::vector<std::string> matchingNames(const char* pattern, bool keepExtension) {
    const std::string mapped = os::mapDataPath(pattern ? pattern : "");
    const std::size_t slash = mapped.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : mapped.substr(0, slash);
    const std::string glob = slash == std::string::npos ? mapped : mapped.substr(slash + 1);
    std::vector<std::string> names = os::findFiles(resolveFolder(folder), glob);
    if (!keepExtension) {
        for (std::string& name : names) {
            if (name.size() >= 4)
                name.resize(name.size() - 4);
        }
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const int folded = compareNoCase(a.c_str(), b.c_str());
        return folded != 0 ? folded < 0 : a < b;
    });
    return names;
}

} // namespace

std::vector<String> listFiles(const char* pattern, bool keepExtension) {
    std::vector<String> out;
    for (const std::string& name : matchingNames(pattern, keepExtension))
        out.emplace_back(std::string_view(name));
    return out;
}

std::vector<WideString> listFilesWide(const char* pattern, bool keepExtension) {
    std::vector<WideString> out;
    for (const std::string& name : matchingNames(pattern, keepExtension))
        out.emplace_back(name.c_str());
    return out;
}

int compareFileNames(const String& a, const String& b) { return a.compareNoCase(b); }

int compareWideFileNames(const WideString& a, const WideString& b) {
    return a.compareNoCase(b.c_str());
}
