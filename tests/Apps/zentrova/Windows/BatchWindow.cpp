// The batch window from the user-interface data set's template, headless: its labels, the order of
// its start checks and what it hands the process-manager window, and the folder the dialog picks.
// A stand-in main window gives the probed rate; "popup-toggle" is recorded instead of opening.
#include "Apps/zentrova/Windows/CBatchWindow.h"

#include "Apps/zentrova/LocalSettings.h"
#include "Apps/zentrova/WindowTemplates.h"
#include "Apps/zentrova/Windows/CProbedInput.h"
#include "Core/Objects/CSharedAttribute.h"
#include "UI/Dialogs/CFileDialog.h"

#include "support/EventTestSupport.h"
#include "support/FakeDialogPrograms.h"

#include <algorithm>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace qlx;
using objecttest::takeFirstLine;
using testsupport::text;

using Parameters = std::map<std::string, std::string>;

// Two bases give it two roles: as a CView it can stand in the object tree at "main.app", and as a
// CProbedInput it can answer for the input's rate. A plain view has only the first role, which the
// test of wrong main windows relies on.
class CTestMainWindow : public CView, public CProbedInput {
public:
    // Static, so a test sets the rate without reaching for the instance in the tree, and it can do
    // so before or after the window is made. With 0 the start skips its ratio check.
    static inline std::int32_t inputSampleRate = 0;
    std::int32_t getInputSampleRate() const override { return inputSampleRate; }
};

// Everything but the opening of popups is the real CBatchWindow. Both outcomes of a start, a
// message or the process manager, arrive as one "popup-toggle", so this single override sees them
// all.
class CTestBatchWindow : public CBatchWindow {
public:
    // One entry for each toggle, oldest first. It is static and outlives the window, so SetUp
    // clears it, and a test that counts toggles over several starts has to clear it itself.
    static inline std::vector<Parameters> toggles;

    CErrorChain* onPopupToggle(CAttrMap& parameters) override
    {
        // Keys and values are copied into strings of their own, so the record stays readable after
        // the event and its parameters are gone.
        Parameters kept;
        for (const auto& node : parameters)
            kept[text(node.key)] = text(node.value.getText());
        toggles.push_back(kept);
        // A null chain means success, so the caller carries on as if the popup had opened.
        return nullptr;
    }
};

// The local settings the window's template binds to, as the main window's data set has them.
std::string localData()
{
    std::string xml = R"(<core:object name="local-data">)";
    for (const char* item : {"batch-input-dir", "batch-prefix", "batch-suffix", "batch-delete-orig", "batch-scan-subdirs",
                             "resample-freq-value", "out-sample-rate", "bandwidth", "bit-depth"}) {
        const std::string name = item;
        // The bandwidth and the bit depth are shared under attributes of their own names, while
        // the other settings use "value". The template's bindings have to find the same attribute,
        // or the labels would not follow the stored settings.
        const std::string attribute = name == "bandwidth" || name == "bit-depth" ? name : "value";
        xml += R"(<core:shared-attribute name=")" + name + R"(" storage-type="local" attribute=")" + attribute +
               R"(" def-value=""/>)";
    }
    return xml + "</core:object>";
}

// Each test calls open() for a window, changes settings or the probed rate, sends an event and
// then reads what was recorded in CTestBatchWindow::toggles.
class BatchWindow : public controltest::ControlFixture {
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        // The test tags are registered before any markup is loaded, since open() names them in its
        // templates. The two test classes reuse the handlers of their bases: CView's for the main
        // window and CBatchWindow's for the batch window.
        objecttest::ensureCreator("core:shared-attribute", createObject<CSharedAttribute>, CSharedAttribute::registerHandlers);
        objecttest::ensureCreator("test:probed-main-window", createObject<CTestMainWindow>, CView::registerHandlers);
        objecttest::ensureCreator("test:batch-window", createObject<CTestBatchWindow>, CBatchWindow::registerHandlers);
        // Statics keep their values from one test to the next, so both are put back here.
        CTestMainWindow::inputSampleRate = 0;
        CTestBatchWindow::toggles.clear();
    }

    // The batch window made from the template under the main window, as the main window's "batch" makes it.
    CTestBatchWindow* open(const std::string& mainWindow = "main.app")
    {
        // The shared settings go in before load(), so that they are there when the batch window's
        // template binds to them.
        mUiObjects = localData();
        CView* root = load("", R"(width="600" height="400")",
                           apptest::headlessWindowTemplate("ui:batch-window", "test:batch-window") +
                               R"(<test:probed-main-window name="app"/><ui:view name="plain"/>)");
        if (!root)
            return nullptr;
        CAttrMap attributes;
        // Only the path is handed over here. A wrong one does not stop the window from being made;
        // it shows up when a batch is started.
        attributes.valueFor("main-window").setText(mainWindow.c_str());
        CObject* made = nullptr;
        EXPECT_EQ(takeFirstLine(root->createChild(made, "ui:batch-window", "batch", true, &attributes, nullptr)), "");
        // A failed creation or an object of another class both give null, which the callers check
        // before they go on.
        return dynamic_cast<CTestBatchWindow*>(made);
    }
    // The title of the message the last start opened, or the tag of the window it opened.
    static std::string lastOutcome()
    {
        if (CTestBatchWindow::toggles.empty())
            return "nothing";
        Parameters& last = CTestBatchWindow::toggles.back();
        // A message is told by its title, since all messages share the tag "ui:win-message"; other
        // windows are told by their tag. Reading with [] adds an empty entry for a missing key,
        // which is harmless in a recorded copy.
        return last["popup-tag"] == "ui:win-message" ? last["title"] : last["popup-tag"];
    }

    apptest::LocalSettings settings;
};

TEST_F(BatchWindow, LabelsShowTheBandwidthAndBitDepth)
{
    CTestBatchWindow* window = open();
    ASSERT_NE(window, nullptr);
    // Each row sets one attribute and reads the label derived from it. Values are rounded to whole
    // numbers first: 94.5 gives 95%, and 31.6 becomes 32 and so gets the "(float)" of 32 bits. An
    // empty text counts as 0.
    const struct {
        const char* attribute;
        const char* value;
        const char* label;
        const char* expected;
    } cases[] = {
        {"bandwidth-value", "94.5", "bandwidth", "95%"},
        {"bandwidth-value", "99", "bandwidth", "99%"},
        {"bandwidth-value", "", "bandwidth", "0%"},
        // A typed setting far beyond the integers is clamped, not converted out of range.
        {"bandwidth-value", "1e300", "bandwidth", "2147483647%"},
        {"out-bit-depth-value", "0", "out-bit-depth", "Original"},
        {"out-bit-depth-value", "8", "out-bit-depth", "8 bit"},
        {"out-bit-depth-value", "24", "out-bit-depth", "24 bit"},
        {"out-bit-depth-value", "32", "out-bit-depth", "32 bit (float)"},
        {"out-bit-depth-value", "64", "out-bit-depth", "64 bit (float)"},
        {"out-bit-depth-value", "31.6", "out-bit-depth", "32 bit (float)"},
        {"out-bit-depth-value", "-8", "out-bit-depth", "-8 bit"},
        {"out-bit-depth-value", "-1e300", "out-bit-depth", "-2147483648 bit"},
    };
    // All rows run on the same window, so the last value of each attribute stays in force for the
    // caption checks after the loop.
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.attribute) + " " + test.value);
        ASSERT_EQ(takeFirstLine(window->setAttrText(test.attribute, test.value, true)), "");
        EXPECT_EQ(text(window->getAttrString(test.label)), test.expected);
    }
    // The captions of the template show the labels.
    EXPECT_EQ(text(window->findObject(".settings.bit-depth.value")->getAttrString("title")), "-2147483648 bit");
    // The last bandwidth row was "1e300", so the caption shows the clamped value.
    EXPECT_EQ(text(window->findObject(".settings.bandwidth.value")->getAttrString("title")), "2147483647%");
}

TEST_F(BatchWindow, TheLabelsFollowTheStoredSettings)
{
    // Stored before the window is made: the labels have to be right from the first binding,
    // without any change event.
    settings.set("bandwidth", "94.5");
    settings.set("bit-depth", "24");
    CTestBatchWindow* window = open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(text(window->getAttrString("bandwidth")), "95%");
    EXPECT_EQ(text(window->getAttrString("out-bit-depth")), "24 bit");
}

TEST_F(BatchWindow, StartChecksRunInOrderAndTheFirstFailureNamesItsMessage)
{
    CTestBatchWindow* window = open();
    ASSERT_NE(window, nullptr);
    // Rows with several bad values pin the order. The first has no folder and two zero rates, yet
    // names the folder; "48000.5" with frequency 0 names the output rate. The limit is a factor of
    // 1024 either way: 44100 / 1024 = 43.06640625 and 44100 * 1024 = 45158400 still pass, while 43
    // (a ratio of about 1025.6) and 45158401 fail. Both hexadecimal spellings of 8000 are
    // accepted, and so is a decimal comma in the frequency.
    const struct {
        const char* folder;
        const char* outRate;
        const char* frequency;
        std::int32_t inputRate;
        const char* expected;
    } cases[] = {
        {"", "0", "0", 44100, "No input file selected"}, // the folder comes before the rates
        {"/music", "0x1F40", "8000", 44100, "ui:process-manager-window"},
        {"/music", "#1F40", "8000", 44100, "ui:process-manager-window"},
        {"/music", "48000.5", "0", 44100, "Output samplerate is invalid"},
        {"/music", "", "44100", 0, "Output samplerate is invalid"},
        {"/music", "0", "44100", 0, "Output samplerate is invalid"},
        {"/music", "-44100", "44100", 0, "Output samplerate is invalid"},
        // Beyond 2^31 - 1 a rate would wrap to a small one ("4294967297" to 1 Hz): no number.
        {"/music", "4294967297", "44100", 0, "Output samplerate is invalid"},
        {"/music", "0x10000BB80", "44100", 0, "Output samplerate is invalid"},
        {"/music", "44100", "44100,5", 44100, "ui:process-manager-window"},
        {"/music", "44100", "0", 44100, "Resampling samplerate is invalid"},
        {"/music", "44100", "-5", 44100, "Resampling samplerate is invalid"},
        {"/music", "44100", "5x", 44100, "Resampling samplerate is invalid"},
        {"/music", "44100", "43", 44100, "Output samplerate is out of range"},
        {"/music", "44100", "43.06640625", 44100, "ui:process-manager-window"}, // exactly 1024 times
        {"/music", "44100", "45158400", 44100, "ui:process-manager-window"},
        {"/music", "44100", "45158401", 44100, "Output samplerate is out of range"},
        {"/music", "44100", "1", 0, "ui:process-manager-window"}, // nothing probed: no ratio
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.folder) + " " + test.outRate + " " + test.frequency);
        // The settings change under the open window, so each start has to work with the values as
        // they are at that moment.
        settings.set("batch-input-dir", test.folder);
        settings.set("out-sample-rate", test.outRate);
        settings.set("resample-freq-value", test.frequency);
        CTestMainWindow::inputSampleRate = test.inputRate;
        // Cleared for each row, so the count below proves that one start opens exactly one thing
        // and stops at its first failure.
        CTestBatchWindow::toggles.clear();
        // A failed check is told to the user by a message; the event itself still succeeds with an
        // empty error.
        ASSERT_EQ(takeFirstLine(window->runEvent("perform-batch")), "");
        ASSERT_EQ(CTestBatchWindow::toggles.size(), 1u);
        EXPECT_EQ(lastOutcome(), test.expected);
    }
}

TEST_F(BatchWindow, AStartOpensTheProcessManagerInBatchMode)
{
    settings.set("batch-input-dir", "/music");
    CTestBatchWindow* window = open();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(takeFirstLine(window->runEvent("perform-batch")), "");
    ASSERT_EQ(CTestBatchWindow::toggles.size(), 1u);
    // This reference points into the vector and may dangle once another toggle is added, so it is
    // used only before the next start.
    Parameters& opened = CTestBatchWindow::toggles[0];
    EXPECT_EQ(opened["popup-tag"], "ui:process-manager-window");
    EXPECT_EQ(opened["is-popup-toggle-always-create"], "1");
    EXPECT_EQ(opened["main-window"], "main.app");
    EXPECT_EQ(opened["batch-window"], text(window->getFullName()));
    EXPECT_EQ(opened["is-batch"], "1");
    EXPECT_EQ(opened["title"], "Batch Processing");

    // A message: the data set's texts, left-aligned, owned by the batch window.
    settings.set("batch-input-dir", "");
    ASSERT_EQ(takeFirstLine(window->runEvent("perform-batch")), "");
    Parameters& message = CTestBatchWindow::toggles.back();
    EXPECT_EQ(message["title-message"], "Please, specify any valid audio file from the source folder first!");
    EXPECT_EQ(message["text-alignment"], "left");
    EXPECT_EQ(message["owner-window"], text(window->getFullName()));

    // The event for an empty scan shows its message directly, without running the start checks.
    ASSERT_EQ(takeFirstLine(window->runEvent("no-files-to-process")), "");
    EXPECT_EQ(lastOutcome(), "No files to process");
}

// The messages of the rate checks name the fields by the captions the window shows them with.
TEST_F(BatchWindow, TheRateMessagesNameTheFieldsByTheirCaptions)
{
    settings.set("batch-input-dir", "/music");
    CTestBatchWindow* window = open();
    ASSERT_NE(window, nullptr);
    // The messages quote these captions without their colon, so a renamed caption has to be
    // changed in both places.
    for (const auto& [path, caption] : {std::pair{".settings.resample-freq.caption", "Resample to Hz:"},
                                        std::pair{".settings.out-sample-rate.caption", "Set sample Hz:"}}) {
        const CObject* label = window->findObject(path);
        ASSERT_NE(label, nullptr) << path;
        EXPECT_EQ(text(label->getAttrString("title")), caption);
    }
    const struct {
        const char* outRate;
        const char* frequency;
        const char* message;
    } cases[] = {
        {"0", "44100", "The value under [B]Set sample Hz[/B] must be a positive integer number!"},
        {"44100", "0", "The value under [B]Resample to Hz[/B] must be a positive number!"},
        {"44100", "43", "The value under [B]Set sample Hz[/B] cannot be more than 1024 times greater or lesser than the "
                        "original sample rate!"},
    };
    // A probed rate is needed for the third row: with 0 the ratio would not be checked. 44100
    // against 43 is about 1025.6 times, just over the limit.
    CTestMainWindow::inputSampleRate = 44100;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.message);
        settings.set("out-sample-rate", test.outRate);
        settings.set("resample-freq-value", test.frequency);
        ASSERT_EQ(takeFirstLine(window->runEvent("perform-batch")), "");
        ASSERT_FALSE(CTestBatchWindow::toggles.empty());
        EXPECT_EQ(CTestBatchWindow::toggles.back()["title-message"], test.message);
    }
}

TEST_F(BatchWindow, AMissingOrWrongMainWindowIsAnErrorAndOpensNothing)
{
    settings.set("batch-input-dir", "/music");
    // The three ways a path can fail: empty, naming no object, and naming an object that is a view
    // but no CProbedInput.
    const struct {
        const char* path;
        const char* expected;
    } cases[] = {
        {"", "Object name attribute 'main-window' cannot be empty."},
        {"ui.none", "Name attribute 'main-window' refers to a non-existent object 'ui.none' ('ui.none')"},
        {"main.plain", "Name attribute 'main-window' refers to object 'main.plain' ('main.plain') of incompatible type."},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.path);
        // The tree of the previous row goes first, so that each row starts with a single "main".
        destroyTrees();
        CTestBatchWindow* window = open(test.path);
        ASSERT_NE(window, nullptr);
        // Unlike a failed start check, this comes back as the event's error and not as a message,
        // so nothing may have been toggled.
        EXPECT_EQ(takeFirstLine(window->runEvent("perform-batch")), test.expected);
        EXPECT_TRUE(CTestBatchWindow::toggles.empty());
    }
}

TEST_F(BatchWindow, TheFolderPickedInTheDialogIsStoredAtOnce)
{
    settings.set("batch-input-dir", "/old");
    CTestBatchWindow* window = open();
    ASSERT_NE(window, nullptr);
    CAttrMap result;
    result.valueFor("path").setText("/music/new");
    // The dialog's result is sent by hand, so this covers only the storing; the test below goes
    // through the dialog as well.
    ASSERT_EQ(takeFirstLine(window->sendEvent("on-browse-input-dir", result)), "");
    CFlexString stored;
    // Read from the store and not from the window, since an attribute alone would not prove that
    // the folder was saved.
    CAppDataLocal::instance().readString(stored, "batch-input-dir", "");
    EXPECT_EQ(text(stored), "/music/new");
}

// Browse asks the dialog program for a folder, starting in the stored one; a pick is stored at
// once, a cancelled dialog stores nothing.
TEST_F(BatchWindow, BrowseStartsInTheStoredFolderAndOnlyAPickIsStored)
{
    ASSERT_EQ(takeFirstLine(CFileDialog::init("zentrova batch test ")), "");
    test::CFakeDialogPrograms programs;
    // Declared after the fake programs, so it is destroyed first and the service never refers to a
    // dead object.
    CScopedService<IDialogPrograms> scoped{programs};
    settings.set("batch-input-dir", "/old");
    CTestBatchWindow* window = open();
    ASSERT_NE(window, nullptr);
    const auto stored = [] {
        CFlexString value;
        CAppDataLocal::instance().readString(value, "batch-input-dir", "");
        return text(value);
    };
    // The outcome is an exit code of 0 and the program's output. The line break at its end must
    // not get into the stored path.
    programs.answers = {CDialogOutcome{0, "/music/picked\n"}};
    ASSERT_EQ(takeFirstLine(window->runEvent("browse-input-dir")), "");
    // The dialog's outcome is delivered by the message loop, so the stored folder is read only
    // after pumping.
    eventtest::pumpMessages();
    ASSERT_EQ(programs.commands.size(), 1u);
    const std::vector<std::string>& arguments = programs.commands[0].arguments;
    EXPECT_NE(std::find(arguments.begin(), arguments.end(), "--directory"), arguments.end());
    // The stored "/old" is passed with a slash at its end, which makes the dialog open inside the
    // folder instead of selecting it in its parent.
    EXPECT_NE(std::find(arguments.begin(), arguments.end(), "--filename=/old/"), arguments.end());
    EXPECT_EQ(stored(), "/music/picked");

    ASSERT_EQ(takeFirstLine(window->runEvent("browse-input-dir")), ""); // no answer: cancelled
    eventtest::pumpMessages();
    // The second command proves that the dialog was really asked again, so the unchanged folder is
    // due to the cancel.
    EXPECT_EQ(programs.commands.size(), 2u);
    EXPECT_EQ(stored(), "/music/picked");
    // Both the picked and the cancelled dialog have to be released once their outcome is in.
    EXPECT_EQ(CFileDialog::getPendingCount(), 0);
}

} // namespace
