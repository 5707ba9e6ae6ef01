// The first conversion of a rate pair in a fresh installation: no FFT measurements stored, so the
// job starts the measurement of its transforms in the background while it converts on the
// estimated plans. Each run is a fresh process (this program started again with --job), which
// writes 1 s of stereo 16-bit audio at the source rate, then times one job at 99 % bandwidth
// from its start to its output's move, and ends as the program does, without waiting for the
// measurement. Prints the median, the lowest and the highest wall time of the runs of each pair.
//   bench_first_conversion [--repetitions=N]
#include "ConversionJobRun.h"
#include "LoadAverage.h"
#include "resampler/CDSPFFTObject.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr double audioSeconds = 1;
constexpr int outputBits = 16;
constexpr const char* jobOption = "--job";
constexpr const char* repetitionsOption = "--repetitions=";

// The child's part: one timed job, its wall seconds and the plan generation at its end on stdout.
int runTimedJob(double sourceRateHz, int targetRateHz)
{
    const std::string tag = std::to_string(getpid());
    const std::string input = benchjob::benchPath("first-" + tag + "-input.wav");
    const std::string output = benchjob::benchPath("first-" + tag + "-output.wav");
    if (!benchjob::writeInput(input, sourceRateHz, audioSeconds))
        return 1;
    const double start = benchjob::secondsOf(CLOCK_MONOTONIC);
    const bool isDone = benchjob::runJob(input, output, targetRateHz, outputBits);
    const double wall = benchjob::secondsOf(CLOCK_MONOTONIC) - start;
    std::remove(input.c_str());
    std::remove(output.c_str());
    if (!isDone)
        return 1;
    std::printf("%.4f %d\n", wall, ztv::CDSPFFTObject::planGeneration());
    std::fflush(stdout);
    // As the program ends: a measurement still running is not waited for.
    _exit(0);
}

std::string ownPath()
{
    char path[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, std::size_t(length)) : std::string();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], jobOption) == 0)
        return runTimedJob(std::atof(argv[2]), std::atoi(argv[3]));

    int repetitionCount = 5;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], repetitionsOption, std::strlen(repetitionsOption)) == 0)
            repetitionCount = std::max(1, std::atoi(argv[i] + std::strlen(repetitionsOption)));
    const struct
    {
        int source, target;
    } pairs[] = {{8000, 44100}, {16000, 44100}, {11025, 44100}, {22050, 44100}, {32000, 44100},
                 {44100, 48000}, {48000, 44100}, {44100, 96000}, {96000, 44100}, {192000, 44100},
                 {44100, 22050}, {8000, 48000}};
    std::printf("First conversion in a fresh process, %.0f s of stereo 16-bit audio, bandwidth 99 %%, %d runs a pair; "
                "load average at the start %s\n",
                audioSeconds, repetitionCount, bench::loadAverage().c_str());
    const std::string self = ownPath();
    int result = 0;
    for (const auto& pair : pairs) {
        std::vector<double> walls;
        int generation = 0;
        for (int run = 0; run < repetitionCount; ++run) {
            const std::string command =
                "'" + self + "' " + jobOption + " " + std::to_string(pair.source) + " " + std::to_string(pair.target);
            std::FILE* child = popen(command.c_str(), "r");
            double wall = 0;
            const bool isRead = child != nullptr && std::fscanf(child, "%lf %d", &wall, &generation) == 2;
            if (child == nullptr || pclose(child) != 0 || !isRead) {
                std::fprintf(stderr, "the job %d -> %d Hz failed\n", pair.source, pair.target);
                result = 1;
                break;
            }
            walls.push_back(wall);
        }
        if (walls.empty())
            continue;
        const auto [lowest, highest] = std::minmax_element(walls.begin(), walls.end());
        std::printf("%6d -> %6d Hz  wall median %7.1f ms  lowest %7.1f  highest %7.1f  (plan generation at the end %d)\n",
                    pair.source, pair.target, benchjob::median(walls) * 1e3, *lowest * 1e3, *highest * 1e3, generation);
    }
    std::printf("load average at the end %s\n", bench::loadAverage().c_str());
    return result;
}
