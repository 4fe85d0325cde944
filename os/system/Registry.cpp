/*
 * Keeps named, typed values in memory for each key and mirrors a key to one text file under the
 * user's configuration folder. Opening turns the key path into a file path, then joins the data
 * another handle has already loaded or parses the file. Queries read only memory, while a
 * successful set has rewritten the whole file before it returns. Handles of one key share its data
 * through a shared pointer; one mutex guards the table of open keys and another, in each key,
 * guards its values.
 */
#include "os/system/Registry.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "os/files/Files.h"

namespace os {

// The data is held in the byte form that query hands out: a Dword is four bytes, lowest first, and
// an Sz includes its ending zero byte. The name keeps its spelling; only lookups fold its case.
struct RegistryValue {
    std::string name;
    RegistryType type;
    std::vector<std::uint8_t> data;
    // Read or written by the program since the key was loaded: a value it knows. Only values it
    // does not know are dropped to make room in a full key.
    bool known = false;
};

// The mutex guards values, index and totalData, which must change together: index and totalData
// are derived from values, and positions go stale once an element leaves the middle of the list.
// filePath is set before the key is shared and stays fixed, so it is read without the mutex.
struct RegistryKeyData {
    std::string filePath;
    std::mutex mutex;
    std::vector<RegistryValue> values; // in file order
    // Position in values of each name, folded to lower case.
    std::unordered_map<std::string, std::size_t> index;
    // Sum of the data sizes, an Sz's ending zero included and names not counted; this is what is
    // held against kRegistryMaxKeyData.
    std::size_t totalData = 0;
};

namespace {

constexpr const char* kFileName = "registry.txt";
// The leading '#' makes parseFile skip this line on the next load. Other comment lines in a file
// are not kept, so the first save drops them.
constexpr const char* kFileHeader = "# Tumble Wisp settings: <type> TAB <name> TAB <data>\n";

// Keys open anywhere in the process, by file path; an entry lapses when its last handle closes.
std::mutex sOpenKeysMutex;
// Weak pointers, so the table finds loaded keys without keeping them loaded.
std::map<std::string, std::weak_ptr<RegistryKeyData>> sOpenKeys;

// Only ASCII letters fold, whatever the locale; bytes above 0x7F must match exactly.
char foldCase(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Must agree with folded, which builds the index keys, or a name could match here and be missed by
// findValue.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (foldCase(a[i]) != foldCase(b[i])) {
            return false;
        }
    }
    return true;
}

std::string folded(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        c = foldCase(c);
    }
    return out;
}

// The pointer leads into key.values, so it is good only until that vector grows or is replaced.
RegistryValue* findValue(RegistryKeyData& key, std::string_view name) {
    const auto found = key.index.find(folded(name));
    return found == key.index.end() ? nullptr : &key.values[found->second];
}

// The caller has checked that the name is absent: emplace would leave an older index entry in
// place. The index entry comes before the push because values.size() is then the new element's
// position and the name has not been moved away yet.
void appendValue(RegistryKeyData& key, RegistryValue value) {
    key.totalData += value.data.size();
    key.index.emplace(folded(value.name), key.values.size());
    key.values.push_back(std::move(value));
}

void reindex(RegistryKeyData& key) {
    key.index.clear();
    key.totalData = 0;
    for (std::size_t i = 0; i < key.values.size(); ++i) {
        key.index.emplace(folded(key.values[i].name), i);
        key.totalData += key.values[i].data.size();
    }
}

bool isDirectory(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// ---- text form of names and values ----

void appendEscaped(std::string& out, const std::uint8_t* bytes, std::size_t n) {
    // The output is printable ASCII without a raw tab or line break, so the file can be split at
    // those characters. The bytes 61 09 C3 become a\t\xC3.
    static const char kHex[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t b = bytes[i];
        if (b == '\\') {
            out += "\\\\";
        } else if (b == '\t') {
            out += "\\t";
        } else if (b == '\n') {
            out += "\\n";
        } else if (b == '\r') {
            out += "\\r";
        } else if (b >= 0x20 && b <= 0x7E) {
            out += char(b);
        } else {
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The reverse of appendEscaped, but more lenient: bytes outside printable ASCII are also taken as
// they stand, and hex digits may be in either case. An unknown escape or a lone backslash at the
// end fails, and out may then hold part of the text.
bool unescape(std::string_view text, std::vector<std::uint8_t>& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\\') {
            out.push_back(std::uint8_t(c));
            continue;
        }
        if (++i >= text.size()) {
            return false;
        }
        switch (text[i]) {
        case '\\':
            out.push_back('\\');
            break;
        case 't':
            out.push_back('\t');
            break;
        case 'n':
            out.push_back('\n');
            break;
        case 'r':
            out.push_back('\r');
            break;
        case 'x': {
            // i stands on the 'x' and both digits must follow it. In \x41 i is 1 and the size 4,
            // so 3 is still inside; \x4 has size 3 and is refused.
            if (i + 2 >= text.size()) {
                return false;
            }
            const int high = hexDigit(text[i + 1]);
            const int low = hexDigit(text[i + 2]);
            if (high < 0 || low < 0) {
                return false;
            }
            out.push_back(std::uint8_t(high * 16 + low));
            i += 2;
            break;
        }
        default:
            return false;
        }
    }
    return true;
}

// Takes decimal, or hexadecimal after 0x. A bare "0x" is too short to count as a prefix, so it is
// read as decimal and refused at the 'x'.
bool parseDword(std::string_view text, std::uint32_t& value) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    // Ten characters are enough for 4294967295 and keep the sum below 2^40 even in hexadecimal, so
    // the 64-bit result cannot overflow before the range check.
    if (text.empty() || text.size() > 10) {
        return false;
    }
    std::uint64_t result = 0;
    for (const char c : text) {
        const int digit = hexDigit(c);
        // hexDigit also accepts a to f, so the comparison with base is what refuses letters in a
        // decimal number.
        if (digit < 0 || digit >= base) {
            return false;
        }
        result = result * std::uint64_t(base) + std::uint64_t(digit);
    }
    if (result > 0xFFFFFFFFu) {
        return false;
    }
    value = std::uint32_t(result);
    return true;
}

bool parseHex(std::string_view text, std::vector<std::uint8_t>& out) {
    if (text.size() % 2 != 0) {
        return false;
    }
    // A table of digit values (-1 for other bytes): a key may hold tens of megabytes of hex.
    static const auto kDigits = [] {
        std::array<std::int8_t, 256> digits{};
        for (int c = 0; c < 256; ++c) {
            digits[std::size_t(c)] = std::int8_t(hexDigit(char(c)));
        }
        return digits;
    }();
    // Two digits make one byte, the high one first: "4f" gives 4 * 16 + 15 = 79. Empty text is
    // valid and gives an empty value.
    out.resize(text.size() / 2);
    const auto* const in = reinterpret_cast<const std::uint8_t*>(text.data());
    for (std::size_t i = 0; i < out.size(); ++i) {
        const int high = kDigits[in[2 * i]];
        const int low = kDigits[in[2 * i + 1]];
        if (high < 0 || low < 0) {
            out.clear();
            return false;
        }
        out[i] = std::uint8_t(high * 16 + low);
    }
    return true;
}

// One line of the file into a value; false for a line that is not a well-formed value.
bool parseLine(std::string_view line, RegistryValue& value) {
    // The first two tabs separate the fields. A tab inside a name is written as \t, so it cannot
    // be mistaken for a separator; any later raw tab is part of the data, which sz accepts and the
    // other types refuse.
    const std::size_t firstTab = line.find('\t');
    if (firstTab == std::string_view::npos) {
        return false;
    }
    const std::size_t secondTab = line.find('\t', firstTab + 1);
    if (secondTab == std::string_view::npos) {
        return false;
    }
    const std::string_view typeText = line.substr(0, firstTab);
    const std::string_view nameText = line.substr(firstTab + 1, secondTab - firstTab - 1);
    const std::string_view dataText = line.substr(secondTab + 1);
    // No form takes more than four characters a byte (\xHH): a longer line is refused unparsed.
    if (dataText.size() > 4 * kRegistryMaxData) {
        return false;
    }

    std::vector<std::uint8_t> name;
    if (!unescape(nameText, name) || name.empty() || name.size() > kRegistryMaxName) {
        return false;
    }
    value.name.assign(name.begin(), name.end());
    if (typeText == "dword") {
        std::uint32_t number = 0;
        if (!parseDword(dataText, number)) {
            return false;
        }
        value.type = RegistryType::Dword;
        // Lowest byte first, whatever the processor's order: 258 becomes 2, 1, 0, 0. formatFile
        // puts the number together in the same order.
        value.data = {std::uint8_t(number), std::uint8_t(number >> 8), std::uint8_t(number >> 16),
                      std::uint8_t(number >> 24)};
    } else if (typeText == "sz") {
        if (!unescape(dataText, value.data)) {
            return false;
        }
        value.type = RegistryType::Sz;
        value.data.push_back(0);
    } else if (typeText == "binary") {
        if (!parseHex(dataText, value.data)) {
            return false;
        }
        value.type = RegistryType::Binary;
    } else {
        return false;
    }
    // Checked after the terminator is added, so the text of an sz value may have at most
    // kRegistryMaxData - 1 bytes.
    return value.data.size() <= kRegistryMaxData;
}

// A bad line costs only itself: it is skipped and the rest of the file still loads. The skipped
// lines are not remembered, so the next save leaves them out.
void parseFile(std::string_view text, RegistryKeyData& key) {
    RegistryValue value;
    while (!text.empty()) {
        const std::size_t lineEnd = text.find('\n');
        std::string_view line = text.substr(0, lineEnd);
        // The last line may lack its line break; then all the remaining text is consumed and the
        // loop ends.
        text.remove_prefix(lineEnd == std::string_view::npos ? text.size() : lineEnd + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.empty() || line[0] == '#') {
            continue;
        }
        // The first of two values with the same name wins, ignoring case. A value that would
        // overfill the key is passed over, but a smaller one further down can still fit.
        if (!parseLine(line, value) || findValue(key, value.name) != nullptr ||
            key.totalData + value.data.size() > kRegistryMaxKeyData) {
            continue;
        }
        appendValue(key, std::move(value));
        // The move left value in an unspecified state, so the next line starts from a new one.
        value = RegistryValue{};
    }
}

std::string formatFile(const std::vector<RegistryValue>& values) {
    static const char kHex[] = "0123456789abcdef";
    std::string out = kFileHeader;
    std::size_t estimate = out.size();
    for (const RegistryValue& value : values) {
        // Only a reservation: escapes can make the text longer, and the string then grows. The 16
        // covers the type word, two tabs and the line break, and a dword's ten digits fit with the
        // 8 its data adds.
        estimate += 16 + value.name.size() + 2 * value.data.size();
    }
    out.reserve(estimate);
    for (const RegistryValue& value : values) {
        switch (value.type) {
        case RegistryType::Dword:
            out += "dword\t";
            break;
        case RegistryType::Sz:
            out += "sz\t";
            break;
        case RegistryType::Binary:
            out += "binary\t";
            break;
        }
        appendEscaped(out, reinterpret_cast<const std::uint8_t*>(value.name.data()),
                      value.name.size());
        out += '\t';
        switch (value.type) {
        case RegistryType::Dword: {
            // Reads four bytes unchecked. parseLine builds exactly four and set refuses any other
            // size for a Dword.
            const std::uint32_t number =
                std::uint32_t(value.data[0]) | std::uint32_t(value.data[1]) << 8 |
                std::uint32_t(value.data[2]) << 16 | std::uint32_t(value.data[3]) << 24;
            out += std::to_string(number);
            break;
        }
        // The subtraction needs at least one byte, which parseLine and set ensure by adding the
        // terminator even to empty text.
        case RegistryType::Sz:
            // Stored with its terminator, written without it.
            appendEscaped(out, value.data.data(), value.data.size() - 1);
            break;
        case RegistryType::Binary: {
            // Written in place: a key may hold tens of megabytes of binary data.
            std::size_t at = out.size();
            out.resize(at + 2 * value.data.size());
            for (const std::uint8_t b : value.data) {
                out[at++] = kHex[b >> 4];
                out[at++] = kHex[b & 15];
            }
            break;
        }
        }
        out += '\n';
    }
    return out;
}

// Reads the key's file into key; a missing file is an empty key. Only a regular file is read: it
// is opened without waiting (a named pipe would otherwise block the start until something wrote
// to it) and anything else at that path is refused with a message. False when the file exists
// but is not a regular file, cannot be read or is larger than kRegistryMaxFile.
bool loadFile(RegistryKeyData& key) {
    // O_CLOEXEC keeps the descriptor out of programs the process executes, and O_NOCTTY stops a
    // terminal at this path from becoming the controlling one.
    const int fd = ::open(key.filePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) {
            return true;
        }
        std::fprintf(stderr, "tumblewisp: settings file %s cannot be read: %s\n",
                     key.filePath.c_str(), std::strerror(errno));
        return false;
    }
    struct stat info {};
    // Asks about the open descriptor, not the path, so the answer holds for the very file that is
    // read even if the path is replaced meanwhile.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        std::fprintf(stderr,
                     "tumblewisp: settings file %s is not a regular file; it is not read and "
                     "settings are not saved\n",
                     key.filePath.c_str());
        ::close(fd);
        return false;
    }
    if (std::uint64_t(info.st_size) > kRegistryMaxFile) {
        std::fprintf(stderr, "tumblewisp: settings file %s is larger than %zu bytes; it is not read\n",
                     key.filePath.c_str(), kRegistryMaxFile);
        ::close(fd);
        return false;
    }
    std::string text;
    text.reserve(std::size_t(info.st_size));
    char block[65536];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // Zero is the end of the file; a negative count is an error, and what was read so far
            // is then discarded.
            ok = n == 0;
            break;
        }
        // The file can grow after fstat, so the limit is applied again to the bytes that actually
        // arrive.
        if (text.size() + std::size_t(n) > kRegistryMaxFile) {
            ok = false;
            break;
        }
        text.append(block, std::size_t(n));
    }
    ::close(fd);
    if (!ok) {
        std::fprintf(stderr, "tumblewisp: settings file %s cannot be read\n", key.filePath.c_str());
        return false;
    }
    parseFile(text, key);
    return true;
}

// Picks values the program does not know (largest first) whose data add up to at least need
// bytes, never the value named keep; their positions in positions. False when those values do
// not hold enough.
bool chooseUnknownValues(const RegistryKeyData& key, std::string_view keep, std::size_t need,
                         std::vector<std::size_t>& positions) {
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < key.values.size(); ++i) {
        if (!key.values[i].known && !sameName(key.values[i].name, keep)) {
            candidates.push_back(i);
        }
    }
    // Largest first, so that few values are lost; equal sizes stay in file order. With sizes 10,
    // 50 and 30 and a need of 60, the 50 and the 30 are chosen and 80 bytes are freed.
    std::stable_sort(candidates.begin(), candidates.end(), [&key](std::size_t a, std::size_t b) {
        return key.values[a].data.size() > key.values[b].data.size();
    });
    std::size_t freed = 0;
    positions.clear();
    for (const std::size_t i : candidates) {
        if (freed >= need) {
            break;
        }
        freed += key.values[i].data.size();
        // Positions are added in order of size, not of place; set sorts them before it walks the
        // list.
        positions.push_back(i);
    }
    return freed >= need;
}

void reportFailedSave(const RegistryKeyData& key, std::string_view name, const char* why) {
    std::fprintf(stderr, "tumblewisp: settings value \"%.*s\" could not be saved in %s: %s\n",
                 int(name.size()), name.data(), key.filePath.c_str(), why);
}

} // namespace

// Relative paths are passed over, since they would depend on the working directory. An empty
// result means there is nowhere to keep settings, and opening a key then fails.
std::string registryRoot() {
    const char* const config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') {
        return config;
    }
    const char* const home = std::getenv("HOME");
    if (home && home[0] == '/') {
        return std::string(home) + "/.config";
    }
    return {};
}

// Software\Studio\Game becomes Studio/Game/registry.txt under the root. Components keep their
// case, unlike value names, so two spellings of a key path give two file paths.
std::string registryFileForKey(std::string_view keyPath) {
    std::string root = registryRoot();
    if (root.empty() || keyPath.empty()) {
        return {};
    }
    std::vector<std::string_view> components;
    while (true) {
        const std::size_t slash = keyPath.find('\\');
        components.push_back(keyPath.substr(0, slash));
        if (slash == std::string_view::npos) {
            break;
        }
        keyPath.remove_prefix(slash + 1);
    }
    // Dropped only when something follows it; the key path "Software" alone keeps its folder.
    if (components.size() > 1 && sameName(components.front(), "Software")) {
        components.erase(components.begin());
    }
    std::string path = std::move(root);
    for (const std::string_view component : components) {
        // One unacceptable component refuses the whole path. An empty one, as from a doubled
        // backslash, also goes through this check.
        if (component.size() > kRegistryMaxName || !isConfinedName(component)) {
            return {};
        }
        path += '/';
        path += component;
    }
    path += '/';
    path += kFileName;
    return path;
}

RegistryHandle::RegistryHandle() = default;
RegistryHandle::~RegistryHandle() {
    close();
}
RegistryHandle::RegistryHandle(RegistryHandle&& other) noexcept = default;
RegistryHandle& RegistryHandle::operator=(RegistryHandle&& other) noexcept = default;

bool RegistryHandle::open(std::string_view keyPath, bool create) {
    // Must come before the lock below, because close takes the same mutex and it is not recursive.
    // It also means that a failed open leaves the handle closed, not on its former key.
    close();
    const std::string filePath = registryFileForKey(keyPath);
    if (filePath.empty()) {
        return false;
    }
    const std::string folder = filePath.substr(0, filePath.rfind('/'));

    // Held through the load, so two threads opening one key cannot each read the file and end up
    // with separate copies whose saves would overwrite each other.
    const std::lock_guard<std::mutex> lock(sOpenKeysMutex);
    // Without create the folder must exist, but the file need not: the key then opens empty.
    // Creating makes only the folders; the file appears with the first successful set.
    if (create ? !makeDirectories(folder) : !isDirectory(folder)) {
        return false;
    }
    if (const auto found = sOpenKeys.find(filePath); found != sOpenKeys.end()) {
        // For an expired entry lock gives null; the file is then read again and the entry replaced
        // below.
        if (std::shared_ptr<RegistryKeyData> shared = found->second.lock()) {
            m_key = std::move(shared);
            return true;
        }
    }
    auto key = std::make_shared<RegistryKeyData>();
    key->filePath = filePath;
    if (!loadFile(*key)) {
        return false;
    }
    sOpenKeys[filePath] = key;
    m_key = std::move(key);
    return true;
}

void RegistryHandle::close() {
    if (!m_key) {
        return;
    }
    const std::lock_guard<std::mutex> lock(sOpenKeysMutex);
    // Copied because the reset may free the key data, and the path is still needed to find the
    // table entry.
    const std::string filePath = m_key->filePath;
    // Released under the table's mutex, so no open can take up the key between this and the
    // expired check. The entry stays while another handle still shares the data.
    m_key.reset();
    const auto found = sOpenKeys.find(filePath);
    if (found != sOpenKeys.end() && found->second.expired()) {
        sOpenKeys.erase(found);
    }
}

RegistryStatus RegistryHandle::query(std::string_view name, RegistryType* type, void* data,
                                     std::uint32_t* size) const {
    if (!m_key) {
        return RegistryStatus::NotOpen;
    }
    const std::lock_guard<std::mutex> lock(m_key->mutex);
    RegistryValue* const value = findValue(*m_key, name);
    if (!value) {
        return RegistryStatus::Missing;
    }
    // Asking for the size alone, or with too small a buffer, also marks the value as known and so
    // protects it from being dropped.
    value->known = true;
    if (type) {
        *type = value->type;
    }
    const auto stored = std::uint32_t(value->data.size());
    // size is required and works both ways: the buffer's capacity going in, the stored size coming
    // out. Null data asks only for the size. With 4 bytes stored and a capacity of 2, nothing is
    // copied, size becomes 4 and MoreData is returned.
    if (data == nullptr) {
        *size = stored;
        return RegistryStatus::Ok;
    }
    if (*size < stored) {
        *size = stored;
        return RegistryStatus::MoreData;
    }
    if (stored > 0) {
        std::memcpy(data, value->data.data(), stored);
    }
    *size = stored;
    return RegistryStatus::Ok;
}

bool RegistryHandle::set(std::string_view name, RegistryType type, const void* data,
                         std::uint32_t size) {
    if (!m_key || name.empty() || name.size() > kRegistryMaxName || (size > 0 && data == nullptr)) {
        return false;
    }
    if (type == RegistryType::Dword && size != 4) {
        return false;
    }
    if (size > kRegistryMaxData) {
        reportFailedSave(*m_key, name, "the value is larger than a value may be");
        return false;
    }
    const auto* const bytes = static_cast<const std::uint8_t*>(data);
    std::vector<std::uint8_t> stored(bytes, bytes + size);
    // Two bytes "ok" without a terminator are stored as three, and an empty string as a single
    // zero byte.
    if (type == RegistryType::Sz && (stored.empty() || stored.back() != 0)) {
        stored.push_back(0);
    }

    const std::lock_guard<std::mutex> lock(m_key->mutex);
    RegistryKeyData& key = *m_key;
    RegistryValue* const existing = findValue(key, name);
    // The old data is taken off before the new is added: in a key of 100 bytes, replacing 30 by 50
    // gives 120, not 150.
    const std::size_t total = key.totalData - (existing ? existing->data.size() : 0) + stored.size();

    // A full key makes room by dropping values the program does not know, the largest first;
    // its own values always go in.
    std::vector<std::size_t> dropped;
    if (total > kRegistryMaxKeyData &&
        !chooseUnknownValues(key, name, total - kRegistryMaxKeyData, dropped)) {
        reportFailedSave(key, name, "the settings are full");
        return false;
    }

    // The change is made in place and the file written; a failed write puts everything back.
    std::vector<RegistryValue> values;
    if (!dropped.empty()) {
        // The loop below compares only the next dropped position with i, so the positions must be
        // ascending.
        std::sort(dropped.begin(), dropped.end());
        values.reserve(key.values.size() - dropped.size() + 1);
        std::size_t next = 0;
        for (std::size_t i = 0; i < key.values.size(); ++i) {
            if (next < dropped.size() && dropped[next] == i) {
                ++next;
            } else {
                // Copied, not moved: the old list must stay whole in case the write fails.
                values.push_back(key.values[i]);
            }
        }
        // From here values holds the old list, kept for the rollback, and the key holds the
        // shortened one.
        std::swap(values, key.values);
        reindex(key);
    }
    // Looked up again because existing points into the old list after a swap. The value being set
    // is never among those dropped, so it is found exactly when it existed before.
    RegistryValue* const target = findValue(key, name);
    RegistryValue previous;
    if (target) {
        previous = *target;
        key.totalData = key.totalData - target->data.size() + stored.size();
        target->type = type;
        target->data = std::move(stored);
        target->known = true;
    } else {
        appendValue(key, RegistryValue{std::string(name), type, std::move(stored), true});
    }
    const std::string text = formatFile(key.values);
    // Written with the key's mutex held, so saves of one key through its handles follow one
    // another and no query sees a value whose write may yet fail.
    if (!writeFileAtomically(key.filePath, text.data(), text.size())) {
        // Three ways back. After a drop, the old list returns whole and takes the change with it.
        // Otherwise a replaced value gets its former content, known mark included, or a new one is
        // removed from the end.
        if (!dropped.empty()) {
            std::swap(values, key.values);
            reindex(key);
        } else if (target) {
            key.totalData = key.totalData - target->data.size() + previous.data.size();
            *target = std::move(previous);
        } else {
            key.totalData -= key.values.back().data.size();
            // The index entry goes first, while the value's name can still be read.
            key.index.erase(folded(key.values.back().name));
            key.values.pop_back();
        }
        reportFailedSave(key, name, "the file cannot be written");
        return false;
    }
    if (!dropped.empty()) {
        std::fprintf(stderr,
                     "tumblewisp: settings in %s are full: %zu values the game does not use were "
                     "dropped\n",
                     key.filePath.c_str(), dropped.size());
    }
    return true;
}

} // namespace os
