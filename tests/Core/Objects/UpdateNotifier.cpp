// Update notifications: filing by update id, moving between notifiers, either side destroyed
// first, and notifiers and listeners destroyed at once on two threads.
#include "Core/App/CAppData.h"
#include "Core/Objects/CUpdateNotifier.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace qlx;

// Keeps what a test needs to judge a notification: how often it was called, the last info pointer
// and, when calls is set, its own address in a list that several listeners may share. lastInfo is
// the bare pointer, good only for comparing once the record is gone.
class CRecordingListener : public CUpdateListener {
public:
    explicit CRecordingListener(std::vector<const CUpdateListener*>* calls = nullptr) : calls(calls) {}
    // Detaches here, in the derived destructor, while onUpdate and the members it uses still
    // exist. Once the base destructor runs, callCount and calls are already gone, and a
    // notification from a notifier still holding the listener would find no override to call.
    ~CRecordingListener() override { attach(nullptr, nullptr); }

    void onUpdate(const CUpdateInfo* info) override
    {
        ++callCount;
        lastInfo = info;
        if (calls)
            calls->push_back(this);
    }

    std::vector<const CUpdateListener*>* calls;
    std::atomic<int> callCount{0};
    const CUpdateInfo* lastInfo = nullptr;
};

TEST(UpdateNotifier, NotifiesTheListenersOfTheRecordsId)
{
    CUpdateNotifier notifier;
    CRecordingListener ofZero;
    CRecordingListener ofKey;
    // Only the address of key matters as an id; its value 0 plays no part.
    const int key = 0;
    ofZero.attach(&notifier, nullptr); // the default update id is the key's address: 0
    ofKey.attach(&notifier, &key);
    EXPECT_EQ(ofKey.getUpdateId(), reinterpret_cast<std::intptr_t>(&key));

    // A null info reaches the listeners filed under id 0 and is handed to them unchanged, so
    // lastInfo stays null while callCount shows that the call came.
    notifier.notifyListeners(nullptr);
    EXPECT_EQ(ofZero.callCount, 1);
    EXPECT_EQ(ofZero.lastInfo, nullptr);
    EXPECT_EQ(ofKey.callCount, 0);

    const CUpdateInfo info{&key, ofKey.getUpdateId()};
    notifier.notifyListeners(&info);
    EXPECT_EQ(ofKey.callCount, 1);
    EXPECT_EQ(ofKey.lastInfo, &info);

    // Nobody is filed under 12345, so the sum stays at the 1 + 1 calls made above.
    const CUpdateInfo nobodys{nullptr, 12345};
    notifier.notifyListeners(&nobodys);
    EXPECT_EQ(ofZero.callCount + ofKey.callCount, 2);
}

TEST(UpdateNotifier, ListenerIsFiledOnceAndMovesBetweenNotifiers)
{
    CUpdateNotifier first;
    CUpdateNotifier second;
    CRecordingListener listener;
    listener.attach(&first, nullptr);
    // Attaching again to the same notifier with the same key must not file a second entry, or the
    // count below would be 2 and one notification would call the listener twice.
    listener.attach(&first, nullptr);
    EXPECT_EQ(first.getListenerCount(0), 1);
    first.notifyListeners(nullptr);
    EXPECT_EQ(listener.callCount, 1);

    listener.attach(&second, nullptr);
    EXPECT_EQ(first.getListenerCount(0), 0);
    EXPECT_EQ(second.getListenerCount(0), 1);
    // The total goes from 1 to 2 through second alone; an entry left behind in first would make it
    // 3.
    first.notifyListeners(nullptr);
    second.notifyListeners(nullptr);
    EXPECT_EQ(listener.callCount, 2);

    listener.attach(nullptr, nullptr);
    EXPECT_EQ(listener.getNotifier(), nullptr);
    EXPECT_EQ(second.getListenerCount(0), 0);
}

TEST(UpdateNotifier, EitherSideMayBeDestroyedFirst)
{
    // Declared outside the block, so that it outlives the notifier, while shortLived further in
    // dies before it.
    CRecordingListener survivor;
    CRecordingListener other;
    {
        CUpdateNotifier notifier;
        survivor.attach(&notifier, nullptr);
        {
            CRecordingListener shortLived;
            shortLived.attach(&notifier, nullptr);
            EXPECT_EQ(notifier.getListenerCount(0), 2);
        }
        EXPECT_EQ(notifier.getListenerCount(0), 1);
        notifier.notifyListeners(nullptr);
        EXPECT_EQ(survivor.callCount, 1);
    }
    // The notifier cleared the pointer; attaching anew or dying touches nothing of it.
    EXPECT_EQ(survivor.getNotifier(), nullptr);
    // Declared after both listeners and therefore destroyed before them, so the end of the test
    // once more runs the order in which the notifier goes first.
    CUpdateNotifier next;
    survivor.attach(&next, nullptr);
    other.attach(&next, nullptr);
    next.notifyListeners(nullptr);
    EXPECT_EQ(survivor.callCount, 2);
    EXPECT_EQ(other.callCount, 1);
}

TEST(UpdateNotifier, LastListenerLeavingRemovesTheIdsEntry)
{
    CUpdateNotifier notifier;
    const int key = 0;
    auto listener = std::make_unique<CRecordingListener>();
    listener->attach(&notifier, &key);
    // The id has to be read before reset(), since the listener that knows it is gone afterwards.
    const std::int64_t id = listener->getUpdateId();
    EXPECT_EQ(notifier.getListenerCount(id), 1);
    listener.reset();
    EXPECT_EQ(notifier.getListenerCount(id), 0);
    const CUpdateInfo info{nullptr, id};
    notifier.notifyListeners(&info); // nothing left to call
}

TEST(UpdateNotifier, ListenersOfOneStoreItemShareItsNumberInAddressOrder)
{
    // Declared before the listeners, so that it outlives them and their destructors detach from a
    // living store.
    CAppData store("Test/", "", "Test_");
    std::vector<const CUpdateListener*> calls;
    // An array fixes the order of the addresses: &listeners[0] is below &listeners[1], which
    // separate variables would not guarantee.
    CRecordingListener listeners[2];
    listeners[0].calls = listeners[1].calls = &calls;
    const CFlexString item("volume");
    // Attach the higher address first: the calls still come in ascending address order.
    listeners[1].attach(&store, &item);
    listeners[0].attach(&store, &item);
    // With a store as the notifier the id is a number given to the item, here 1, and not the
    // address of the key.
    EXPECT_EQ(listeners[0].getUpdateId(), 1);
    EXPECT_EQ(listeners[1].getUpdateId(), 1);
    const CUpdateInfo info{nullptr, 1};
    store.notifyListeners(&info);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], &listeners[0]);
    EXPECT_EQ(calls[1], &listeners[1]);
}

TEST(UpdateNotifier, NotifierAndListenersDestroyedAtOnceOnTwoThreads)
{
    constexpr int kRounds = 200;
    constexpr int kListenerCount = 8;
    for (int round = 0; round < kRounds; ++round) {
        auto* notifier = new CUpdateNotifier;
        std::vector<CRecordingListener*> listeners;
        for (int index = 0; index < kListenerCount; ++index) {
            listeners.push_back(new CRecordingListener);
            listeners.back()->attach(notifier, nullptr);
        }
        // The new thread spins on this flag, so that its start-up time is over before the
        // deletions begin and the two sides have a better chance to overlap.
        std::atomic<bool> go{false};
        std::thread listenerSide([&] {
            while (!go.load()) {
            }
            // Each delete detaches from a notifier that the main thread may be destroying at that
            // moment. Nothing is asserted; the test fails by crashing, hanging or being stopped by
            // a checking tool.
            for (CRecordingListener* listener : listeners)
                delete listener;
        });
        go.store(true);
        delete notifier;
        // Must come before the round ends, because the thread uses go and listeners by reference.
        listenerSide.join();
    }
}

TEST(UpdateNotifier, AttachingWhileTheOldNotifierDiesFilesOnlyInTheNewOne)
{
    constexpr int kRounds = 50;
    constexpr int kListenerCount = 64;
    // Lives through all rounds, so an entry left over from one round would show in the counts of
    // the next.
    CUpdateNotifier lasting;
    for (int round = 0; round < kRounds; ++round) {
        auto* dying = new CUpdateNotifier;
        std::vector<std::unique_ptr<CRecordingListener>> listeners;
        for (int index = 0; index < kListenerCount; ++index) {
            listeners.push_back(std::make_unique<CRecordingListener>());
            listeners.back()->attach(dying, nullptr);
        }
        std::atomic<bool> go{false};
        std::thread mover([&] {
            while (!go.load()) {
            }
            for (auto& listener : listeners)
                listener->attach(&lasting, nullptr);
        });
        go.store(true);
        delete dying;
        mover.join();
        // Had the dying notifier cleared a pointer after the move, that listener would stay
        // filed in lasting without knowing it, and be called after its destruction.
        for (auto& listener : listeners)
            EXPECT_EQ(listener->getNotifier(), &lasting);
        EXPECT_EQ(lasting.getListenerCount(0), kListenerCount);
        // Destroying the listeners while lasting lives must take all 64 entries out again.
        listeners.clear();
        EXPECT_EQ(lasting.getListenerCount(0), 0);
    }
}

// Breaks the notifier's contract: destroys itself from its own onUpdate, while the notifier walks
// the set that holds it.
class CSelfDestroyingListener : public CUpdateListener {
public:
    // Needs an object made with new, as the test below does.
    void onUpdate(const CUpdateInfo*) override { delete this; }
};

TEST(UpdateNotifierDeathTest, ListenerDestroyedInsideItsOwnOnUpdateIsCaught)
{
    // In this style the child process starts the test program anew and runs up to the death test,
    // instead of going on from a fork that would carry over locks held by other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // earlier tests of the process ran threads
    EXPECT_DEATH(
        {
            CUpdateNotifier notifier;
            CRecordingListener neighbour; // the walk goes on past the erased node
            (new CSelfDestroyingListener)->attach(&notifier, nullptr);
            neighbour.attach(&notifier, nullptr);
            notifier.notifyListeners(nullptr);
        },
        "destroyed inside an onUpdate");
}

} // namespace
