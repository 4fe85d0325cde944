/*
 * Each typed read makes one query on the handle and, on a miss, writes the default back before
 * returning it, whether or not that write succeeds. Numbers and text must also match their stored
 * type, while binary reads accept any. The reads test for an open key first, so no write is tried
 * without one.
 */
#include "platform/RegistryKey.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

RegistryKey::RegistryKey(const char* subKey, bool create, RegistryRoot root) {
    open(subKey, create, root);
}

bool RegistryKey::open(const char* subKey, bool create, RegistryRoot root) {
    (void)root; // the only root
    // Closing comes before the null test, so a failed open never leaves the previous key in use.
    close();
    return subKey != nullptr && handle.open(subKey, create);
}

void RegistryKey::close() {
    handle.close();
}

int RegistryKey::valueSize(const char* name) const {
    std::uint32_t size = 0;
    // Null type and data pointers ask for the size alone.
    if (handle.query(name, nullptr, nullptr, &size) != os::RegistryStatus::Ok) {
        return -1;
    }
    return int(size);
}

int RegistryKey::readInt(const char* name, int defaultValue) {
    if (!isOpen()) {
        return defaultValue;
    }
    std::uint8_t bytes[4] = {};
    // Goes in as the buffer's capacity and comes back as the stored size, which is why it is
    // checked again after the query.
    std::uint32_t size = sizeof bytes;
    os::RegistryType type{};
    if (handle.query(name, &type, bytes, &size) == os::RegistryStatus::Ok &&
        type == os::RegistryType::Dword && size == 4) {
        // The lowest byte comes first: 2C 01 00 00 gives 44 + 256 = 300. The shifts are done
        // unsigned so a high top byte cannot overflow an int.
        return int(std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 |
                   std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[3]) << 24);
    }
    writeInt(name, defaultValue);
    return defaultValue;
}

void RegistryKey::readString(String& out, const char* name, const char* defaultValue) {
    if (isOpen()) {
        // One zero byte lies beyond the size given to the query, so text stored without a
        // terminator still ends.
        char buffer[kMaxStringBytes + 1] = {};
        std::uint32_t size = kMaxStringBytes;
        os::RegistryType type{};
        if (handle.query(name, &type, buffer, &size) == os::RegistryStatus::Ok &&
            type == os::RegistryType::Sz) {
            out.assign(buffer);
            return;
        }
        writeString(name, defaultValue ? defaultValue : "");
    }
    out.assign(defaultValue);
}

int RegistryKey::readBinary(const char* name, void* destination, int destinationSize,
                            const void* defaultData, int defaultSize) {
    // Without this, -1 would turn into a capacity of 4294967295 in the unsigned cast.
    if (destinationSize < 0) {
        destinationSize = 0;
    }
    if (isOpen()) {
        auto size = std::uint32_t(destinationSize);
        if (handle.query(name, nullptr, destination, &size) == os::RegistryStatus::Ok) {
            return int(size);
        }
    }
    if (defaultData == nullptr || defaultSize <= 0) {
        return 0;
    }
    if (isOpen()) {
        writeBinary(name, defaultData, defaultSize);
    }
    // The whole default is stored but only what fits is copied: 10 default bytes and room for 4
    // give 4.
    const int count = std::min(destinationSize, defaultSize);
    if (count > 0) {
        std::memcpy(destination, defaultData, std::size_t(count));
    }
    return count;
}

bool RegistryKey::writeInt(const char* name, int value) {
    const auto number = std::uint32_t(value);
    const std::uint8_t bytes[4] = {std::uint8_t(number), std::uint8_t(number >> 8),
                                   std::uint8_t(number >> 16), std::uint8_t(number >> 24)};
    return handle.set(name, os::RegistryType::Dword, bytes, sizeof bytes);
}

bool RegistryKey::writeString(const char* name, const char* text) {
    if (text == nullptr) {
        text = "";
    }
    // The terminator counts, so abc is stored as 4 bytes.
    return handle.set(name, os::RegistryType::Sz, text, std::uint32_t(std::strlen(text) + 1));
}

bool RegistryKey::writeBinary(const char* name, const void* data, int size) {
    if (size < 0) {
        return false;
    }
    return handle.set(name, os::RegistryType::Binary, data, std::uint32_t(size));
}
