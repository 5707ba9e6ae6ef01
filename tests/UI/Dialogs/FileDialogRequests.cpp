// The file dialog service on a scripted dialog program: what each request asks the program, what
// its answer sends, the remembered folders, and the loop that runs while a dialog is open.
#include "FileDialogSupport.h"

#include "support/DebugLogRecorder.h"
#include "Core/Streams/CompressedRecord.h"
#include "support/FakeDialogPrograms.h"

#include <algorithm>

namespace dialogtest {
namespace {

using Arguments = std::vector<std::string>;

// Drives the file dialog service with a scripted fake, so that each request's command line, result
// event and log lines can be compared exactly. makeRequest builds the request, the fixture's queue
// hands it over, and pump dispatches it; only then does the fake record a command and give back
// the next scripted outcome, and the event ends up in CResultProbe::results. The answers must be
// in place before pump runs. Tests that loop over cases clear the recorded commands each time, as
// they look at them by index.
CFileDialogRequest makeRequest(uint32_t mode, std::initializer_list<std::pair<const char*, const char*>> filters = {})
{
    CFileDialogRequest request;
    request.mode = mode;
    request.resultEvent = "on-result";
    for (const auto& [extension, description] : filters)
        request.filters.findOrInsert(extension)->value = description;
    return request;
}

bool contains(const Arguments& arguments, const std::string& argument)
{
    return std::find(arguments.begin(), arguments.end(), argument) != arguments.end();
}

Arguments filterArguments(const Arguments& arguments)
{
    Arguments filters;
    for (const std::string& argument : arguments)
        if (argument.starts_with("--file-filter="))
            filters.push_back(argument);
    return filters;
}

class FileDialogRequests : public DialogFixture {
protected:
    // Declared before scoped, so it is built first and destroyed last, and the reference given to
    // scoped stays valid for as long as scoped exists.
    test::CFakeDialogPrograms programs;
    CScopedService<IDialogPrograms> scoped{programs};
};

TEST_F(FileDialogRequests, ArgumentsAndResultsOfEachKindOfRequest)
{
    // Marks a case in which no event may arrive. It has an entry because an empty map already
    // means something else: the result is not compared.
    const Parameters none{{"<no event>", ""}};
    const struct {
        const char* name;
        CFileDialogRequest request;
        const char* output; // answered with exit 0
        Arguments expectedArguments; // after "zenity --file-selection"; empty: not checked
        Parameters expected;
    } cases[] = {
        {"save: unsafe characters become blanks, a colon stays",
         [] {
             CFileDialogRequest request = makeRequest(1);
             // Slash, star, question mark, bar, backslash, quote and both angle brackets are
             // replaced one for one, so "c?:d" turns into "c :d": the question mark becomes a
             // blank and the colon is kept.
             request.fileName = "a/b*c?:d|e\\f\"g>h<i.wav";
             return request;
         }(),
         "/out/x.wav\n", {"--save", "--filename=a b c :d e f g h i.wav", "--confirm-overwrite"},
         {{"filename", "x.wav"}, {"path", "/out/"}}},
        {"two filters: all supported first, key order, the first extension by default",
         makeRequest(0, {{"wav", "Wave sound files"}, {"aif", "AIFF sound files"}}), "/in/take1\n",
         {"--file-filter=All supported files | *.[aA][iI][fF] *.[wW][aA][vV]",
          "--file-filter=AIFF sound files (*.aif) | *.[aA][iI][fF]",
          "--file-filter=Wave sound files (*.wav) | *.[wW][aA][vV]"},
         {{"filename", "take1.aif"}, {"path", "/in/"}}},
        {"an upper-case extension is an extension", makeRequest(0, {{"wav", "W"}, {"aif", "A"}}), "/in/take1.WAV\n", {},
         {{"filename", "take1.WAV"}, {"path", "/in/"}}},
        {"a dot makes an extension", makeRequest(0, {{"wav", "W"}, {"aif", "A"}}), "/in/my.take\n", {},
         {{"filename", "my.take"}, {"path", "/in/"}}},
        {"one filter: no all-supported entry", makeRequest(0, {{"cpf", "Compressed preset files"}}), "/p/a.cpf\n",
         {"--file-filter=Compressed preset files (*.cpf) | *.[cC][pP][fF]"}, {{"filename", "a.cpf"}, {"path", "/p/"}}},
        {"multi-select, one file",
         [] {
             CFileDialogRequest request = makeRequest(0);
             // Even one chosen file is reported in the list form, with count and "0", since the
             // request and not the number of files decides the form.
             request.isMultiSelect = true;
             return request;
         }(),
         "/d/a.wav\n", {"--multiple", "--separator=\n"}, {{"count", "1"}, {"0", "a.wav"}, {"path", "/d/"}}},
        {"multi-select, three files in the dialog's order",
         [] {
             CFileDialogRequest request = makeRequest(0);
             request.isMultiSelect = true;
             return request;
         }(),
         "/d/c.wav\n/d/a.wav\n/d/b.wav\n", {},
         {{"count", "3"}, {"0", "c.wav"}, {"1", "a.wav"}, {"2", "b.wav"}, {"path", "/d/"}}},
        {"multi-select across folders: names from the common folder",
         [] {
             // The paths /d/x/a.wav and /d/y/b.wav share only /d/, so that is the path, and each
             // name keeps its part below it, as in x/a.wav.
             CFileDialogRequest request = makeRequest(0);
             request.isMultiSelect = true;
             return request;
         }(),
         "/d/x/a.wav\n/d/y/b.wav\n", {}, {{"count", "2"}, {"0", "x/a.wav"}, {"1", "y/b.wav"}, {"path", "/d/"}}},
        {"folder: an empty filename, the path without a final slash",
         [] {
             CFileDialogRequest request = makeRequest(2);
             // Given without a final slash, while the argument is expected with one,
             // --filename=/music/, which makes zenity open the folder itself rather than select an
             // entry called music in its parent.
             request.folder = "/music";
             return request;
         }(),
         "/music/in\n", {"--directory", "--filename=/music/"}, {{"filename", ""}, {"path", "/music/in"}}},
        {"folder that gives no path: nothing", makeRequest(2), "", {"--directory"}, none},
        {"extra attributes first; the result's names win",
         [] {
             CFileDialogRequest request = makeRequest(0);
             request.attributes.valueFor("slot").setInt(4);
             request.attributes.valueFor("path").setText("old");
             return request;
         }(),
         "/a/b.wav\n", {}, {{"slot", "4"}, {"filename", "b.wav"}, {"path", "/a/"}}},
        {"a name in UTF-16 reaches the program as UTF-8",
         [] {
             CFileDialogRequest request = makeRequest(1);
             // U+0160 takes two bytes in UTF-8, C5 A0, and U+266B three, E2 99 AB. The expected
             // result is left empty, as only the arguments matter here.
             request.fileName = CFlexString(u"\u0160um \u266B.wav");
             return request;
         }(),
         "/o/x.wav\n", {"--save", "--filename=\xC5\xA0um \xE2\x99\xAB.wav", "--confirm-overwrite"}, {}},
        {"a folder in UTF-16 is preselected whole, in UTF-8",
         [] {
             CFileDialogRequest request = makeRequest(2);
             // In the expected argument the literal is split before the d, since d is a hex digit
             // and would otherwise be read as part of the escape \xB3.
             request.folder = CFlexString(u"/\u0141\u00F3d\u017A");
             return request;
         }(),
         "/x\n", {"--directory", "--filename=/\xC5\x81\xC3\xB3" "d\xC5\xBA/"}, {{"filename", ""}, {"path", "/x"}}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        CResultProbe::results.clear();
        programs.commands.clear();
        programs.answers = {CDialogOutcome{0, test.output}};
        ASSERT_EQ(takeFirstLine(queue(test.request)), "");
        // Checked between queue and pump: queueing only leaves work for the loop, and the command
        // appears once pump dispatches it.
        EXPECT_TRUE(programs.commands.empty()) << "never inside the caller's handler";
        pump();
        ASSERT_EQ(programs.commands.size(), 1u);
        const Arguments& arguments = programs.commands[0].arguments;
        ASSERT_GE(arguments.size(), 2u);
        EXPECT_EQ(Arguments(arguments.begin(), arguments.begin() + 2), (Arguments{"zenity", "--file-selection"}));
        EXPECT_EQ(programs.commands[0].input, "");
        if (!test.expectedArguments.empty()) {
            Arguments rest(arguments.begin() + 2, arguments.end());
            // Such cases list only the filters, so the other arguments are taken out before the
            // comparison; a case without filters must match in full and in order.
            if (test.expectedArguments[0].starts_with("--file-filter="))
                rest = filterArguments(rest);
            EXPECT_EQ(rest, test.expectedArguments);
        }
        if (test.expected == none) {
            EXPECT_TRUE(CResultProbe::results.empty());
        } else if (!test.expected.empty()) {
            ASSERT_EQ(CResultProbe::results.size(), 1u);
            EXPECT_EQ(CResultProbe::results[0], test.expected);
        }
        EXPECT_EQ(CFileDialog::getPendingCount(), 0);
    }
}

TEST_F(FileDialogRequests, CancelledFailedInvalidAndMissingDialogsSendNothing)
{
    testsupport::DebugLogRecorder log;
    const struct {
        const char* name;
        uint32_t mode;
        int exitCode;
        EDialogProgram program;
        size_t runs;
        const char* logLine; // null: none
    } cases[] = {
        {"cancelled", 0, 1, EDialogProgram::zenity, 1, nullptr},
        {"failed", 1, 5, EDialogProgram::zenity, 1, "File dialog: zenity failed with exit code 5."},
        {"invalid mode", 3, 0, EDialogProgram::zenity, 0, "Invalid file dialog mode."},
        {"no dialog program", 0, 0, EDialogProgram::none, 0,
         "File dialog not shown: no dialog program (zenity, kdialog) or no display."},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        log.take();
        programs.commands.clear();
        programs.program = test.program;
        // Each case has a usable path as its output, so a request that was wrongly let through
        // would show up as an event.
        programs.answers = {CDialogOutcome{test.exitCode, "/a/b.wav\n"}};
        // Queueing returns no error even for the invalid mode 3; the refusal shows in the log and
        // in the missing command.
        ASSERT_EQ(takeFirstLine(queue(makeRequest(test.mode))), "");
        pump();
        EXPECT_EQ(programs.commands.size(), test.runs);
        EXPECT_TRUE(CResultProbe::results.empty());
        EXPECT_EQ(CFileDialog::getPendingCount(), 0) << "the helper and the entry are gone";
        const std::vector<std::string> lines = log.take();
        if (test.logLine) {
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines[0], test.logLine);
        } else {
            EXPECT_TRUE(lines.empty());
        }
    }
}

TEST_F(FileDialogRequests, TheFolderIsRememberedUnderTheKeyInTheLocalOrGlobalStore)
{
    const struct {
        // A leading slash selects the global store and is not part of the item's name:
        // /defpath-shared is kept there as defpath-shared, while defpath-preset goes to the local
        // store.
        const char* key;
        CAppData* store;
        const char* item;
    } cases[] = {
        {"defpath-preset", &CAppDataLocal::instance(), "defpath-preset"},
        {"/defpath-shared", &CAppDataGlobal::instance(), "defpath-shared"},
    };
    testsupport::TempFolder files("dialog-files");
    const std::string folder = files.path().string();
    for (const auto& test : cases) {
        SCOPED_TRACE(test.key);
        CFileDialogRequest request = makeRequest(0);
        request.appDataKey = test.key;
        programs.commands.clear();
        // The first run picks a file and so sets the folder; the second is cancelled, since it is
        // needed only for the start folder in its arguments.
        programs.answers = {CDialogOutcome{0, folder + "/one.wav\n"}, CDialogOutcome{1, ""}};
        ASSERT_EQ(takeFirstLine(queue(request)), "");
        pump();
        CInlineBuf<std::uint8_t> payload;
        test.store->read(test.item, payload, recordIdAppData, true);
        EXPECT_GT(payload.size(), 4) << "stored as one string";
        ASSERT_EQ(takeFirstLine(queue(request)), "");
        pump();
        ASSERT_EQ(programs.commands.size(), 2u);
        EXPECT_TRUE(contains(programs.commands[1].arguments, "--filename=" + folder + "/"))
            << "the next request starts in the remembered folder";
    }
}

TEST_F(FileDialogRequests, AnUnreadableRememberedFolderFailsTheRequestAndLeavesNothingPending)
{
    // A string of more bytes than a string may hold.
    CInlineBuf<std::uint8_t> payload;
    payload.resize(8);
    const uint8_t bytes[] = {0xFF, 0xFF, 0xFF, 0x00, 'a', 'b', 'c', 'd'};
    std::copy(bytes, bytes + 8, payload.data());
    CAppDataLocal::instance().write("defpath-broken", payload, nullptr, recordIdAppData);
    CFileDialogRequest request = makeRequest(0);
    request.appDataKey = "defpath-broken";
    // The remembered folder is read while the request is being queued, so the error comes back
    // from queueRequest itself and not later from the loop.
    EXPECT_NE(takeFirstLine(queue(request)), "");
    EXPECT_EQ(CFileDialog::getPendingCount(), 0);
    pump();
    EXPECT_TRUE(programs.commands.empty());
}

TEST_F(FileDialogRequests, ANameCompletedWithTheExtensionIsConfirmedBeforeAnExistingFileIsReplaced)
{
    testsupport::TempFolder files("dialog-save");
    files.makeFile("take1.wav", "old");
    const std::string folder = files.path().string();
    const struct {
        const char* name;
        // Outcomes in the order of the runs: save dialog, then the question, then the save dialog
        // again. For the question exit code 0 means replace and 1 means no; for the save dialog 1
        // means cancelled.
        std::vector<CDialogOutcome> answers;
        size_t runs;
        const char* filename; // null: no event
    } cases[] = {
        {"yes: replaced", {{0, folder + "/take1\n"}, {0, ""}}, 2, "take1.wav"},
        {"no: asked again, another name", {{0, folder + "/take1\n"}, {1, ""}, {0, folder + "/take2\n"}}, 3, "take2.wav"},
        {"no, then cancelled", {{0, folder + "/take1\n"}, {1, ""}, {1, ""}}, 3, nullptr},
        {"typed with its extension: the program asked already", {{0, folder + "/take1.wav\n"}}, 1, "take1.wav"},
        {"a new name", {{0, folder + "/take3\n"}}, 1, "take3.wav"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        CResultProbe::results.clear();
        programs.commands.clear();
        programs.answers.assign(test.answers.begin(), test.answers.end());
        ASSERT_EQ(takeFirstLine(queue(makeRequest(1, {{"wav", "WAVE files"}}))), "");
        pump();
        ASSERT_EQ(programs.commands.size(), test.runs);
        if (test.runs >= 2) {
            // The second command is the question; --no-markup has zenity show the text as it is,
            // so an ampersand or angle bracket in the path is not taken for markup.
            const Arguments& question = programs.commands[1].arguments;
            EXPECT_EQ(Arguments(question.begin(), question.begin() + 3), (Arguments{"zenity", "--question", "--no-markup"}));
            EXPECT_TRUE(contains(question, "--text=A file named \"" + folder +
                                               "/take1.wav\" already exists.\nDo you want to replace it?"));
        }
        if (test.runs >= 3) {
            // contains compares whole arguments, so this also shows that the name offered again is
            // take1 and not the completed take1.wav.
            EXPECT_TRUE(contains(programs.commands[2].arguments, "--filename=" + folder + "/take1"))
                << "shown again at the name as typed";
        }
        if (test.filename) {
            ASSERT_EQ(CResultProbe::results.size(), 1u);
            EXPECT_EQ(CResultProbe::results[0]["filename"], test.filename);
            EXPECT_EQ(CResultProbe::results[0]["path"], folder + "/");
        } else {
            EXPECT_TRUE(CResultProbe::results.empty());
        }
    }
    // The service only reports the chosen name, so the old content survives even the case answered
    // with yes.
    EXPECT_EQ(testsupport::readWholeFile(folder + "/take1.wav"), "old");
}

TEST_F(FileDialogRequests, ADialogQueuedWhileOneIsOpenRunsInsideItAndTheOwnerTakesNoInputMeanwhile)
{
    programs.isHolding = true;
    programs.answers = {CDialogOutcome{0, "/a/first.wav\n"}, CDialogOutcome{0, "/b/second.wav\n"}};
    ASSERT_EQ(takeFirstLine(queue(makeRequest(0))), "");
    // Both are in the queue before pump: the loop that runs inside the first dialog dispatches the
    // second, which nests its own loop within it.
    ASSERT_EQ(takeFirstLine(queue(makeRequest(0))), "");
    static test::CFakeDialogPrograms* sPrograms;
    static WindowHandle sOwner;
    static bool sSawBothRunningDisabled;
    sPrograms = &programs;
    sOwner = owner;
    sSawBothRunningDisabled = false;
    const uintptr_t timer = setSystemTimer(5, [](uintptr_t) {
        // Waits for both, as a release with one running would let it end before the second dialog
        // opened. The owner's state is read before the release, while both are still open.
        if (sPrograms->runningCount() == 2) {
            sSawBothRunningDisabled = isWindowInputDisabled(sOwner);
            sPrograms->release();
        }
    });
    pump();
    killSystemTimer(timer);
    EXPECT_TRUE(sSawBothRunningDisabled);
    EXPECT_FALSE(isWindowInputDisabled(owner)) << "given back";
    ASSERT_EQ(CResultProbe::results.size(), 2u);
    // Answers are handed out in the order of starting, so first.wav belongs to the outer dialog;
    // its loop can return only after the inner one has, hence the reversed results.
    EXPECT_EQ(CResultProbe::results[0]["filename"], "second.wav") << "the inner dialog ends first";
    EXPECT_EQ(CResultProbe::results[1]["filename"], "first.wav");
}

TEST_F(FileDialogRequests, AQuitWhileTheDialogIsOpenEndsTheProgramAndIsPostedAgain)
{
    programs.isHolding = true;
    programs.answers = {CDialogOutcome{0, "/a/b.wav\n"}};
    ASSERT_EQ(takeFirstLine(queue(makeRequest(0))), "");
    const uintptr_t timer = setSystemTimer(5, [](uintptr_t) { postQuitMessage(7); });
    CWindowMessage message;
    int result = 0;
    // The dialog's nested loop takes the quit first; this outer loop can see it only because it is
    // posted again, with the exit code 7 still in wParam.
    while ((result = getMessage(message)) > 0)
        dispatchMessage(message);
    killSystemTimer(timer);
    EXPECT_EQ(message.message, WM_QUIT);
    EXPECT_EQ(message.wParam, 7u);
    EXPECT_EQ(programs.endRequests, 1);
    EXPECT_EQ(programs.runningCount(), 0);
    EXPECT_TRUE(CResultProbe::results.empty());
    EXPECT_FALSE(isWindowInputDisabled(owner));
}

} // namespace
} // namespace dialogtest
