#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Owned, growable, zero-terminated texts: `String` of 8-bit characters (file names, registry values,
// value-store names) and `WideString` of 16-bit units (everything the bitmap fonts show).
// Conversions between them are byte-wise, without a code page: a narrowed unit keeps its low byte,
// a widened byte is zero-extended.
//
// Capacity counts characters including the terminator; the default is 128. `assign` reallocates
// to exactly length + 1 only when the text does not fit; `append` grows to exactly the combined
// length + 1.
class String {
public:
    static constexpr int kDefaultCapacity = 128;

    String();
    String(const char* text);
    String(const char16_t* text);
    String(std::string_view text);
    String(const String& other);
    String(String&& other) noexcept;
    String& operator=(const String& other);
    String& operator=(String&& other) noexcept;
    ~String();

    int length() const;
    int capacity() const { return m_capacity; }
    const char* c_str() const { return m_data ? m_data : ""; }
    std::string_view view() const { return {m_data, std::size_t(length())}; }

    // Grows the array to n characters when the capacity is below n, keeping the text.
    void reserve(int n);
    // Case-insensitive comparison (ASCII letters folded), <0, 0 or >0.
    int compareNoCase(const char* other) const;
    int compareNoCase(const String& other) const { return compareNoCase(other.m_data); }
    bool equalsNoCase(const char* other) const { return compareNoCase(other) == 0; }
    // A null text empties the string.
    void assign(const char* text);
    void assign(const String& other) { assign(other.m_data); }
    // Null appends nothing.
    void append(const char* text);
    // The character array after reserve(n), for writing in place; the writer keeps it terminated.
    char* buffer(int n);

    bool operator==(const String& other) const { return view() == other.view(); }

private:
    int m_capacity;
    char* m_data;
};

class WideString {
public:
    static constexpr int kDefaultCapacity = 128;

    WideString();
    WideString(const char* text);
    WideString(const char16_t* text);
    WideString(std::u16string_view text);
    WideString(const WideString& other);
    WideString(WideString&& other) noexcept;
    WideString& operator=(const WideString& other);
    WideString& operator=(WideString&& other) noexcept;
    ~WideString();

    int length() const;
    int capacity() const { return m_capacity; }
    const char16_t* c_str() const { return m_data ? m_data : u""; }
    std::u16string_view view() const { return {m_data, std::size_t(length())}; }

    void reserve(int n);
    int compareNoCase(const char16_t* other) const;
    void assign(const char16_t* text);
    void assign(const WideString& other) { assign(other.m_data); }
    void append(const char16_t* text);
    char16_t* buffer(int n);

    bool operator==(const WideString& other) const { return view() == other.view(); }

private:
    int m_capacity;
    char16_t* m_data;
};

// Length of a zero-terminated 16-bit text.
int wideLength(const char16_t* text);
// Case-insensitive comparisons that fold ASCII letters only, independent of the locale.
int compareNoCase(const char* a, const char* b);
int compareNoCase(const char16_t* a, const char16_t* b);

// A name from a file made safe to print: printable ASCII stays, a backslash becomes "\\" and a
// double quote "\"", and every other byte (control bytes, terminal escapes, bytes of 0x80 and
// above) becomes "\xHH". A listing so never runs a terminal command or forges a line.
std::string printableName(std::string_view name);
