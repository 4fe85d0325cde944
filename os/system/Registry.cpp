#include "os/system/Registry.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <vector>

#include "os/files/Files.h"

namespace os {

struct RegistryValue {
    std::string name;
    RegistryType type;
    std::vector<std::uint8_t> data;
};

struct RegistryKeyData {
    std::string filePath;
    std::mutex mutex;
    std::vector<RegistryValue> values;
    std::size_t totalData = 0;
};

namespace {

constexpr const char* kFileName = "registry.txt";
constexpr const char* kFileHeader = "# Tumble Wisp settings: <type> TAB <name> TAB <data>\n";

// Keys open anywhere in the process, by file path; an entry lapses when its last handle closes.
std::mutex sOpenKeysMutex;
std::map<std::string, std::weak_ptr<RegistryKeyData>> sOpenKeys;

char foldCase(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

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

RegistryValue* findValue(std::vector<RegistryValue>& values, std::string_view name) {
    for (RegistryValue& value : values) {
        if (sameName(value.name, name)) {
            return &value;
        }
    }
    return nullptr;
}

bool isDirectory(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// ---- text form of names and values ----

void appendEscaped(std::string& out, const std::uint8_t* bytes, std::size_t n) {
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

bool parseDword(std::string_view text, std::uint32_t& value) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty() || text.size() > 10) {
        return false;
    }
    std::uint64_t result = 0;
    for (const char c : text) {
        const int digit = hexDigit(c);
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
    out.clear();
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = hexDigit(text[i]);
        const int low = hexDigit(text[i + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        out.push_back(std::uint8_t(high * 16 + low));
    }
    return true;
}

// One line of the file into a value; false for a line that is not a well-formed value.
bool parseLine(std::string_view line, RegistryValue& value) {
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
    return value.data.size() <= kRegistryMaxData;
}

void parseFile(std::string_view text, RegistryKeyData& key) {
    RegistryValue value;
    while (!text.empty()) {
        const std::size_t lineEnd = text.find('\n');
        std::string_view line = text.substr(0, lineEnd);
        text.remove_prefix(lineEnd == std::string_view::npos ? text.size() : lineEnd + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (!parseLine(line, value) || findValue(key.values, value.name) != nullptr ||
            key.totalData + value.data.size() > kRegistryMaxKeyData) {
            continue;
        }
        key.totalData += value.data.size();
        key.values.push_back(std::move(value));
        value = RegistryValue{};
    }
}

std::string formatFile(const std::vector<RegistryValue>& values) {
    static const char kHex[] = "0123456789abcdef";
    std::string out = kFileHeader;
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
            const std::uint32_t number =
                std::uint32_t(value.data[0]) | std::uint32_t(value.data[1]) << 8 |
                std::uint32_t(value.data[2]) << 16 | std::uint32_t(value.data[3]) << 24;
            out += std::to_string(number);
            break;
        }
        case RegistryType::Sz:
            // Stored with its terminator, written without it.
            appendEscaped(out, value.data.data(), value.data.size() - 1);
            break;
        case RegistryType::Binary:
            for (const std::uint8_t b : value.data) {
                out += kHex[b >> 4];
                out += kHex[b & 15];
            }
            break;
        }
        out += '\n';
    }
    return out;
}

// Reads the key's file into key; a missing file is an empty key. False when the file exists
// but cannot be read or is too large.
bool loadFile(RegistryKeyData& key) {
    std::FILE* const file = std::fopen(key.filePath.c_str(), "rb");
    if (!file) {
        return errno == ENOENT;
    }
    std::string text;
    char block[65536];
    bool ok = true;
    for (;;) {
        const std::size_t n = std::fread(block, 1, sizeof block, file);
        if (n == 0) {
            ok = !std::ferror(file);
            break;
        }
        if (text.size() + n > kRegistryMaxFile) {
            ok = false;
            break;
        }
        text.append(block, n);
    }
    std::fclose(file);
    if (ok) {
        parseFile(text, key);
    }
    return ok;
}

} // namespace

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
    if (components.size() > 1 && sameName(components.front(), "Software")) {
        components.erase(components.begin());
    }
    std::string path = std::move(root);
    for (const std::string_view component : components) {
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
    close();
    const std::string filePath = registryFileForKey(keyPath);
    if (filePath.empty()) {
        return false;
    }
    const std::string folder = filePath.substr(0, filePath.rfind('/'));

    const std::lock_guard<std::mutex> lock(sOpenKeysMutex);
    if (create ? !makeDirectories(folder) : !isDirectory(folder)) {
        return false;
    }
    if (const auto found = sOpenKeys.find(filePath); found != sOpenKeys.end()) {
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
    const std::string filePath = m_key->filePath;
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
    const RegistryValue* const value = findValue(m_key->values, name);
    if (!value) {
        return RegistryStatus::Missing;
    }
    if (type) {
        *type = value->type;
    }
    const auto stored = std::uint32_t(value->data.size());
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
    if (!m_key || name.empty() || name.size() > kRegistryMaxName || size > kRegistryMaxData ||
        (size > 0 && data == nullptr)) {
        return false;
    }
    if (type == RegistryType::Dword && size != 4) {
        return false;
    }
    const auto* const bytes = static_cast<const std::uint8_t*>(data);
    std::vector<std::uint8_t> stored(bytes, bytes + size);
    if (type == RegistryType::Sz && (stored.empty() || stored.back() != 0)) {
        stored.push_back(0);
    }

    const std::lock_guard<std::mutex> lock(m_key->mutex);
    std::vector<RegistryValue> values = m_key->values;
    std::size_t total = m_key->totalData + stored.size();
    if (RegistryValue* const existing = findValue(values, name)) {
        total -= existing->data.size();
        existing->type = type;
        existing->data = std::move(stored);
    } else {
        values.push_back(RegistryValue{std::string(name), type, std::move(stored)});
    }
    if (total > kRegistryMaxKeyData) {
        return false;
    }
    const std::string text = formatFile(values);
    if (!writeFileAtomically(m_key->filePath, text.data(), text.size())) {
        return false;
    }
    m_key->values = std::move(values);
    m_key->totalData = total;
    return true;
}

} // namespace os
