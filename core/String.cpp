/*
 * Keeps zero-terminated text in heap arrays, with one set of templates doing the work for both
 * character widths. An object holds just an array and its capacity; the length is found by
 * scanning for the terminator each time, so text written in place needs no length update. Moving
 * from an object leaves it with a null array and capacity 0. Reading treats that state as empty
 * text, and the changing operations first call reserve to give it an array again. The comparison
 * and printing helpers keep no state.
 */
#include "core/String.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace {

// The text must not be null; the terminator is not counted.
template <typename Char> int textLength(const Char* text) {
    int n = 0;
    while (text[n])
        ++n;
    return n;
}

template <typename Char> Char foldCase(Char c) {
    // Letters outside A to Z pass through unchanged, so accented capitals stay distinct from their
    // small forms.
    return (c >= Char('A') && c <= Char('Z')) ? Char(c - 'A' + 'a') : c;
}

template <typename Char> int compareFolded(const Char* a, const Char* b) {
    for (;; ++a, ++b) {
        // Bytes compare as unsigned, so 0xE9 sorts after the ASCII letters.
        const int ca = int(std::make_unsigned_t<Char>(foldCase(*a)));
        const int cb = int(std::make_unsigned_t<Char>(foldCase(*b)));
        // Stops at the first difference or at a terminator both texts share. Comparing "abc" with
        // "AB" reaches 'c' against 0 and returns 99, so the longer text sorts later.
        if (ca != cb || ca == 0)
            return ca - cb;
    }
}

// Both string kinds share one implementation of the capacity rules.
template <typename Char> struct TextBuffer {
    // The capacity must be at least 1, since the terminator is written at once.
    static Char* make(int capacity) {
        Char* data = new Char[std::size_t(capacity)];
        data[0] = 0;
        return data;
    }

    template <typename Source> static Char* copyOf(const Source* text, int length) {
        Char* data = new Char[std::size_t(length) + 1];
        // Copies by length, so the source needs no terminator. Going through the unsigned type
        // makes the char 0xE9 widen to 0x00E9; a signed char would be sign-extended to 0xFFE9.
        for (int i = 0; i < length; ++i)
            data[i] = Char(static_cast<std::make_unsigned_t<Source>>(text[i]));
        data[length] = 0;
        return data;
    }

    static void reserve(Char*& data, int& capacity, int n) {
        if (capacity >= n)
            return;
        // The old array is released only after the copy, so a failed allocation leaves the text
        // intact. Characters beyond the terminator are not carried over.
        Char* grown = new Char[std::size_t(n)];
        std::copy(data, data + textLength(data) + 1, grown);
        delete[] data;
        data = grown;
        capacity = n;
    }

    static void assign(Char*& data, int& capacity, const Char* text) {
        if (!text) {
            data[0] = 0;
            return;
        }
        const int length = textLength(text);
        // The extra 1 is for the terminator: the default 128 holds 127 characters, and a text of
        // 128 reallocates to 129.
        if (length + 1 > capacity) {
            Char* replacement = new Char[std::size_t(length) + 1];
            std::copy(text, text + length + 1, replacement);
            delete[] data;
            data = replacement;
            capacity = length + 1;
            return;
        }
        std::copy(text, text + length + 1, data); // text may overlap data only when equal
    }

    static void append(Char*& data, int& capacity, const Char* text) {
        if (!text)
            return;
        const int have = textLength(data);
        const int add = textLength(text);
        // A text of 100 characters plus 40 more needs 141, so a capacity of 128 grows to 141. The
        // appended text must not lie in this same array, because growing frees it before the copy
        // below.
        reserve(data, capacity, have + add + 1);
        // The copy starts on the old terminator and brings the new one along.
        std::copy(text, text + add + 1, data + have);
    }
};

} // namespace

int wideLength(const char16_t* text) { return text ? textLength(text) : 0; }

// A null text compares as an empty one, so two nulls are equal.
int compareNoCase(const char* a, const char* b) { return compareFolded(a ? a : "", b ? b : ""); }

int compareNoCase(const char16_t* a, const char16_t* b) {
    return compareFolded(a ? a : u"", b ? b : u"");
}

// ---------------------------------------------------------------------------------------------
// String

using Narrow = TextBuffer<char>;

String::String() : m_capacity(kDefaultCapacity), m_data(Narrow::make(kDefaultCapacity)) {}

// Null keeps the empty default array of 128; other text replaces it with an array of exactly its
// length plus 1.
String::String(const char* text) : String() {
    if (text) {
        delete[] m_data;
        m_capacity = textLength(text) + 1;
        m_data = Narrow::copyOf(text, m_capacity - 1);
    }
}

String::String(const char16_t* text) : String() {
    if (text) {
        delete[] m_data;
        m_capacity = textLength(text) + 1;
        m_data = new char[std::size_t(m_capacity)];
        // The loop runs to the capacity, so the terminator is copied too. U+0141 becomes 0x41, and
        // a unit with a zero low byte, such as U+0100, ends the narrowed text there.
        for (int i = 0; i < m_capacity; ++i)
            m_data[i] = char(text[i] & 0xff);
    }
}

// The view need not be terminated. A zero inside it is copied, but length() stops there.
String::String(std::string_view text)
    : m_capacity(int(text.size()) + 1), m_data(Narrow::copyOf(text.data(), int(text.size()))) {}

String::String(const String& other)
    : m_capacity(other.m_capacity), m_data(new char[std::size_t(other.m_capacity)]) {
    std::memcpy(m_data, other.m_data, std::size_t(other.length()) + 1);
}

String::String(String&& other) noexcept : m_capacity(other.m_capacity), m_data(other.m_data) {
    // Clearing the source leaves this object as the sole owner, so the array is deleted once.
    other.m_capacity = 0;
    other.m_data = nullptr;
}

String& String::operator=(const String& other) {
    // Goes through assign, so an array that is large enough is reused and a moved-from source
    // empties this text.
    if (this != &other)
        assign(other.m_data);
    return *this;
}

String& String::operator=(String&& other) noexcept {
    // Swapping frees nothing here: the source takes over the old array and deletes it in its own
    // destructor.
    std::swap(m_capacity, other.m_capacity);
    std::swap(m_data, other.m_data);
    return *this;
}

String::~String() { delete[] m_data; }

int String::length() const { return m_data ? textLength(m_data) : 0; }

void String::reserve(int n) {
    // A moved-from object has no text to keep, so it gets a fresh empty array of at least one
    // character.
    if (!m_data) {
        m_capacity = std::max(n, 1);
        m_data = Narrow::make(m_capacity);
        return;
    }
    Narrow::reserve(m_data, m_capacity, n);
}

int String::compareNoCase(const char* other) const {
    // The leading :: is needed because the member of the same name hides the free function.
    return ::compareNoCase(m_data ? m_data : "", other);
}

void String::assign(const char* text) {
    // Has an effect only after a move, when there is no array yet for the template to write into.
    reserve(1);
    Narrow::assign(m_data, m_capacity, text);
}

void String::append(const char* text) {
    reserve(1);
    Narrow::append(m_data, m_capacity, text);
}

char* String::buffer(int n) {
    reserve(n);
    // The pointer holds until the text next reallocates, is moved from or is destroyed.
    return m_data;
}

// ---------------------------------------------------------------------------------------------
// WideString

using Wide = TextBuffer<char16_t>;

WideString::WideString() : m_capacity(kDefaultCapacity), m_data(Wide::make(kDefaultCapacity)) {}

WideString::WideString(const char* text) : WideString() {
    if (text) {
        delete[] m_data;
        m_capacity = textLength(text) + 1;
        // Each byte becomes one 16-bit unit of the same value; multi-byte sequences are not
        // decoded.
        m_data = Wide::copyOf(text, m_capacity - 1);
    }
}

WideString::WideString(const char16_t* text) : WideString() {
    if (text) {
        delete[] m_data;
        m_capacity = textLength(text) + 1;
        m_data = Wide::copyOf(text, m_capacity - 1);
    }
}

WideString::WideString(std::u16string_view text)
    : m_capacity(int(text.size()) + 1), m_data(Wide::copyOf(text.data(), int(text.size()))) {}

WideString::WideString(const WideString& other)
    : m_capacity(other.m_capacity), m_data(new char16_t[std::size_t(other.m_capacity)]) {
    // The count is in 16-bit units, with 1 added for the terminator.
    std::copy(other.m_data, other.m_data + other.length() + 1, m_data);
}

WideString::WideString(WideString&& other) noexcept
    : m_capacity(other.m_capacity), m_data(other.m_data) {
    other.m_capacity = 0;
    other.m_data = nullptr;
}

WideString& WideString::operator=(const WideString& other) {
    if (this != &other)
        assign(other.m_data);
    return *this;
}

WideString& WideString::operator=(WideString&& other) noexcept {
    // As with String, the source is left holding the old array.
    std::swap(m_capacity, other.m_capacity);
    std::swap(m_data, other.m_data);
    return *this;
}

WideString::~WideString() { delete[] m_data; }

int WideString::length() const { return m_data ? textLength(m_data) : 0; }

void WideString::reserve(int n) {
    if (!m_data) {
        m_capacity = std::max(n, 1);
        m_data = Wide::make(m_capacity);
        return;
    }
    Wide::reserve(m_data, m_capacity, n);
}

int WideString::compareNoCase(const char16_t* other) const {
    return ::compareNoCase(m_data ? m_data : u"", other);
}

void WideString::assign(const char16_t* text) {
    reserve(1);
    Wide::assign(m_data, m_capacity, text);
}

void WideString::append(const char16_t* text) {
    reserve(1);
    Wide::append(m_data, m_capacity, text);
}

char16_t* WideString::buffer(int n) {
    // Here n counts 16-bit units including the terminator, not bytes.
    reserve(n);
    return m_data;
}

std::string printableName(std::string_view name) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // This is the minimum size; each escape adds one or three characters more.
    out.reserve(name.size());
    for (const char c : name) {
        // Plain char may be signed, and then bytes from 0x80 up would be negative and index kHex
        // out of range below.
        const auto byte = static_cast<unsigned char>(c);
        // Escaping the backslash itself keeps the output unambiguous: a name that really contains
        // \x41 prints as \\x41.
        if (byte == '\\' || byte == '"') {
            out += '\\';
            out += c;
        } else if (byte >= 0x20 && byte < 0x7F) {
            out += c;
        } else {
            out += "\\x";
            // The high half comes first, so byte 0x1B prints as \x1B.
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        }
    }
    return out;
}
