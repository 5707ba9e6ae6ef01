// A scripted dialog program for unit tests: records every command, answers from a queue (a
// missing answer cancels), and ends a run at once unless told to hold it until release().
#pragma once

#include "Platform/DialogProgram.h"

#include <deque>
#include <map>
#include <vector>

namespace qlx::test {

class CFakeDialogPrograms final : public IDialogPrograms {
public:
    EDialogProgram program = EDialogProgram::zenity;
    std::deque<CDialogOutcome> answers;
    std::vector<CDialogCommand> commands;
    bool isHolding = false; // runs end only through release()
    int endRequests = 0;    // endProgram calls for runs that had not ended

    EDialogProgram findDialogProgram() override { return program; }

    int startProgram(const CDialogCommand& command, uint64_t& process) override
    {
        commands.push_back(command);
        process = ++sLastProcess;
        Run& run = mRuns[process];
        run.command = command;
        if (!answers.empty()) {
            run.outcome = answers.front();
            answers.pop_front();
        } else {
            run.outcome.exitCode = 1;
        }
        if (!isHolding)
            end(process);
        return 0;
    }
    void finishProgram(uint64_t process, CDialogOutcome& outcome) override
    {
        outcome = mRuns[process].outcome;
        mRuns.erase(process);
    }
    void endProgram(uint64_t process) override
    {
        auto found = mRuns.find(process);
        if (found == mRuns.end() || found->second.hasEnded)
            return;
        ++endRequests;
        found->second.outcome = CDialogOutcome{};
        end(process);
    }

    // Ends every held run, in the order they started.
    void release()
    {
        for (auto& [process, run] : mRuns)
            if (!run.hasEnded)
                end(process);
    }
    int runningCount() const
    {
        int count = 0;
        for (const auto& [process, run] : mRuns)
            count += run.hasEnded ? 0 : 1;
        return count;
    }

private:
    struct Run {
        CDialogCommand command;
        CDialogOutcome outcome;
        bool hasEnded = false;
    };

    void end(uint64_t process)
    {
        Run& run = mRuns[process];
        run.hasEnded = true;
        if (run.command.notifyWindow != WindowHandle::none)
            [[maybe_unused]] const int ignored =
                postMessage(run.command.notifyWindow, run.command.notifyMessage, 0, intptr_t(process));
    }

    static inline uint64_t sLastProcess = 1u << 20; // apart from the real backend's ids
    std::map<uint64_t, Run> mRuns;
};

} // namespace qlx::test
