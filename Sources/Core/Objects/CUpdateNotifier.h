// CUpdateNotifier: the subject side of update notifications. It keeps, per update id, the set of
// listeners filed under it and tells each of them of a notification of that id. Notifiers that
// are alive are listed in 64 process-wide lock stripes, so that a listener may detach, attach
// anew or be destroyed safely after its notifier has gone.
#pragma once

#include "Core/Memory/CCheckedObject.h"
#include "Core/Memory/CTreeMap.h"
#include "Core/Objects/CUpdateListener.h"
#include "Platform/CCriticalSection.h"

#include <cstdint>

namespace qlx {

// Any thread may notify, and attach listeners to it, at any time while it is alive. Lock order,
// outermost first: a listener's lock, a stripe lock, the lock a subclass's getUpdateId takes, the
// notifier lock.
class CUpdateNotifier : public CCheckedObject {
public:
    // Alive from here on: listed in its stripe.
    CUpdateNotifier();
    // Retires, then clears the notifier pointer of every listener still filed.
    ~CUpdateNotifier() override;
    CUpdateNotifier(const CUpdateNotifier&) = delete;
    CUpdateNotifier& operator=(const CUpdateNotifier&) = delete;

    // The update id that listeners attached with this key are filed under; by default the key's
    // address. Called with the listener's and a stripe lock held.
    virtual std::int64_t getUpdateId(const void* key);

    // Calls onUpdate of every listener of info's update id (id 0 without info) in ascending order
    // of their addresses, on the calling thread, with the notifier lock held; nothing when no
    // listener is filed under the id.
    void notifyListeners(const CUpdateInfo* info);

    // The number of listeners filed under the id.
    int getListenerCount(std::int64_t updateId) const;

protected:
    // Leaves the stripe's list: listeners stop touching this notifier. A subclass whose getUpdateId
    // reads its own members calls this first in its destructor; it may be called more than once.
    void retire();

private:
    friend class CUpdateListener;

    struct NoValue {};
    using ListenerSet = CTreeMap<CUpdateListener*, NoValue>; // by address

    // Under the notifier lock; an id's entry goes when its last listener leaves. Neither may run
    // from an onUpdate of this notifier (asserted): it would change the set being walked.
    void addListener(CUpdateListener& listener, std::int64_t updateId);
    void removeListener(CUpdateListener& listener, std::int64_t updateId);

    mutable CCriticalSection mLock{2000};
    CTreeMap<std::int64_t, ListenerSet> mListeners; // under mLock
    bool mIsNotifying = false; // an onUpdate runs; under mLock, so only its thread sees it set
};

} // namespace qlx
