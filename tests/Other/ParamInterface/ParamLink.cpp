// The parameter link in one tree without a display: message bytes, ids, reply orders, unknown ids,
// edit gestures, cut-short messages, the in-process queues and the client connector's runs.
#include "ParamLinkTestSupport.h"

#include "Core/Objects/CTimerQueued.h"
#include "Other/ParamInterface/CParamMessage.h"

#include <chrono>
#include <cstdio>
#include <thread>

using namespace linktest;

namespace {

std::string hexOf(const CParamMessage& message, int from = 0)
{
    std::string hex;
    char byte[4];
    for (int index = from; index < message.size(); ++index) {
        std::snprintf(byte, sizeof(byte), index + 1 < message.size() ? "%02X " : "%02X", message[index]);
        hex += byte;
    }
    return hex;
}

// The bytes after the event name (a 4-byte count and the name's bytes).
std::string fieldsHex(const CParamMessage& message)
{
    const int nameLength = message.size() >= 4 ? message[0] | message[1] << 8 : 0;
    return hexOf(message, 4 + nameLength);
}

// Records what its client sends, then hands it on like the in-process connector.
class RecordingConnector : public CParamInterfaceClientConnectorUni {
public:
    bool sendToBase(CParamMessage& message) override
    {
        sent.push_back(message);
        return CParamInterfaceClientConnectorUni::sendToBase(message);
    }
    std::vector<CParamMessage> sent;
};

class ParamLink : public ParamLinkFixture {
protected:
    void SetUp() override
    {
        ParamLinkFixture::SetUp();
        objecttest::ensureCreator("test:recording-connector", createObject<RecordingConnector>,
                                  CParamInterfaceClientConnectorUni::registerHandlers);
    }
    CParamInterfaceClient* addRecordedClient()
    {
        recorder = build<RecordingConnector>(ui, "test:recording-connector", "recorder",
                                             {{"base-connector", "plugin.base-connector"}});
        return build<CParamInterfaceClient>(ui, "test:interface-client", "recorded", {{"client-connector", "ui.recorder"}});
    }
    RecordingConnector* recorder = nullptr;
};

TEST_F(ParamLink, GoldenMessageBytesReadBackByTheirHandlers)
{
    CParamInterfaceClient* client = addRecordedClient();
    ASSERT_NE(recorder, nullptr);
    ASSERT_NE(client, nullptr);
    ASSERT_EQ(client->getClientId(), 0);
    RecordingListener listener;
    queuedNames(0);
    recorder->sent.clear();

    // "listen-param" "a.b" 1: the name, then the fields; the base makes the unknown parameter.
    EXPECT_EQ(client->listenParam("a.b", listener), 1);
    ASSERT_EQ(recorder->sent.size(), 1u);
    EXPECT_EQ(hexOf(recorder->sent[0]), "0C 00 00 00 6C 69 73 74 65 6E 2D 70 61 72 61 6D 03 00 00 00 61 2E 62 01 00 00 00");
    EXPECT_EQ(queuedNames(0), (std::vector<std::string>{"update-param-info"}));
    ASSERT_NE(collector->findParam("a.b"), nullptr);

    // "reset-param" with -1 as FF FF FF FF: the whole parameter back to its defaults.
    const std::int32_t pairId = client->listenParam("plugin.c.pair", listener);
    queuedNames(0);
    pair->setValue(9, 1, nullptr, nullptr); // ignored: two doubles per element
    recorder->sent.clear();
    client->resetParam(pairId, -1, -1, -1, true);
    EXPECT_EQ(fieldsHex(recorder->sent[0]), "02 00 00 00 FF FF FF FF FF FF FF FF FF FF FF FF 01 00 00 00");
    EXPECT_EQ(queuedNames(0), (std::vector<std::string>{"update-param", "update-param"})) << "both groups reset";

    // "update-param" of two numeric elements, sent by the base after a change.
    const double values[] = {5, 6, 7, 8};
    CAudioParamUpdate update;
    update.format = pair->getValues().getFormat();
    update.elementCount = 2;
    update.isReplacing = true;
    update.values = values;
    client->changeParam(pairId, update, -1);
    CParamMessage reply;
    ASSERT_TRUE(baseConnector->takeQueued(0, reply));
    EXPECT_EQ(fieldsHex(reply), "02 00 00 00 00 00 00 00 00 00 00 00 02 00 00 00 01 00 00 00 02 00 00 00 00 00 00 00 "
                                "00 00 00 00 00 00 00 00 00 00 00 00 00 00 14 40 00 00 00 00 00 00 18 40 00 00 00 00 "
                                "00 00 1C 40 00 00 00 00 00 00 20 40");
    {
        LogRecorder log;
        client->getConnector()->receiveBaseData(reply);
        EXPECT_EQ(logText(log), "");
    }
    ASSERT_FALSE(listener.calls.empty());
    EXPECT_EQ(listener.calls.back(), "param g0 n2 5 6 7 8");

    // "update-registry" of a plain registry: factory 0, the id, index -1, no names; no factory list.
    std::int32_t registryId = 0;
    client->listenRegistry("plugin.c-reg", listener, registryId);
    EXPECT_EQ(registryId, 1);
    ASSERT_TRUE(baseConnector->takeQueued(0, reply));
    EXPECT_EQ(fieldsHex(reply), "01 00 00 00 00 00 00 00 07 00 00 00 75 69 63 6F 6C 6F 72 FF FF FF FF 00 00 00 00");
    EXPECT_FALSE(baseConnector->takeQueued(0, reply)) << "the factory list is for masters only";

    // "registry-data" without a bank: the plain registry refuses, the reply goes all the same and
    // the client's read of the bank fails.
    LogRecorder log;
    client->requestBank(registryId, 77, false);
    ASSERT_TRUE(baseConnector->takeQueued(0, reply));
    EXPECT_EQ(fieldsHex(reply), "01 00 00 00 4D 00 00 00 00 00 00 00");
    client->getConnector()->receiveBaseData(reply);
    EXPECT_NE(logText(log).find("Acquiring bank in a non-master registry is an error."), std::string::npos);
    EXPECT_NE(logText(log).find("Premature end of memory resource"), std::string::npos);

    // "registry-data" without a preset: a program index the master does not have; flag 1.
    std::int32_t masterId = 0;
    client->listenRegistry("plugin.m-reg", listener, masterId);
    EXPECT_EQ(queuedNames(0), (std::vector<std::string>{"update-registry", "update-registry"})) << "the factory list too";
    LogRecorder presetLog;
    client->requestPreset(masterId, 78, false, 5, -1);
    ASSERT_TRUE(baseConnector->takeQueued(0, reply));
    EXPECT_EQ(fieldsHex(reply), "02 00 00 00 4E 00 00 00 01 00 00 00");
    client->getConnector()->receiveBaseData(reply);
    EXPECT_NE(logText(presetLog).find("Invalid preset index 5 specified."), std::string::npos);
    EXPECT_NE(logText(presetLog).find("Premature end of memory resource"), std::string::npos);
}

TEST_F(ParamLink, IdsRepliesAndUnknownIds)
{
    CParamInterfaceClient* first = addClient("1");
    CParamInterfaceClient* second = addClient("2");
    ASSERT_EQ(second->getClientId(), 1);
    poll(first);
    poll(second);
    RecordingListener one, two;
    EXPECT_EQ(first->listenParam("plugin.c.pair", one), 1);
    EXPECT_EQ(second->listenParam("plugin.c.pair", two), 65537);
    EXPECT_EQ(first->createUndoData("Edit", false, -1), 1);
    EXPECT_EQ(second->createUndoData("Edit", false, -1), 65537);

    // Info with the whole storage (group 9999: the format and default values), then each group in
    // order, an empty one with no elements.
    pair->getValues().setGroupCount(3);
    EXPECT_EQ(first->listenParam("plugin.c.pair", one), 2);
    poll(first);
    EXPECT_EQ(one.calls, (std::vector<std::string>{"info audio.defs.pair", "param g9999 n1 1 2", "param g0 n1 1 2",
                                                   "param g1 n1 3 4", "info audio.defs.pair", "param g9999 n1 1 2",
                                                   "param g0 n1 1 2", "param g1 n1 3 4", "param g2 n0"}));
    // A name the collector does not know: one info without description or update.
    one.calls.clear();
    first->listenParam("plugin.c.unknown", one);
    poll(first);
    EXPECT_EQ(one.calls, (std::vector<std::string>{"info none"}));

    // Unknown ids: the base does nothing and succeeds; registry commands fail with the id.
    CAudioParamUpdate update;
    update.format = pair->getValues().getFormat();
    first->changeParam(4711, update, -1);
    first->unlistenParam(4711);
    EXPECT_TRUE(queuedNames(0).empty());
    CParamMessageWriter writer("set-current-program");
    writer.writeInt(65538);
    writer.writeInt(0);
    CParamMessage message;
    writer.take(message);
    CMemoryReader reader(message);
    EXPECT_EQ(takeFirstLine(baseConnector->processClientData(reader)), "No param registry object '65538' found.");
    // Replies for an id unlistened meanwhile are ignored.
    first->unlistenParam(first->listenParam("plugin.c.pair", one));
    one.calls.clear();
    poll(first);
    EXPECT_TRUE(one.calls.empty());
}

TEST_F(ParamLink, EditGesturesBecomeOneUndoRecord)
{
    CParamInterfaceClient* client = addClient("1");
    RecordingListener listener;
    const std::int32_t pairId = client->listenParam("plugin.c.pair", listener);
    const double values[] = {10, 11, 12, 13, 14, 15};
    CAudioParamUpdate update;
    update.format = pair->getValues().getFormat();
    update.elementOffset = 2;
    update.elementCount = 3;
    update.values = values;
    const std::int32_t undoId = client->createUndoData("Drag", false, -1);
    client->changeParam(pairId, update, undoId);
    client->changeParam(pairId, update, undoId);
    EXPECT_EQ(base->edits, (std::vector<std::string>{"start 0:2", "start 0:3", "start 0:4"})) << "once per element";
    client->submitUndoData(undoId, "");
    EXPECT_EQ(base->edits.size(), 6u);
    EXPECT_EQ(base->edits.back(), "end 0:4");
    poll(client);
    ASSERT_EQ(text(*client->getHistoryNames()[client->getHistoryNames().count() - 1]), "Drag") << "the name given first";
    EXPECT_EQ(text(name->getString(0, 0)), "User") << "the scheme's name follows an edit";

    // Gestures that may merge under one merge id become one entry; another id starts a new one.
    const int beforeMerging = client->getHistoryNames().count();
    double nudged[] = {20, 21};
    CAudioParamUpdate nudge;
    nudge.format = update.format;
    nudge.elementOffset = 5;
    nudge.elementCount = 1;
    nudge.values = nudged;
    for (const std::int32_t mergeId : {5, 5, 6}) {
        const std::int32_t merging = client->createUndoData("Nudge", true, mergeId);
        nudged[0] += 1;
        client->changeParam(pairId, nudge, merging);
        client->submitUndoData(merging, "");
    }
    poll(client);
    EXPECT_EQ(client->getHistoryNames().count(), beforeMerging + 2);

    // Removing a gesture ends it and keeps the values; the history stays.
    const int historyLength = client->getHistoryNames().count();
    base->edits.clear();
    const std::int32_t removed = client->createUndoData("Gone", false, -1);
    update.elementOffset = 0;
    update.elementCount = 1;
    client->changeParam(pairId, update, removed);
    client->removeUndoData(removed);
    EXPECT_EQ(base->edits, (std::vector<std::string>{"start 0:0", "end 0:0"}));
    EXPECT_EQ(pair->getValues().getGroupValues(0)[0], 10);
    poll(client);
    EXPECT_EQ(client->getHistoryNames().count(), historyLength);

    // "set-undo-history-pos" through the base gives the values back.
    CParamMessageWriter writer("set-undo-history-pos");
    writer.writeInt(0);
    CParamMessage message;
    writer.take(message);
    CMemoryReader reader(message);
    EXPECT_EQ(takeFirstLine(baseConnector->processClientData(reader)), "");
    EXPECT_EQ(pair->getValues().getElementCount(0), 1);
    EXPECT_EQ(pair->getValues().getGroupValues(0)[0], 1);
    EXPECT_EQ(text(name->getString(0, 0)), "Gray") << "the scheme's name comes back with the values";
}

TEST_F(ParamLink, CutShortMessagesGiveTheReadersError)
{
    const struct {
        const char* eventName;
        int fieldBytes; // bytes of zeros after the name
        const char* error;
    } cases[] = {
        {"listen-param", 2, "Premature end of memory resource while reading (pos 16, count 4, size 18)."},
        {"create-undo-data", 6, "Premature end of memory resource while reading (pos 24, count 4, size 26)."},
        {"reset-param", 19, "Premature end of memory resource while reading (pos 31, count 4, size 34)."},
        {"no-such-event", 0, "Unknown event 'no-such-event'."},
    };
    for (const auto& testCase : cases) {
        CParamMessageWriter writer(testCase.eventName);
        for (int index = 0; index < testCase.fieldBytes; ++index)
            writer.check(writer.getStream().write("\0", 1));
        CParamMessage message;
        writer.take(message);
        CMemoryReader reader(message);
        EXPECT_EQ(takeFirstLine(baseConnector->processClientData(reader)), testCase.error) << testCase.eventName;
    }
    // A string over 61440 bytes is refused by the reader.
    CParamMessageWriter writer("listen-param");
    const std::int32_t tooLong = 61441;
    writer.check(writer.getStream().write(&tooLong, 4));
    CParamMessage message;
    writer.take(message);
    CMemoryReader reader(message);
    EXPECT_EQ(takeFirstLine(baseConnector->processClientData(reader)), "String length 61441 too long in readString().");
}

TEST_F(ParamLink, QueuesPerClient)
{
    CParamMessage message;
    auto made = [&] {
        CParamMessageWriter writer("update-undo-history");
        writer.writeInt(0);
        writer.writeInt(0);
        writer.take(message);
    };
    made();
    baseConnector->sendToClient(-1, message);
    EXPECT_EQ(message.size(), 31) << "no client registered: dropped, the buffer not taken";
    CParamInterfaceClient* clients[] = {addClient("1"), addClient("2"), addClient("3")};
    for (CParamInterfaceClient* client : clients)
        poll(client);
    const std::string bytes = std::string(reinterpret_cast<const char*>(message.data()), std::size_t(message.size()));
    baseConnector->sendToClient(-1, message);
    EXPECT_EQ(message.size(), 0) << "the last client takes the buffer";
    for (std::int32_t clientId = 0; clientId < 3; ++clientId) {
        CParamMessage queued;
        ASSERT_TRUE(baseConnector->takeQueued(clientId, queued));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(queued.data()), std::size_t(queued.size())), bytes);
    }
    made();
    baseConnector->sendToClient(5, message);
    EXPECT_EQ(message.size(), 31) << "client 5 is not registered";
    // Detaching a client connector deletes its queue.
    baseConnector->sendToClient(2, message);
    CObject::destroyObject(clients[2]);
    CObject::destroyObject(root->findObject("ui.connector3"));
    made();
    baseConnector->sendToClient(2, message);
    CParamMessage queued;
    EXPECT_FALSE(baseConnector->takeQueued(2, queued));
}

// Below every event bridge the connector's own event never reaches it: everything it fetched would
// wait for ever. It is refused, and takes no client id, so the base queues nothing for it.
TEST_F(ParamLink, AClientConnectorBelowNoEventBridgeIsRefused)
{
    std::string error;
    buildObject(plugin, "other:param-interface-client-connector-uni", "stranded",
                {{"base-connector", "plugin.base-connector"}}, &error);
    EXPECT_NE(error.find("Unable to locate a suitable event bridge."), std::string::npos) << error;
    CParamMessageWriter writer("update-undo-history");
    writer.writeInt(0);
    writer.writeInt(0);
    CParamMessage message;
    writer.take(message);
    baseConnector->sendToClient(-1, message);
    EXPECT_EQ(message.size(), 31) << "no client registered: dropped";
    EXPECT_EQ(addClient("1")->getClientId(), 0);
}

TEST_F(ParamLink, ARunGoesOnAfterAFailingMessageAndKeepsItsOrder)
{
    CParamInterfaceClient* client = addClient("1");
    poll(client);
    RecordingListener listener;
    const std::int32_t pairId = client->listenParam("plugin.c.pair", listener);
    CParamMessage first, broken, third;
    ASSERT_TRUE(baseConnector->takeQueued(0, first));
    ASSERT_TRUE(baseConnector->takeQueued(0, third));
    CParamMessageWriter writer("update-param");
    writer.writeInt(pairId);
    writer.take(broken);
    listener.calls.clear();
    LogRecorder log;
    // Received on another thread, the three wait together and run as one batch on this one.
    CParamInterfaceClientConnector* connector = client->getConnector();
    std::thread receiver([&] {
        connector->receiveBaseData(first);
        connector->receiveBaseData(broken);
        connector->receiveBaseData(third);
    });
    receiver.join();
    EXPECT_TRUE(listener.calls.empty());
    eventtest::pumpMessages();
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"info audio.defs.pair", "param g9999 n1 1 2", "param g0 n1 1 2"}))
        << "the third runs";
    EXPECT_NE(logText(log).find("Premature end of memory resource"), std::string::npos);
}

TEST_F(ParamLink, APollInsideAHandlerKeepsTheOrder)
{
    // A listener that fetches more inside its handler (as a bridge's send does) and records after.
    struct PollingListener : RecordingListener {
        CErrorChain* updateParamInfo(CMemoryReader& message) override
        {
            if (client)
                discardError(client->getConnector()->pollBaseData());
            return RecordingListener::updateParamInfo(message);
        }
        CParamInterfaceClient* client = nullptr;
    } listener;
    CParamInterfaceClient* client = addClient("1");
    poll(client);
    client->listenParam("plugin.c.pair", listener);
    client->listenParam("plugin.c.unknown", listener);
    listener.client = client;
    poll(client);
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"info audio.defs.pair", "param g9999 n1 1 2", "param g0 n1 1 2",
                                                        "param g1 n1 3 4", "info none"}));
}

TEST_F(ParamLink, IdsWrapWithinTheirClient)
{
    addClient("1");
    CParamInterfaceClient* second = addClient("2");
    baseConnector->setBaseObject(nullptr); // requests now fail at once: only the ids are of interest
    const std::int32_t kept = second->createUndoData("Kept", false, -1);
    EXPECT_EQ(kept, 65537);
    for (int count = 2; count <= 65535; ++count) {
        const std::int32_t id = second->createUndoData("Gone", false, -1);
        ASSERT_EQ(id >> 16, 1) << count;
        second->removeUndoData(id);
    }
    EXPECT_EQ(second->createUndoData("Next", false, -1), 65538) << "past 65535 the count wraps, skipping held ids";
}

TEST_F(ParamLink, OneTimerWhateverTheRate)
{
    objecttest::ensureCreator("core:timer", createObject<CTimerQueued>, CTimerQueued::registerHandlers);
    CParamInterfaceClient* client = addClient("1");
    auto* connector = static_cast<CParamInterfaceClientConnectorUni*>(client->getConnector());
    ASSERT_EQ(takeFirstLine(connector->setAttrText("timer-tag", "core:timer", true)), "");
    ASSERT_EQ(takeFirstLine(connector->setAttrDouble("fps", 30, true)), "");
    CObject* timer = connector->getTimer();
    ASSERT_NE(timer, nullptr);
    ASSERT_EQ(takeFirstLine(connector->setAttrDouble("fps", 60, true)), "");
    EXPECT_EQ(connector->getTimer(), timer);
    EXPECT_EQ(connector->getChildren().count(), 1);
    EXPECT_DOUBLE_EQ(timer->getAttrDouble("fps"), 60);

    // The loop's ticks drain the queue: a reply waits until the timer fetches it.
    RecordingListener listener;
    client->listenParam("plugin.c.pair", listener);
    ASSERT_TRUE(listener.calls.empty());
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (listener.calls.size() < 4 && std::chrono::steady_clock::now() < end) {
        eventtest::pumpMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"info audio.defs.pair", "param g9999 n1 1 2", "param g0 n1 1 2",
                                                        "param g1 n1 3 4"}));
}

// A peer placed before the connector it uses in the tree is destroyed after it: its sends fail and
// its shut-down (which unlistens and leaves the connector) finds no connector, instead of a freed one.
TEST_F(ParamLink, AnEndOutlivingTheConnectorItUsesSendsNothing)
{
    CParamInterfaceClient* client = addClient("1");
    RecordingListener listener;
    client->listenParam("plugin.c.pair", listener);
    poll(client);
    ASSERT_FALSE(listener.calls.empty());
    const auto request = [&] {
        CParamMessageWriter writer("request-undo-history");
        writer.writeInt(client->getClientId());
        return client->sendMessage(writer);
    };
    EXPECT_TRUE(request());
    // The base's connector first: the base cannot answer and the client's sends fail.
    CObject::destroyObject(baseConnector);
    EXPECT_FALSE(request());
    EXPECT_EQ(base->getConnector(), nullptr);
    base->sendUndoHistory(client->getClientId());
    // Then the client's own connector.
    CObject::destroyObject(client->getConnector());
    EXPECT_EQ(client->getConnector(), nullptr);
    EXPECT_FALSE(request());
}

} // namespace
