/*
 * Gives views default answers to layout reports: both methods return a null chain, and only debug
 * mode produces output.
 */
#include "UI/Layout/CViewAreaUpdateHandler.h"

#include "Core/DebugLog.h"

#include <string>

namespace qlx {

CErrorChain* CViewAreaUpdateHandler::handleViewAreaUpdate(const CAreaRect& total, const CAreaRect& clip)
{
    if (!mIsDebug)
        return nullptr;
    // The clip reads "no" when it equals the total, so a rectangle appears only if the two differ.
    const std::string clipText = clip.isSameAs(total) ? "no" : narrowForDebugLog(formatAreaRect(clip));
    const std::string line = "handleViewAreaUpdate \"" + narrowForDebugLog(mViewName) + "\" Total=" +
                             narrowForDebugLog(formatAreaRect(total)) + " Clip=" + clipText;
    writeDebugLog(line.c_str(), true);
    return nullptr;
}

CErrorChain* CViewAreaUpdateHandler::updateCompactSize() { return nullptr; }

} // namespace qlx
