/*
 * Asks the settings store for the value's size first, then reads that many bytes; a size of zero
 * or less gives an empty vector.
 */
#include "tests/shell_support/StoredRecords.h"

#include "platform/AppSettings.h"
#include "platform/RegistryKey.h"
#include "shell/LevelRecords.h"

std::vector<std::uint8_t> storedLevelRecords() {
    RegistryKey key(kAppRegistryKey, false);
    const int size = key.valueSize(kLevelRecordsValue);
    if (size <= 0) {
        return {};
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    key.readBinary(kLevelRecordsValue, bytes.data(), size, nullptr, 0);
    return bytes;
}
