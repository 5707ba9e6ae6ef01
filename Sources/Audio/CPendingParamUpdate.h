// Changes handed to the processing side: self-contained copies of applied updates in a singly
// linked list, merged so that a burst of changes to one group leaves one node. Guarded by the
// environment's lock while it belongs to a collector; a caller's own list is its caller's.
#pragma once

#include "Audio/CAudioParamStorage.h"

namespace qlx {

class CAudioParam;

class CPendingParamUpdate : public CPooled {
public:
    // A copy of update, its values and items included.
    CPendingParamUpdate(CAudioParam& param, const CAudioParamUpdate& update);
    CPendingParamUpdate(const CPendingParamUpdate&) = delete;
    CPendingParamUpdate& operator=(const CPendingParamUpdate&) = delete;

    // Merges a later update of the same parameter and group when the ranges touch or overlap and
    // the formats are equal; false leaves the node unchanged.
    bool merge(const CAudioParamUpdate& update);
    // The node as an update (pointing into the node).
    CAudioParamUpdate asUpdate() const;

    CAudioParam* param;
    std::int32_t group;
    std::int32_t elementOffset;
    std::int32_t elementCount;
    bool isReplacing;
    const void* source;
    CAudioParamFormat format;
    CInlineBuf<double> values;
    CAudioParamData data; // the items the node's ids name
    CPendingParamUpdate* next = nullptr;
};

class CPendingParamUpdateList : public CPooled {
public:
    CPendingParamUpdateList() = default;
    CPendingParamUpdateList(const CPendingParamUpdateList&) = delete;
    CPendingParamUpdateList& operator=(const CPendingParamUpdateList&) = delete;
    ~CPendingParamUpdateList() { clear(); }

    // Appends a copy of update, unmerged.
    void appendCopy(CAudioParam& param, const CAudioParamUpdate& update) { appendNode(new CPendingParamUpdate(param, update)); }
    void appendNode(CPendingParamUpdate* node);
    // Merges update into the latest node of its parameter and group (none behind a whole-storage
    // node of the parameter); false for a whole-storage update or when nothing merges.
    bool mergeUpdate(CAudioParam& param, const CAudioParamUpdate& update);
    // Moves other's nodes here, each merged into the latest node of its pair or appended.
    void mergeList(CPendingParamUpdateList& other);
    // Moves other's nodes to the tail unchanged.
    void append(CPendingParamUpdateList& other);
    void clear();

    bool isEmpty() const { return !mHead; }
    const CPendingParamUpdate* getHead() const { return mHead; }
    int count() const;

private:
    CPendingParamUpdate* mHead = nullptr;
    CPendingParamUpdate* mTail = nullptr;
};

} // namespace qlx
