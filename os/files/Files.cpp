/*
 * Finds data files on a case-sensitive file system, lists and creates folders, and replaces files
 * through a temporary one. A read passes through mapDataPath and isConfinedPath, then one folder
 * lookup per component, and only a regular file is opened. A write starts with the
 * AtomicFileWriter constructor creating the temporary file; the caller fills file(), and commit()
 * or the destructor ends it. The writing, creating and removing functions use their path as given,
 * so mapping and confinement checks belong to their callers.
 */
#include "os/files/Files.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <limits.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

namespace {

std::string gStartDirectory;
bool gFailCommitForTests = false;

// stat follows symbolic links, so a link to a folder counts as one; any stat error counts as
// false.
bool isDirectory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isRegularFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string join(const std::string& folder, std::string_view name) {
    // An empty folder means the working folder: adding the slash here would turn a relative name
    // into one under the root.
    if (folder.empty())
        return std::string(name);
    std::string out = folder;
    if (out.back() != '/')
        out += '/';
    out += name;
    return out;
}

// The parts are views into path, so its text must outlive them. Empty parts are kept: "a//b" gives
// "a", "", "b", which lets isConfinedPath reject it.
std::vector<std::string_view> splitComponents(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t begin = 0;
    // The <= gives a trailing slash its empty last part: for "a/", begin reaches 2, the size, and
    // one more pass pushes "".
    while (begin <= path.size()) {
        const std::size_t slash = path.find('/', begin);
        const std::size_t stop = slash == std::string_view::npos ? path.size() : slash;
        parts.push_back(path.substr(begin, stop - begin));
        if (slash == std::string_view::npos)
            break;
        begin = slash + 1;
    }
    return parts;
}

// The entry of folder named like name without regard to case; the exact spelling first.
std::optional<std::string> findEntryNoCase(const std::string& folder, std::string_view name) {
    const std::string exact = join(folder, name);
    struct stat st;
    if (::stat(exact.c_str(), &st) == 0)
        return exact;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return std::nullopt;
    std::optional<std::string> found;
    // strcasecmp needs a terminated string, which a string_view does not promise.
    const std::string wanted(name);
    while (dirent* entry = ::readdir(dir)) {
        if (::strcasecmp(entry->d_name, wanted.c_str()) == 0) {
            // Keeps the spelling on disk, not the one asked for. If several entries differ only in
            // case, the first one readdir returns wins.
            found = join(folder, entry->d_name);
            break;
        }
    }
    ::closedir(dir);
    return found;
}

} // namespace

std::string mapDataPath(std::string_view path) {
    std::string out(path);
    for (char& c : out) {
        if (c == '\\')
            c = '/';
    }
    return out;
}

bool isConfinedPath(std::string_view mappedPath) {
    if (mappedPath.empty() || mappedPath.front() == '/')
        return false;
    for (const std::string_view part : splitComponents(mappedPath)) {
        if (part.empty() || part == "." || part == "..")
            return false;
        for (const char c : part) {
            // Without the cast, bytes from 0x80 up would be negative where char is signed, and
            // UTF-8 names would be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20 || c == '\\')
                return false;
        }
    }
    return true;
}

bool isConfinedName(std::string_view name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    for (const char c : name) {
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20)
            return false;
    }
    return true;
}

std::optional<std::string> resolveNoCase(const std::string& folder, std::string_view path) {
    // parts below points into this string, so it has to live until the loop ends.
    const std::string mapped = mapDataPath(path);
    if (!isConfinedPath(mapped))
        return std::nullopt;
    std::string current = folder;
    const auto parts = splitComponents(mapped);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // With folder "data" and "MUSIC\THEME.MID", current can go from "data" to "data/music" to
        // "data/music/theme.mid". Each level settles on one match and never goes back to try
        // another.
        auto next = findEntryNoCase(current, parts[i]);
        if (!next)
            return std::nullopt;
        // Only the components before the last must be folders; the last may be of any kind, so
        // callers check that themselves.
        if (i + 1 < parts.size() && !isDirectory(*next))
            return std::nullopt;
        current = *next;
    }
    return current;
}

std::FILE* openDataFileForRead(const std::string& folder, std::string_view path) {
    const auto resolved = resolveNoCase(folder, path);
    // On Linux, fopen can open a folder for reading and fail only at the first read, so folders
    // are refused here.
    if (!resolved || !isRegularFile(*resolved))
        return nullptr;
    return std::fopen(resolved->c_str(), "rb");
}

void setStartDirectory(std::string folder) { gStartDirectory = std::move(folder); }

const std::string& startDirectory() { return gStartDirectory; }

std::string currentDirectory() {
    char buffer[PATH_MAX];
    if (!::getcwd(buffer, sizeof buffer))
        return {};
    return buffer;
}

std::vector<std::string> findFiles(const std::string& folder, std::string_view glob) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    // A folder that cannot be opened gives the same empty list as one without matches.
    if (!dir)
        return names;
    const std::string pattern(glob);
    while (dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        if (::fnmatch(pattern.c_str(), name, FNM_CASEFOLD) != 0)
            continue;
        if (isRegularFile(join(folder, name)))
            names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

bool makeDirectories(const std::string& path) {
    if (path.empty())
        return false;
    std::string partial;
    std::size_t begin = 0;
    while (begin <= path.size()) {
        const std::size_t slash = path.find('/', begin);
        const std::size_t stop = slash == std::string::npos ? path.size() : slash;
        // "a/b/c" is tried as "a", "a/b", "a/b/c". For an absolute path the first prefix is empty
        // and is skipped.
        partial = path.substr(0, stop);
        if (!partial.empty() && !isDirectory(partial)) {
            // EEXIST is tolerated because something else may have created the folder since the
            // check; if a plain file is in the way, the final isDirectory reports it.
            if (::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST)
                return false;
        }
        if (slash == std::string::npos)
            break;
        begin = slash + 1;
    }
    return isDirectory(path);
}

bool fileExists(const std::string& path) { return isRegularFile(path); }

bool removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

AtomicFileWriter::AtomicFileWriter(std::string targetPath) : m_target(std::move(targetPath)) {
    std::string pattern = m_target + ".tmpXXXXXX";
    // mkstemp replaces the X's in place, so pattern holds the real name afterwards. The file sits
    // beside the target because rename cannot cross file systems.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return;
    m_temp = pattern;
    m_file = ::fdopen(fd, "w+b");
    if (!m_file) {
        ::close(fd);
        ::unlink(m_temp.c_str());
        m_temp.clear();
    }
}

AtomicFileWriter::~AtomicFileWriter() { abandon(); }

bool AtomicFileWriter::commit() {
    if (!m_file)
        return false;
    // fflush hands the buffered bytes to the kernel and fsync puts them on disk. Both must precede
    // the rename, or a crash could leave the target's name on incomplete data.
    bool ok = std::fflush(m_file) == 0 && ::fsync(::fileno(m_file)) == 0;
    // The new file gets the permissions a plain fopen would have given it.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(::fileno(m_file), 0666 & ~mask);
    // fclose stands first so that the stream is closed even when ok is already false.
    ok = std::fclose(m_file) == 0 && ok;
    m_file = nullptr;
    if (ok && !gFailCommitForTests)
        ok = ::rename(m_temp.c_str(), m_target.c_str()) == 0;
    else
        ok = false;
    if (!ok) {
        ::unlink(m_temp.c_str());
        m_temp.clear();
        return false;
    }
    // The temporary name no longer exists; clearing it keeps abandon() in the destructor from
    // unlinking it.
    m_temp.clear();
    // Sync the folder so the rename itself survives a crash.
    const std::size_t slash = m_target.rfind('/');
    // The slash is kept so that "/file" gives "/" rather than an empty folder name.
    const std::string folder = slash == std::string::npos ? "." : m_target.substr(0, slash + 1);
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    // The target is already replaced by now, so a failed folder sync does not change the result.
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

// Can be called repeatedly: after commit() or an earlier call both members are empty and nothing
// happens.
void AtomicFileWriter::abandon() {
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (!m_temp.empty()) {
        ::unlink(m_temp.c_str());
        m_temp.clear();
    }
}

bool writeFileAtomically(const std::string& path, const void* data, std::size_t size) {
    AtomicFileWriter writer(path);
    if (!writer.file())
        return false;
    // Size 0 skips fwrite and commits an empty file, so data may then be null. On a short write
    // the destructor removes the temporary file.
    if (size > 0 && std::fwrite(data, 1, size, writer.file()) != size)
        return false;
    return writer.commit();
}

void setAtomicCommitFailureForTests(bool fail) { gFailCommitForTests = fail; }

} // namespace os
