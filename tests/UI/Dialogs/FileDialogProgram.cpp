// The file dialog service through the real backend, with a stand-in program first on PATH: the
// arguments it is started with, its exit codes, and the loop that runs on while it is open.
#include "FileDialogSupport.h"

#include "support/DebugLogRecorder.h"
#include "support/DialogStub.h"

#include <chrono>
#include <unistd.h>

namespace dialogtest {
namespace {

using Arguments = std::vector<std::string>;

class FileDialogProgram : public DialogFixture {
protected:
    // Dispatches until no request is pending; fails after 20 s instead of hanging.
    void runUntilClosed()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        CWindowMessage message;
        while (CFileDialog::getPendingCount() > 0 && std::chrono::steady_clock::now() < deadline) {
            if (peekMessage(message))
                dispatchMessage(message);
            else
                usleep(1000);
        }
        // The loop also ends at the deadline, so the count is checked again to tell a finished
        // dialog from a timeout.
        EXPECT_EQ(CFileDialog::getPendingCount(), 0) << "the dialog did not end";
        pump(); // the result event, bridged
    }
};

TEST_F(FileDialogProgram, ZenityIsStartedWithTheArgumentsAndItsExitCodeDecides)
{
    testsupport::DialogStub stub("zenity");
    testsupport::DebugLogRecorder log;
    setWindowNativeId(owner, 0x2a00005);
    const struct {
        const char* name;
        int exitCode;
        bool isSent;
        const char* logLine;
    } cases[] = {{"chosen", 0, true, nullptr},
                 {"cancelled", 1, false, nullptr},
                 {"failed", 255, false, "File dialog: zenity failed with exit code 255."}};
    // One stub serves all three cases and its runs are numbered on, so the second case sets answer
    // 2 and reads arguments(2).
    int run = 0;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        CResultProbe::results.clear();
        log.take();
        stub.answer(++run, "/in/take 1.wav\n", test.exitCode);
        CFileDialogRequest request;
        request.resultEvent = "on-result";
        request.folder = stub.folder().c_str();
        // A name with leading dashes must not become an option of its own: it is expected joined
        // to the folder inside the --filename= argument.
        request.fileName = "--take";
        request.filters.findOrInsert("wav")->value = "Wave files";
        ASSERT_EQ(takeFirstLine(queue(request)), "");
        runUntilClosed();
        // The window id 0x2a00005 is passed in decimal, 44040197, and the extension wav becomes a
        // pattern that matches either case of each letter.
        EXPECT_EQ(stub.arguments(run),
                  (Arguments{"--file-selection", "--filename=" + stub.folder() + "/--take",
                             "--file-filter=Wave files (*.wav) | *.[wW][aA][vV]", "--attach=44040197"}));
        EXPECT_EQ(stub.input(run), "");
        EXPECT_EQ(CResultProbe::results.size(), test.isSent ? 1u : 0u);
        if (test.isSent) {
            EXPECT_EQ(CResultProbe::results[0], (Parameters{{"filename", "take 1.wav"}, {"path", "/in/"}}));
        }
        const std::vector<std::string> lines = log.take();
        if (test.logLine) {
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines[0], test.logLine);
        }
    }
}

TEST_F(FileDialogProgram, KdialogServesWhenThereIsNoZenityAndNeitherGivesALogLine)
{
    {
        testsupport::DialogStub stub("kdialog");
        stub.answer(1, "/d/a.wav\n/d/b.wav\n");
        CFileDialogRequest request;
        request.resultEvent = "on-result";
        request.isMultiSelect = true;
        request.filters.findOrInsert("wav")->value = "Wave files";
        request.filters.findOrInsert("aif")->value = "AIFF files";
        ASSERT_EQ(takeFirstLine(queue(request)), "");
        runUntilClosed();
        // With no folder in the request the start folder is ".". The aif entry comes before wav
        // although wav was added first, since filters go in key order, and the joint entry leads
        // the list.
        EXPECT_EQ(stub.arguments(1), (Arguments{"--getopenfilename", ".",
                                                "*.aif *.wav|All supported files\n*.aif|AIFF files (*.aif)\n"
                                                "*.wav|Wave files (*.wav)",
                                                "--multiple", "--separate-output"}));
        ASSERT_EQ(CResultProbe::results.size(), 1u);
        EXPECT_EQ(CResultProbe::results[0], (Parameters{{"count", "2"}, {"0", "a.wav"}, {"1", "b.wav"}, {"path", "/d/"}}));
    }
    // The kdialog stub's block has ended by now. A program called neither is not one the service
    // starts, so runCount stays 0 and the lack is reported in the log.
    testsupport::DialogStub stub("neither");
    testsupport::DebugLogRecorder log;
    CResultProbe::results.clear();
    CFileDialogRequest request;
    request.resultEvent = "on-result";
    ASSERT_EQ(takeFirstLine(queue(request)), "");
    runUntilClosed();
    EXPECT_EQ(stub.runCount(), 0);
    EXPECT_TRUE(CResultProbe::results.empty());
    EXPECT_EQ(log.take(), (std::vector<std::string>{"File dialog not shown: no dialog program (zenity, kdialog) or no display."}));
}

TEST_F(FileDialogProgram, TheLoopGoesOnWhileTheDialogIsOpen)
{
    // The program waits for a file that only a timer of this thread's loop removes.
    static testsupport::DialogStub* sStub;
    // Static, as the timer's lambda captures nothing; both are set anew below because statics
    // outlive one run of the test.
    static int sTicks;
    testsupport::DialogStub stub("zenity");
    sStub = &stub;
    sTicks = 0;
    stub.hold(1);
    stub.answer(1, "/in/a.wav\n");
    CFileDialogRequest request;
    request.resultEvent = "on-result";
    ASSERT_EQ(takeFirstLine(queue(request)), "");
    // Three ticks can only be counted if the loop keeps dispatching while the program is held; a
    // blocked loop would never remove the hold.
    const uintptr_t timer = setSystemTimer(10, [](uintptr_t) {
        if (++sTicks == 3)
            sStub->releaseHold(1);
    });
    runUntilClosed();
    killSystemTimer(timer);
    EXPECT_GE(sTicks, 3);
    ASSERT_EQ(CResultProbe::results.size(), 1u);
    EXPECT_EQ(CResultProbe::results[0]["filename"], "a.wav");
}

TEST_F(FileDialogProgram, AnExistingFileForTheCompletedNameIsAskedAbout)
{
    testsupport::DialogStub stub("zenity");
    testsupport::TempFolder files("dialog-stub-save");
    files.makeFile("take1.wav", "old");
    const std::string folder = files.path().string();
    // Run 1 gives take1, which the wav filter completes to take1.wav, an existing file. Run 2 is
    // the question, answered no by exit code 1; run 3 is the save dialog again, and run 4 the
    // question answered yes by 0.
    stub.answer(1, folder + "/take1\n");
    stub.answer(2, "", 1);
    stub.answer(3, folder + "/take1\n");
    stub.answer(4, "", 0);
    CFileDialogRequest request;
    request.mode = CFileDialogRequest::kModeSave;
    request.resultEvent = "on-result";
    request.filters.findOrInsert("wav")->value = "WAVE files";
    ASSERT_EQ(takeFirstLine(queue(request)), "");
    runUntilClosed();
    ASSERT_EQ(stub.runCount(), 4);
    // The lists kept by the stub start after the program's name, so index 0 is the first option.
    EXPECT_EQ(stub.arguments(2)[0], "--question");
    EXPECT_EQ(stub.arguments(3)[1], "--save");
    EXPECT_EQ(stub.arguments(3)[2], "--filename=" + folder + "/take1");
    ASSERT_EQ(CResultProbe::results.size(), 1u);
    EXPECT_EQ(CResultProbe::results[0], (Parameters{{"filename", "take1.wav"}, {"path", folder + "/"}}));
}

} // namespace
} // namespace dialogtest
