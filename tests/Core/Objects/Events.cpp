// Events on the tree's own thread: running by name, subscriptions and same-thread sends with their
// queue (order, cancellation, re-entry, failure), posting, deferred destruction and object ids.
#include "support/DebugLogRecorder.h"
#include "support/EventTestSupport.h"

#include <algorithm>

namespace eventtest {
namespace {

using Events = EventFixture;
using Trace = std::vector<std::string>;

// A trace entry for ping reads name:ping:event-name:n. Running by name does not fill in
// event-name, so the entry shows what the caller put there, and a call without a list gives an
// empty name and 0.
TEST_F(Events, RunEventCallsTheClassHandlerByName)
{
    CEventProbe* probe = addProbe(ui, "probe");
    CAttrMap parameters;
    parameters.valueFor("n").setInt(4);
    parameters.valueFor("event-name").setText("given");
    EXPECT_EQ(takeFirstLine(probe->runEvent("ping", parameters)), "");
    EXPECT_EQ(takeFirstLine(probe->runEvent("plain", parameters)), "");
    EXPECT_EQ(takeFirstLine(probe->runEvent("ping")), "") << "the form without a list gives an empty one";
    EXPECT_EQ(CEventProbe::trace, (Trace{"probe:ping:given:4", "probe:plain", "probe:ping::0"}));

    CErrorChain* error = probe->runEvent("nope");
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(text(*error->lines()[0]), "Unknown event 'nope'.");
    EXPECT_NE(text(*error->lines()[1]).find(" // ui.probe"), std::string::npos);
    discardError(error);
}

TEST_F(Events, SameThreadSendDeliversBeforeReturningInAddressOrder)
{
    CObject* sender = add(ui, "sender");
    std::vector<CEventProbe*> listeners;
    for (const char* name : {"a", "b", "c"}) {
        listeners.push_back(addProbe(ui, name));
        listeners.back()->listenObject("ui.sender", "changed", "ping");
    }
    CEventProbe* stray = addProbe(root, "stray"); // below no bridge: never receives
    stray->listenObject("ui.sender", "changed", "ping");

    CAttrMap parameters;
    parameters.valueFor("n").setInt(1);
    EXPECT_EQ(takeFirstLine(sender->sendEvent("changed", parameters)), "");

    // Deliveries go by the listeners' addresses, which need not follow the order of creation, so
    // the expected trace is built from the sorted pointers.
    std::sort(listeners.begin(), listeners.end());
    Trace expected;
    for (CEventProbe* listener : listeners)
        expected.push_back(listener->name() + ":ping:changed:1");
    EXPECT_EQ(CEventProbe::trace, expected);
    EXPECT_EQ(text(parameters.valueFor("sender").getText()), "ui.sender");
    // A copy posted through the bridge would show up only once messages are pumped, so the count
    // is checked again afterwards.
    pumpMessages();
    EXPECT_EQ(CEventProbe::trace.size(), 3u) << "nothing also went through the bridge";
}

// Covers two ways to reach nobody: a sender without a subscriber, and an object with id -1 whose
// event does not arrive although a listener named it. Both sends succeed and leave the caller's
// list without sender and event-name.
TEST_F(Events, SendsThatReachNobodyLeaveTheListAlone)
{
    CObject* sender = add(ui, "sender");
    CObject* sharedChild = add(shared, "setting");
    addProbe(ui, "listener")->listenObject("setting", "changed", "ping");
    for (CObject* object : {sender, sharedChild}) {
        CAttrMap parameters;
        EXPECT_EQ(takeFirstLine(object->sendEvent("changed", parameters)), "");
        EXPECT_EQ(parameters.findValue("sender"), nullptr);
        EXPECT_EQ(parameters.findValue("event-name"), nullptr);
    }
    EXPECT_EQ(sharedChild->getObjectId(), -1);
    EXPECT_TRUE(CEventProbe::trace.empty());
}

TEST_F(Events, SubscriptionByFullNameOutlivesTheSender)
{
    CEventProbe* listener = addProbe(ui, "listener");
    // The subscription is held under the sender's full name, not its object: it is made before the
    // panel and the button exist, and the second button of that name is heard without listening
    // again.
    listener->listenObject("ui.panel.button", "press", "plain");
    CObject* panel = add(ui, "panel");
    CObject* button = add(panel, "button");
    EXPECT_EQ(takeFirstLine(button->sendEvent("press")), "");
    CObject::destroyObject(button);
    button = add(panel, "button");
    EXPECT_EQ(takeFirstLine(button->sendEvent("press")), "");
    EXPECT_EQ(CEventProbe::trace, (Trace{"listener:plain", "listener:plain"}));
}

TEST_F(Events, ListenObjectKeepsTheFirstHandlerAndLogsAMissingOne)
{
    testsupport::DebugLogRecorder log;
    CObject* sender = add(ui, "sender");
    CEventProbe* listener = addProbe(ui, "listener");
    listener->listenObject("ui.sender", "changed", "missing");
    listener->listenObject("ui.sender", "changed", "plain");
    listener->listenObject("ui.sender", "changed", "ping");
    // This one logged line covers all three calls. The missing handler takes no place, so plain
    // becomes the handler for this sender and event, and the later ping is ignored without a
    // message.
    EXPECT_EQ(log.take(), (std::vector<std::string>{"Event handler 'missing' not found in listenObject(). // ui.listener"}));
    EXPECT_EQ(takeFirstLine(sender->sendEvent("changed")), "");
    EXPECT_EQ(CEventProbe::trace, (Trace{"listener:plain"}));
}

// The first listener by address changes the fate of the second, whose delivery is queued.
struct Pair {
    CEventProbe* first;
    CEventProbe* second;
};

// Orders the pair by address because that is the order of delivery: first runs while the delivery
// for second still waits in the queue.
Pair orderedPair(CEventProbe* x, CEventProbe* y)
{
    return x < y ? Pair{x, y} : Pair{y, x};
}

TEST_F(Events, UnsubscribingOrDestroyingCancelsQueuedDeliveries)
{
    // Unsubscribing from one event of a sender also cancels what is queued from its other events
    // for that listener: the second case drops only "other", yet the waiting "changed" is not
    // delivered either.
    const struct {
        const char* name;
        void (*action)(CEventProbe& second);
        bool destroysSecond;
    } cases[] = {
        {"unsubscribe the event", [](CEventProbe& second) { second.unlistenObject("ui.sender", "changed"); }, false},
        {"unsubscribe another event of the sender",
         [](CEventProbe& second) { second.unlistenObject("ui.sender", "other"); }, false},
        {"destroy the listener", [](CEventProbe& second) { CObject::destroyObject(&second); }, true},
    };
    CObject* sender = add(ui, "sender");
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const Pair pair = orderedPair(addProbe(ui, "x"), addProbe(ui, "y"));
        for (CEventProbe* listener : {pair.first, pair.second})
            listener->listenObject("ui.sender", "changed", "ping");
        // Gives the second case a subscription to drop; the event "other" itself is not sent.
        pair.second->listenObject("ui.sender", "other", "pong");
        pair.first->onPingAction = [&](CEventProbe&, CAttrMap&) {
            testCase.action(*pair.second);
            return static_cast<CErrorChain*>(nullptr);
        };
        // The names are copied now because the last case destroys the second probe during the
        // send.
        const std::string first = pair.first->name(), second = pair.second->name();
        CEventProbe::trace.clear();
        EXPECT_EQ(takeFirstLine(sender->sendEvent("changed")), "");
        Trace expected{first + ":ping:changed:0"};
        if (testCase.destroysSecond)
            expected.push_back(second + ":release");
        EXPECT_EQ(CEventProbe::trace, expected);
        // The probes go away in each round so that the next can add x and y anew. The second one
        // is destroyed here only if the action has not done it already.
        CObject::destroyObject(pair.first);
        if (!testCase.destroysSecond)
            CObject::destroyObject(pair.second);
    }
}

TEST_F(Events, ReentrantSendOfTheSameSenderKeepsQueueOrder)
{
    CObject* sender = add(ui, "sender");
    const Pair pair = orderedPair(addProbe(ui, "x"), addProbe(ui, "y"));
    for (CEventProbe* listener : {pair.first, pair.second}) {
        listener->listenObject("ui.sender", "first", "ping");
        listener->listenObject("ui.sender", "second", "pong");
    }
    // The second listener's "first" is still queued when this inner send adds "second" for both.
    // The numbers therefore come out as 1, 1, 2, 2; delivering the inner event ahead of the queue
    // would give 1, 2, 2, 1.
    pair.first->onPingAction = [sender](CEventProbe&, CAttrMap&) {
        CAttrMap inner;
        inner.valueFor("n").setInt(2);
        return sender->sendEvent("second", inner);
    };
    CAttrMap outer;
    outer.valueFor("n").setInt(1);
    EXPECT_EQ(takeFirstLine(sender->sendEvent("first", outer)), "");
    // These are the listeners in address order, so x may well hold the name of the probe called y.
    const std::string x = pair.first->name(), y = pair.second->name();
    // The second listener's "first" was queued before any "second": it runs first, with the list
    // of its own dispatch.
    EXPECT_EQ(CEventProbe::trace,
              (Trace{x + ":ping:first:1", y + ":ping:first:1", x + ":pong:second:2", y + ":pong:second:2"}));
}

TEST_F(Events, FailingHandlerEndsTheDrainAndTheNextSendRunsWhatWaits)
{
    CObject* sender = add(ui, "sender");
    const Pair pair = orderedPair(addProbe(ui, "x"), addProbe(ui, "y"));
    for (CEventProbe* listener : {pair.first, pair.second})
        listener->listenObject("ui.sender", "changed", "ping");
    // Makes just the first call fail: 1 > 0 returns the error and leaves 0, so the next call
    // passes.
    int failures = 1;
    pair.first->onPingAction = [&failures](CEventProbe&, CAttrMap&) -> CErrorChain* {
        if (failures-- > 0)
            return QLX_ERROR("@qlxstr_Test_handler_Failed Handler failed.");
        return nullptr;
    };
    CAttrMap parameters;
    parameters.valueFor("n").setInt(1);
    CErrorChain* error = sender->sendEvent("changed", parameters);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(text(*error->lines()[0]), "Handler failed.");
    EXPECT_NE(text(error->getText()).find(" // ui.sender"), std::string::npos);
    discardError(error);
    EXPECT_EQ(CEventProbe::trace, (Trace{pair.first->name() + ":ping:changed:1"}));

    CAttrMap next;
    next.valueFor("n").setInt(2);
    // The failed delivery is not repeated. This send runs one leftover for the second listener and
    // then a new delivery for each, all with n = 2, which makes four entries together with the
    // failed one.
    EXPECT_EQ(takeFirstLine(sender->sendEvent("changed", next)), "");
    // The delivery left behind runs first, once, with the list of the dispatch that drains it.
    EXPECT_EQ(CEventProbe::trace, (Trace{pair.first->name() + ":ping:changed:1", pair.second->name() + ":ping:changed:2",
                                         pair.first->name() + ":ping:changed:2", pair.second->name() + ":ping:changed:2"}));
}

TEST_F(Events, ForcedSendAndPostAlwaysWaitForTheLoop)
{
    CObject* sender = add(ui, "sender");
    CEventProbe* listener = addProbe(ui, "listener");
    listener->listenObject("ui.sender", "tick", "ping");
    // The true forces the way through the bridge even though a send on this thread could deliver
    // at once. No list is given, so n comes out as 0 in the trace.
    EXPECT_EQ(takeFirstLine(sender->sendEvent("tick", true)), "");
    CAttrMap parameters;
    parameters.valueFor("n").setInt(7);
    listener->postEvent("timer", "ping", parameters);
    EXPECT_TRUE(CEventProbe::trace.empty());
    // Posting writes the recipient into the caller's list as its full name, its id and the handler
    // to run.
    EXPECT_EQ(text(parameters.valueFor("listener").getText()), "ui.listener");
    EXPECT_EQ(parameters.valueFor("listener-id").getInt(), listener->getObjectId());
    EXPECT_EQ(text(parameters.valueFor("listener-proc").getText()), "ping");
    pumpMessages();
    // The posted ping has no event-name, hence the empty part before 7. The two arrive in the
    // order they were sent.
    EXPECT_EQ(CEventProbe::trace, (Trace{"listener:ping:tick:0", "listener:ping::7"}));
}

TEST_F(Events, PostedEventIsLostWhenItsRecipientIsGoneOrReplaced)
{
    CObject* panel = add(ui, "panel");
    CEventProbe* gone = addProbe(panel, "gone");
    CEventProbe* replaced = addProbe(panel, "replaced");
    CEventProbe* stray = addProbe(root, "stray");
    gone->postEvent("test", "plain");
    replaced->postEvent("test", "plain");
    stray->postEvent("test", "plain"); // no bridge above it: dropped at once
    CObject::destroyObject(gone);
    CObject::destroyObject(replaced);
    // The successor has the same full name but an id of its own, so an event posted to the old
    // object must not be taken for one of its own.
    CEventProbe* successor = addProbe(panel, "replaced");
    ASSERT_EQ(text(successor->getFullName()), "ui.panel.replaced");
    CEventProbe::trace.clear();
    pumpMessages();
    EXPECT_TRUE(CEventProbe::trace.empty());
}

TEST_F(Events, ReleaseBridgedDestroysAfterTheHandlerReturns)
{
    CEventProbe* doomed = addProbe(ui, "doomed");
    addProbe(doomed, "first");
    addProbe(doomed, "second");
    CEventProbe* orphan = addProbe(root, "orphan"); // a child of the root: nothing happens
    doomed->onPingAction = [](CEventProbe& self, CAttrMap&) {
        self.releaseBridged();
        return nullptr;
    };
    EXPECT_EQ(takeFirstLine(doomed->runEvent("ping")), "");
    orphan->releaseBridged();
    EXPECT_EQ(CEventProbe::trace, (Trace{"doomed:ping::0"})) << "nothing is destroyed inside the handler";
    pumpMessages();
    // The parent's release comes before those of its children, and the children go from the last
    // added to the first.
    EXPECT_EQ(CEventProbe::trace, (Trace{"doomed:ping::0", "doomed:release", "second:release", "first:release"}));
    EXPECT_EQ(ui->findChild("doomed"), nullptr);
    EXPECT_EQ(root->findChild("orphan"), orphan);
}

TEST_F(Events, ObjectIdsAndRegistryIds)
{
    EXPECT_EQ(root->getObjectId(), 0);
    EXPECT_EQ(ui->getObjectId(), 1);
    CObject* a = add(ui, "a");
    CObject* b = add(ui, "b");
    EXPECT_EQ(a->getObjectId(), 2);
    EXPECT_EQ(b->getObjectId(), 3);
    CObject::destroyObject(a);
    EXPECT_EQ(add(ui, "a")->getObjectId(), 4) << "ids are never reused";
    EXPECT_EQ(b->getRegistryId(), root->getRegistryId());

    // A second tree with its own registry counts object ids from 0 again, so an object id tells
    // objects apart only together with the registry id.
    CObject* other = new CObject;
    CObject::makeRoot(*other, new CListenerRegistry);
    EXPECT_GT(other->getRegistryId(), root->getRegistryId());
    EXPECT_EQ(other->getObjectId(), 0);
    CObject::destroyObject(other);
}

TEST_F(Events, SendEventByIdReachesTheTreeWhileItLives)
{
    CEventProbe* listener = addProbe(ui, "listener");
    listener->listenObject("ui.view", "dialog-result", "ping");
    const int32_t registryId = listener->getRegistryId();
    CAttrMap parameters;
    parameters.valueFor("n").setInt(3);
    // The test adds no object called ui.view: the name passed in is enough to match the
    // subscription.
    EXPECT_EQ(takeFirstLine(CListenerRegistry::sendEventById(registryId, "ui.view", "dialog-result", parameters)), "");
    EXPECT_TRUE(CEventProbe::trace.empty()) << "forced: through the bridge";
    pumpMessages();
    EXPECT_EQ(CEventProbe::trace, (Trace{"listener:ping:dialog-result:3"}));

    CObject::destroyObject(root);
    root = new CObject;
    CObject::makeRoot(*root, nullptr);
    // The tree this id came from is destroyed and the new root was given no registry; the send
    // finds no receiver and still reports success.
    EXPECT_EQ(takeFirstLine(CListenerRegistry::sendEventById(registryId, "ui.view", "dialog-result", parameters)), "");
}

} // namespace
} // namespace eventtest
