// Update notifications: the lock stripes of the live notifiers, the notifier and the listener.
#include "Core/Objects/CUpdateNotifier.h"

#include "Core/System/ProcessValues.h"

#include <cassert>
#include <thread>

namespace qlx {

namespace {

constexpr int kStripeCount = 64;

// Lets the tree map serve as a plain set of addresses.
struct NoValue {};

// One stripe: the notifiers of this stripe that are alive, by address.
struct Stripe {
    CCriticalSection lock{2000};
    CTreeMap<const CUpdateNotifier*, NoValue> liveNotifiers; // under lock
};

// Constant-initialised, so notifiers made by any static initialiser find it ready.
struct StripeTable {
    constexpr StripeTable() = default;
    Stripe stripes[kStripeCount];
};

constinit StripeTable gStripeTable;

Stripe& stripeOf(const CUpdateNotifier* notifier)
{
    // The address is hashed because alignment leaves its low bits alike: multiples of 16 taken
    // modulo 64 would reach only 4 of the 64 stripes.
    const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(notifier));
    return gStripeTable.stripes[hash64(address, 0) % kStripeCount];
}

} // namespace

// --- Notifier ---

CUpdateNotifier::CUpdateNotifier()
{
    Stripe& stripe = stripeOf(this);
    CCriticalSectionLock lock(stripe.lock);
    stripe.liveNotifiers.findOrInsert(this);
}

CUpdateNotifier::~CUpdateNotifier()
{
    // Waits for any listener that is inside the stripe lock, and afterwards none can reach this
    // notifier through the stripe. That makes it possible to take the listener locks below while
    // holding mLock, the reverse of the usual order, without a deadlock.
    retire();
    CCriticalSectionLock lock(mLock);
    for (auto& entry : mListeners)
        for (auto& member : entry.value) {
            CUpdateListener& listener = *member.key;
            CCriticalSectionLock listenerLock(listener.mLock);
            listener.mNotifier = nullptr;
            listener.mIsFiled = false;
        }
    mListeners.clear();
}

void CUpdateNotifier::retire()
{
    Stripe& stripe = stripeOf(this);
    CCriticalSectionLock lock(stripe.lock);
    stripe.liveNotifiers.eraseKey(this);
}

std::int64_t CUpdateNotifier::getUpdateId(const void* key)
{
    // A null key gives id 0, the id that notifyListeners uses when it is called without info.
    return static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(key));
}

void CUpdateNotifier::notifyListeners(const CUpdateInfo* info)
{
    CCriticalSectionLock lock(mLock);
    const auto* entry = mListeners.find(info ? info->updateId : 0);
    if (!entry)
        return;
    // An onUpdate may notify this notifier again. Restoring the old value, rather than clearing
    // it, keeps the flag set for the outer walk when the inner one ends.
    const bool wasNotifying = mIsNotifying;
    mIsNotifying = true;
    for (const auto& member : entry->value)
        member.key->onUpdate(info);
    mIsNotifying = wasNotifying;
}

int CUpdateNotifier::getListenerCount(std::int64_t updateId) const
{
    CCriticalSectionLock lock(mLock);
    const auto* entry = mListeners.find(updateId);
    return entry ? entry->value.count() : 0;
}

void CUpdateNotifier::addListener(CUpdateListener& listener, std::int64_t updateId)
{
    CCriticalSectionLock lock(mLock);
    assert(!mIsNotifying && "a listener attached to an update notifier from one of its onUpdate calls");
    mListeners.findOrInsert(updateId)->value.findOrInsert(&listener);
}

void CUpdateNotifier::removeListener(CUpdateListener& listener, std::int64_t updateId)
{
    CCriticalSectionLock lock(mLock);
    assert(!mIsNotifying && "a listener detached or destroyed inside an onUpdate of its update notifier");
    auto* entry = mListeners.find(updateId);
    if (!entry)
        return;
    entry->value.eraseKey(&listener);
    if (entry->value.isEmpty())
        mListeners.erase(entry);
}

// --- Listener ---

CUpdateListener::~CUpdateListener()
{
    // Returns with mLock held and the listener out of every set, so the lock only has to be left.
    lockAndLeaveNotifier();
    mLock.leave();
}

void CUpdateListener::lockAndLeaveNotifier()
{
    for (;;) {
        mLock.enter();
        // True for a listener never filed, and also once a dying notifier has cleared the flag,
        // which is how the retry loop ends.
        if (!mIsFiled)
            return;
        Stripe& stripe = stripeOf(mNotifier);
        {
            CCriticalSectionLock stripeLock(stripe.lock);
            // The stripe lock stays held through removeListener: the notifier's destructor needs
            // it in retire, so the notifier cannot go away during the call.
            if (stripe.liveNotifiers.find(mNotifier)) {
                mNotifier->removeListener(*this, mUpdateId);
                mIsFiled = false;
                return;
            }
        }
        // The notifier is being destroyed on another thread and still holds this listener in its
        // sets: it clears this listener under the listener lock, so let go of it until it has.
        mLock.leave();
        std::this_thread::yield();
    }
}

void CUpdateListener::attach(CUpdateNotifier* notifier, const void* key)
{
    lockAndLeaveNotifier();
    // mLock is still held from the call above, so no other thread sees the listener between its
    // old and its new notifier.
    mNotifier = notifier;
    if (notifier) {
        Stripe& stripe = stripeOf(notifier);
        CCriticalSectionLock stripeLock(stripe.lock);
        if (stripe.liveNotifiers.find(notifier)) {
            // The id is stored because leaving later must look in the same set, without asking
            // getUpdateId again.
            mUpdateId = notifier->getUpdateId(key);
            notifier->addListener(*this, mUpdateId);
            mIsFiled = true;
        }
    }
    mLock.leave();
}

CUpdateNotifier* CUpdateListener::getNotifier() const
{
    CCriticalSectionLock lock(mLock);
    return mNotifier;
}

std::int64_t CUpdateListener::getUpdateId() const
{
    CCriticalSectionLock lock(mLock);
    return mUpdateId;
}

} // namespace qlx
