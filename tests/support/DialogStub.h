// A stand-in for the desktop's dialog program, first (or alone) on PATH while the object lives:
// a shell script under the program's name that logs each run (arguments, standard input) and
// answers what the test prepared. Run n (from 1) writes argv.n (arguments, each ended by NUL) and
// stdin.n, waits while hold.n exists, prints out.n and exits with exit.n (default 0). DISPLAY is
// set for the runs, as the program is looked for only where there is a display.
#pragma once

#include "support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

class DialogStub {
public:
    // alone: PATH holds only the stub's folder, so that no real dialog program can be found.
    explicit DialogStub(const char* programName = "zenity", bool alone = true) : mFolder("dialog-stub")
    {
        const std::string script = mFolder.makeFile(programName,
            "#!/bin/sh\n"
            "PATH=/usr/bin:/bin\n"
            "dir=$(dirname \"$0\")\n"
            "n=$(( $(cat \"$dir/count\" 2>/dev/null || echo 0) + 1 ))\n"
            "echo $n > \"$dir/count\"\n"
            ": > \"$dir/argv.$n\"\n"
            "for a in \"$0\" \"$@\"; do printf '%s\\0' \"$a\" >> \"$dir/argv.$n\"; done\n"
            "cat > \"$dir/stdin.$n\"\n"
            "while [ -e \"$dir/hold.$n\" ]; do sleep 0.02; done\n"
            "[ -e \"$dir/out.$n\" ] && cat \"$dir/out.$n\"\n"
            "exit $(cat \"$dir/exit.$n\" 2>/dev/null || echo 0)\n");
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        save("PATH", mOldPath, mHadPath);
        save("DISPLAY", mOldDisplay, mHadDisplay);
        const std::string path = alone ? folder() : folder() + ":" + mOldPath;
        setenv("PATH", path.c_str(), 1);
        if (!mHadDisplay)
            setenv("DISPLAY", ":99", 1);
    }
    ~DialogStub()
    {
        restore("PATH", mOldPath, mHadPath);
        restore("DISPLAY", mOldDisplay, mHadDisplay);
    }
    DialogStub(const DialogStub&) = delete;
    DialogStub& operator=(const DialogStub&) = delete;

    std::string folder() const { return mFolder.path().string(); }

    // What run n is to answer.
    void answer(int run, const std::string& output, int exitCode = 0) const
    {
        mFolder.makeFile("out." + std::to_string(run), output);
        mFolder.makeFile("exit." + std::to_string(run), std::to_string(exitCode));
    }
    void hold(int run) const { mFolder.makeFile("hold." + std::to_string(run)); }
    void releaseHold(int run) const { std::filesystem::remove(mFolder / ("hold." + std::to_string(run))); }

    int runCount() const { return std::atoi(readWholeFile(mFolder / "count").c_str()); }
    // The arguments of run n without the program's path.
    std::vector<std::string> arguments(int run) const
    {
        const std::string logged = readWholeFile(mFolder / ("argv." + std::to_string(run)));
        std::vector<std::string> list;
        for (size_t start = 0, end; (end = logged.find('\0', start)) != std::string::npos; start = end + 1)
            list.push_back(logged.substr(start, end - start));
        if (!list.empty())
            list.erase(list.begin());
        return list;
    }
    std::string input(int run) const { return readWholeFile(mFolder / ("stdin." + std::to_string(run))); }

private:
    static void save(const char* name, std::string& value, bool& had)
    {
        const char* current = std::getenv(name);
        had = current != nullptr;
        value = current ? current : "";
    }
    static void restore(const char* name, const std::string& value, bool had)
    {
        if (had)
            setenv(name, value.c_str(), 1);
        else
            unsetenv(name);
    }

    TempFolder mFolder;
    std::string mOldPath;
    bool mHadPath = false;
    std::string mOldDisplay;
    bool mHadDisplay = false;
};

} // namespace testsupport
