/*
 * Snapshots sit packed from slot 0 up, with m_index on the current one and m_count just past the
 * last one redo can reach. A push cuts off the redo tail, a step moves m_index and clones what it
 * lands on, and the free functions forward to the one global history.
 */
#include "editor/UndoHistory.h"

#include "level/Level.h"

UndoHistory gUndoHistory;

UndoHistory::UndoHistory() = default;
UndoHistory::~UndoHistory() = default;

void UndoHistory::clear() { reset(nullptr); }

void UndoHistory::release(int i) { m_slots[i].reset(); }

void UndoHistory::push(const Level& level) {
    // A full history moves down one slot first: index 12 becomes 11, and the new copy lands in
    // slot 12 again.
    if (m_index == kSlotCount - 1) {
        release(0);
        for (int i = 1; i < kSlotCount; ++i)
            m_slots[i - 1] = std::move(m_slots[i]);
        m_index = kSlotCount - 2;
    }
    release(m_index + 1);
    ++m_index;
    m_slots[m_index] = level.clone();
    m_count = m_index + 1;
    for (int i = m_index + 1; i < kSlotCount; ++i)
        release(i);
}

std::unique_ptr<Level> UndoHistory::stepBack() {
    // Index 0 has nothing older and -1 is the empty history, so no slot is read for either.
    if (m_index <= 0)
        return nullptr;
    --m_index;
    return m_slots[m_index]->clone();
}

std::unique_ptr<Level> UndoHistory::stepForward() {
    if (m_index >= m_count - 1)
        return nullptr;
    ++m_index;
    return m_slots[m_index]->clone();
}

void UndoHistory::reset(const Level* level) {
    for (int i = 0; i < kSlotCount; ++i)
        release(i);
    if (level) {
        m_slots[0] = level->clone();
        m_index = 0;
        m_count = 1;
    } else {
        m_index = -1;
        m_count = 0;
    }
}

const Level* UndoHistory::slot(int i) const {
    return i >= 0 && i < kSlotCount ? m_slots[i].get() : nullptr;
}

void clearUndoHistory() { gUndoHistory.clear(); }
void pushUndo(Level& level) { gUndoHistory.push(level); }
std::unique_ptr<Level> stepUndoBack() { return gUndoHistory.stepBack(); }
std::unique_ptr<Level> stepUndoForward() { return gUndoHistory.stepForward(); }
void resetUndo(const Level* level) { gUndoHistory.reset(level); }
bool canUndo() { return gUndoHistory.canUndo(); }
bool canRedo() { return gUndoHistory.canRedo(); }

void freeUndoHistory() {
    gUndoHistory.reset(nullptr);
    gIdRemapBuffer.clear();
    gIdRemapBuffer.shrink_to_fit();
}

void installUndoHistory() {
    // The current services are read first, so that writing them back changes pushUndo alone.
    LevelServices services = levelServices();
    services.pushUndo = &pushUndo;
    setLevelServices(services);
}
