// The parameter link as the program builds it: the embedded data sets started in a forked child
// as the program starts (its main window on a display of the test's own) with a temporary
// application-data folder, the audio interface client answered by its base: the counts it asks
// for, a palette listener, an undo gesture on the palette, the history moved back, and the colour
// state fetched as a preset, kept in a preset file and activated again.
#include "ChildProcess.h"

#include "Apps/zentrova/AppCreatorTable.h"
#include "Apps/zentrova/NativeClasses.h"
#include "Audio/CAudioInterfaceClient.h"
#include "Audio/CAudioParamStorage.h"
#include "Audio/CAudioPreset.h"
#include "Core/App/Application.h"
#include "Core/App/CAppData.h"
#include "Core/App/CApplication.h"
#include "Core/Objects/CObject.h"
#include "Core/Streams/CFileWriter.h"
#include "Core/Streams/CompressedRecord.h"
#include "Other/ParamInterface/CParamMessage.h"

#include "support/TempFolder.h"
#include "XvfbServer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

using namespace qlx;
using namespace zentrova_test;

namespace {

// Prints what the bridge's kind of listener receives: the info's presence, then each update.
struct PrintingListener : CParamInterfaceParamListener {
    CErrorChain* updateParamInfo(CMemoryReader& message) override
    {
        bool hasInfo = false;
        if (CErrorChain* error = readMessageFlag(message, hasInfo))
            return error;
        std::printf("info %d\n", int(hasInfo));
        return nullptr;
    }
    void updateParam(const CAudioParamUpdate& update) override
    {
        std::printf("values g%d n%d\n", int(update.group), int(update.elementCount));
    }
};

// In the child: the user-interface tree, one poll, and the client's values and the listener's
// calls on standard output.
CErrorChain* printAfterPoll(CCommandLine&)
{
    CObject* root = nullptr;
    if (CErrorChain* error = getApplication()->initRootObject(root, "UserInterface.xml"))
        return error;
    CAudioInterfaceClient* client = nullptr;
    CErrorChain* error = root->findObjectChecked(client, "ui.interface-client");
    PrintingListener listener;
    if (!error) {
        client->listenParam("plugin.modMain.uicolor-params.palette", listener);
        error = client->getConnector()->pollBaseData();
    }
    if (!error)
        std::printf("counts %u %u %u %u %u %.0f\n", client->internalChannelCount, client->groupCount,
                    client->inputChannelCount, client->outputChannelCount, client->thirdChannelCount,
                    client->sampleRate);
    CObject::destroyObject(root);
    return error;
}

// Keeps the format a parameter's updates carry.
struct FormatListener : CParamInterfaceParamListener {
    CErrorChain* updateParamInfo(CMemoryReader& message) override
    {
        bool hasInfo = false;
        return readMessageFlag(message, hasInfo);
    }
    void updateParam(const CAudioParamUpdate& update) override { format = update.format; }
    CAudioParamFormat format;
};

// Keeps the preset a request brings.
struct PresetListener : CParamInterfaceRegistryListener {
    void onRegistryListen() override {}
    CErrorChain* receivePreset(std::int32_t requestId, CAudioPreset& preset) override
    {
        std::printf("preset %d %s\n", int(requestId), preset.getName().toUtf8().c_str());
        received.assign(preset);
        return nullptr;
    }
    CAudioPreset received;
};

// A palette value of one colour entry named name (version 1, the entry, the closing empty name).
CInlineBuf<std::uint8_t> paletteValue(const char* name)
{
    CWriteSeqBuffer out(256);
    const std::int32_t version = 1;
    const double numbers[3] = {0.25, 0.5, 1.0};
    const std::int32_t tones[3] = {0x336699, -1, -1};
    discardError(out.write(&version, 4));
    discardError(out.writeString(name));
    discardError(out.write(numbers, sizeof numbers));
    discardError(out.write(tones, sizeof tones));
    discardError(out.writeString(CFlexString()));
    CInlineBuf<std::uint8_t> value;
    out.takeData(value);
    return value;
}

// The palette's item in the store, named by which known value it equals; and the scheme's name.
void printItems(const char* when, const CInlineBuf<std::uint8_t>& initial)
{
    CInlineBuf<std::uint8_t> palette;
    CAppDataLocal::instance().read("uicolor-palette", palette, recordIdAppData, true);
    const auto equals = [&palette](const CInlineBuf<std::uint8_t>& value) {
        return palette.size() == value.size() && std::equal(value.begin(), value.end(), palette.begin());
    };
    CFlexString scheme;
    CAppDataLocal::instance().readString(scheme, "uicolor-name", "(none)");
    std::printf("%s: palette %s, name %s\n", when,
                equals(initial) ? "initial" : equals(paletteValue("RoadA")) ? "A" : equals(paletteValue("RoadB")) ? "B" : "other",
                scheme.toUtf8().c_str());
}

// The history as the client holds it: position and count of names, and the last name.
void printHistory(const CParamInterfaceClient& client)
{
    const COwnedArray<CFlexString>& names = client.getHistoryNames();
    std::printf("history %d of %d, last '%s'\n", int(client.getHistoryPosition()), int(names.count()),
                names.isEmpty() ? "" : names[names.count() - 1]->toUtf8().c_str());
}

// In the child: an undo gesture that changes the palette, the history moved back by the one
// message no control sends, and a preset round trip through a preset file.
CErrorChain* runUndoAndPresets(CCommandLine&, const std::string& presetFile)
{
    CObject* root = nullptr;
    if (CErrorChain* error = getApplication()->initRootObject(root, "UserInterface.xml"))
        return error;
    CAudioInterfaceClient* client = nullptr;
    CErrorChain* error = root->findObjectChecked(client, "ui.interface-client");
    if (error) {
        CObject::destroyObject(root);
        return error;
    }
    CParamInterfaceClientConnector& connector = *client->getConnector();
    FormatListener palette;
    PresetListener presets;
    const std::int32_t paletteId = client->listenParam("plugin.modMain.uicolor-params.palette", palette);
    std::int32_t registryId = 0;
    client->listenRegistry("plugin.param-registry-uicolor", presets, registryId);
    discardError(connector.pollBaseData());
    CInlineBuf<std::uint8_t> initial;
    CAppDataLocal::instance().read("uicolor-palette", initial, recordIdAppData, true);
    printItems("start", initial);

    const auto changePalette = [&](const char* name) {
        CAudioParamData items;
        CInlineBuf<std::uint8_t> value = paletteValue(name);
        const double item = items.addRaw(value);
        CAudioParamUpdate update;
        update.format = palette.format;
        update.elementCount = 1;
        update.isReplacing = true;
        update.values = &item;
        update.data = &items;
        const std::int32_t undoId = client->createUndoData("Palette change", false, -1);
        client->changeParam(paletteId, update, undoId);
        client->submitUndoData(undoId, "");
        discardError(connector.pollBaseData());
    };
    changePalette("RoadA");
    printItems("gesture", initial);
    printHistory(*client);

    CParamMessageWriter writer("set-undo-history-pos");
    writer.writeInt(client->getHistoryPosition() - 1);
    std::printf("set-undo-history-pos %d\n", int(client->sendMessage(writer)));
    discardError(connector.pollBaseData());
    printItems("undone", initial);
    printHistory(*client);

    // The state as a preset, kept in a preset file; a new change; the file's preset activated.
    client->requestPreset(registryId, 7, false, -1, -1);
    discardError(connector.pollBaseData());
    CFileWriter file;
    error = file.open(presetFile.c_str());
    if (!error)
        error = presets.received.writeFile(file);
    if (!error)
        error = file.close();
    CAudioPreset loaded;
    if (!error)
        error = loaded.loadFile(presetFile.c_str());
    if (!error) {
        changePalette("RoadB");
        printItems("changed", initial);
        printHistory(*client);
        std::printf("activate %d\n", int(client->activatePreset(registryId, loaded, -1)));
        discardError(connector.pollBaseData());
        printItems("activated", initial);
        printHistory(*client);
        loaded.setName("other:Gray");
        std::printf("activate other:Gray %d\n", int(client->activatePreset(registryId, loaded, -1)));
        discardError(connector.pollBaseData());
        printHistory(*client);
    }
    CObject::destroyObject(root);
    return error;
}

// Starts the program's set-up in a forked child on the server with a fresh application-data
// folder and runs body as its main.
ChildResult runProgramChild(const qlx::test::CXvfbServer& server, const testsupport::TempFolder& folder,
                            const std::function<CErrorChain*(CCommandLine&)>& body)
{
    static std::function<CErrorChain*(CCommandLine&)> sBody;
    sBody = body;
    return runInChild(
        [&folder, &server] {
            setenv("DISPLAY", server.displayName().c_str(), 1);
            CAppData* const stores[] = {&CAppDataLocal::instance(), &CAppDataGlobal::instance(), &CAppDataGroup::instance()};
            for (CAppData* store : stores)
                store->setBaseFolders((folder.path() / "program/").c_str(), (folder.path() / "user/").c_str());
            const char* const arguments[] = {"zentrova"};
            CApplicationSetup setup{programCreatorTables()};
            setup.initUserInterface = initNativeClasses;
            return runApplication(1, arguments, setup, [](CCommandLine& commandLine) { return sBody(commandLine); });
        },
        std::chrono::seconds(20));
}

} // namespace

TEST(ParamLinkRoad, TheClientHoldsTheBaseAnswersAndAPaletteListenerGetsInfoAndValues)
{
    qlx::test::CXvfbServer server;
    const std::string failure = server.start();
    ASSERT_EQ(failure, "");
    testsupport::TempFolder folder("param-link-road");
    const ChildResult result = runProgramChild(server, folder, printAfterPoll);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(result.output, "info 1\nvalues g0 n1\ncounts 1 1 1 1 0 44100\n") << result.errors;
}

TEST(ParamLinkRoad, AnUndoGestureTheHistoryAndAPresetFileRestoreTheColours)
{
    qlx::test::CXvfbServer server;
    const std::string failure = server.start();
    ASSERT_EQ(failure, "");
    testsupport::TempFolder folder("param-link-road");
    const std::string presetFile = folder / "Road.cpf";
    const ChildResult result = runProgramChild(
        server, folder, [&presetFile](CCommandLine& commandLine) { return runUndoAndPresets(commandLine, presetFile); });
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(result.output, "start: palette initial, name Gray\n"
                             // The change keeps the scheme's name; the palette's item is written.
                             "gesture: palette A, name Gray\n"
                             "history 1 of 2, last 'Palette change'\n"
                             "set-undo-history-pos 1\n"
                             "undone: palette initial, name Gray\n"
                             "history 0 of 2, last 'Palette change'\n"
                             "preset 7 uicolor:Gray\n"
                             "changed: palette B, name Gray\n"
                             "history 1 of 2, last 'Palette change'\n"
                             // The file's preset brings back both, as one more entry.
                             "activate 1\n"
                             "activated: palette initial, name Gray\n"
                             "history 2 of 3, last 'Colour scheme activate'\n"
                             "activate other:Gray 0\n"
                             "history 2 of 3, last 'Colour scheme activate'\n")
        << result.errors;
    EXPECT_TRUE(std::filesystem::is_regular_file(presetFile));
}
