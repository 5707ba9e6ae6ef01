#pragma once

// A whole conversion job for the benchmarks: a stereo 16-bit input of two sines and seeded noise
// written with our writer, and one CProcessor run on it to a file, as the program runs a job.
// Files lie in $ZENTROVA_TEST_TMP or /tmp.
#include "Apps/zentrova/Job/CProcessor.h"
#include "Core/Errors/CErrorChain.h"
#include "Core/Objects/CObject.h"
#include "Other/WaveFile/CWaveFile.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <time.h>

namespace benchjob {

constexpr int channelCount = 2;

inline std::string benchPath(const std::string& name)
{
    const char* root = std::getenv("ZENTROVA_TEST_TMP");
    return std::string(root && *root ? root : "/tmp") + "/zentrova-bench-" + name;
}

inline qlx::CFlexString flex(const std::string& text)
{
    return qlx::CFlexString::fromUtf8(text.data(), int(text.size()));
}

inline bool report(qlx::CErrorChain* error)
{
    if (!error)
        return true;
    std::fprintf(stderr, "%s\n", qlx::takeErrorText(error).toUtf8().c_str());
    return false;
}

// Two sines at -6 dBFS plus seeded noise at -40 dBFS.
inline bool writeInput(const std::string& path, double rateHz, double seconds)
{
    qlx::CWaveFile file;
    file.sampleRate = rateHz;
    file.channelCount = channelCount;
    file.containerBits = file.validBits = 16;
    file.bytesPerFrame = 2 * channelCount;
    if (!report(file.createFile(flex(path))))
        return false;
    constexpr int blockFrames = 4096;
    std::vector<double> channels[channelCount];
    const double* pointers[channelCount];
    std::mt19937 random(20261215u);
    std::uniform_real_distribution<double> noise(-0.01, 0.01);
    const auto totalFrames = std::int64_t(rateHz * seconds);
    for (std::int64_t start = 0; start < totalFrames; start += blockFrames) {
        const int count = int(std::min<std::int64_t>(blockFrames, totalFrames - start));
        for (int channel = 0; channel < channelCount; ++channel) {
            channels[channel].resize(blockFrames);
            for (int frame = 0; frame < count; ++frame)
                channels[channel][std::size_t(frame)] =
                    0.5 * std::sin(2 * M_PI * 997.0 * (channel + 1) * double(start + frame) / rateHz) + noise(random);
            pointers[channel] = channels[channel].data();
        }
        if (!report(file.writeSamples(pointers, count)))
            return false;
    }
    return report(file.finishFile());
}

// One conversion of inputPath to outputPath at rateHz, 99 % bandwidth; false when it failed.
inline bool runJob(const std::string& inputPath, const std::string& outputPath, int rateHz, int bitDepth)
{
    qlx::CObject window; // no bridge above it: the job's events are dropped
    qlx::CProcessorParams task;
    task.inputFile = flex(inputPath);
    task.bitDepth = bitDepth;
    task.bandwidth = 99;
    task.outSampleRate = rateHz;
    task.resampleFreq = rateHz;
    task.writeFile = flex(outputPath + ".temporary_0000beef");
    task.outputFile = flex(outputPath);
    std::filesystem::remove(outputPath);
    qlx::CProcessor job(task, &window);
    if (!report(job.runThread(false)))
        return false;
    // The last block sets 100 %; the job then only finishes and moves the file. Polled once a
    // millisecond: more often, the waiting thread takes CPU time from the job on a loaded machine.
    while (job.getProgress() < 100 && !job.isCancelled())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    job.stopThread();
    return !job.isCancelled() && std::filesystem::exists(outputPath);
}

inline double secondsOf(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

} // namespace benchjob
