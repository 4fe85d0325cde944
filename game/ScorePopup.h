#pragma once

#include <cstdint>

// Writes the decimal digits of |value| with "," before every group of three digits counted from
// the right, "-" first for a negative value, and a terminator: 0 gives "0", 1000 "1,000",
// -1234567 "-1,234,567" and the most negative value "-2,147,483,648" (15 code units with the
// terminator, the most any value needs). The buffer must hold 15 code units; returns the
// number written before the terminator.
int formatWithCommas(char16_t* buffer, std::int32_t value);
constexpr int kCommaTextCapacity = 15;
