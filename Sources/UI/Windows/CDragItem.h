// CDragItem: one value dragged by a CDragInfo, in the units of the movement times its factors.
#pragma once

#include "Core/Memory/CBlockPool.h"

namespace qlx {

struct CDragItem : CPooled {
    double mStepX = 0; // the movement of the last update, after the limits
    double mStepY = 0;
    double mFactorX = 1; // multipliers of the raw movement
    double mFactorY = 1;
    double mValueX = 0; // the limited movement since the drag began
    double mValueY = 0;
    double mTotalX = 0; // the movement since the drag began, before the limits
    double mTotalY = 0;
};

} // namespace qlx
