/*
 * Turns job counts into the texts of the total progress bar, sharing the percent format with the
 * single job's item.
 */
#include "Apps/zentrova/Scheduler/TotalProgress.h"

#include "Core/Rounding.h"
#include "Core/Text/NumberText.h"

namespace qlx {

CTotalProgress makeTotalProgress(const CFlexString& titleTemplate, std::int32_t finishedCount, std::int32_t totalCount)
{
    CTotalProgress progress;
    // Computed in double, so the product cannot overflow: 1 of 8 gives 12.5 and shows "13%".
    progress.percentText = formatPercent(std::int32_t(roundHalfAway(double(finishedCount) * 100.0 / double(totalCount))));
    progress.title = titleTemplate;
    progress.title.replaceAll("%1", formatInt(finishedCount).textA());
    progress.title.replaceAll("%2", formatInt(totalCount).textA());
    return progress;
}

CFlexString formatPercent(std::int32_t percent)
{
    CFlexString text = formatInt(percent);
    text.appendChar('%');
    return text;
}

} // namespace qlx
