// A job for one pooled worker thread of a parallel pass (CWorkerThreadPool). The pass makes its
// jobs from the pooled allocator and divides its data among them; a job only touches its share.
#pragma once

#include "Core/Memory/CBlockPool.h"
#include "Core/Memory/CCheckedObject.h"
#include "Core/Errors/CErrorChain.h"

namespace qlx {

class CWorkerThread : public CCheckedObject, public CPooled {
public:
    CWorkerThread() = default;
    ~CWorkerThread() override { discardError(mError); }
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;

    // The job's work, run on a worker thread.
    [[nodiscard]] virtual CErrorChain* run() = 0;

    // The error of the last run, held until taken (after that the job holds none).
    bool hasError() const { return mError != nullptr; }
    [[nodiscard]] CErrorChain* takeError()
    {
        CErrorChain* error = mError;
        mError = nullptr;
        return error;
    }
    // Keeps the result of a run, dropping an error of an earlier run that nobody took.
    void keepError(CErrorChain* error)
    {
        discardError(mError);
        mError = error;
    }

private:
    CErrorChain* mError = nullptr;
};

} // namespace qlx
