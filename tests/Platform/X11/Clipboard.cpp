// The display's clipboard against xclip, an independent client: our copy read back (UTF8_STRING,
// TARGETS), xclip's text pasted, 20 MB each way (transfers in parts), and a paste that gives up when
// the owner does not answer or is gone; at the close, the content handed to a clipboard manager
// written for the test.
#include "X11Fixture.h"

#include "Platform/Clipboard.h"
#include "StandInClipboardManager.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// POSIX leaves this declaration to the program. CChild copies the variables to give the child
// another DISPLAY without changing the test's own environment.
extern char** environ;

namespace qlx::test {
namespace {

// A child process with its stdin and stdout on pipes.
class CChild {
public:
    CChild(const std::vector<std::string>& arguments, const std::string& display)
    {
        int in[2], out[2];
        EXPECT_EQ(pipe(in), 0);
        EXPECT_EQ(pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        // The child must not keep the writing end of its own input, or it would never see the end
        // of file after closeInput().
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        // The inherited DISPLAY is skipped below, so the child finds one entry, that of the test
        // server.
        std::vector<std::string> environment{"DISPLAY=" + display};
        for (char** variable = environ; *variable; ++variable)
            if (std::strncmp(*variable, "DISPLAY=", 8) != 0)
                environment.push_back(*variable);
        // Pointers are taken once the list is complete: a later push_back could move the strings
        // and leave them dangling.
        std::vector<char*> envp;
        for (std::string& variable : environment)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        // Returns the error number itself and does not report through errno; the program is looked
        // up on PATH.
        EXPECT_EQ(posix_spawnp(&mPid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0) << argv[0];
        posix_spawn_file_actions_destroy(&actions);
        // If the test kept the reading end open, a write after the child's death could block on a
        // full pipe when it should fail.
        close(in[0]);
        close(out[1]);
        mInput = in[1];
        mOutput = out[0];
        // poll() has to return when no output is waiting, so that the caller can go on answering X
        // events. The input pipe stays blocking.
        fcntl(mOutput, F_SETFL, O_NONBLOCK);
    }
    ~CChild()
    {
        closeInput();
        // Once poll() has reaped the child, its process id may belong to another process, so it is
        // neither signalled nor waited for again.
        if (mPid > 0 && !mIsDone) {
            kill(mPid, SIGKILL);
            waitpid(mPid, nullptr, 0);
        }
        close(mOutput);
    }
    void write(const std::string& bytes)
    {
        // A pipe may take fewer bytes than offered, so the loop goes on from where the last write
        // ended. It blocks while the pipe is full and serves no X events meanwhile.
        for (std::size_t at = 0; at < bytes.size();) {
            const ssize_t written = ::write(mInput, bytes.data() + at, bytes.size() - at);
            ASSERT_GT(written, 0);
            at += std::size_t(written);
        }
    }
    void closeInput()
    {
        if (mInput >= 0)
            close(mInput);
        // Makes a second call do nothing; the destructor calls this again after serveWithXclip.
        mInput = -1;
    }
    // Reads what is there; true once the child has ended and its output is read.
    bool poll()
    {
        char buffer[65536];
        // Ends at 0, the end of the output, and at -1, which here usually means that nothing is
        // waiting yet.
        for (ssize_t count; (count = read(mOutput, buffer, sizeof buffer)) > 0;)
            output.append(buffer, std::size_t(count));
        if (!mIsDone && waitpid(mPid, &mStatus, WNOHANG) == mPid)
            mIsDone = true;
        if (!mIsDone)
            return false;
        // The child may have written between the first loop and its end. After waitpid has
        // reported it, this second pass collects the rest.
        for (ssize_t count; (count = read(mOutput, buffer, sizeof buffer)) > 0;)
            output.append(buffer, std::size_t(count));
        return true;
    }
    // Meaningful after poll() has returned true. A child ended by a signal has no exit code and
    // gives -1.
    int exitCode() const { return WIFEXITED(mStatus) ? WEXITSTATUS(mStatus) : -1; }

    std::string output;

private:
    pid_t mPid = -1;
    int mInput = -1, mOutput = -1, mStatus = 0;
    bool mIsDone = false;
};

// Widens byte by byte, which is right for ASCII alone: a multi-byte UTF-8 character would turn
// into several wrong ones.
std::u16string u16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

class ClipboardX11 : public X11Fixture {
protected:
    IClipboard& clipboard() { return CServiceSlot<IClipboard>::current(); }

    // Runs xclip to its end while our side answers.
    std::string runXclip(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> command{"xclip", "-selection", "clipboard"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        CChild child(command, server.displayName());
        // xclip gets its data from our clipboard, which answers while events are pumped on this
        // thread. Simply waiting for the child would leave both sides waiting for each other.
        EXPECT_TRUE(pumpUntil([&] { return child.poll(); }, 20000));
        EXPECT_EQ(child.exitCode(), 0);
        return child.output;
    }
    // xclip owning the clipboard with the text, in the foreground, until the child goes.
    std::unique_ptr<CChild> serveWithXclip(const std::string& text)
    {
        const Atom selection = XInternAtom(peer, "CLIPBOARD", False);
        // The owner before the start is remembered because the clipboard may already be owned, by
        // us for one. The wait below is for a change of owner, not for any owner.
        const Window before = XGetSelectionOwner(peer, selection);
        auto child = std::make_unique<CChild>(
            std::vector<std::string>{"xclip", "-selection", "clipboard", "-i", "-quiet"}, server.displayName());
        child->write(text);
        // xclip reads its input to the end before it offers the text, so the pipe must be closed
        // before the wait.
        child->closeInput();
        EXPECT_TRUE(pumpUntil([&] { return XGetSelectionOwner(peer, selection) != before; }, 5000));
        return child;
    }
};

TEST_F(ClipboardX11, CopyIsReadByAnotherClient)
{
    ASSERT_TRUE(clipboard().setText(u"caf\u00e9 \u2713 text"));
    EXPECT_EQ(runXclip({"-o", "-t", "UTF8_STRING"}), "caf\xc3\xa9 \xe2\x9c\x93 text");
    EXPECT_EQ(runXclip({"-o", "-t", "STRING"}), "caf\xe9 ? text") << "Latin-1, \"?\" beyond";
    // No image was added, so image/png is not among the targets.
    EXPECT_EQ(runXclip({"-o", "-t", "TARGETS"}), "TARGETS\nMULTIPLE\nUTF8_STRING\nSTRING\n");
    EXPECT_EQ(clipboard().getText(kClipboardTimeoutMs), u"caf\u00e9 \u2713 text") << "our own copy from memory";
}

TEST_F(ClipboardX11, PasteTakesAnotherClientsTextAndTheLossOfOwnership)
{
    // The text copied here must not come back from memory once xclip has become the owner.
    ASSERT_TRUE(clipboard().setText(u"ours"));
    auto xclip = serveWithXclip("th\xc3\xa9irs");
    EXPECT_EQ(clipboard().getText(kClipboardTimeoutMs), u"th\u00e9irs");
}

TEST_F(ClipboardX11, TwentyMegabytesEachWay)
{
    std::string big(20 << 20, 'x');
    // A letter every 4099 bytes, each 17 places further in the alphabet (a, r, i, ...), so that a
    // lost or swapped part of the transfer shows.
    for (std::size_t at = 0; at < big.size(); at += 4099)
        big[at] = char('a' + at % 26);
    ASSERT_TRUE(clipboard().setText(u16(big)));
    const std::string read = runXclip({"-o", "-t", "UTF8_STRING"});
    EXPECT_EQ(read.size(), big.size());
    // Compared inside EXPECT_TRUE, so a failure does not print 20 MB; the size check before it
    // gives a readable hint.
    EXPECT_TRUE(read == big);

    // Reversed, so that the paste cannot pass by returning our own earlier copy.
    std::reverse(big.begin(), big.end());
    auto xclip = serveWithXclip(big);
    const std::u16string pasted = clipboard().getText(kClipboardTimeoutMs);
    EXPECT_EQ(pasted.size(), big.size());
    EXPECT_TRUE(pasted == u16(big));
}

TEST_F(ClipboardX11, PasteGivesUpOnASilentOwnerAndAnOwnerThatIsGone)
{
    // The test's own connection takes the clipboard and never answers.
    const Window silent = XCreateSimpleWindow(peer, DefaultRootWindow(peer), 0, 0, 1, 1, 0, 0, 0);
    const Atom selection = XInternAtom(peer, "CLIPBOARD", False);
    XSetSelectionOwner(peer, selection, silent, CurrentTime);
    // The server must know the new owner before getText asks for the selection on the layer's
    // connection.
    XSync(peer, False);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(clipboard().getText(kClipboardTimeoutMs), u"");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(seconds, 0.9);
    // A second wait as long as the first would bring the total to at least 1.8 s, beyond this
    // limit.
    EXPECT_LT(seconds, 1.5) << "a silent owner is not asked again for another target";

    // The server gives up the ownership along with the window, so the next paste finds no owner
    // and has nothing to wait for.
    XDestroyWindow(peer, silent);
    XSync(peer, False);
    const auto gone = std::chrono::steady_clock::now();
    EXPECT_EQ(clipboard().getText(kClipboardTimeoutMs), u"");
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - gone).count(), 0.5);
}

// 17 MB, above the server's largest request: it goes in parts.
std::string imageInParts()
{
    std::string png(17 << 20, '\0');
    for (std::size_t at = 0; at < png.size(); ++at)
        png[at] = char(at * 7 / 5);
    return png;
}

TEST_F(ClipboardX11, AtTheCloseAClipboardManagerKeepsTheTextAndTheImage)
{
    // The image goes in parts, inside the MULTIPLE request.
    const std::string png = imageInParts();
    CStandInManager manager(server.displayName(), false);
    // The text comes first and the image is added to it; the three targets below show that both
    // belong to one copy.
    ASSERT_TRUE(clipboard().setText(u"kept caf\u00e9"));
    ASSERT_TRUE(clipboard().addImagePng(std::vector<std::uint8_t>(png.begin(), png.end())));
    // Closing is what hands the content over, so it has to come before kept() is read.
    CDisplayConnection::close();

    const std::map<std::string, std::string> kept = manager.kept();
    ASSERT_EQ(kept.size(), 3u) << "UTF8_STRING, STRING and image/png";
    EXPECT_EQ(kept.at("UTF8_STRING"), "kept caf\xc3\xa9");
    EXPECT_EQ(kept.at("STRING"), "kept caf\xe9");
    EXPECT_TRUE(kept.at("image/png") == png) << kept.at("image/png").size();
    // The text outlives our connection: another client pastes it from the manager.
    CChild xclip({"xclip", "-selection", "clipboard", "-o", "-t", "UTF8_STRING"}, server.displayName());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Our connection is closed and has no part in this paste, so the loop polls the child without
    // pumping events.
    while (!xclip.poll() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(xclip.output, "kept caf\xc3\xa9");
}

// Every target of the MULTIPLE request in parts, to one requestor: the end of one transfer leaves
// the others running.
TEST_F(ClipboardX11, AClipboardManagerTakesSeveralTransfersInPartsAtOnce)
{
    const std::string png = imageInParts();
    // Plain ASCII, so UTF8_STRING and STRING carry the same bytes and one string serves for both
    // comparisons. At 17 MB each, both go in parts like the image.
    std::string text(17 << 20, 'x');
    for (std::size_t at = 0; at < text.size(); at += 4099)
        text[at] = char('a' + at % 26);
    CStandInManager manager(server.displayName(), false);
    ASSERT_TRUE(clipboard().setText(u16(text)));
    ASSERT_TRUE(clipboard().addImagePng(std::vector<std::uint8_t>(png.begin(), png.end())));
    CDisplayConnection::close();

    const std::map<std::string, std::string> kept = manager.kept();
    ASSERT_EQ(kept.size(), 3u) << "UTF8_STRING, STRING and image/png";
    for (const char* target : {"UTF8_STRING", "STRING"})
        EXPECT_TRUE(kept.at(target) == text) << target << ": " << kept.at(target).size() << " bytes";
    EXPECT_TRUE(kept.at("image/png") == png) << kept.at("image/png").size() << " bytes";
}

TEST_F(ClipboardX11, TheCloseWaitsForNoManagerAndBoundedForASilentOne)
{
    // Without a manager, or without the ownership, there is nothing to wait for and the close must
    // be quick. A silent manager costs one bounded wait: the lower limit shows that it was waited
    // for, the upper one that the wait ends.
    const struct {
        const char* name;
        bool hasManager, isOwner;
        double minSeconds, maxSeconds;
    } cases[] = {
        {"no manager", false, true, 0.0, 0.3},
        {"not the owner", true, false, 0.0, 0.3},
        {"a silent manager", true, true, 0.9, 1.6},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // The first case uses the fixture's connection; each later one finds it closed by the case
        // before.
        if (!CDisplayConnection::current()) {
            ASSERT_FALSE(CDisplayConnection::open(server.displayName().c_str()).isFailure());
        }
        // Lives for one round, so a manager does not carry over into the next case.
        std::unique_ptr<CStandInManager> manager;
        if (test.hasManager)
            manager = std::make_unique<CStandInManager>(server.displayName(), true);
        ASSERT_TRUE(clipboard().setText(u"text"));
        if (!test.isOwner) {
            const Window other = XCreateSimpleWindow(peer, DefaultRootWindow(peer), 0, 0, 1, 1, 0, 0, 0);
            // Another window takes the clipboard after our copy. The test pumps no events before
            // the close, so close() has to notice the loss by itself.
            XSetSelectionOwner(peer, XInternAtom(peer, "CLIPBOARD", False), other, CurrentTime);
            XSync(peer, False);
        }
        const auto start = std::chrono::steady_clock::now();
        CDisplayConnection::close();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_GE(seconds, test.minSeconds);
        EXPECT_LT(seconds, test.maxSeconds);
        if (manager) {
            // The silent manager still counts the request it leaves unanswered: one when we own
            // the clipboard, none when another window does.
            EXPECT_EQ(manager->saveRequests(), test.isOwner ? 1 : 0);
        }
    }
}

} // namespace
} // namespace qlx::test
