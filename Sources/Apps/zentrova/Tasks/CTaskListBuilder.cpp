#include "Apps/zentrova/Tasks/CTaskListBuilder.h"

#include "Apps/zentrova/Settings/CConversionSettings.h"
#include "Apps/zentrova/Tasks/BatchNames.h"
#include "Core/Errors/CErrorChain.h"
#include "Core/System/CSystem.h"

namespace qlx {

namespace {

// Matched against the lower-cased file name.
constexpr const char* kAudioFileMasks[] = {"*.wav", "*.w64", "*.rf64", "*.bwf", "*.aif", "*.aiff"};

} // namespace

CProcessorParams* CTaskListBuilder::addTask(COwnedArray<CProcessorParams>& tasks, double resampleFreq)
{
    CProcessorParams* task = tasks.addNew();
    task->bandwidth = CConversionSettings::getBandwidth();
    task->bitDepth = CConversionSettings::getBitDepth();
    task->outSampleRate = CConversionSettings::getOutSampleRate();
    task->resampleFreq = resampleFreq;
    return task;
}

void CTaskListBuilder::addSingleTask(COwnedArray<CProcessorParams>& tasks, double resampleFreq)
{
    CProcessorParams* task = addTask(tasks, resampleFreq);
    task->inputFile = CConversionSettings::readText("input-file", "");
    task->outputFile = CConversionSettings::readText("output-file", "");
    // Written under its own name, a cancelled or failed conversion would delete the file the user
    // had there; the move replaces it only once the output is complete.
    task->writeFile = makeTemporaryName(task->outputFile);
    task->canReplaceOutput = true;
    task->isDeleteOriginal = false;
    task->processId = 0;
}

CErrorChain* CTaskListBuilder::addBatchTasks(COwnedArray<CProcessorParams>& tasks, double resampleFreq)
{
    const CFlexString folder = CConversionSettings::readText("batch-input-dir", "");
    const bool isDeleteOriginal = CConversionSettings::readFlag("batch-delete-orig", "false");
    const bool isRecursive = CConversionSettings::readFlag("batch-scan-subdirs", "true");
    const CFlexString prefix = CConversionSettings::readText("batch-prefix", "");
    const CFlexString suffix = CConversionSettings::readText("batch-suffix", "_ztv");

    COwnedArray<CFlexString> includeMasks;
    for (const char* mask : kAudioFileMasks)
        includeMasks.addNew(mask);
    CFileList files;
    if (CErrorChain* error = CSystem::collectFiles(folder, isRecursive, false, files, includeMasks, {}))
        return QLX_PASS(error);

    std::int32_t processId = 0;
    for (const auto& file : files) {
        CProcessorParams* task = addTask(tasks, resampleFreq);
        task->inputFile = file.key;
        task->outputFile = makeBatchOutputName(file.key, prefix, suffix);
        task->writeFile = makeTemporaryName(task->outputFile);
        task->isDeleteOriginal = isDeleteOriginal;
        task->canReplaceOutput = false;
        task->processId = processId++;
    }
    return nullptr;
}

} // namespace qlx
