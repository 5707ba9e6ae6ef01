// The conversion of one audio file: reads the input with CWaveFile, passes every channel through
// its own resampler, writes the output under the task's write target with the input's format and
// metadata and the chosen bit depth, and gives it its final name. Runs on the job's thread
// (CProcessorBase); the window owns the job.
#pragma once

#include "Apps/zentrova/Job/CProcessorBase.h"
#include "Platform/FileIdentity.h"

#include <cstdint>

namespace ztv {
class CDSPResampler24;
}

namespace qlx {

class CFileReader;
class CFileWriter;
class CWaveFile;

class CProcessor : public CProcessorBase {
public:
    // Copies the task; the thread is not started.
    CProcessor(const CProcessorParams& task, CObject* window);
    ~CProcessor() override;

    // Output frames one block may give at most, whatever the ratio: bounds the resamplers'
    // buffers, so that many channels at 1024 times the rate stay within memory.
    static constexpr std::int32_t kMaxBlockOutputFrames = 16384;
    // Neither rate may exceed the other by more than this factor.
    static constexpr double kMaxRateRatio = 1024;
    // Input frames per block for the two rates: about 2048 output frames, between 1024 and 16384
    // input frames, and at most kMaxBlockOutputFrames output frames.
    static std::int32_t computeBlockLength(double inputRateHz, double resampleFreqHz);

protected:
    [[nodiscard]] CErrorChain* process() override;

private:
    // The bit depth, the bandwidth and the three names, before any file is touched.
    [[nodiscard]] CErrorChain* checkTask();
    // The resample frequency against the input's rate, and the header's rate.
    [[nodiscard]] CErrorChain* checkRates(double inputRateHz) const;
    // Opens the input through reader and takes its identity.
    [[nodiscard]] CErrorChain* openInput(CFileReader& reader, CWaveFile& input);
    void prepareOutput(const CWaveFile& input, CWaveFile& output) const;
    // Creates the write target through writer, which starts its writeback as the output grows.
    [[nodiscard]] CErrorChain* createOutput(CFileWriter& writer, CWaveFile& output);
    // The message of a write target that cannot be made, by the output and its folder (the work
    // file's name goes to the debug log only): a missing folder is named as such.
    [[nodiscard]] CErrorChain* describeCreateFailure(CErrorChain* error, int errorCode) const;
    [[nodiscard]] CErrorChain* convertFrames(CWaveFile& input, CWaveFile& output);
    // false when the window cancelled (the stop flag) before resume.
    bool waitWhilePaused();
    // Deletes the input's name while it still names the file read; a name that holds another
    // file is left and reported.
    [[nodiscard]] CErrorChain* deleteInput();
    // Moves the output to its final name (replacing only where the task allows), makes the move
    // durable and then deletes the input when asked.
    [[nodiscard]] CErrorChain* deliverOutput();

    CProcessorParams mParams;
    FileIdentity mInputIdentity; // of the file opened as the input
};

} // namespace qlx
