// Conversion jobs that convert nothing, for the scheduler and the process-manager window: real
// threads through CProcessorBase whose conversion waits until the test ends it (or the window
// stops it), then finishes or fails.
#pragma once

#include "Apps/zentrova/Job/CProcessorBase.h"
#include "Core/Errors/CErrorChain.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace apptest {

using namespace qlx;

// What the test tells the fake jobs, and what they did; shared with the job threads.
class FakeJobControl {
public:
    // The control of the jobs made now; a test sets it for its run.
    static inline FakeJobControl* current = nullptr;

    enum class Outcome { finish, fail };

    void end(std::int32_t processId, Outcome outcome)
    {
        std::lock_guard lock(mMutex);
        mOutcomes[processId] = outcome;
    }
    std::optional<Outcome> outcomeFor(std::int32_t processId)
    {
        std::lock_guard lock(mMutex);
        const auto found = mOutcomes.find(processId);
        return found == mOutcomes.end() ? std::nullopt : std::optional(found->second);
    }
    // On the window's thread, as the scheduler makes each job.
    void noteCreated(std::int32_t processId)
    {
        std::lock_guard lock(mMutex);
        mCreated.push_back(processId);
    }
    // On the job's thread, once its conversion runs.
    void noteStart(std::int32_t processId)
    {
        std::lock_guard lock(mMutex);
        mStarted.push_back(processId);
        mPeakRunning = std::max(mPeakRunning, ++mRunning);
    }
    void noteEnd()
    {
        std::lock_guard lock(mMutex);
        --mRunning;
    }
    // The jobs whose conversion has run, in the order the scheduler made them: the job threads
    // themselves may begin in any order.
    std::vector<std::int32_t> started()
    {
        std::lock_guard lock(mMutex);
        std::vector<std::int32_t> notYetMatched = mStarted, inOrder;
        for (const std::int32_t id : mCreated)
            if (const auto found = std::find(notYetMatched.begin(), notYetMatched.end(), id);
                found != notYetMatched.end()) {
                notYetMatched.erase(found);
                inOrder.push_back(id);
            }
        return inOrder;
    }
    int peakRunning()
    {
        std::lock_guard lock(mMutex);
        return mPeakRunning;
    }

private:
    std::mutex mMutex;
    std::map<std::int32_t, Outcome> mOutcomes;
    std::vector<std::int32_t> mCreated;
    std::vector<std::int32_t> mStarted;
    int mRunning = 0;
    int mPeakRunning = 0;
};

// Converts nothing: a quarter done at once, it waits until the test ends it (or the window stops
// it), then finishes or fails.
class CFakeJob : public CProcessorBase {
public:
    CFakeJob(const CProcessorParams& task, CObject* window) : CProcessorBase(task, window)
    {
        FakeJobControl::current->noteCreated(getProcessId());
    }
    ~CFakeJob() override { stopThread(); }

protected:
    CErrorChain* process() override
    {
        FakeJobControl::current->noteStart(getProcessId());
        setProgress(0.25);
        std::optional<FakeJobControl::Outcome> outcome;
        while (!isStopRequested() && !(outcome = FakeJobControl::current->outcomeFor(getProcessId())))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        FakeJobControl::current->noteEnd();
        if (outcome == FakeJobControl::Outcome::fail)
            return QLX_ERROR("@qlxstr_FakeJob_process_Failed The input is damaged.");
        setProgress(1.0);
        return nullptr;
    }
};

} // namespace apptest
