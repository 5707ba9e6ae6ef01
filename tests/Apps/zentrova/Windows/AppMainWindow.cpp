// The main window headless: a root view of its class with plain views for its edit boxes, a list of
// standard rates, its named commands reported to a probe, and popups recorded instead of opened.
// Input files are made byte by byte in a temporary folder; the settings live in a local store of
// the test's own.
#include "Apps/zentrova/Windows/CAppMainWindow.h"

#include "Apps/zentrova/AppCreatorTable.h"
#include "Apps/zentrova/LocalSettings.h"
#include "Apps/zentrova/Settings/CConversionSettings.h"
#include "Core/Errors/CErrorChain.h"

#include "support/EventTestSupport.h"
#include "support/TempFolder.h"
#include "support/WaveTestFiles.h"
#include "UI/Views/ViewTestSupport.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>

namespace {

using namespace qlx;
using testsupport::text;
using wavetest::Bytes;

// Records each command the window runs ("command" names it) with its forwarded message.
class CCommandProbe : public CObject {
public:
    // Static because the probe object is made from markup inside the view tree, so tests have no
    // pointer to it. The list therefore outlives each tree and must be cleared before a test
    // counts on its content.
    static inline std::vector<std::string> shown;

    static void registerHandlers(CClassEventTable& table)
    {
        // Adds the handlers of the base class first, so the probe still answers what every CObject
        // answers besides its own event.
        CObject::registerHandlers(table);
        // This event name must match run-event in the markup that load() builds; with another name
        // the commands would run without leaving a record.
        table.addEvent<&CCommandProbe::onShown>("shown");
    }

private:
    // The parameters come from two places: "command" from the p- object tied to the command, and
    // "title-message" forwarded from the window's own event. Returning nullptr reports no error,
    // so the window's call carries on as after a command that succeeded.
    CErrorChain* onShown(CAttrMap& parameters)
    {
        std::string line = text(parameters.valueFor("command").getText());
        // Most commands carry no message, and then the line is the bare command name, such as
        // "error-no-input-file". With a message it becomes "error-opening-input-file: " plus the
        // text, which the failed probe test takes apart.
        const std::string message = text(parameters.valueFor("title-message").getText());
        if (!message.empty())
            line += ": " + message;
        shown.push_back(line);
        return nullptr;
    }
};

// The window with its popups recorded: "tag always-create main-window is-batch" per toggle.
class CRecordingMainWindow : public CAppMainWindow {
public:
    // Static for the same reason as the probe's list: one record for whichever window the current
    // tree holds. start() empties it before each run, while tests that call the handlers directly
    // clear it themselves.
    static inline std::vector<std::string> popups;
    static inline std::string lastMessage; // "title: title-message" of the last popup

    // Does not call the base method, so the toggle ends here and no popup view is made. Tests can
    // then check which window would open, and with which options, without a conversion ever
    // running.
    CErrorChain* onPopupToggle(CAttrMap& parameters) override
    {
        lastMessage = text(parameters.valueFor("title").getText()) + ": " +
                      text(parameters.valueFor("title-message").getText());
        // These two are looked up with findValue because a missing attribute has to stay distinct
        // from 0: missing is recorded as "-", a present one as its number.
        const CAttrValue* alwaysCreate = parameters.findValue("is-popup-toggle-always-create");
        const CAttrValue* isBatch = parameters.findValue("is-batch");
        // The order of the four fields is what the expected strings rely on. A single start gives
        // "ui:process-manager-window 1 main 0", while the batch window, opened without either
        // option, gives "ui:batch-window - main -". An empty main-window leaves two spaces in a
        // row.
        popups.push_back(text(parameters.valueFor("popup-tag").getText()) + " " +
                         (alwaysCreate ? std::to_string(alwaysCreate->getInt()) : "-") + " " +
                         text(parameters.valueFor("main-window").getText()) + " " +
                         (isBatch ? std::to_string(isBatch->getInt()) : "-"));
        return nullptr;
    }
};

// load() builds a parameter object and a view command for each name here. A command the window
// runs that is not in this list would reach no probe, and start() would answer "nothing" or a
// popup instead of its name.
const char* const kCommands[] = {"error-opening-input-file", "error-no-input-file",     "error-no-output-file",
                                 "error-bad-out-sample-rate", "error-bad-resample-freq", "error-sample-rate-out-of-range",
                                 "error-unsupported-file",    "error-no-input-file-batch"};

// A RIFF WAVE file of two frames in that format.
std::string waveFile(std::uint32_t tag, std::uint32_t bits, std::uint32_t rate)
{
    // Two channels of bits / 8 bytes each: 24 bits give 2 * 24 / 8 = 6 bytes a frame, so the data
    // chunk below holds 12 zero bytes.
    const std::uint32_t blockAlign = 2 * bits / 8;
    const Bytes bytes = wavetest::riffFile({wavetest::riffChunk("fmt ", wavetest::plainFormat(tag, 2, blockAlign, bits, rate)),
                                            wavetest::riffChunk("data", Bytes(2 * blockAlign))});
    return std::string(bytes.begin(), bytes.end());
}

// An AIFF file of one mono 16-bit frame whose header rate is that 80-bit extended value.
std::string aiffFile(long double rate)
{
    wavetest::ByteWriter extended;
    std::uint16_t exponent = 0x7FFF;
    std::uint64_t mantissa = 0x8000000000000000u;
    // The extended format stores an explicit leading one bit, so its mantissa counts from 1 up to
    // 2, while frexp returns a fraction from 0.5 up to 1. Scaling the fraction by 2^64 and
    // lowering the exponent by one makes up for that. For 44100 frexp gives 44100 / 65536 and 16,
    // so the exponent is 16 - 1 + 16383 = 16398 and the mantissa is 0xAC44 followed by 48 zero
    // bits.
    if (std::isfinite(rate)) {
        int binaryExponent = 0;
        const long double fraction = std::frexp(rate, &binaryExponent);
        exponent = std::uint16_t(binaryExponent - 1 + 16383);
        mantissa = std::uint64_t(std::ldexp(fraction, 64));
    }
    // Big-endian fields in the fixed order of a COMM chunk: channels (1), frame count in four
    // bytes (1), bits per sample (16), then the ten bytes of the rate. The loop below appends the
    // mantissa, highest byte first, for 18 bytes in all.
    Bytes comm = {0, 1, 0, 0, 0, 1, 0, 16, std::uint8_t(exponent >> 8), std::uint8_t(exponent)};
    for (int shift = 56; shift >= 0; shift -= 8)
        comm.push_back(std::uint8_t(mantissa >> shift));
    // Writes the four letters of the id without their terminating zero, then the body size in four
    // bytes, highest first, then the body. No pad byte is added, which holds only for bodies of
    // even size; those used here have 18, 10 and 48 bytes.
    const auto bigChunk = [](const char* id, const Bytes& body) {
        Bytes chunk(id, id + 4);
        for (int shift = 24; shift >= 0; shift -= 8)
            chunk.push_back(std::uint8_t(body.size() >> shift));
        chunk.insert(chunk.end(), body.begin(), body.end());
        return chunk;
    };
    Bytes content = {'A', 'I', 'F', 'F'};
    // The SSND body is 10 zero bytes: 8 for its offset and block size fields and 2 for the one
    // 16-bit sample. The chunks go in after the AIFF form type, and the FORM chunk made last wraps
    // them so that its size covers them all.
    for (const Bytes& chunk : {bigChunk("COMM", comm), bigChunk("SSND", Bytes(10))})
        content.insert(content.end(), chunk.begin(), chunk.end());
    Bytes file = bigChunk("FORM", content);
    return std::string(file.begin(), file.end());
}

// Gives each test a fresh settings store and folder, registers the classes the markup names, and
// offers helpers to load the window, give it an input file and start it. Tests usually change
// settings directly, as the edit boxes would, then call the window and compare what the two
// recorders hold.
class AppMainWindow : public viewtest::ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        // The table ends at a row whose tag is empty, so the loop needs no count. The
        // application's own classes are registered before the two test classes.
        for (const CCreatorEntry* row = appCreatorTable(); row->tag[0]; ++row)
            objecttest::ensureCreator(row->tag, row->create, row->registerHandlers);
        // Creates the recording class but registers the real window's handlers: the subclass adds
        // no event and only overrides a virtual method, so the code under test stays that of
        // CAppMainWindow.
        objecttest::ensureCreator("test:app-main-window", createObject<CRecordingMainWindow>, CAppMainWindow::registerHandlers);
        objecttest::ensureCreator("test:command-probe", createObject<CCommandProbe>, CCommandProbe::registerHandlers);
        // Both records are static and would otherwise carry over from the test that ran before in
        // the same process.
        CCommandProbe::shown.clear();
        CRecordingMainWindow::popups.clear();
        // Thirteen rates, so the valid list indices are 0 to 12. RateFieldsStayInStep depends on
        // both the order and the count: index 8 is 96000, index 12 is 384000 and index 13 is past
        // the end.
        std::string rates;
        for (const char* rate : {"8000", "11025", "16000", "22050", "32000", "44100", "48000", "88200", "96000",
                                 "176400", "192000", "352800", "384000"})
            rates += std::string(R"(<ui:textview-p name="r">)") + rate + "</ui:textview-p>";
        // Must be set before load(), whose markup refers to these objects as "ui.probe" and
        // "ui.rates". The plain object "not-a-list" exists so that a test can point the rate list
        // at something found but of the wrong type.
        mUiObjects = R"(<test:command-probe name="probe"/><ui:value-list-manual name="rates">)" + rates +
                     R"(</ui:value-list-manual><core:object name="not-a-list"/>)";
    }

    // The window "main" (its full name) with the attributes given in place of the defaults.
    CRecordingMainWindow* load(const std::string& listPath = "ui.rates", std::string* error = nullptr)
    {
        // For each command name X this makes p-X, which holds X as the attribute "command", and
        // c-X, which answers the event X by sending "shown" to the probe with those parameters.
        // The message title is passed on too, so that the probe can record the reason of a
        // failure.
        std::string commands;
        for (const char* command : kCommands)
            commands += std::string(R"(<core:object name="p-)") + command + R"("><ui:param-data name="c" attr="command" value=")" +
                        command + R"("/></core:object><ui:view-command name="c-)" + command + R"(" on-event=")" + command +
                        R"(" run-event="shown" run-event-target="ui.probe" run-event-params="^.p-)" + command +
                        R"(" run-event-forward-params="title-message"/>)";
        CView* root = ViewFixture::load(
            "",
            R"(path-input-file=".c.in" path-output-file=".c.out" path-resample-freq-value=".c.freq" path-resample-freq-list=")" +
                listPath +
                R"(" process-manager-window-tag="ui:process-manager-window" batch-window-tag="ui:batch-window")"
                R"( win-error-message-tag="ui:win-error-message" replace-question-tag="ui:replace-question")"
                R"( in-sample-rate="???" in-sample-depth="???")",
            R"(<ui:view name="c"><ui:view name="in"/><ui:view name="out"/><ui:view name="freq"/></ui:view>)" + commands,
            error, "test:app-main-window");
        // Gives nullptr both when the load failed and when the root has another class, so callers
        // check the result before using it.
        return dynamic_cast<CRecordingMainWindow*>(root);
    }
    static std::string setting(const char* name) { return text(CConversionSettings::readText(name, "(missing)")); }
    static std::string display(CAppMainWindow* window)
    {
        return text(window->getAttrString("in-sample-rate")) + " " + text(window->getAttrString("in-sample-depth"));
    }
    // The command the start ran, or the popup it opened.
    static std::string start(CAppMainWindow* window)
    {
        // Both records are emptied first, so the answer describes this start alone even when a
        // test starts the window many times.
        CCommandProbe::shown.clear();
        CRecordingMainWindow::popups.clear();
        EXPECT_EQ(testsupport::takeFirstLine(window->onPerformZentrova()), "");
        // A command wins over a popup: if a start did both, only the command would be returned. Of
        // several records the last one counts.
        if (!CCommandProbe::shown.empty())
            return CCommandProbe::shown.back();
        return CRecordingMainWindow::popups.empty() ? "nothing" : "popup " + CRecordingMainWindow::popups.back();
    }
    // With store set to false the file is handled as when the user edits the field: it is probed,
    // but the input and output names are not written to the settings.
    static void setInput(CAppMainWindow* window, const std::string& path, bool store = true)
    {
        EXPECT_EQ(testsupport::takeFirstLine(window->setInputFile(CFlexString::fromUtf8(path.data(), int(path.size())), store)), "");
    }

    apptest::LocalSettings settings;
    testsupport::TempFolder files{"main-window"};
};

TEST_F(AppMainWindow, StartChecksRunInOrderAndTheFirstFailureNamesItsCommand)
{
    struct Case {
        const char* input;
        const char* output;
        // An empty optional stands for a valid "44100", so a case spells out only the field it is
        // about.
        std::optional<const char*> outRate;
        std::optional<const char*> frequency;
        const char* expected;
    };
    const std::string pass = "popup ui:process-manager-window 1 main 0";
    // Each row has its earlier fields valid, so the expected command shows which check stopped the
    // start. The row with "abc" in both rate fields proves the order of those two: the output rate
    // is reported, not the frequency.
    const Case cases[] = {
        {"", "", {}, {}, "error-no-input-file"},
        {"", "x.wav", {}, {}, "error-no-input-file"},
        {"/in/a.wav", "", {}, {}, "error-no-output-file"},
        {"/in/a.wav", "/out.wav", {}, {}, pass.c_str()},
        {"/in/a.wav", "/out.wav", "0xAC44", {}, pass.c_str()},
        {"/in/a.wav", "/out.wav", "#10", {}, pass.c_str()},
        {"/in/a.wav", "/out.wav", "+44100", {}, "error-bad-out-sample-rate"},
        {"/in/a.wav", "/out.wav", "0", {}, "error-bad-out-sample-rate"},
        {"/in/a.wav", "/out.wav", "-1", {}, "error-bad-out-sample-rate"},
        {"/in/a.wav", "/out.wav", " 44100", {}, "error-bad-out-sample-rate"},
        {"/in/a.wav", "/out.wav", "44100.5", {}, "error-bad-out-sample-rate"},
        // Beyond int32 it is no number, not the wrapped 1 Hz.
        {"/in/a.wav", "/out.wav", "4294967297", {}, "error-bad-out-sample-rate"},
        {"/in/a.wav", "/out.wav", "abc", "abc", "error-bad-out-sample-rate"},
        {"/in/a.wav", "/out.wav", {}, "abc", "error-bad-resample-freq"},
        {"/in/a.wav", "/out.wav", {}, "0", "error-bad-resample-freq"},
        // Without a probe any positive frequency passes the range check.
        {"/in/a.wav", "/out.wav", {}, "1e9", pass.c_str()},
    };
    CAppMainWindow* window = load();
    ASSERT_NE(window, nullptr);
    for (const Case& c : cases) {
        // All four settings are written for every row, since the window is shared and a value left
        // from the row before would change the result. Writing the input name straight to the
        // settings avoids a probe, so no input rate is known here.
        settings.set("input-file", c.input);
        settings.set("output-file", c.output);
        settings.set("out-sample-rate", c.outRate.value_or("44100"));
        settings.set("resample-freq-value", c.frequency.value_or("44100"));
        EXPECT_EQ(start(window), c.expected) << c.input << " | " << c.output << " | " << c.outRate.value_or("-")
                                             << " | " << c.frequency.value_or("-");
    }
}

TEST_F(AppMainWindow, TheRangeCheckComparesTheFrequencyWithTheProbedRate)
{
    const std::string input = files.makeFile("in.wav", waveFile(1, 16, 44100));
    CAppMainWindow* window = load();
    ASSERT_NE(window, nullptr);
    // setInput also stored an output name in the temporary folder, where no such file exists. The
    // start therefore gets past the name checks and raises no question about replacing a file.
    setInput(window, input);
    ASSERT_EQ(window->getInputSampleRate(), 44100);
    const std::string pass = "popup ui:process-manager-window 1 main 0";
    // Both limits belong to the allowed range, a factor of 1024 up or down from the probed 44100.
    // The failing rows lie just outside: 45158401 is one above 45158400, and 43 is below
    // 43.06640625.
    const std::pair<std::string, std::string> cases[] = {
        {"45158400", pass}, // 1024 x 44100
        {"45158401", "error-sample-rate-out-of-range"},
        {"43.06640625", pass}, // 44100 / 1024
        {"43", "error-sample-rate-out-of-range"},
    };
    for (const auto& [frequency, expected] : cases) {
        settings.set("resample-freq-value", frequency);
        EXPECT_EQ(start(window), expected) << frequency;
    }
}

TEST_F(AppMainWindow, AFailedProbeIsReportedFirstUntilAGoodProbe)
{
    const std::string broken = files.makeFile("x.wav", "not audio");
    const std::string good = files.makeFile("good.wav", waveFile(1, 16, 48000));
    CAppMainWindow* window = load();
    ASSERT_NE(window, nullptr);
    setInput(window, broken);
    EXPECT_EQ(display(window), "??? ???");
    EXPECT_EQ(setting("input-file"), broken);
    // The output name is derived from the input name even though the file could not be read, but
    // the batch folder stays empty.
    EXPECT_EQ(setting("output-file"), files / "x_ztv.wav");
    EXPECT_EQ(setting("batch-input-dir"), "");
    const std::string report = start(window);
    // Finding the prefix at position 0 means the report starts with it. The reason after it
    // depends on the reader, so only its line ending is checked.
    EXPECT_EQ(report.rfind("error-opening-input-file: ", 0), 0u) << report;
    EXPECT_EQ(report.substr(report.size() - 2), "\r\n");
    // Emptying the field keeps the error; a good file clears it.
    setInput(window, "", false);
    EXPECT_EQ(start(window), report);
    setInput(window, good);
    EXPECT_EQ(window->getInputOpenError().length(), 0);
    EXPECT_EQ(start(window), "popup ui:process-manager-window 1 main 0");
}

TEST_F(AppMainWindow, AGoodProbeShowsRateAndContainerDepthAndStoresTheNames)
{
    struct Case {
        std::string name;
        std::string content;
        std::string display;
    };
    // The names and contents together cover an extension in capitals, integer and floating-point
    // WAVE formats, and rates with a fraction. Rates are rounded to the nearest whole number:
    // 44100.5 shows as 44101, and 44100.4990234375 as 44100.
    const Case cases[] = {
        {"Song.WAV", waveFile(1, 24, 48000), "48000 24 bit"},
        {"f32.wav", waveFile(3, 32, 44100), "44100 32 bit"},
        {"f64.wav", waveFile(3, 64, 96000), "96000 64 bit"},
        {"up.aif", aiffFile(44100.5L), "44101 16 bit"},
        {"down.aiff", aiffFile(44100.4990234375L), "44100 16 bit"},
        // Rates beyond int32 saturate instead of wrapping.
        {"huge.aif", aiffFile(1e30L), "2147483647 16 bit"},
    };
    CAppMainWindow* window = load();
    ASSERT_NE(window, nullptr);
    for (const Case& c : cases) {
        const std::string path = files.makeFile("sub/" + c.name, c.content);
        setInput(window, path);
        EXPECT_EQ(display(window), c.display) << c.name;
        // The shown attribute and the window's own number must agree, since one is what the user
        // sees and the other is what the range check uses.
        EXPECT_EQ(window->getAttrInt("in-sample-rate"), window->getInputSampleRate()) << c.name;
        EXPECT_EQ(setting("input-file"), path);
        // Only the text from the last dot on is replaced, so "sub/up.aif" becomes
        // "sub/up_ztv.wav": the output is named as WAVE whatever the input was.
        EXPECT_EQ(setting("output-file"), path.substr(0, path.rfind('.')) + "_ztv.wav") << c.name;
        EXPECT_EQ(setting("batch-input-dir"), files / "sub");
    }
}

TEST_F(AppMainWindow, UnsupportedNamesRunTheirCommandAndStoreNothing)
{
    const std::string good = files.makeFile("a.wav", waveFile(1, 16, 48000));
    CAppMainWindow* window = load();
    ASSERT_NE(window, nullptr);
    // "/dir.old/take" has its only dot in the folder, which must not be taken for an extension.
    for (const char* name : {"song.mp3", "/dir.old/take", "x.aifc", "noextension"}) {
        // A good file goes in before each bad name, so that the checks below see real values being
        // reset: the display, rate and batch folder are cleared, while the stored names remain
        // those of the good file.
        setInput(window, good);
        CCommandProbe::shown.clear();
        setInput(window, name);
        EXPECT_EQ(CCommandProbe::shown, std::vector<std::string>{"error-unsupported-file"}) << name;
        EXPECT_EQ(display(window), "??? ???");
        EXPECT_EQ(window->getInputSampleRate(), 0);
        EXPECT_EQ(setting("batch-input-dir"), "");
        EXPECT_EQ(setting("input-file"), good);
        EXPECT_EQ(setting("output-file"), files / "a_ztv.wav");
    }
}

TEST_F(AppMainWindow, TheStoredFileIsProbedAtLoadAndAnUnsupportedOneReportsOnceTheTreeRuns)
{
    const std::string good = files.makeFile("a.aif", aiffFile(22050));
    settings.set("input-file", good);
    settings.set("output-file", "/earlier/choice.wav");
    CAppMainWindow* window = load();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(display(window), "22050 16 bit");
    // Probing at load also derives the output name again, in place of the one stored earlier.
    EXPECT_EQ(setting("output-file"), files / "a_ztv.wav");
    destroyTrees();

    // Typed into the box, so stored without a check; the load must still succeed.
    settings.set("input-file", "song.mp3");
    std::string error;
    window = load("ui.rates", &error);
    ASSERT_NE(window, nullptr) << error;
    EXPECT_EQ(display(window), "??? ???");
    // During the load nothing may be reported yet; the command comes only when the message queue
    // runs, and then exactly once.
    EXPECT_TRUE(CCommandProbe::shown.empty());
    eventtest::pumpMessages();
    EXPECT_EQ(CCommandProbe::shown, std::vector<std::string>{"error-unsupported-file"});
}

TEST_F(AppMainWindow, TheRateListMustBeAValueList)
{
    std::string error;
    EXPECT_EQ(load("ui.not-a-list", &error), nullptr);
    EXPECT_NE(error.find("path-resample-freq-list' refers to object 'ui.not-a-list'"), std::string::npos) << error;
    EXPECT_NE(error.find("incompatible type"), std::string::npos) << error;
    // An empty path is refused with another message than a wrong type, so both ways of
    // misconfiguring the list are told apart.
    EXPECT_EQ(load("", &error), nullptr);
    EXPECT_NE(error.find("Object name attribute 'path-resample-freq-list' cannot be empty."), std::string::npos) << error;
}

TEST_F(AppMainWindow, EditingTheInputFieldProbesWithoutStoringNames)
{
    const std::string first = files.makeFile("first.wav", waveFile(1, 16, 32000));
    const std::string second = files.makeFile("second.wav", waveFile(1, 8, 11025));
    CAppMainWindow* window = load();
    ASSERT_NE(window, nullptr);
    setInput(window, first);
    // The box stores the text before it reports the change.
    settings.set("input-file", second);
    CAttrMap parameters;
    EXPECT_EQ(testsupport::takeFirstLine(window->findObject(".c.in")->sendEvent("editbox-text-changed", parameters)), "");
    EXPECT_EQ(display(window), "11025 8 bit");
    // Only the display follows the edit; the output name still belongs to the first file.
    EXPECT_EQ(setting("output-file"), files / "first_ztv.wav");
}

TEST_F(AppMainWindow, DialogResultsJoinFolderAndName)
{
    const std::string input = files.makeFile("d/in.wav", waveFile(1, 16, 44100));
    CAppMainWindow* window = load();
    ASSERT_NE(window, nullptr);
    CAttrMap opened;
    // The length includes the last slash, so the folder ends with it and joining is plain
    // concatenation of the two parts.
    opened.valueFor("path").setText(CFlexString::fromUtf8(input.data(), int(input.rfind('/') + 1)));
    opened.valueFor("filename").setText("in.wav");
    EXPECT_EQ(testsupport::takeFirstLine(window->sendEvent("on-browse-input-file", opened)), "");
    EXPECT_EQ(setting("input-file"), input);
    EXPECT_EQ(display(window), "44100 16 bit");
    CAttrMap saved;
    saved.valueFor("path").setText("/out/");
    saved.valueFor("filename").setText("mix.flac");
    EXPECT_EQ(testsupport::takeFirstLine(window->sendEvent("on-browse-output-file", saved)), "");
    EXPECT_EQ(setting("output-file"), "/out/mix.flac");
}

TEST_F(AppMainWindow, TheBatchCommandNeedsAProbedFolder)
{
    CAppMainWindow* window = load();
    ASSERT_NE(window, nullptr);
    // With no file probed there is no batch folder, so the command reports that and opens no
    // window. After the good file below the same call opens it.
    EXPECT_EQ(testsupport::takeFirstLine(window->onBatch()), "");
    EXPECT_EQ(CCommandProbe::shown, std::vector<std::string>{"error-no-input-file-batch"});
    EXPECT_TRUE(CRecordingMainWindow::popups.empty());
    setInput(window, files.makeFile("music/a.wav", waveFile(1, 16, 44100)));
    EXPECT_EQ(testsupport::takeFirstLine(window->onBatch()), "");
    EXPECT_EQ(CRecordingMainWindow::popups, std::vector<std::string>{"ui:batch-window - main -"});
}

TEST_F(AppMainWindow, RateFieldsStayInStep)
{
    CAppMainWindow* window = load();
    ASSERT_NE(window, nullptr);
    // The setting is an index into the rate list, read as a number and cut to a whole one: "12.9"
    // picks entry 12 and "5,5" entry 5, the comma being taken as a decimal point. Text that is no
    // number counts as 0 and gives 8000, while an index outside 0 to 12 empties both rate fields.
    const std::pair<const char*, const char*> picks[] = {
        {"8", "96000"}, {"0", "8000"}, {"13", ""}, {"-1", ""}, {"abc", "8000"}, {"12.9", "384000"}, {"5,5", "44100"},
        {"1e300", ""}, {"-1e300", ""},
    };
    for (const auto& [index, rate] : picks) {
        settings.set("resample-freq", index);
        EXPECT_EQ(testsupport::takeFirstLine(window->onResampleFreqChanged()), "");
        EXPECT_EQ(setting("resample-freq-value"), rate) << index;
        EXPECT_EQ(setting("out-sample-rate"), rate) << index;
    }
    // In this direction the typed frequency is cut, not rounded, to a whole output rate: "44100,9"
    // gives 44100 and "0.5" gives 0. Text that is no number gives -1, which the start check then
    // refuses, and a value too large stops at the int32 maximum.
    const std::pair<const char*, const char*> typed[] = {
        {"44100,9", "44100"}, {"0.5", "0"}, {"abc", "-1"}, {"1e5", "100000"}, {"1e300", "2147483647"},
    };
    for (const auto& [frequency, rate] : typed) {
        settings.set("resample-freq-value", frequency);
        CAttrMap parameters;
        EXPECT_EQ(testsupport::takeFirstLine(window->findObject(".c.freq")->sendEvent("editbox-text-changed", parameters)), "");
        EXPECT_EQ(setting("out-sample-rate"), rate) << frequency;
        // The text the user typed must stay as it is; only the output rate follows.
        EXPECT_EQ(setting("resample-freq-value"), frequency);
    }
}

// Settings that cannot be saved (a file where their folder would be) are still what the window and
// the start command use, and the user is told once, in the error window, with the folder and the
// system's reason.
TEST_F(AppMainWindow, SettingsThatCannotBeSavedAreToldOnceAndStillHold)
{
    const std::string folder = settings.storeFolder();
    // The parent has to exist for the blocking file to be written, and a file under the folder's
    // own name is what makes creating that folder fail. The stream is a temporary, so the file is
    // closed at the end of its statement.
    std::filesystem::create_directories(std::filesystem::path(folder).parent_path());
    std::ofstream(folder) << "in the way";
    CAppMainWindow* window = load();
    ASSERT_TRUE(window);
    CRecordingMainWindow::popups.clear();
    setInput(window, "/in/a.wav");
    // Another write after the failure, so that the single popup expected below shows that repeated
    // failures are not reported again.
    CConversionSettings::writeText("out-sample-rate", "48000");
    eventtest::pumpMessages();
    EXPECT_EQ(setting("output-file"), "/in/a_ztv.wav");
    EXPECT_EQ(setting("out-sample-rate"), "48000");
    EXPECT_EQ(CRecordingMainWindow::popups, std::vector<std::string>{"ui:win-error-message 1  -"});
    EXPECT_EQ(CRecordingMainWindow::lastMessage,
              "Settings cannot be saved: Settings cannot be saved in the folder '" + folder +
                  "/': Unable to create folder '" + folder + "/' (error 17: File exists). What you change holds "
                  "until the program ends.");
}

// An output file that exists is replaced only when the user says so: the start asks first, and
// "Replace" starts the conversion; a name chosen in the save dialog (which asked) is not asked again.
TEST_F(AppMainWindow, AnExistingOutputIsReplacedOnlyWhenTheUserSaysSo)
{
    const std::string output = files.makeFile("out.wav", "the user's earlier result");
    CAppMainWindow* window = load();
    ASSERT_TRUE(window);
    setInput(window, files.makeFile("a.wav", waveFile(1, 16, 44100)));
    // Has to come after setInput, which stores an output name of its own.
    settings.set("output-file", output);
    const std::string pass = "popup ui:process-manager-window 1 main 0";
    EXPECT_EQ(start(window), "popup ui:replace-question 1 main -");
    // The question is recorded without a title, hence the text that begins with a colon.
    EXPECT_EQ(CRecordingMainWindow::lastMessage, ": The file \"" + output + "\" exists. Replace it?");
    CRecordingMainWindow::popups.clear();
    EXPECT_EQ(testsupport::takeFirstLine(window->onReplaceOutputConfirmed()), "");
    EXPECT_EQ(CRecordingMainWindow::popups, std::vector<std::string>{"ui:process-manager-window 1 main 0"});
    // The answer covered one start only, so it does not turn into a standing permission.
    EXPECT_EQ(start(window), "popup ui:replace-question 1 main -") << "asked again at the next start";

    CAttrMap chosen;
    chosen.valueFor("path").setText(CFlexString::fromUtf8(files.path().string().c_str(), -1));
    chosen.valueFor("filename").setText("/out.wav");
    EXPECT_EQ(testsupport::takeFirstLine(window->onPerformBrowseOutputFile(chosen)), "");
    EXPECT_EQ(start(window), pass);
    // Since the process window was only recorded, nothing has written to the output, and the file
    // must hold its first content.
    EXPECT_EQ(testsupport::readWholeFile(output), "the user's earlier result");
}

// A confirmation covers the file that was there when the user gave it: a result the program writes
// under the name afterwards, or a name the dialog asked nothing about, is asked about at the start.
TEST_F(AppMainWindow, AConfirmationCoversOnlyTheFileThatWasConfirmed)
{
    CAppMainWindow* window = load();
    ASSERT_TRUE(window);
    setInput(window, files.makeFile("a.wav", waveFile(1, 16, 44100)));
    const std::string pass = "popup ui:process-manager-window 1 main 0";
    const std::string question = "popup ui:replace-question 1 main -";
    CAttrMap chosen;
    chosen.valueFor("path").setText(CFlexString::fromUtf8(files.path().string().c_str(), -1));
    chosen.valueFor("filename").setText("/out.wav");
    const std::string output = files.path().string() + "/out.wav";

    // No file there yet: the dialog asked nothing, and the first result is written.
    EXPECT_EQ(testsupport::takeFirstLine(window->onPerformBrowseOutputFile(chosen)), "");
    EXPECT_EQ(start(window), pass);
    // Stands in for the conversion, which does not run here: a file now appears under a name that
    // was free when the dialog closed.
    files.makeFile("out.wav", "the result of a.wav");
    EXPECT_EQ(start(window), question) << "the program's own result replaced without a question";

    // Confirmed in the dialog: one start converts over it, the next asks about its result.
    EXPECT_EQ(testsupport::takeFirstLine(window->onPerformBrowseOutputFile(chosen)), "");
    EXPECT_EQ(start(window), pass);
    // Removing and making the file again imitates a finished conversion, so that the file at that
    // name is no longer the one confirmed.
    std::filesystem::remove(output);
    files.makeFile("out.wav", "the result of the confirmed start");
    EXPECT_EQ(start(window), question);

    // The confirmed file itself, still there (the conversion cancelled before its end): the
    // confirmation was spent on the start that followed it.
    files.makeFile("kept.wav", "the file confirmed and kept");
    std::filesystem::rename(files.path() / "kept.wav", output);
    EXPECT_EQ(testsupport::takeFirstLine(window->onPerformBrowseOutputFile(chosen)), "");
    EXPECT_EQ(start(window), pass);
    // Nothing on disk changed between these two starts, so the question can only come from the
    // confirmation having been used up.
    EXPECT_EQ(start(window), question) << "one confirmation let two starts replace the file";

    // A file put there after the confirmation is not the confirmed one.
    EXPECT_EQ(testsupport::takeFirstLine(window->onPerformBrowseOutputFile(chosen)), "");
    const std::string moved = files.makeFile("other.wav", "another program's file");
    // The rename puts a different file under the confirmed name before any start, so the
    // confirmation is still unspent and yet must not apply.
    std::filesystem::rename(moved, output);
    EXPECT_EQ(start(window), question);
}

} // namespace
