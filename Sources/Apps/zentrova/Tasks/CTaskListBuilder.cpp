#include "Apps/zentrova/Tasks/CTaskListBuilder.h"

#include "Apps/zentrova/Settings/CConversionSettings.h"
#include "Apps/zentrova/Tasks/BatchNames.h"
#include "Apps/zentrova/Tasks/CLeftOutFiles.h"
#include "Core/Errors/CErrorChain.h"
#include "Core/System/CSystem.h"

namespace qlx {

namespace {

// Matched against the lower-cased file name.
constexpr const char* kAudioFileMasks[] = {"*.wav", "*.w64", "*.rf64", "*.bwf", "*.aif", "*.aiff"};
// The names the jobs write under until they are done (makeTemporaryName).
constexpr const char* kWorkFileMask = "*.temporary_????????";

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
                                             CLeftOutFiles& leftOut)
{
    const CFlexString folder = CConversionSettings::readText("batch-input-dir", "");
    const bool isDeleteOriginal = CConversionSettings::readFlag("batch-delete-orig", "false");
    const bool isRecursive = CConversionSettings::readFlag("batch-scan-subdirs", "true");
    const CFlexString prefix = CConversionSettings::readText("batch-prefix", "");
    const CFlexString suffix = CConversionSettings::readText("batch-suffix", "_ztv");
    leftOut.reset(folder, prefix, suffix);

    COwnedArray<CFlexString> includeMasks;
    for (const char* mask : kAudioFileMasks)
        includeMasks.addNew(mask);
    CFileList files;
    if (CErrorChain* error = CSystem::collectFiles(folder, isRecursive, false, files, includeMasks, {}))
        return QLX_PASS(error);
    // A job killed or crashed leaves its work file; another program may still be writing one, so
    // it is only named.
    COwnedArray<CFlexString> workFileMasks;
    workFileMasks.addNew(kWorkFileMask);
    CFileList workFiles;
    if (CErrorChain* error = CSystem::collectFiles(folder, isRecursive, false, workFiles, workFileMasks, {}))
        return QLX_PASS(error);

    // A rerun, or a second program over the same folder, would convert the first one's results
    // (a_ztv.wav to a_ztv_ztv.wav) and, deleting originals, delete them.
    CTreeMap<CFlexString, bool> outputNames; // of other files: a name of its own replaces itself
    for (const auto& file : files)
        if (CFlexString outputName = makeBatchOutputName(file.key, prefix, suffix); !(outputName == file.key))
            outputNames.findOrInsert(outputName);
    // The first file of the scan that gives an output name has it; the jobs would race for it.
    CTreeMap<CFlexString, CFlexString> claimedOutputs; // output name to the input converted to it
    std::int32_t processId = 0;
    for (const auto& file : files) {
        if (outputNames.find(file.key) || carriesBatchNaming(file.value.name, prefix, suffix)) {
            leftOut.add(CLeftOutFiles::EReason::earlierResult, file.key);
            continue;
        }
        const CFlexString outputFile = makeBatchOutputName(file.key, prefix, suffix);
        // The final move never replaces a name, nor writes through a link to a file elsewhere: a
        // link, broken or not, holds the name as a file does.
        if (CSystem::isSymbolicLink(outputFile)) {
            leftOut.add(CLeftOutFiles::EReason::outputIsLink, file.key, outputFile);
            continue;
        }
        // Only the input itself may stand at its own output name, and only when it is to go.
        FileIdentity existing;
        if (CSystem::getFileIdentity(outputFile, existing) && !(isDeleteOriginal && outputFile == file.key)) {
            leftOut.add(CLeftOutFiles::EReason::outputExists, file.key, outputFile);
            continue;
        }
        if (const auto* claimed = claimedOutputs.find(outputFile)) {
            leftOut.add(CLeftOutFiles::EReason::sameOutput, file.key, outputFile, claimed->value);
            continue;
        }
        claimedOutputs.findOrInsert(outputFile)->value = file.key;
        CProcessorParams* task = addTask(tasks, resampleFreq);
        task->inputFile = file.key;
        task->outputFile = outputFile;
        task->writeFile = makeTemporaryName(task->outputFile);
        task->isDeleteOriginal = isDeleteOriginal;
        task->canReplaceOutput = false;
        task->processId = processId++;
    }
    // The mask matches any eight characters in any case; the jobs write only this form.
    for (const auto& workFile : workFiles)
        if (isTemporaryName(workFile.value.name))
            leftOut.add(CLeftOutFiles::EReason::workFile, workFile.key);
    return nullptr;
}

} // namespace qlx
