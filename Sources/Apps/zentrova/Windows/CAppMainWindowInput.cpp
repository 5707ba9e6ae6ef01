// The main window's input file: the extension check, the stored names, the probe and its display,
// the edit box's change and the open dialog.
#include "Apps/zentrova/Windows/CAppMainWindow.h"

#include "Apps/zentrova/Settings/CConversionSettings.h"
#include "Audio/ParamNumbers.h"
#include "Core/Errors/CErrorChain.h"
#include "Core/Objects/CAttrMap.h"
#include "Core/Text/NumberText.h"
#include "Other/WaveFile/CWaveFile.h"
#include "UI/Dialogs/CFileDialog.h"
#include "UI/Dialogs/CFileDialogRequest.h"

namespace qlx {

namespace {

struct CInputType {
    const char* extension;
    const char* description;
};
const CInputType kInputTypes[] = {{"wav", "Wave sound files"},  {"w64", "Wave64 sound files"},
                                  {"rf64", "RF64 sound files"}, {"bwf", "BWF sound files"},
                                  {"aif", "AIFF sound files"},  {"aiff", "AIFF sound files"}};

// The text after the path's last "." (the whole path without one), ASCII letters lowered.
bool hasSupportedExtension(const CFlexString& path)
{
    const CFlexString extension = path.substring(path.findLast('.') + 1).toLower();
    for (const auto& type : kInputTypes)
        if (extension == type.extension)
            return true;
    return false;
}

// The path with its extension replaced by "_ztv.wav"; folder, name and case stay.
CFlexString defaultOutputName(const CFlexString& path)
{
    CFlexString name = path.substring(0, path.findLast('.'));
    name.appendChars("_ztv.wav");
    return name;
}

// The path up to its last "/" (whole without one); a drive's "C:" keeps its "/", and so does the
// root folder of a path such as "/a.wav".
CFlexString batchFolder(const CFlexString& path)
{
    const int slash = path.findLast('/');
    if (slash < 0)
        return path;
    CFlexString folder = path.substring(0, slash);
    if (folder.isEmpty() || (folder.length() == 2 && folder.unitAt(1) == ':'))
        folder.appendChar('/');
    return folder;
}

} // namespace

CErrorChain* CAppMainWindow::setInputFile(const CFlexString& path, bool store)
{
    if (CErrorChain* error = takeInputFile(path, store, EUnsupportedReport::now))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CAppMainWindow::takeInputFile(const CFlexString& path, bool store, EUnsupportedReport report)
{
    if (path.isEmpty() || !hasSupportedExtension(path)) {
        if (CErrorChain* error = clearInputInfo())
            return QLX_PASS_OBJ(error, getFullName());
        if (path.isEmpty())
            return nullptr;
        if (report == EUnsupportedReport::later) {
            postEvent(getFullName(), "show-unsupported-file");
            return nullptr;
        }
        return runNamedCommand("error-unsupported-file");
    }
    if (store) {
        CConversionSettings::writeText("input-file", path);
        CConversionSettings::writeText("output-file", defaultOutputName(path));
    }
    if (CErrorChain* error = probeInputFile(path))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CAppMainWindow::probeInputFile(const CFlexString& path)
{
    CWaveFile file;
    if (CErrorChain* openError = file.openFile(path)) {
        // The message line: every line only with a debug-log file, which no build configures yet.
        takeErrorMessage(openError, mInputOpenError, false);
        if (CErrorChain* error = clearInputInfo())
            return QLX_PASS_OBJ(error, getFullName());
        return nullptr;
    }
    mInputOpenError = CFlexString();
    CFlexString depth = formatInt(file.containerBits);
    depth.appendChars(" bit");
    if (CErrorChain* error = setAttrText("in-sample-depth", depth, true))
        return QLX_PASS_OBJ(error, getFullName());
    // A header's rate may be any double, even infinite: saturated, never wrapped.
    mInputSampleRate = roundToInt32(file.sampleRate);
    if (CErrorChain* error = setAttrInt("in-sample-rate", mInputSampleRate, true))
        return QLX_PASS_OBJ(error, getFullName());
    CConversionSettings::writeText("batch-input-dir", batchFolder(path));
    return nullptr;
}

CErrorChain* CAppMainWindow::clearInputInfo()
{
    if (CErrorChain* error = setAttrText("in-sample-depth", "???", true))
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = setAttrText("in-sample-rate", "???", true))
        return QLX_PASS_OBJ(error, getFullName());
    mInputSampleRate = 0;
    CConversionSettings::writeText("batch-input-dir", CFlexString());
    return nullptr;
}

CErrorChain* CAppMainWindow::onInputFileChanged(CAttrMap&)
{
    return setInputFile(CConversionSettings::readText("input-file", ""), false);
}

void CAppMainWindow::fillInputFileTypes(CFileDialogRequest& request)
{
    for (const auto& [extension, description] : kInputTypes)
        request.filters.findOrInsert(extension)->value = description;
}

CErrorChain* CAppMainWindow::onBrowseInputFile()
{
    CFileDialogRequest request;
    request.mode = CFileDialogRequest::kModeOpen;
    request.folder = CConversionSettings::readText("input-file", "");
    fillInputFileTypes(request);
    request.resultEvent = "on-browse-input-file";
    request.hasPathField = true;
    if (CErrorChain* error = CFileDialog::createDialog(this, request))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CAppMainWindow::onPerformBrowseInputFile(CAttrMap& parameters)
{
    CFlexString path = parameters.valueFor("path").getText();
    path.append(parameters.valueFor("filename").getText());
    return setInputFile(path, true);
}

} // namespace qlx
