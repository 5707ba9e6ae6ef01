// The undo history of a parameter owner: records oldest first and a position saying how many are
// in effect. The parameter-interface base derives from it and sends the history to its clients
// from onUndoHistoryChanged; registries keep one list per program and swap them in.
#pragma once

#include "Audio/CAudioParamUndoRecord.h"
#include "Core/Objects/CObject.h"
#include "Core/Memory/COwnedArray.h"
#include "Platform/CCriticalSection.h"

namespace qlx {

class CAudioParamCollector;

// Records before the position are in effect; those from it on are undone and can be redone.
struct CAudioParamUndoList : CPooled {
    COwnedArray<CAudioParamUndoRecord> records;
    int position = 0;

    CAudioParamUndoList() = default;
    CAudioParamUndoList(const CAudioParamUndoList& other);
};

// Every operation runs under the undo lock, onUndoHistoryChanged too.
class CAudioParamUndo : public CObject {
public:
    // The fewest records kept, whatever "undo-count-max" says.
    static constexpr int kMinimumMaximum = 5;
    static constexpr int kFallbackMaximum = 4;

    ~CAudioParamUndo() override;

    // Reads "undo-count-max": 5 or more is taken, anything else gives 4.
    [[nodiscard]] CErrorChain* init() override;
    // The history changed (does nothing here).
    virtual void onUndoHistoryChanged() {}

    // Takes ownership: the record is kept, merged into the last one, or deleted when it changed nothing.
    void addUndoRecord(CAudioParamUndoRecord* record);
    // "Undo history start", then every record's name; the position indexes the state in effect.
    void getUndoHistory(COwnedArray<CFlexString>& names, int& position);
    // Undoes or redoes records until the position is reached; positions outside are ignored.
    void setUndoHistoryPos(int position, bool notify);
    // list becomes a deep copy of the history (null without one); its old content is deleted.
    void copyHistory(CAudioParamUndoList*& list);
    // The history moves to out (its old content deleted), in becomes the history (the caller's
    // pointer cleared).
    void swapHistory(CAudioParamUndoList*& out, CAudioParamUndoList*& in);

    void setCollector(CAudioParamCollector* collector) { mCollector = collector; }
    int getMaximum() const { return mMaximum; }
    CCriticalSection& getUndoLock() { return mUndoLock; }

private:
    CCriticalSection mUndoLock{2000};
    CAudioParamCollector* mCollector = nullptr;
    int mMaximum = kFallbackMaximum;
    CAudioParamUndoList* mHistory = nullptr; // owned
};

} // namespace qlx
