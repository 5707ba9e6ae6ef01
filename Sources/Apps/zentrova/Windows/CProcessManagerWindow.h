// CProcessManagerWindow ("ui:process-manager-window"): the process manager of the converter. It
// builds the tasks once, after its link-up, from the local settings and the attributes its opener
// gave it ("main-window", "is-batch", "batch-window"), and makes a CProcessor for each task the
// scheduler starts. User-interface thread.
#pragma once

#include "Apps/zentrova/Tasks/CLeftOutFiles.h"
#include "Apps/zentrova/Windows/CProcessManagerWindowBase.h"

namespace qlx {

class CProcessManagerWindow : public CProcessManagerWindowBase {
public:
    // The base's names, then "create-processes".
    static void registerHandlers(CClassEventTable& table);

    // Links up and posts "create-processes", so the list is built once the window is complete.
    [[nodiscard]] CErrorChain* initChilds() override;
    CProcessorBase* createProcessor(const CProcessorParams& task) override;

    // Builds the list and starts it; an error is shown over the opener and closes the window.
    [[nodiscard]] virtual CErrorChain* onCreateProcesses();
    // Tells the batch window of the files the batch left out, once this window is done.
    void release() override;

private:
    [[nodiscard]] CErrorChain* createProcesses();

    CLeftOutFiles mLeftOut; // files of the batch folder not converted, and why
};

} // namespace qlx
