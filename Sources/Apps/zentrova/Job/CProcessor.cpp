#include "Apps/zentrova/Job/CProcessor.h"

#include "Apps/zentrova/Job/CChannelBuffer.h"
#include "Apps/zentrova/Tasks/BatchNames.h"
#include "Core/Errors/CErrorChain.h"
#include "Core/Rounding.h"
#include "Core/Streams/WholeFileWriter.h"
#include "Core/System/CSystem.h"
#include "Other/WaveFile/CWaveFile.h"
#include "Platform/CrashSignals.h"
#include "Platform/Thread.h"
#include "resampler/CDSPResampler24.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>

namespace qlx {

namespace {

// The flags are looked at before every this many blocks.
constexpr int kBlocksPerCheck = 17;
constexpr double kOutputFramesPerBlock = 2048;
constexpr std::int32_t kMinBlockLength = 1024;
constexpr std::int32_t kMaxBlockLength = 16384;
// The resamplers are designed for transition bands in (0, 1 / 0.0175) percent.
constexpr double kMaxTransitionBand = 1 / 0.0175;
// The output's writeback starts after every this many bytes written: the disk works while the
// job computes, and the sync before the move waits for the last few blocks only.
constexpr std::int64_t kWritebackStepBytes = std::int64_t(4) << 20;

CFlexString formatRate(double rateHz)
{
    char digits[32];
    std::snprintf(digits, sizeof(digits), "%.10g", rateHz);
    return CFlexString(digits);
}

bool fileExists(const CFlexString& path)
{
    FileIdentity identity;
    return CSystem::getFileIdentity(path, identity);
}

// Whether both paths name one existing file, through any spelling or link.
bool isSameFile(const CFlexString& a, const CFlexString& b)
{
    FileIdentity identityA, identityB;
    return CSystem::getFileIdentity(a, identityA) && CSystem::getFileIdentity(b, identityB) && identityA == identityB;
}

// Threshold counter of the progress: publishes once per block, after every hundredth passed.
class CProgressThresholds {
public:
    explicit CProgressThresholds(std::int64_t framesToWrite)
        : mFramesToWrite(framesToWrite), mThreshold(framesToWrite / 100)
    {
    }
    // True when written passed at least one more hundredth; a block may pass several.
    bool advance(std::int64_t written)
    {
        assert(mFramesToWrite > 0);
        if (written < mThreshold)
            return false;
        while (written >= mThreshold)
            mThreshold = mFramesToWrite * ++mStep / 100;
        return true;
    }

private:
    std::int64_t mFramesToWrite;
    std::int64_t mThreshold;
    std::int64_t mStep = 1;
};

} // namespace

CProcessor::CProcessor(const CProcessorParams& task, CObject* window) : CProcessorBase(task, window)
{
    mParams.assign(task);
}

CProcessor::~CProcessor()
{
    // The body reads params: it must have ended before they go.
    stopThread();
}

std::int32_t CProcessor::computeBlockLength(double inputRateHz, double resampleFreqHz)
{
    const double ratioLength = roundHalfAwayDouble(inputRateHz * kOutputFramesPerBlock / resampleFreqHz);
    const double byOutput = std::floor(kMaxBlockOutputFrames * inputRateHz / resampleFreqHz);
    const double length = std::min(std::clamp(ratioLength, double(kMinBlockLength), double(kMaxBlockLength)), byOutput);
    return std::max(std::int32_t(1), std::int32_t(length));
}

CErrorChain* CProcessor::process()
{
    if (isCancelled())
        return nullptr;
    if (CErrorChain* error = checkTask())
        return QLX_PASS(error);
    CFileReader inputReader;
    CWaveFile input;
    if (CErrorChain* error = openInput(inputReader, input))
        return QLX_PASS(error);
    if (CErrorChain* error = checkRates(input.sampleRate))
        return QLX_PASS(error);
    CFileWriter outputWriter;
    CWaveFile output;
    prepareOutput(input, output);
    if (CErrorChain* error = createOutput(outputWriter, output))
        return QLX_PASS(error);
    if (CErrorChain* error = convertFrames(input, output))
        return QLX_PASS(error);
    if (CErrorChain* error = input.closeFile())
        return QLX_PASS(error);
    if (CErrorChain* error = inputReader.close())
        return QLX_PASS(error);
    if (CErrorChain* error = output.finishFile())
        return QLX_PASS(error);
    if (CErrorChain* error = outputWriter.close())
        return QLX_PASS(error);
    if (isCancelled())
        return nullptr;
    // The output must survive a power cut before the original may go.
    if (CErrorChain* error = CSystem::syncFileData(mParams.writeFile, mParams.outputFile))
        return QLX_PASS(error);
    if (CErrorChain* error = deliverOutput())
        return QLX_PASS(error);
    return nullptr;
}

CErrorChain* CProcessor::checkTask()
{
    // The writer stores only these widths (0 takes the input's, which is one of them).
    const std::int32_t depth = mParams.bitDepth;
    if (depth != 0 && depth != 8 && depth != 16 && depth != 24 && depth != 32 && depth != 64)
        return QLX_ERROR("@qlxstr_CProcessor_process_BadBitDepth Output bit depth %1 is not supported (0, 8, 16, 24, 32 "
                         "or 64 allowed).",
                         depth);
    // NaN fails both comparisons.
    const double transitionBand = 100.0 - mParams.bandwidth;
    if (!(transitionBand > 0 && transitionBand < kMaxTransitionBand))
        return QLX_ERROR("@qlxstr_CProcessor_process_BadBandwidth Bandwidth %1 %% is not supported (the transition "
                         "band, 100 minus the bandwidth, must lie between 0 and %2 %%, both excluded).",
                         formatRate(mParams.bandwidth), formatRate(kMaxTransitionBand));
    // An output appears only when complete: it is written under a temporary name and moved.
    if (mParams.writeFile == mParams.outputFile)
        return QLX_ERROR("@qlxstr_CProcessor_process_NoTemporaryName Cannot write the output file '%1' in place: "
                         "the job writes a temporary name and moves it to the final name when done.",
                         mParams.outputFile);
    // Creating the output empties the file of its name, and a replacing move would put the output
    // in the place of the file it names: neither may be the input by any name.
    const bool isInputReplaced =
        mParams.canReplaceOutput && (mParams.inputFile == mParams.outputFile || isSameFile(mParams.inputFile, mParams.outputFile));
    if (mParams.inputFile == mParams.writeFile || isSameFile(mParams.inputFile, mParams.writeFile) || isInputReplaced)
        return QLX_ERROR("@qlxstr_CProcessor_process_EqualFileName Cannot proceed, because input filename '%1' is "
                         "the same as output filename. Please change the output folder or add the suffix.",
                         mParams.inputFile);
    // A batch move never replaces a file; find out before converting. Only the input itself may
    // stand at the final name, when it is to be deleted.
    if (!mParams.canReplaceOutput && fileExists(mParams.outputFile) &&
        !(mParams.isDeleteOriginal && isSameFile(mParams.outputFile, mParams.inputFile)))
        return QLX_ERROR("@qlxstr_CProcessor_process_OutputExists The output file \"%1\" already exists.",
                         mParams.outputFile);
    // A name its folder cannot hold would fail only at the final move, after all the work.
    const int nameByteCount = CSystem::getNameByteCount(mParams.outputFile);
    const int nameLimit = CSystem::getNameLengthLimitOf(mParams.outputFile);
    if (nameByteCount > nameLimit)
        return QLX_ERROR("@qlxstr_CProcessor_process_NameTooLong The name of the output file \"%1\" is too long: %2 "
                         "bytes, where its folder allows at most %3.",
                         mParams.outputFile, nameByteCount, nameLimit);
    return nullptr;
}

CErrorChain* CProcessor::checkRates(double inputRateHz) const
{
    // The resamplers are planned for ratios up to kMaxRateRatio; a rate of 0 has no plan at all.
    const double resampleFreq = mParams.resampleFreq;
    const bool isInRange = resampleFreq > 0 && resampleFreq <= inputRateHz * kMaxRateRatio &&
                           inputRateHz <= resampleFreq * kMaxRateRatio;
    if (isInRange && mParams.outSampleRate >= 1)
        return nullptr;
    return QLX_ERROR("@qlxstr_CProcessor_process_BadSampleRate Cannot convert %1 Hz to %2 Hz with %3 Hz in the header: "
                     "rates must be positive and neither more than 1024 times the other.",
                     formatRate(inputRateHz), formatRate(resampleFreq), mParams.outSampleRate);
}

CErrorChain* CProcessor::openInput(CFileReader& reader, CWaveFile& input)
{
    if (CErrorChain* error = reader.open(mParams.inputFile))
        return QLX_PASS(error);
    // Only this file is the input: the name may come to hold another one before the job ends.
    if (CErrorChain* error = reader.getIdentity(mInputIdentity))
        return QLX_PASS(error);
    if (CErrorChain* error = input.openStream(reader))
        return QLX_PASS(error);
    return nullptr;
}

void CProcessor::prepareOutput(const CWaveFile& input, CWaveFile& output) const
{
    output.copyFormat(input);
    // The header may name another rate than the resampler's: markers and loops follow the frames,
    // the broadcast time reference the header.
    output.sampleRate = double(mParams.outSampleRate);
    output.copyMetadata(input, mParams.resampleFreq);
    output.copyTextFields(input);
    output.setOutputBitDepth(mParams.bitDepth != 0 ? mParams.bitDepth : input.containerBits);
}

CErrorChain* CProcessor::createOutput(CFileWriter& writer, CWaveFile& output)
{
    // The file is always a new one, so the job never writes into a file it did not make; a name
    // taken meanwhile gives way to another.
    writer.setWritebackStep(kWritebackStepBytes);
    int errorCode = 0;
    if (CErrorChain* error = createTemporaryFile(writer, mParams.writeFile,
                                                 [&] { return makeTemporaryName(mParams.outputFile); }, &errorCode))
        return describeCreateFailure(error, errorCode);
    addToDeleteList(mParams.writeFile);
    // The user chose the output, not the name it is written under until done.
    writer.setShownName(mParams.outputFile);
    if (CErrorChain* error = output.createStream(writer))
        return QLX_PASS(error);
    return nullptr;
}

CErrorChain* CProcessor::describeCreateFailure(CErrorChain* error, int errorCode) const
{
    logAndDiscardError(error);
    const int slash = mParams.outputFile.findLast('/');
    const CFlexString folder = slash < 0 ? CFlexString(".") : mParams.outputFile.substring(0, slash == 0 ? 1 : slash);
    if (!CSystem::directoryExists(folder))
        return QLX_ERROR("@qlxstr_CProcessor_process_NoOutputFolder The output folder '%1' does not exist.", folder);
    return QLX_ERROR("@qlxstr_CProcessor_process_CannotCreateOutput Unable to create the output file '%1' in the folder "
                     "'%2' (error %3).",
                     mParams.outputFile, folder, CSystemErrorCode{errorCode});
}

CErrorChain* CProcessor::convertFrames(CWaveFile& input, CWaveFile& output)
{
    const std::int32_t channelCount = input.channelCount;
    const std::int32_t blockLength = computeBlockLength(input.sampleRate, mParams.resampleFreq);
    COwnedArray<CChannelBuffer> channelBuffers;
    COwnedArray<CChannelBuffer> outputBuffers; // each resampler's last stage writes there
    COwnedArray<ztv::CDSPResampler24> resamplers;
    CInlineArray<double*> inputs;
    CInlineArray<const double*> outputs;
    inputs.setCount(channelCount);
    outputs.setCount(channelCount);
    // Transforms this job builds are measured in the background for later jobs, and then again by
    // the patient planner on idle processor time; this one keeps the plans there are now, read
    // once for all channels, so its output never depends on timing.
    // The measuring thread is one of the program's: its crash report survives a stack overflow.
    ztv::CDSPFFTObject::setThreadWrapper([](const std::function<void()>& body) {
        const CThreadCrashStack crashStack;
        body();
    });
    ztv::CDSPFFTObject::setBeforeRefining(runCurrentThreadWhenIdle);
    ztv::CDSPFFTObject::allowPlanMeasurement();
    ztv::CDSPFFTObject::allowPlanRefinement();
    const int fftPlanGeneration = ztv::CDSPFFTObject::planGeneration();
    for (std::int32_t channel = 0; channel < channelCount; ++channel) {
        inputs[channel] = channelBuffers.addNew(blockLength)->getSamples();
        const ztv::CDSPResampler24* resampler = resamplers.addNew(
            input.sampleRate, mParams.resampleFreq, blockLength, 100.0 - mParams.bandwidth, fftPlanGeneration);
        outputBuffers.addNew(resampler->getMaxOutputLength(blockLength));
    }

    const std::int64_t framesToWrite =
        roundHalfAway(mParams.resampleFreq * double(input.frameCount) / input.sampleRate);
    std::int64_t remaining = framesToWrite;
    std::int64_t written = 0;
    CProgressThresholds thresholds(framesToWrite);
    while (remaining > 0) {
        if (!waitWhilePaused()) {
            // A stop without a cancel (the job deleted while running) still ends cancelled: a
            // partial output must not take the final name.
            setCancelled(true);
            break;
        }
        for (int block = 0; block < kBlocksPerCheck && remaining > 0; ++block) {
            std::int32_t count = 0;
            if (CErrorChain* error = input.readSamples(inputs.data(), blockLength, count))
                return QLX_PASS(error);
            if (count < 0) {
                // Past the input the resamplers get silence until their tail is out.
                count = blockLength;
                for (double* samples : inputs)
                    std::fill(samples, samples + blockLength, 0.0);
            }
            std::int32_t producedCount = 0;
            for (std::int32_t channel = 0; channel < channelCount; ++channel) {
                double* produced = outputBuffers[channel]->getSamples();
                const std::int32_t channelFrames = resamplers[channel]->process(inputs[channel], count, produced);
                // One plan for every channel: all give the same count, so the frames stay aligned.
                assert(channel == 0 || channelFrames == producedCount);
                producedCount = channelFrames;
                outputs[channel] = produced;
            }
            const std::int32_t frameCount = std::int32_t(std::min<std::int64_t>(producedCount, remaining));
            if (CErrorChain* error = output.writeSamples(outputs.data(), frameCount))
                return QLX_PASS(error);
            written += frameCount;
            remaining -= frameCount;
            if (thresholds.advance(written))
                setProgress(double(written) / double(framesToWrite));
        }
    }
    assert(isCancelled() || written == framesToWrite);
    return nullptr;
}

bool CProcessor::waitWhilePaused()
{
    for (;;) {
        if (isStopRequested())
            return false;
        if (!isPaused())
            return true;
        sleepPollStep();
    }
}

CErrorChain* CProcessor::deleteInput()
{
    switch (CSystem::deleteFileIfSame(mParams.inputFile, mInputIdentity)) {
    case CSystem::DeleteOutcome::deleted:
    case CSystem::DeleteOutcome::alreadyGone:
        return nullptr;
    case CSystem::DeleteOutcome::otherFile:
        return QLX_ERROR("@qlxstr_CProcessor_process_InputReplaced Input file \"%1\" was replaced during the "
                         "conversion; the file now under its name was not deleted.",
                         mParams.inputFile);
    case CSystem::DeleteOutcome::failed:
        break;
    }
    return QLX_ERROR("@qlxstr_CProcessor_process_UnableToDelete Unable to delete input file \"%1\".", mParams.inputFile);
}

CErrorChain* CProcessor::deliverOutput()
{
    // Where the final name holds the input that is to go, the output takes its place in one
    // rename: there is never a moment without a file under that name. Only the file the job read
    // may be replaced so.
    FileIdentity atFinalName;
    const bool isInputAtFinalName = CSystem::getFileIdentity(mParams.outputFile, atFinalName);
    if (mParams.isDeleteOriginal && mParams.outputFile == mParams.inputFile && isInputAtFinalName &&
        !(atFinalName == mInputIdentity))
        return QLX_ERROR("@qlxstr_CProcessor_process_InputReplaced Input file \"%1\" was replaced during the "
                         "conversion; the file now under its name was not deleted.",
                         mParams.inputFile);
    const bool replacesInput = mParams.isDeleteOriginal && isInputAtFinalName && atFinalName == mInputIdentity;
    int errorCode = 0;
    const bool isMoved = mParams.canReplaceOutput || replacesInput
                             ? CSystem::replaceFile(mParams.writeFile, mParams.outputFile, &errorCode)
                             : CSystem::moveFile(mParams.writeFile, mParams.outputFile, &errorCode);
    if (!isMoved) {
        // Another program was first (the batch gives every output name to one job only).
        if (!mParams.canReplaceOutput && !replacesInput && fileExists(mParams.outputFile))
            return QLX_ERROR("@qlxstr_CProcessor_process_OutputTaken The output file \"%1\" already exists; the "
                             "converted file was not moved.",
                             mParams.outputFile);
        // The work file's name is the program's own: the debug log has it.
        logAndDiscardError(QLX_ERROR("@qlxstr_CProcessor_process_UnableToRenameOutLog Unable to rename \"%1\" to "
                                     "\"%2\" (error %3).",
                                     mParams.writeFile, mParams.outputFile, CSystemErrorCode{errorCode}));
        return QLX_ERROR("@qlxstr_CProcessor_process_UnableToRenameOut Unable to give the converted file its name "
                         "\"%1\" (error %2).",
                         mParams.outputFile, CSystemErrorCode{errorCode});
    }
    removeFromDeleteList(mParams.writeFile);
    if (CErrorChain* error = CSystem::syncFolderOf(mParams.outputFile))
        return QLX_PASS(error);
    if (mParams.isDeleteOriginal && !replacesInput)
        if (CErrorChain* error = deleteInput())
            return QLX_PASS(error);
    return nullptr;
}

} // namespace qlx
