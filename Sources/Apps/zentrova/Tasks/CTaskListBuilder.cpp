#include "Apps/zentrova/Tasks/CTaskListBuilder.h"

#include "Apps/zentrova/Settings/CConversionSettings.h"
#include "Apps/zentrova/Tasks/BatchNames.h"
#include "Core/Errors/CErrorChain.h"
#include "Core/System/CSystem.h"

namespace qlx {

namespace {

// Matched against the lower-cased file name.
constexpr const char* kAudioFileMasks[] = {"*.wav", "*.w64", "*.rf64", "*.bwf", "*.aif", "*.aiff"};

// Whether the file's name is one the batch gives its results: prefix + anything + suffix + ".wav".
bool carriesBatchNaming(const CFlexString& name, const CFlexString& prefix, const CFlexString& suffix)
{
    if (prefix.isEmpty() && suffix.isEmpty())
        return false;
    CFlexString ending = suffix;
    ending.appendChars(".wav");
    const int endingStart = name.length() - ending.length();
    return endingStart >= prefix.length() && name.substring(0, prefix.length()) == prefix &&
           name.substring(endingStart) == ending;
}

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

CErrorChain* CTaskListBuilder::addBatchTasks(COwnedArray<CProcessorParams>& tasks, double resampleFreq,
                                             std::int32_t& leftOutCount)
{
    leftOutCount = 0;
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

    // A rerun, or a second program over the same folder, would convert the first one's results
    // (a_ztv.wav to a_ztv_ztv.wav) and, deleting originals, delete them.
    CTreeMap<CFlexString, bool> outputNames; // of other files: a name of its own replaces itself
    for (const auto& file : files)
        if (CFlexString outputName = makeBatchOutputName(file.key, prefix, suffix); !(outputName == file.key))
            outputNames.findOrInsert(outputName);
    std::int32_t processId = 0;
    for (const auto& file : files) {
        if (outputNames.find(file.key) || carriesBatchNaming(file.value.name, prefix, suffix)) {
            ++leftOutCount;
            continue;
        }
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
