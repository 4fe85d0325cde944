/*
 * Formats an integer as decimal text with thousands separators by producing the digits in reverse
 * and then copying them out backwards.
 */
#include "game/ScorePopup.h"

int formatWithCommas(char16_t* buffer, std::int32_t value) {
    // The magnitude as unsigned 64-bit: negating the most negative 32-bit value overflows.
    std::uint64_t magnitude =
        value < 0 ? std::uint64_t(-std::int64_t(value)) : std::uint64_t(value);
    char16_t reversed[kCommaTextCapacity];
    int n = 0;
    int digits = 0;
    do {
        // The comma waits until another digit follows, so 1000 is built as "000,1" while 100 gets
        // none.
        if (digits > 0 && digits % 3 == 0)
            reversed[n++] = u',';
        reversed[n++] = char16_t(u'0' + magnitude % 10u);
        magnitude /= 10u;
        ++digits;
    } while (magnitude > 0);
    int out = 0;
    if (value < 0)
        buffer[out++] = u'-';
    while (n > 0)
        buffer[out++] = reversed[--n];
    buffer[out] = 0;
    return out;
}
