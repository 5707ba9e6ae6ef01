/*
 * Lets the user choose a folder, see the bandwidth and bit depth that will apply, and start
 * converting the folder's audio files. The folder and rates live in the stored settings shared
 * with the main window, so this window keeps no copy of them. A start request is checked against
 * those settings and the main window's probed rate, then handed to a process-manager window opened
 * in batch mode. Messages about an empty batch or files left out come back as events and are shown
 * from here.
 */
#include "Apps/zentrova/Windows/CBatchWindow.h"

#include "Apps/zentrova/Settings/CConversionSettings.h"
#include "Apps/zentrova/Windows/CProbedInput.h"
#include "Audio/ParamNumbers.h"
#include "Core/App/CAppData.h"
#include "Core/Errors/CErrorChain.h"
#include "Core/Objects/CAttrMap.h"
#include "Core/Objects/CClassEventTable.h"
#include "Core/Text/NumberText.h"
#include "UI/Dialogs/CFileDialog.h"

#include <cmath>

namespace qlx {

namespace {

// A resampling rate more than this many times above or below the input's cannot be converted.
constexpr double kMaxBatchRateRatio = 1024;

} // namespace

// The two attributes are the raw numbers; updateLabels turns them into text under the different
// names "bandwidth" and "out-bit-depth", so writing a label does not call these handlers again.
void CBatchWindow::registerHandlers(CClassEventTable& table)
{
    CFrame::registerHandlers(table);
    table.addAttr<&CBatchWindow::attrBandwidthValue>("bandwidth-value");
    table.addAttr<&CBatchWindow::attrOutBitDepthValue>("out-bit-depth-value");
    table.addEvent<&CBatchWindow::onBrowseInputDir>("browse-input-dir");
    table.addEvent<&CBatchWindow::onNoFilesToProcess>("no-files-to-process");
    table.addEvent<&CBatchWindow::onPerformBatch>("perform-batch");
    table.addEvent<&CBatchWindow::onPerformBrowseInputDir>("perform-browse-input-dir");
    table.addEvent<&CBatchWindow::onFilesLeftOut>("files-left-out");
}

CErrorChain* CBatchWindow::initChilds()
{
    if (CErrorChain* error = CWinDrag::initChilds())
        return QLX_PASS_OBJ(error, getFullName());
    // Gives the labels their first text; later changes reach them through the attribute handlers.
    if (CErrorChain* error = updateLabels())
        return QLX_PASS_OBJ(error, getFullName());
    listenObject(getFullName(), "on-browse-input-dir", "perform-browse-input-dir");
    return nullptr;
}

// The passed value is ignored, because updateLabels reads both attributes anew. It relies on the
// new value being stored before the handler is called.
CErrorChain* CBatchWindow::attrBandwidthValue(CAttrValue&) { return updateLabels(); }

CErrorChain* CBatchWindow::attrOutBitDepthValue(CAttrValue&) { return updateLabels(); }

CErrorChain* CBatchWindow::updateLabels()
{
    // The values come from settings the user typed: clamped before they become integers.
    CFlexString bandwidth = formatInt(roundToInt32(getAttrDouble("bandwidth-value")));
    bandwidth.appendChar('%');
    if (CErrorChain* error = setAttrText("bandwidth", bandwidth, true))
        return QLX_PASS_OBJ(error, getFullName());
    // The comparisons below work on the rounded number as text: 0 becomes "Original", 24 becomes
    // "24 bit" and 32 becomes "32 bit (float)".
    CFlexString label = formatInt(roundToInt32(getAttrDouble("out-bit-depth-value")));
    if (label == "0")
        label = "Original";
    else
        label.appendChars(label == "32" || label == "64" ? " bit (float)" : " bit");
    return setAttrText("out-bit-depth", label, true);
}

CErrorChain* CBatchWindow::onBrowseInputDir()
{
    CFileDialogRequest request;
    request.mode = CFileDialogRequest::kModeFolder;
    request.folder = CConversionSettings::readText("batch-input-dir", "");
    // Must be the name initChilds listens to, or the chosen folder never reaches
    // onPerformBrowseInputDir.
    request.resultEvent = "on-browse-input-dir";
    request.hasPathField = true;
    if (CErrorChain* error = CFileDialog::createDialog(this, request))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// Only "path" is used, as a folder has no file name to append. The choice holds until the main
// window next probes or clears an input file, which writes the same setting.
CErrorChain* CBatchWindow::onPerformBrowseInputDir(CAttrMap& parameters)
{
    CAppDataLocal::instance().writeString("batch-input-dir", parameters.valueFor("path").getText(), this);
    return nullptr;
}

CErrorChain* CBatchWindow::onNoFilesToProcess()
{
    if (CErrorChain* error = runCommand("error-no-files-to-process", nullptr))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CBatchWindow::onFilesLeftOut(CAttrMap& parameters)
{
    const CFlexString text = parameters.valueFor("message").getText();
    CAttrMap popup;
    popup.valueFor("popup-tag").setText("ui:win-message");
    popup.valueFor("is-popup-toggle-always-create").setInt(1);
    popup.valueFor("is-text-wrapped").setText("true");
    popup.valueFor("text-alignment").setText("left");
    // The message is given the owner of this window, not this window itself.
    popup.valueFor("owner-window").setText(getAttrString("owner-window"));
    popup.valueFor("title").setText("Files left out");
    // Names typed by the user: never expanded.
    popup.valueFor("title-message").setLiteral(text);
    if (CErrorChain* error = runEvent("popup-toggle", popup))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// Repeats the main window's checks of folder and rates, because the settings may have changed
// since onBatch opened this window. The output names are not checked here:
// CTaskListBuilder::addBatchTasks decides them file by file.
CErrorChain* CBatchWindow::onPerformBatch()
{
    CProbedInput* mainWindow = nullptr;
    // The "main-window" attribute was set by CAppMainWindow::onBatch. The window is used only as a
    // CProbedInput, so nothing here depends on its class.
    if (CErrorChain* error = findObjectByAttr(mainWindow, "main-window", true))
        return QLX_PASS_OBJ(error, getFullName());
    if (CConversionSettings::readText("batch-input-dir", "").isEmpty())
        return runCommand("error-no-input-file-batch", nullptr);
    if (CConversionSettings::getOutSampleRate() < 1)
        return runCommand("error-bad-out-sample-rate", nullptr);
    const double frequency = CConversionSettings::getResampleFreq();
    // Written as a negated comparison so that a value that is not a number is refused too.
    if (!(frequency > 0))
        return runCommand("error-bad-resample-freq", nullptr);
    // The rate is that of the main window's probed file; 0 means there is none and skips the test,
    // which would divide by it. At 44100 Hz, a frequency of 40 gives a ratio of 1102.5 and is
    // refused, while 50 gives 882 and passes.
    if (const double inputRate = mainWindow->getInputSampleRate())
        if (std::fabs(inputRate / frequency) > kMaxBatchRateRatio || std::fabs(frequency / inputRate) > kMaxBatchRateRatio)
            return runCommand("error-sample-rate-out-of-range", nullptr);
    CAttrMap parameters;
    parameters.valueFor("popup-tag").setText(getAttrString("process-manager-window-tag"));
    parameters.valueFor("is-popup-toggle-always-create").setInt(1);
    // Passes on the main window's name, not this window's, which goes separately as
    // "batch-window".
    parameters.valueFor("main-window").setText(getAttrString("main-window"));
    parameters.valueFor("batch-window").setText(getFullName());
    parameters.valueFor("is-batch").setInt(1);
    parameters.valueFor("title").setText("Batch Processing");
    return runEvent("popup-toggle", parameters);
}

} // namespace qlx
