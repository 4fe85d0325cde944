#pragma once

#include <cstdint>
#include <memory>

class Level;

// The undo history: up to 13 whole copies of the level being edited. The editor never records
// single edits; every committed edit (and every level a level set writes) is copied in whole.
// Undo and redo hand out a fresh copy of an older or newer snapshot, owned by the caller; the
// snapshots themselves never leave the history.
//
// There is one history (`gUndoHistory`), and it belongs to the level the editor is working on.
// Main thread only.
class UndoHistory {
public:
    static constexpr int kSlotCount = 13;

    UndoHistory();
    ~UndoHistory();
    UndoHistory(const UndoHistory&) = delete;
    UndoHistory& operator=(const UndoHistory&) = delete;

    // Empties the slots: index -1, count 0. A history cleared at start-up is empty, so a level
    // pushed before the first reset is one snapshot with nothing to undo.
    void clear();
    // Stores a copy of level as the newest snapshot: a full history drops its oldest snapshot
    // first, and every snapshot that redo could have reached is released.
    void push(const Level& level);
    // A new copy of the previous (next) snapshot, which becomes the current one; null, with
    // nothing changed, when there is none.
    std::unique_ptr<Level> stepBack();
    std::unique_ptr<Level> stepForward();
    // Releases every snapshot; with a level its copy becomes the only snapshot (index 0, count
    // 1), with null the history is empty (index -1, count 0).
    void reset(const Level* level);

    bool canUndo() const { return m_index > 0; }
    bool canRedo() const { return m_index < m_count - 1; }

    // Position of the current snapshot, -1 when empty.
    std::int32_t index() const { return m_index; }
    // Snapshots that exist: the current one and those after it that redo can reach.
    std::int32_t count() const { return m_count; }
    // The snapshot in slot i (0 the oldest), null for an empty slot or one outside 0..12.
    const Level* slot(int i) const;

private:
    void release(int i);

    std::unique_ptr<Level> m_slots[kSlotCount];
    std::int32_t m_index = -1;
    std::int32_t m_count = 0;
};

extern UndoHistory gUndoHistory;

// The operations on gUndoHistory.
//
// Empties the history at start-up.
void clearUndoHistory();
void pushUndo(Level& level);
std::unique_ptr<Level> stepUndoBack();
std::unique_ptr<Level> stepUndoForward();
// The front end resets the history to the level it opens in the editor, so the first undo point
// is the level as it was opened.
void resetUndo(const Level* level);
bool canUndo();
bool canRedo();
// At shut-down: releases every snapshot and the level model's id remap buffer.
void freeUndoHistory();

// Makes the level model push every level marked modified with a snapshot (Level::setModified
// with push) and every level a level set writes into gUndoHistory. The program installs it at
// start; the level model's other services stay as they are.
void installUndoHistory();
