// "audio:audio-env": the environment that a parameter collector and a visualisation collector
// name. It provides the lock around their data shared with the processing side (taken by spinning
// on try-enter), the no-merge switch and the visualisation time and frame rate.
#pragma once

#include "Core/Objects/CObject.h"
#include "Platform/CCriticalSection.h"

namespace qlx {

class CAudioEnv : public CObject {
public:
    CCriticalSection& getLock() { return mLock; }
    // Never set in this program: pending updates are always merged.
    bool isNoMerge() const { return mIsNoMerge; }
    // Read and written under the lock.
    double vizTime = 0.0;
    double vizFrameRate = 30.0;

private:
    CCriticalSection mLock;
    bool mIsNoMerge = false;
};

} // namespace qlx
