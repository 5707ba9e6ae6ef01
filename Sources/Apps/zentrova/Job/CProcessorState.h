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

    bool isCancelled() { return read(cancelled); }
    void setCancelled(bool value) { write(cancelled, value); }
    bool isPaused() { return read(paused); }
    void setPaused(bool value) { write(paused, value); }
    bool isAnswered() { return read(answered); }
    void setAnswered(bool value) { write(answered, value); }
    // The window's answer to the last question: true confirmed, false denied.
    bool getAnswer() { return read(answer); }
    void setAnswer(bool value) { write(answer, value); }
    // Percent of the output written, 0 to 100.
    std::int32_t getProgress() { return read(progress); }
    void setProgressPercent(std::int32_t percent) { write(progress, percent); }

private:
    template <class T>
    T read(const T& field)
    {
        enterLock();
        const T value = field;
        jobLock.leave();
        return value;
    }
    template <class T>
    void write(T& field, T value)
    {
        enterLock();
        field = value;
        jobLock.leave();
    }
    void enterLock()
    {
        enterBySpinning(jobLock);
    }

    CCriticalSection jobLock;
    bool cancelled = false;
    bool paused = false;
    bool answered = false;
    bool answer = false;
    std::int32_t progress = 0;
};

} // namespace qlx
