#pragma once

#include "core/String.h"

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

// One category of a palette: a name and its entries in the order they were appended. The
// category owns its entries. Entry is a record with a `WideString name`.
template <class Entry>
class PaletteCategory {
public:
    PaletteCategory() = default;
    explicit PaletteCategory(std::u16string_view categoryName) : name(categoryName) {}

    int count() const { return int(m_entries.size()); }
    // The n-th entry counting from 0; null outside 0..count-1.
    Entry* entryAt(int n) const {
        return n >= 0 && n < count() ? m_entries[std::size_t(n)].get() : nullptr;
    }
    void append(std::unique_ptr<Entry> entry) {
        if (entry)
            m_entries.push_back(std::move(entry));
    }
    // Takes the n-th entry out and hands it back; null outside 0..count-1.
    std::unique_ptr<Entry> remove(int n) {
        if (n < 0 || n >= count())
            return nullptr;
        std::unique_ptr<Entry> entry = std::move(m_entries[std::size_t(n)]);
        m_entries.erase(m_entries.begin() + n);
        return entry;
    }
    // Index of the first entry whose name equals text without regard to case; -1 when none.
    int findByName(std::u16string_view text) const {
        const WideString wanted(text);
        for (int i = 0; i < count(); ++i)
            if (m_entries[std::size_t(i)]->name.compareNoCase(wanted.c_str()) == 0)
                return i;
        return -1;
    }

    WideString name;

private:
    std::vector<std::unique_ptr<Entry>> m_entries;
};
