// The figures of the total progress bar of a run of several tasks. Plain function, any thread.
#pragma once

#include "Core/Text/CFlexString.h"

#include <cstdint>

namespace qlx {

struct CTotalProgress {
    CFlexString percentText; // "0%" to "100%": finished * 100 / total, rounded half away from zero
    CFlexString title;       // the template with "%1" = finished, then "%2" = total
};

// totalCount at least 1.
CTotalProgress makeTotalProgress(const CFlexString& titleTemplate, std::int32_t finishedCount, std::int32_t totalCount);
// A job's percent as the item shows it: "42%".
CFlexString formatPercent(std::int32_t percent);

} // namespace qlx
