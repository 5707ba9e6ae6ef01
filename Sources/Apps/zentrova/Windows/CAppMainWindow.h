// CAppMainWindow ("ui:win-app"): the converter's main window. It keeps the settings of one
// conversion as items of the local store (bound to its boxes by the data set), probes the chosen
// input file for its rate and depth, checks a start request and opens the process-manager window,
// or the batch window. A failed check runs a named command of the window, whose view command in
// the data set shows the message. The window owns no conversion logic, and tells the user when
// the settings cannot be saved. User-interface thread.
#pragma once

#include "Apps/zentrova/Windows/CProbedInput.h"
#include "Core/Memory/CTreeMap.h"
#include "Core/Text/CFlexString.h"
#include "Platform/FileIdentity.h"
#include "UI/Controls/CWinDrag.h"

#include <cstdint>

namespace qlx {

struct CFileDialogRequest;
class CValueList;

class CAppMainWindow : public CWinDrag, public CProbedInput {
public:
    // CFrame's names, then the window's ten events, the deferred message of a stored file and the
    // report of settings that cannot be saved, and the answer to the question before a replace.
    static void registerHandlers(CClassEventTable& table);

    // Links the edit boxes, the rate list and the dialog results, then takes up the stored input
    // file; that file never fails the load (an unsupported one is reported once the tree runs).
    [[nodiscard]] CErrorChain* initChilds() override;
    ~CAppMainWindow() override;

    // Handlers
    [[nodiscard]] virtual CErrorChain* onBatch();
    [[nodiscard]] virtual CErrorChain* onBrowseInputFile();
    [[nodiscard]] virtual CErrorChain* onBrowseOutputFile();
    [[nodiscard]] virtual CErrorChain* onInputFileChanged(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* onOutputFileChanged(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* onPerformBrowseInputFile(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* onPerformBrowseOutputFile(CAttrMap& parameters);
    // The start command: the checks in their order, then the process-manager window.
    [[nodiscard]] virtual CErrorChain* onPerformZentrova();
    [[nodiscard]] virtual CErrorChain* onResampleFreqChanged();
    [[nodiscard]] virtual CErrorChain* onResampleFreqValueChanged(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* onShowUnsupportedFile();
    // The one report of a run that settings cannot be saved ("folder", "reason"): the error window.
    [[nodiscard]] virtual CErrorChain* onShowUnsavedSettings(CAttrMap& parameters);
    // "Replace" in the question whether to replace the existing output file: the conversion starts.
    [[nodiscard]] virtual CErrorChain* onReplaceOutputConfirmed();

    // Every way to an input file ends here: checks the extension, stores the path and its default
    // output name when store is set, and probes the file. A failed probe is remembered for the
    // start command, not returned.
    [[nodiscard]] CErrorChain* setInputFile(const CFlexString& path, bool store);
    // "???" for rate and depth, no probed rate, no batch folder; the open error stays.
    [[nodiscard]] CErrorChain* clearInputInfo();
    // The six input types with their dialog descriptions.
    static void fillInputFileTypes(CFileDialogRequest& request);
    // "resample-freq-value" when a number above 0, else -1.
    static double getResampleFreq();

    const CFlexString& getInputOpenError() const { return mInputOpenError; }
    std::int32_t getInputSampleRate() const override { return mInputSampleRate; }

private:
    enum class EUnsupportedReport { now, later };
    [[nodiscard]] CErrorChain* takeInputFile(const CFlexString& path, bool store, EUnsupportedReport report);
    [[nodiscard]] CErrorChain* probeInputFile(const CFlexString& path);
    // Subscribes to "editbox-text-changed" of the view named by the attribute.
    [[nodiscard]] CErrorChain* listenEditBox(const char* pathAttribute, const char* handler);
    [[nodiscard]] CErrorChain* runNamedCommand(const char* name, CAttrMap* parameters = nullptr);
    [[nodiscard]] CErrorChain* openProcessManager();

    CFlexString mInputOpenError; // the last probe's error, cleared by a good probe only
    std::int32_t mInputSampleRate = 0; // of the last good probe, rounded; 0: none since the reset
    CValueList* mResampleFreqList = nullptr; // "path-resample-freq-list"; the tree's
    // Names chosen in the save dialog this run, with the file each held then: a confirmation
    // covers that file only, never one written there later (by this program's own conversion).
    CTreeMap<CFlexString, FileIdentity> mConfirmedOutputs;
};

} // namespace qlx
