#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Files and folders for the rest of the program. Data paths are written the way the game's data
// names them, with backslashes ("ui\ui.uie"); everything here maps them to '/' and, for reads,
// resolves each component without regard to case, so "MUSIC\THEME.MID" finds "music/theme.mid".
namespace os {

// Backslashes become '/'; nothing else changes.
std::string mapDataPath(std::string_view path);

// True for a path that stays inside the folder it is joined to: not empty, not absolute, no "."
// or ".." component and no empty component. Paths from files, the registry or the keyboard are
// checked with this before they are used.
bool isConfinedPath(std::string_view mappedPath);
// True for a single file name: not empty, no '/' or '\\', not "." or "..", no control characters.
bool isConfinedName(std::string_view name);

// The existing file that path (relative to folder, mapped) names when each component is matched
// without regard to case; an exact match is preferred. Empty when there is none or when the path
// is not confined.
std::optional<std::string> resolveNoCase(const std::string& folder, std::string_view path);

// Opens a data file for reading ("rb"): the mapped path resolved under folder without regard to
// case. Null when it is missing or not confined.
std::FILE* openDataFileForRead(const std::string& folder, std::string_view path);

// The folder the program started in, set once at start from the working folder. Loose data files
// are opened under it, so no code ever changes the working folder.
void setStartDirectory(std::string folder);
const std::string& startDirectory();
// The working folder, or empty when it cannot be read.
std::string currentDirectory();

// The names of the regular files in folder whose names match the glob (case-insensitive, '*' and
// '?'), in no particular order. Folders and other kinds of entries are not listed.
std::vector<std::string> findFiles(const std::string& folder, std::string_view glob);

// Creates a folder (and its parents); true when it exists afterwards.
bool makeDirectories(const std::string& path);
bool fileExists(const std::string& path);
bool removeFile(const std::string& path);

// Writes a file so that a crash never leaves it half-written: the bytes go to a temporary file in
// the same folder, which commit() flushes, syncs and renames over the target. Destroying the
// writer without commit() removes the temporary file and leaves the target as it was.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::string targetPath);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // The open temporary file ("w+b"), or null when it could not be created.
    std::FILE* file() const { return m_file; }
    // Flushes, syncs, closes and renames over the target; false (target untouched) on failure.
    bool commit();
    // Closes and removes the temporary file without touching the target.
    void abandon();

private:
    std::string m_target;
    std::string m_temp;
    std::FILE* m_file = nullptr;
};

// Writes bytes to path through an AtomicFileWriter.
bool writeFileAtomically(const std::string& path, const void* data, std::size_t size);

// Test hook: when set, AtomicFileWriter::commit fails just before the rename, as if the program
// died there, leaving the target as it was.
void setAtomicCommitFailureForTests(bool fail);

} // namespace os
