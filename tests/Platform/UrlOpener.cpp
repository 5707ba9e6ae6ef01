// The URL opener against a fake xdg-open first on PATH: the address is its one argument, never
// read by a shell, and the call returns while the opener still runs.
#include "Platform/UrlOpener.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace {

using namespace qlx;

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// Waits up to 20 s for a file to appear; its content, or "" when it did not.
std::string awaitFile(const std::string& path)
{
    for (int attempt = 0; attempt < 2000 && !std::filesystem::exists(path); ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return readFile(path);
}

class UrlOpener : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Records its arguments, then waits for the test's "go" (10 s at most) and tells which came.
        const std::string script = "#!/bin/sh\n"
                                   "printf '%s\\n' \"$#\" \"$@\" > '" + folder / "args.tmp" + "'\n"
                                   "mv '" + folder / "args.tmp" + "' '" + folder / "args" + "'\n"
                                   "i=0; while [ ! -e '" + folder / "go" + "' ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done\n"
                                   "if [ -e '" + folder / "go" + "' ]; then echo go; else echo timeout; fi > '" +
                                   folder / "done" + "'\n";
        const std::string program = folder.makeFile("bin/xdg-open", script);
        chmod(program.c_str(), 0755);
        const char* path = std::getenv("PATH");
        mOldPath = path ? path : "";
        setenv("PATH", ((folder.path() / "bin").string() + ":" + mOldPath).c_str(), 1);
    }
    void TearDown() override { setenv("PATH", mOldPath.c_str(), 1); }

    testsupport::TempFolder folder{"url-opener"};

private:
    std::string mOldPath;
};

TEST_F(UrlOpener, TheAddressIsTheOneArgumentAndTheCallDoesNotWait)
{
    const std::string address = "https://example.org/a%20b c?x=1&y='$(touch " + folder / "pwned" + ")'`id`;|";
    ASSERT_EQ(CServiceSlot<IUrlOpener>::realBackend().openUrl(address), 0);
    // The opener is still waiting for "go" now: the call returned without waiting for it.
    EXPECT_EQ(awaitFile(folder / "args"), "1\n" + address + "\n");
    folder.makeFile("go");
    EXPECT_EQ(awaitFile(folder / "done"), "go\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "pwned")) << "no shell read the address";
}

TEST_F(UrlOpener, AnAddressThatReadsAsAnOptionIsRefused)
{
    for (const char* address : {"--version", "-x", ""})
        EXPECT_EQ(CServiceSlot<IUrlOpener>::realBackend().openUrl(address), EINVAL) << address;
    EXPECT_FALSE(std::filesystem::exists(folder / "args")) << "refused before anything starts";
}

TEST_F(UrlOpener, AMissingOpenerIsTheStartError)
{
    setenv("PATH", (folder / "empty").c_str(), 1);
    EXPECT_EQ(CServiceSlot<IUrlOpener>::realBackend().openUrl("https://example.org/"), ENOENT);
}

} // namespace
