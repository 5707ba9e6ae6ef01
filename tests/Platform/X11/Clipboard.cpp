// The display's clipboard against xclip, an independent client: our copy read back (UTF8_STRING,
// TARGETS), xclip's text pasted, 20 MB each way (transfers in parts), and a paste that gives up when
// the owner does not answer or is gone.
#include "X11Fixture.h"

#include "Platform/Clipboard.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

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
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        std::vector<std::string> environment{"DISPLAY=" + display};
        for (char** variable = environ; *variable; ++variable)
            if (std::strncmp(*variable, "DISPLAY=", 8) != 0)
                environment.push_back(*variable);
        std::vector<char*> envp;
        for (std::string& variable : environment)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        EXPECT_EQ(posix_spawnp(&mPid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0) << argv[0];
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        mInput = in[1];
        mOutput = out[0];
        fcntl(mOutput, F_SETFL, O_NONBLOCK);
    }
    ~CChild()
    {
        closeInput();
        if (mPid > 0 && !mIsDone) {
            kill(mPid, SIGKILL);
            waitpid(mPid, nullptr, 0);
        }
        close(mOutput);
    }
    void write(const std::string& bytes)
    {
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
        mInput = -1;
    }
    // Reads what is there; true once the child has ended and its output is read.
    bool poll()
    {
        char buffer[65536];
        for (ssize_t count; (count = read(mOutput, buffer, sizeof buffer)) > 0;)
            output.append(buffer, std::size_t(count));
        if (!mIsDone && waitpid(mPid, &mStatus, WNOHANG) == mPid)
            mIsDone = true;
        if (!mIsDone)
            return false;
        for (ssize_t count; (count = read(mOutput, buffer, sizeof buffer)) > 0;)
            output.append(buffer, std::size_t(count));
        return true;
    }
    int exitCode() const { return WIFEXITED(mStatus) ? WEXITSTATUS(mStatus) : -1; }

    std::string output;

private:
    pid_t mPid = -1;
    int mInput = -1, mOutput = -1, mStatus = 0;
    bool mIsDone = false;
};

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
        EXPECT_TRUE(pumpUntil([&] { return child.poll(); }, 20000));
        EXPECT_EQ(child.exitCode(), 0);
        return child.output;
    }
    // xclip owning the clipboard with the text, in the foreground, until the child goes.
    std::unique_ptr<CChild> serveWithXclip(const std::string& text)
    {
        const Atom selection = XInternAtom(peer, "CLIPBOARD", False);
        const Window before = XGetSelectionOwner(peer, selection);
        auto child = std::make_unique<CChild>(
            std::vector<std::string>{"xclip", "-selection", "clipboard", "-i", "-quiet"}, server.displayName());
        child->write(text);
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
    EXPECT_EQ(runXclip({"-o", "-t", "TARGETS"}), "TARGETS\nUTF8_STRING\nSTRING\n");
    EXPECT_EQ(clipboard().getText(kClipboardTimeoutMs), u"caf\u00e9 \u2713 text") << "our own copy from memory";
}

TEST_F(ClipboardX11, PasteTakesAnotherClientsTextAndTheLossOfOwnership)
{
    ASSERT_TRUE(clipboard().setText(u"ours"));
    auto xclip = serveWithXclip("th\xc3\xa9irs");
    EXPECT_EQ(clipboard().getText(kClipboardTimeoutMs), u"th\u00e9irs");
}

TEST_F(ClipboardX11, TwentyMegabytesEachWay)
{
    std::string big(20 << 20, 'x');
    for (std::size_t at = 0; at < big.size(); at += 4099)
        big[at] = char('a' + at % 26);
    ASSERT_TRUE(clipboard().setText(u16(big)));
    const std::string read = runXclip({"-o", "-t", "UTF8_STRING"});
    EXPECT_EQ(read.size(), big.size());
    EXPECT_TRUE(read == big);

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
    XSync(peer, False);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(clipboard().getText(kClipboardTimeoutMs), u"");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(seconds, 0.9);
    EXPECT_LT(seconds, 1.5) << "a silent owner is not asked again for another target";

    XDestroyWindow(peer, silent);
    XSync(peer, False);
    const auto gone = std::chrono::steady_clock::now();
    EXPECT_EQ(clipboard().getText(kClipboardTimeoutMs), u"");
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - gone).count(), 0.5);
}

} // namespace
} // namespace qlx::test
