// The state a conversion job shares with the window that runs it: the cancelled, paused, answered
// and answer flags and the progress. Any thread; every read and write takes the job lock for that
// one access alone, entered by retrying the non-blocking try-enter.
#pragma once

#include "Platform/CCriticalSection.h"

#include <cstdint>

namespace qlx {

class CProcessorState {
public:
    CProcessorState() = default;
    CProcessorState(const CProcessorState&) = delete;
    CProcessorState& operator=(const CProcessorState&) = delete;

    bool isCancelled() { return read(mIsCancelled); }
    void setCancelled(bool value) { write(mIsCancelled, value); }
    bool isPaused() { return read(mIsPaused); }
    void setPaused(bool value) { write(mIsPaused, value); }
    bool isAnswered() { return read(mIsAnswered); }
    void setAnswered(bool value) { write(mIsAnswered, value); }
    // The window's answer to the last question: true confirmed, false denied.
    bool getAnswer() { return read(mAnswer); }
    void setAnswer(bool value) { write(mAnswer, value); }
    // Percent of the output written, 0 to 100.
    std::int32_t getProgress() { return read(mProgress); }
    void setProgressPercent(std::int32_t percent) { write(mProgress, percent); }

private:
    template <class T>
    T read(const T& field)
    {
        enterLock();
        const T value = field;
        mJobLock.leave();
        return value;
    }
    template <class T>
    void write(T& field, T value)
    {
        enterLock();
        field = value;
        mJobLock.leave();
    }
    void enterLock()
    {
        enterBySpinning(mJobLock);
    }

    CCriticalSection mJobLock;
    bool mIsCancelled = false;
    bool mIsPaused = false;
    bool mIsAnswered = false;
    bool mAnswer = false;
    std::int32_t mProgress = 0;
};

} // namespace qlx
