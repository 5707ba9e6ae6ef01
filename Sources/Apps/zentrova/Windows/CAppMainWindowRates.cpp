// The main window's output file and the rate fields kept in step: the drop-down of standard rates,
// the resampling frequency and the output header rate.
#include "Apps/zentrova/Windows/CAppMainWindow.h"

#include "Apps/zentrova/Settings/CConversionSettings.h"
#include "Audio/ParamNumbers.h"
#include "Core/Errors/CErrorChain.h"
#include "Core/Objects/CAttrMap.h"
#include "Core/System/CSystem.h"
#include "Core/Text/NumberText.h"
#include "UI/Dialogs/CFileDialog.h"
#include "UI/Dialogs/CFileDialogRequest.h"
#include "UI/Lists/CValueList.h"

#include <cmath>

namespace qlx {

CErrorChain* CAppMainWindow::onBrowseOutputFile()
{
    CFileDialogRequest request;
    request.mode = CFileDialogRequest::kModeSave;
    request.folder = CConversionSettings::readText("output-file", "");
    request.filters.findOrInsert("wav")->value = "WAVE files";
    request.resultEvent = "on-browse-output-file";
    request.hasPathField = true;
    if (CErrorChain* error = CFileDialog::createDialog(this, request))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CAppMainWindow::onPerformBrowseOutputFile(CAttrMap& parameters)
{
    CFlexString path = parameters.valueFor("path").getText();
    path.append(parameters.valueFor("filename").getText());
    // The dialog asked before a file there is replaced: the start does not ask again about that
    // file. Where there was none, the dialog asked nothing, and nothing is confirmed.
    FileIdentity identity;
    if (CSystem::getFileIdentity(path, identity))
        mConfirmedOutputs.findOrInsert(path)->value = identity;
    else
        mConfirmedOutputs.eraseKey(path);
    CConversionSettings::writeText("output-file", path);
    return nullptr;
}

// The edit box has stored the text already; only the start reads it.
CErrorChain* CAppMainWindow::onOutputFileChanged(CAttrMap&)
{
    return nullptr;
}

CErrorChain* CAppMainWindow::onResampleFreqChanged()
{
    double value = 0;
    if (!CConversionSettings::parseDecimal(CConversionSettings::readText("resample-freq", "5"), value))
        value = 0;
    const std::int32_t index = truncateToInt32(value);
    CFlexString rate;
    if (mResampleFreqList && index >= 0 && index < mResampleFreqList->getValues().count())
        rate = *mResampleFreqList->getValues()[index];
    CConversionSettings::writeText("resample-freq-value", rate);
    CConversionSettings::writeText("out-sample-rate", rate);
    return nullptr;
}

CErrorChain* CAppMainWindow::onResampleFreqValueChanged(CAttrMap&)
{
    CConversionSettings::writeText("out-sample-rate", formatInt(truncateToInt32(std::floor(getResampleFreq()))));
    return nullptr;
}

} // namespace qlx
