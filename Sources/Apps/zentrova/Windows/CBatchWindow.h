// CBatchWindow ("ui:batch-window"): the popup of the main window that converts a whole folder. The
// folder, prefix, suffix and check boxes are edit boxes bound to the local settings in its data set;
// the window shows the bandwidth and output bit depth as labels, picks the folder through the
// folder dialog, checks the settings on "perform-batch" and opens the process-manager window in
// batch mode. It keeps no state: every value is read from its attributes or the local store when
// needed. User-interface thread.
#pragma once

#include "UI/Controls/CWinDrag.h"

namespace qlx {

class CBatchWindow : public CWinDrag {
public:
    // CFrame's names, the two label attributes, then the four events and "files-left-out".
    static void registerHandlers(CClassEventTable& table);

    // Shows the labels and takes the folder dialog's result from its own event.
    [[nodiscard]] CErrorChain* initChilds() override;

    // Handlers
    [[nodiscard]] virtual CErrorChain* attrBandwidthValue(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrOutBitDepthValue(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* onBrowseInputDir();
    [[nodiscard]] virtual CErrorChain* onNoFilesToProcess();
    // The message window with the text ("message") that names the files the batch left out, and why.
    [[nodiscard]] virtual CErrorChain* onFilesLeftOut(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* onPerformBatch();
    [[nodiscard]] virtual CErrorChain* onPerformBrowseInputDir(CAttrMap& parameters);

private:
    // "bandwidth" and "out-bit-depth" from the two number attributes.
    [[nodiscard]] CErrorChain* updateLabels();
};

} // namespace qlx
