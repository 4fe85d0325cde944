#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// The program's settings store: named, typed values grouped under keys, kept between runs.
//
// A key path is backslash-separated ("Software\Kettlebrook\TumbleWisp"). Each key is one text
// file, <root>/<components>/registry.txt, where root is $XDG_CONFIG_HOME when it is set to an
// absolute path, else $HOME/.config, and a leading "Software" component is dropped (the root is
// already per user). Every component must be a plain name (os::isConfinedName).
//
// The file holds one value per line: <type> TAB <name> TAB <data>, with type "dword" (data in
// decimal, or hexadecimal after "0x"), "sz" (the text without its terminating zero; '\\', tab,
// line breaks and bytes outside 0x20..0x7E written as \\, \t, \n, \r, \xHH) or "binary" (two hex
// digits per byte). Names are escaped like text. Lines starting with '#' and blank lines are
// ignored; a malformed line, a name longer than kRegistryMaxName bytes or data larger than
// kRegistryMaxData bytes is skipped, and of two lines with the same name the first counts. The
// file is outside input: its content never makes loading fail, but a file larger than
// kRegistryMaxFile bytes, or anything at that path that is not a regular file (a named pipe, a
// device: it is opened without waiting), is not read at all and its key does not open; a
// message on stderr says so. Lookups by name take constant time, so a file of many values
// loads in time proportional to its size.
//
// Value names compare without regard to ASCII case; a value keeps the spelling of its first
// write. Every change is written through at once, atomically (temporary file, sync, rename), so
// a crash leaves the previous or the new file, never a mix.
//
// A key's values are loaded once while any handle to it is open and shared by all its handles in
// the process; the file is read again when a handle opens the key after all were closed. Handles
// may be used from any thread.
namespace os {

enum class RegistryType : std::uint32_t {
    Dword = 1,  // a 32-bit number, exactly 4 bytes in memory order (little-endian)
    Sz = 2,     // a text with its terminating zero
    Binary = 3, // any bytes
};

enum class RegistryStatus {
    Ok,
    Missing,  // no value of that name
    MoreData, // the buffer is smaller than the value
    NotOpen,  // the handle has no key
};

constexpr std::size_t kRegistryMaxName = 255;
constexpr std::size_t kRegistryMaxData = std::size_t(1) << 20;
// Bytes of value data one key may hold in all, and the largest key file that is read.
constexpr std::size_t kRegistryMaxKeyData = std::size_t(32) << 20;
constexpr std::size_t kRegistryMaxFile = std::size_t(256) << 20;

// The folder that holds every key, or empty when the environment names none.
std::string registryRoot();
// The file of a key path, or empty when the path is not acceptable or there is no root.
std::string registryFileForKey(std::string_view keyPath);

struct RegistryKeyData;

// One open key, or none.
class RegistryHandle {
public:
    RegistryHandle();
    ~RegistryHandle();
    RegistryHandle(RegistryHandle&& other) noexcept;
    RegistryHandle& operator=(RegistryHandle&& other) noexcept;
    RegistryHandle(const RegistryHandle&) = delete;
    RegistryHandle& operator=(const RegistryHandle&) = delete;

    // Opens the key, making its folders when create is true. Closes a key already open first.
    // False (and no key) when the path is refused, the folder is missing (without create) or
    // cannot be made, or the file exists but cannot be read.
    bool open(std::string_view keyPath, bool create);
    void close();
    bool isOpen() const { return m_key != nullptr; }

    // Reads a value. type, when not null, receives its type. With data null, *size receives the
    // value's size. Otherwise *size is the room at data: when the value fits it is copied and
    // *size becomes its size (Ok); when it does not, nothing is copied, *size becomes the size
    // needed and the result is MoreData.
    RegistryStatus query(std::string_view name, RegistryType* type, void* data,
                         std::uint32_t* size) const;
    // Creates or replaces a value and writes the key's file. A Dword must be 4 bytes; an Sz
    // without a terminating zero gets one. When the key would hold more than
    // kRegistryMaxKeyData, values the program has neither read nor written since the key was
    // loaded are dropped, the largest first, until it fits (said on stderr): the program's own
    // values always reach the file. False (nothing changes) without a key, for a name that is
    // empty or longer than kRegistryMaxName, and, with a message on stderr, for data larger than
    // kRegistryMaxData, when dropping would not make room, or when the file cannot be written.
    bool set(std::string_view name, RegistryType type, const void* data, std::uint32_t size);

private:
    std::shared_ptr<RegistryKeyData> m_key;
};

} // namespace os
