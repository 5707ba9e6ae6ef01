// Builds the conversion tasks of a process-manager window from the local store's settings: the one
// task of the main window's files, or one task per audio file of the batch folder. Every task
// writes under a temporary name beside its output, so an output appears only when complete.
// User-interface thread (the settings store and the seed counter are shared safely).
#pragma once

#include "Apps/zentrova/Job/CProcessorParams.h"
#include "Core/Memory/COwnedArray.h"

#include <cstdint>

namespace qlx {

class CErrorChain;
class CLeftOutFiles;

class CTaskListBuilder {
public:
    // resampleFreq: the main window's resampling frequency in Hz (-1 when the setting is none).
    // "input-file" to "output-file", which the move at the end may replace: the user chose it.
    static void addSingleTask(COwnedArray<CProcessorParams>& tasks, double resampleFreq);
    // Every file of "batch-input-dir" (and its subfolders when "batch-scan-subdirs" is "true")
    // that a mask of the audio formats takes, in the scan's order (by path, case first), numbered
    // from 0; outputs named by the batch rule, never replacing a file. The folder is scanned whole
    // before the first task is added; a failed scan adds none. Decided here, before any job runs,
    // and put in leftOut with the reason: results of an earlier run (a file whose path is the
    // output name of another file of the scan, or whose name carries the batch's own prefix and
    // suffix when not both empty), files whose output exists already, and files whose output name
    // a file before them in the scan has taken. Work files that an ended run left are named there
    // too, and never touched.
    [[nodiscard]] static CErrorChain* addBatchTasks(COwnedArray<CProcessorParams>& tasks, double resampleFreq,
                                                    CLeftOutFiles& leftOut);

private:
    // The settings every task reads anew: bandwidth, bit depth, output rate and frequency.
    static CProcessorParams* addTask(COwnedArray<CProcessorParams>& tasks, double resampleFreq);
};

} // namespace qlx
