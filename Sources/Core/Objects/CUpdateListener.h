// CUpdateListener: the observer side of update notifications. A listener is filed under one update
// id of one CUpdateNotifier and is told of every notification of that id; either side may be
// destroyed first, on any thread.
#pragma once

#include "Core/Memory/CCheckedObject.h"
#include "Platform/CCriticalSection.h"

#include <cstdint>

namespace qlx {

class CUpdateNotifier;

// What a notification tells: who caused it and which update id it concerns.
struct CUpdateInfo {
    const void* sender = nullptr; // given by the cause (for a store write, the writer's sender)
    std::int64_t updateId = 0;
};

// Any thread may attach, detach and destroy a listener. A subclass whose onUpdate may still be
// called while it is destroyed (its notifier lives on and other threads notify) detaches in its
// own destructor, before its part of the object is gone.
class CUpdateListener : public CCheckedObject {
public:
    CUpdateListener() = default;
    // Leaves the notifier when that one is still alive.
    ~CUpdateListener() override;
    CUpdateListener(const CUpdateListener&) = delete;
    CUpdateListener& operator=(const CUpdateListener&) = delete;

    // Told of a notification of its update id; info may be null. Runs on the notifying thread with
    // the notifier's lock held: short, and it attaches or detaches no listener of that notifier.
    virtual void onUpdate(const CUpdateInfo* info) = 0;

    // Leaves the current notifier, if any, and joins notifier (null: only leaves) under the update
    // id that notifier gives for key (CUpdateNotifier::getUpdateId). A notifier that is not alive
    // is remembered but files nothing.
    void attach(CUpdateNotifier* notifier, const void* key);

    // The notifier last attached to (null after a detach or once that notifier was destroyed), and
    // the id it filed this listener under.
    CUpdateNotifier* getNotifier() const;
    std::int64_t getUpdateId() const;

private:
    friend class CUpdateNotifier;

    // Enters mLock and leaves the notifier's set; returns with mLock held.
    void lockAndLeaveNotifier();

    mutable CCriticalSection mLock{2000};
    CUpdateNotifier* mNotifier = nullptr; // under mLock
    std::int64_t mUpdateId = 0;           // under mLock
    bool mIsFiled = false;                // in mNotifier's set; under mLock
};

// A listener that acts for an owner object (usually by posting an event to it).
template <class T>
class COwnedUpdateListener : public CUpdateListener {
public:
    explicit COwnedUpdateListener(T* owner) : mOwner(owner) {}

    T* getOwner() const { return mOwner; }

private:
    T* mOwner; // not owned
};

} // namespace qlx
