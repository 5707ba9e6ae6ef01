// The main window's link-up, start command and batch command.
#include "Apps/zentrova/Windows/CAppMainWindow.h"

#include "Apps/zentrova/Settings/CConversionSettings.h"
#include "Core/App/CAppData.h"
#include "Core/System/CSystem.h"
#include "Core/Errors/CErrorChain.h"
#include "Core/Objects/CAttrMap.h"
#include "Core/Objects/CClassEventTable.h"
#include "UI/Lists/CValueList.h"

#include <atomic>
#include <cmath>

namespace qlx {

namespace {

// Resampling beyond this ratio of the probed rate, either way, is refused.
constexpr double kMaxRateRatio = 1024;

// The window that shows the report of unsaved settings; a store may fail on any thread.
std::atomic<CAppMainWindow*> gReportingWindow{nullptr};

// Called when a store cannot save, on whatever thread that happens. It shows nothing itself: it
// posts the folder and reason to the window as an event, and onShowUnsavedSettings builds the
// message from them. With no window registered the report is dropped.
void reportUnsavedSettings(const CFlexString& folder, const CFlexString& reason)
{
    // Loaded once, so the null test and the calls below use the same pointer even if another
    // thread changes it in between.
    if (CAppMainWindow* window = gReportingWindow.load()) {
        CAttrMap parameters;
        parameters.valueFor("folder").setText(folder);
        parameters.valueFor("reason").setText(reason);
        window->postEvent(window->getFullName(), "show-unsaved-settings", parameters);
    }
}

} // namespace

// Each name here must match the text used elsewhere to reach it: initChilds passes some to
// listenEditBox and listenObject, takeInputFile posts "show-unsupported-file" and
// reportUnsavedSettings posts "show-unsaved-settings". A name changed in one place only no longer
// reaches its handler.
void CAppMainWindow::registerHandlers(CClassEventTable& table)
{
    CFrame::registerHandlers(table);
    table.addEvent<&CAppMainWindow::onBatch>("batch");
    table.addEvent<&CAppMainWindow::onBrowseInputFile>("browse-input-file");
    table.addEvent<&CAppMainWindow::onBrowseOutputFile>("browse-output-file");
    table.addEvent<&CAppMainWindow::onInputFileChanged>("input-file-changed");
    table.addEvent<&CAppMainWindow::onOutputFileChanged>("output-file-changed");
    table.addEvent<&CAppMainWindow::onPerformBrowseInputFile>("perform-browse-input-file");
    table.addEvent<&CAppMainWindow::onPerformBrowseOutputFile>("perform-browse-output-file");
    table.addEvent<&CAppMainWindow::onPerformZentrova>("perform-zentrova");
    table.addEvent<&CAppMainWindow::onResampleFreqChanged>("resample-freq-changed");
    table.addEvent<&CAppMainWindow::onResampleFreqValueChanged>("resample-freq-value-changed");
    table.addEvent<&CAppMainWindow::onShowUnsupportedFile>("show-unsupported-file");
    table.addEvent<&CAppMainWindow::onShowUnsavedSettings>("show-unsaved-settings");
    table.addEvent<&CAppMainWindow::onReplaceOutputConfirmed>("replace-output-confirmed");
}

CAppMainWindow::~CAppMainWindow()
{
    // The exchange writes the current pointer into its first argument when it fails, so it needs a
    // variable of its own. It succeeds only while this window is still the registered one: if a
    // later window has taken over, its pointer and the reporter stay.
    CAppMainWindow* self = this;
    if (gReportingWindow.compare_exchange_strong(self, nullptr))
        CAppData::setUnsavedSettingsReporter(nullptr);
}

// The stored input file is taken up with store set, so loading also rewrites "output-file" to the
// default name: a stored "/a/b.wav" gives "/a/b_ztv.wav". An empty or unsupported stored name
// leaves both names alone and clears only the input's details and the batch folder.
CErrorChain* CAppMainWindow::initChilds()
{
    if (CErrorChain* error = CWinDrag::initChilds())
        return QLX_PASS_OBJ(error, getFullName());
    mInputSampleRate = 0;
    if (CErrorChain* error = listenEditBox("path-input-file", "input-file-changed"))
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = listenEditBox("path-output-file", "output-file-changed"))
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = listenEditBox("path-resample-freq-value", "resample-freq-value-changed"))
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = findObjectByAttr(mResampleFreqList, "path-resample-freq-list", true))
        return QLX_PASS_OBJ(error, getFullName());
    // A popup opened from here could fail while the tree is still loading, and a load that fails
    // on a stored setting would fail at every start: the stored name's message waits.
    if (CErrorChain* error =
            takeInputFile(CConversionSettings::readText("input-file", ""), true, EUnsupportedReport::later))
        return QLX_PASS_OBJ(error, getFullName());
    // The file dialogs get these "on-browse-..." names as their result event; listening to them on
    // this window brings the chosen path to the perform handlers.
    listenObject(getFullName(), "on-browse-input-file", "perform-browse-input-file");
    listenObject(getFullName(), "on-browse-output-file", "perform-browse-output-file");
    // Also a failure of the writes above, which came before any reporter, is shown once the tree runs.
    gReportingWindow = this;
    // Installed after the pointer is set: a report arriving between the two in the other order
    // would find no window and be lost.
    CAppData::setUnsavedSettingsReporter(reportUnsavedSettings);
    return nullptr;
}

// An empty folder selects the text without one, where the reason is %1; otherwise the folder is %1
// and the reason %2. The failure is shown and not returned, so it does not fail the event that
// carries it.
CErrorChain* CAppMainWindow::onShowUnsavedSettings(CAttrMap& parameters)
{
    const CFlexString folder = parameters.valueFor("folder").getText();
    const CFlexString reason = parameters.valueFor("reason").getText();
    CErrorChain* report =
        folder.isEmpty()
            ? QLX_ERROR("@qlxstr_CAppMainWindow_settings_NotSaved Settings cannot be saved: %1 What you change holds "
                        "until the program ends.",
                        reason)
            : QLX_ERROR("@qlxstr_CAppMainWindow_settings_NotSavedIn Settings cannot be saved in the folder '%1': %2 "
                        "What you change holds until the program ends.",
                        folder, reason);
    showErrorMessage(report, "Settings cannot be saved", false);
    return nullptr;
}

// The view is looked up by attribute but listened to by its full name. A failed lookup is passed
// up and makes initChilds fail.
CErrorChain* CAppMainWindow::listenEditBox(const char* pathAttribute, const char* handler)
{
    CView* editBox = nullptr;
    if (CErrorChain* error = findObjectByAttr(editBox, pathAttribute, true))
        return QLX_PASS_OBJ(error, getFullName());
    listenObject(editBox->getFullName(), "editbox-text-changed", handler);
    return nullptr;
}

// Returns an error only when the command itself fails. A start check that refuses and shows its
// message therefore ends in nullptr, just as an accepted start does.
CErrorChain* CAppMainWindow::runNamedCommand(const char* name, CAttrMap* parameters)
{
    if (CErrorChain* error = runCommand(name, parameters))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// The first check that fails shows its message and ends the start, so only one message appears at
// a time. The cheap checks of the stored settings come before the look at the output file on disk.
CErrorChain* CAppMainWindow::onPerformZentrova()
{
    if (!mInputOpenError.isEmpty()) {
        CAttrMap parameters;
        parameters.valueFor("title-message").setLiteral(mInputOpenError);
        return runNamedCommand("error-opening-input-file", &parameters);
    }
    if (CConversionSettings::readText("input-file", "").isEmpty())
        return runNamedCommand("error-no-input-file");
    if (CConversionSettings::readText("output-file", "").isEmpty())
        return runNamedCommand("error-no-output-file");
    // A frequency below 1 Hz also ends here: for 0.5, onResampleFreqValueChanged floors the value
    // and stores an output rate of 0.
    if (CConversionSettings::getOutSampleRate() < 1)
        return runNamedCommand("error-bad-out-sample-rate");
    const double frequency = getResampleFreq();
    if (frequency <= 0)
        return runNamedCommand("error-bad-resample-freq");
    // A rate of 0 means no probed input; it skips the test and keeps the second division from
    // dividing by zero. With an input of 48000 Hz, a frequency of 46 gives a ratio of about 1043
    // and is refused, while 47 gives about 1021 and passes.
    if (mInputSampleRate != 0 && (std::fabs(mInputSampleRate / frequency) > kMaxRateRatio ||
                                  std::fabs(frequency / mInputSampleRate) > kMaxRateRatio))
        return runNamedCommand("error-sample-rate-out-of-range");
    // An existing output is replaced only when the user said so: here, or in the save dialog.
    const CFlexString output = CConversionSettings::readText("output-file", "");
    // The name alone is not enough: the file there now must have the identity recorded when the
    // save dialog confirmed it. If it was replaced since, the identities differ and the question
    // is asked again.
    FileIdentity identity;
    const auto* confirmed = mConfirmedOutputs.find(output);
    if (CSystem::getFileIdentity(output, identity) && !(confirmed && confirmed->value == identity)) {
        COwnedArray<CFlexString> arguments;
        arguments.addNew(output);
        CAttrMap parameters;
        parameters.valueFor("popup-tag").setText(getAttrString("replace-question-tag"));
        parameters.valueFor("is-popup-toggle-always-create").setInt(1);
        parameters.valueFor("main-window").setText(getFullName());
        parameters.valueFor("owner-window").setText(getAttrString("app-window-full-name"));
        // A file name is outside text: never expanded.
        parameters.valueFor("title-message").setLiteral(CFlexString("The file \"%1\" exists. Replace it?").format(arguments));
        if (CErrorChain* error = runEvent("popup-toggle", parameters))
            return QLX_PASS_OBJ(error, getFullName());
        // The start ends here without a conversion. The answer "Replace" comes later as an event
        // of its own, handled by onReplaceOutputConfirmed.
        return nullptr;
    }
    // The conversion writes its result there: what the user confirmed is gone then, and the
    // result is asked about like any other file.
    mConfirmedOutputs.eraseKey(output);
    return openProcessManager();
}

// Goes straight to the process manager. Running onPerformZentrova again would find the same
// unconfirmed file and repeat the question without end.
CErrorChain* CAppMainWindow::onReplaceOutputConfirmed()
{
    return openProcessManager();
}

// Carries no file names or rates: the tasks are built from the stored settings, so those must be
// final before this runs. The value 0 in "is-batch" asks for the single conversion;
// CBatchWindow::onPerformBatch sends 1.
CErrorChain* CAppMainWindow::openProcessManager()
{
    CAttrMap parameters;
    parameters.valueFor("popup-tag").setText(getAttrString("process-manager-window-tag"));
    parameters.valueFor("is-popup-toggle-always-create").setInt(1);
    parameters.valueFor("main-window").setText(getFullName());
    parameters.valueFor("is-batch").setInt(0);
    if (CErrorChain* error = runEvent("popup-toggle", parameters))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// Needs only a batch folder. A good probe stores the input file's folder there and clearInputInfo
// empties it. The rates are checked later, in CBatchWindow::onPerformBatch, since they can still
// change.
CErrorChain* CAppMainWindow::onBatch()
{
    if (CConversionSettings::readText("batch-input-dir", "").isEmpty())
        return runNamedCommand("error-no-input-file-batch");
    CAttrMap parameters;
    parameters.valueFor("popup-tag").setText(getAttrString("batch-window-tag"));
    parameters.valueFor("main-window").setText(getFullName());
    if (CErrorChain* error = runEvent("popup-toggle", parameters))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// The delayed half of takeInputFile: with EUnsupportedReport::later it posts this event in place
// of running the same command at once.
CErrorChain* CAppMainWindow::onShowUnsupportedFile()
{
    return runNamedCommand("error-unsupported-file");
}

double CAppMainWindow::getResampleFreq()
{
    return CConversionSettings::getResampleFreq();
}

} // namespace qlx
