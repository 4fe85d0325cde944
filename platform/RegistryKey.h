#pragma once

#include "core/String.h"
#include "os/system/Registry.h"

// The registry roots a key can live under; the program uses the current user's only.
enum class RegistryRoot { CurrentUser };

// One open key of the settings store, with typed reads that write a missing or unusable value
// back with its default, and typed writes. A key that cannot be opened makes every read give its
// default (writing nothing) and every write fail quietly, so the program runs on defaults.
// Value names compare without regard to case.
class RegistryKey {
public:
    // The largest text readString accepts, in bytes with its terminating zero.
    static constexpr int kMaxStringBytes = 2047;

    RegistryKey() = default;
    // Opens subKey as open() does.
    RegistryKey(const char* subKey, bool create, RegistryRoot root = RegistryRoot::CurrentUser);

    // Closes a key already open, then opens subKey ("Software\Kettlebrook\TumbleWisp"),
    // creating it when create is true. False (and no key) on failure.
    bool open(const char* subKey, bool create, RegistryRoot root = RegistryRoot::CurrentUser);
    void close();
    bool isOpen() const { return handle.isOpen(); }

    // Size in bytes of the value, or -1 without a key or without such a value.
    int valueSize(const char* name) const;
    // A 32-bit number stored as a dword. Without a key, the default. A missing value, or one of
    // another type or size, is replaced by the default (as a dword), which is returned.
    int readInt(const char* name, int defaultValue);
    // A text stored as text of at most kMaxStringBytes bytes with its terminator (up to the
    // first zero). Without a key, out = the default. A missing, longer or non-text value is
    // replaced by the default, which out receives.
    void readString(String& out, const char* name, const char* defaultValue);
    // Up to destinationSize bytes of a value of any type into destination; returns the size
    // read. When it is missing or larger than destinationSize, or without a key: 0 without a
    // default; otherwise the default is stored (with a key only, as binary) and
    // min(destinationSize, defaultSize) bytes of it are copied and that count returned.
    int readBinary(const char* name, void* destination, int destinationSize,
                   const void* defaultData, int defaultSize);

    bool writeInt(const char* name, int value);
    // Stores text with its terminating zero.
    bool writeString(const char* name, const char* text);
    bool writeBinary(const char* name, const void* data, int size);

    os::RegistryHandle handle; // no key when not open
};
