#pragma once

#include <concepts>
#include <cstdint>
#include <vector>

#include "ui/UiElement.h"

// A counted array of pointers: one table of the UI definition. It owns nothing by itself; the
// owner (UiResources) frees the items. Entries are addressed by position.
template <class T> class ResourceTable {
public:
    ResourceTable() = default;
    ResourceTable(const ResourceTable&) = delete;
    ResourceTable& operator=(const ResourceTable&) = delete;

    int count() const { return int(m_items.size()); }
    // Makes the table n entries long (0 for n < 0); new entries are null, entries beyond n are
    // dropped without being freed.
    void resize(int n) { m_items.resize(n > 0 ? std::size_t(n) : 0u); }

    // Item n, or null when n is outside 0..count-1.
    T* get(int n) const { return inRange(n) ? m_items[std::size_t(n)] : nullptr; }
    // Stores item at n and returns the item it replaces; outside the range nothing is stored and
    // null is returned.
    T* set(int n, T* item) {
        if (!inRange(n)) {
            return nullptr;
        }
        T* const old = m_items[std::size_t(n)];
        m_items[std::size_t(n)] = item;
        return old;
    }
    // Replaces the first occurrence of oldItem with newItem and returns oldItem; null when it is
    // not in the table.
    T* replace(T* oldItem, T* newItem) {
        for (T*& slot : m_items) {
            if (slot == oldItem) {
                slot = newItem;
                return oldItem;
            }
        }
        return nullptr;
    }

    // The element-tree table's lookup: the whole tree number id when 0 <= id < count; otherwise
    // the first element with that name id, searching tree after tree depth first (an element
    // before its children); null when none has it.
    UiElement* findElement(int id) const requires std::same_as<T, UiElement> {
        if (inRange(id)) {
            return m_items[std::size_t(id)];
        }
        if (id < INT16_MIN || id > INT16_MAX) {
            return nullptr;
        }
        for (UiElement* tree : m_items) {
            if (!tree) {
                continue;
            }
            if (UiElement* found = tree->findChild(std::int16_t(id))) {
                return found;
            }
        }
        return nullptr;
    }

private:
    bool inRange(int n) const { return n >= 0 && std::size_t(n) < m_items.size(); }

    std::vector<T*> m_items;
};
