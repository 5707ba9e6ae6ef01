// Whole conversions by CDSPResampler24, one channel, one thread, against libsoxr configured to the
// same filter: about 30 bits of precision (180 dB), the same pass-band end, linear phase, double
// precision throughout, fed the same blocks through soxr_process as a streaming application
// would.
//
// By default the two engines are compared on one stream each per conversion, repetition by
// repetition in turn (the order swapped every repetition), so that a load on the machine falls on
// both alike, and the repetitions of all conversions in turn: a load on the other cores (a build,
// another benchmark) reaches the shared caches and the host's core, comes and goes within tenths
// of a second or lasts minutes, and slows libsoxr by up to two fifths and ztv by up to a third, so
// a conversion timed all at once could fall into a short spell in one run and miss it in the
// next; compare runs at like load averages. The table gives the median rate of each over the
// repetitions (thread CPU time and wall time), their ratio, and the heap each resampler holds for
// its first channel and for one more channel, and the floor the transforms set: the forward and
// inverse transforms of every block convolver, timed alone on the conversion's plans, per input
// sample, and libsoxr's time per input sample divided by it, the ratio no work outside the
// transforms could exceed.
//
// Then the batch condition: a batch runs as many jobs at once as the process may use
// processors, so the speed users get is each engine's speed with every core busy. Each
// conversion runs in copies at once, one thread a copy, each copy its own resampler and its own
// input as separate jobs have; each engine is timed in a run of its own copies (every copy after
// an untimed pass, then all of them from one start), the two engines' runs in turn and the
// repetitions of all conversions in turn, as above. The batch table gives, for the processor
// count (as the process manager counts it: the processors the process may run on) and for 4
// copies, the medians of both engines' throughput over all copies by thread CPU time and their
// ratio, the ratio by the runs' wall time, beside the ratio of the one-thread rows.
// --batch=N[,N...] picks other copy counts (0: none), --batch-only leaves out the one-thread
// rows, and --only=TEXT keeps the conversions whose name holds TEXT, for short runs while
// profiling.
//
// --estimated runs both tables on the estimated plans: the plans a fresh process has, with no
// measurement stored or made, which a user's first batch of a new pair runs on (the cache makes
// every estimated plan before it imports or measures anything, so these plans are the same in any
// process). Without it the plans are measured first, as later jobs find them.
//
// With any --benchmark_ option the program runs the same conversions one engine at a time as
// ordinary Google Benchmark cases instead (for profiling one of them).
#include "LoadAverage.h"
#include "resampler/CDSPBlockConvolver.h"
#include "resampler/CDSPFracInterpolator.h"
#include "resampler/CDSPFracKernels.h"
#include "resampler/CDSPHBDownsampler.h"
#include "resampler/CDSPHBUpsampler.h"
#include "resampler/CDSPResampler24.h"

#include "Core/System/ProcessValues.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <soxr.h>
#include <time.h>

#include <algorithm>
#include <barrier>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

struct RatePair
{
    double source, target;
};

const RatePair ratePairs[] = {
    {44100, 48000},   {48000, 44100},   {44100, 96000}, {96000, 44100}, {192000, 44100}, {44100, 22050},
    {44100, 48000.5}, {44100, 32000.5}, // fractional targets: the interpolator's fractional mode
};

// Bandwidth in percent (the transition band is 100 - bandwidth), and where our kernels are
// down by 0.01 dB, as a fraction of the Nyquist frequency: the point libsoxr calls the pass-band
// end. (Our response is down 3 dB at the bandwidth itself and 180 dB from the Nyquist frequency
// on, as libsoxr's stop band begins there.)
struct Bandwidth
{
    int percent;
    double passbandEnd;
};

const Bandwidth bandwidths[] = {{99, 0.9853}, {90, 0.853}};

constexpr double soxrPrecisionBits = 30.0;
constexpr int inputSeconds = 1;

// The conversion job's block length: about 2048 output frames per block.
int jobBlockLength(const RatePair& p)
{
    const double length = std::floor(p.source * 2048.0 / p.target + 0.5);
    return int(std::min(16384.0, std::max(1024.0, length)));
}

const std::vector<double>& seededInput(double rateHz)
{
    static std::map<double, std::vector<double>> inputs;
    std::vector<double>& samples = inputs[rateHz];
    if (samples.empty()) {
        std::mt19937 random(20240611u);
        std::uniform_real_distribution<double> uniform(-0.5, 0.5);
        samples.resize(std::size_t(rateHz) * inputSeconds);
        for (double& sample : samples)
            sample = uniform(random);
    }
    return samples;
}

// --- The two resamplers behind one interface: feed one block, return the output count.

class ZtvConversion
{
public:
    // With the FFT plans a job starting now would take.
    ZtvConversion(const RatePair& p, const Bandwidth& b, int blockLength)
        : planGeneration_(ztv::CDSPFFTObject::planGeneration())
        , resampler_(p.source, p.target, blockLength, 100.0 - b.percent, planGeneration_)
        , output_(std::size_t(resampler_.getMaxOutputLength(blockLength)))
    {
    }
    std::size_t processBlock(const double* input, int count)
    {
        double* output = output_.data();
        const int produced = resampler_.process(input, count, output);
        benchmark::DoNotOptimize(output);
        return std::size_t(produced);
    }
    const ztv::CDSPResampler& resampler() const { return resampler_; }
    int planGeneration() const { return planGeneration_; }

private:
    int planGeneration_;
    ztv::CDSPResampler24 resampler_;
    std::vector<double> output_;
};

class SoxrConversion
{
public:
    SoxrConversion(const RatePair& p, const Bandwidth& b, int blockLength)
        : output_(std::size_t(std::ceil(blockLength * p.target / p.source)) + 64)
    {
        soxr_quality_spec_t quality = soxr_quality_spec(SOXR_32_BITQ, SOXR_LINEAR_PHASE);
        quality.precision = soxrPrecisionBits;
        quality.passband_end = b.passbandEnd;
        quality.stopband_begin = 1.0;
        const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
        const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
        soxr_error_t error = nullptr;
        soxr_ = soxr_create(p.source, p.target, 1, &error, &io, &quality, &runtime);
        if (error != nullptr)
            std::fprintf(stderr, "soxr_create: %s\n", error);
    }
    ~SoxrConversion() { soxr_delete(soxr_); }
    SoxrConversion(const SoxrConversion&) = delete;
    SoxrConversion& operator=(const SoxrConversion&) = delete;

    std::size_t processBlock(const double* input, int count)
    {
        std::size_t produced = 0, consumed = 0;
        while (consumed < std::size_t(count)) {
            std::size_t used = 0, written = 0;
            soxr_process(soxr_, input + consumed, std::size_t(count) - consumed, &used, output_.data(), output_.size(), &written);
            consumed += used;
            produced += written;
            if (used == 0 && written == 0)
                break;
        }
        benchmark::DoNotOptimize(output_.data());
        return produced;
    }

private:
    soxr_t soxr_ = nullptr;
    std::vector<double> output_;
};

std::string configName(const RatePair& p, const Bandwidth& b)
{
    char name[96];
    std::snprintf(name, sizeof name, "%g->%g/%d%%", p.source, p.target, b.percent);
    return name;
}

// Feeds the whole input once, in the job's blocks; returns the output count.
template <class Conversion>
std::size_t convertOnce(Conversion& conversion, const std::vector<double>& input, int blockLength)
{
    std::size_t outputCount = 0;
    for (std::size_t position = 0; position < input.size(); position += std::size_t(blockLength)) {
        const int count = int(std::min<std::size_t>(std::size_t(blockLength), input.size() - position));
        outputCount += conversion.processBlock(input.data() + position, count);
    }
    return outputCount;
}

template <class Conversion>
void convertStream(benchmark::State& state, RatePair p, Bandwidth b)
{
    const std::vector<double>& input = seededInput(p.source);
    const int blockLength = jobBlockLength(p);
    Conversion conversion(p, b, blockLength);
    std::size_t outputCount = 0;
    for (auto _ : state)
        outputCount += convertOnce(conversion, input, blockLength);
    state.counters["in_samples_per_s"] = benchmark::Counter(double(input.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["out_samples_per_s"] = benchmark::Counter(double(outputCount), benchmark::Counter::kIsRate);
    state.SetLabel("block " + std::to_string(blockLength));
}

// Heap in use (bytes) after making one resampler, then after a second one of the same settings,
// each having converted one second of input. Each configuration is measured in a process of
// its own (the program runs itself), so the first figure includes every filter, bank and FFT
// object the resampler built and the second is what one more channel of the file costs.
template <class Conversion>
std::pair<double, double> heapPerChannel(const RatePair& p, const Bandwidth& b)
{
    const std::vector<double>& input = seededInput(p.source);
    const int blockLength = jobBlockLength(p);
    auto feedAll = [&](Conversion& c) {
        for (std::size_t position = 0; position + std::size_t(blockLength) <= input.size(); position += std::size_t(blockLength))
            c.processBlock(input.data() + position, blockLength);
    };
    auto heapInUse = [] { const struct mallinfo2 info = mallinfo2(); return info.uordblks + info.hblkhd; };
    const std::size_t before = heapInUse();
    auto first = std::make_unique<Conversion>(p, b, blockLength);
    feedAll(*first);
    const std::size_t afterFirst = heapInUse();
    auto second = std::make_unique<Conversion>(p, b, blockLength);
    feedAll(*second);
    const std::size_t afterSecond = heapInUse();
    return {double(afterFirst - before), double(afterSecond - afterFirst)};
}

constexpr const char* memoryProbeOption = "--memory-probe=";

// In the child process: "<configuration index>,<result file>".
int probeMemory(const char* argument)
{
    int index = 0;
    char path[4096] = {};
    if (std::sscanf(argument, "%d,%4095s", &index, path) != 2)
        return 1;
    const Bandwidth& b = bandwidths[std::size_t(index) / std::size(ratePairs)];
    const RatePair& p = ratePairs[std::size_t(index) % std::size(ratePairs)];
    const std::pair<double, double> ztv = heapPerChannel<ZtvConversion>(p, b);
    const std::pair<double, double> soxr = heapPerChannel<SoxrConversion>(p, b);
    std::FILE* file = std::fopen(path, "w");
    if (file == nullptr)
        return 1;
    std::fprintf(file, "%.0f %.0f %.0f %.0f\n", ztv.first, ztv.second, soxr.first, soxr.second);
    std::fclose(file);
    return 0;
}

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
}

double wallSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

// Seconds of thread CPU time and of wall time, each per pass over the input.
struct Timing
{
    double cpu, wall;
};

template <class Conversion>
Timing timePasses(Conversion& conversion, const std::vector<double>& input, int blockLength, int passCount)
{
    const double cpuStart = threadSeconds(), wallStart = wallSeconds();
    for (int pass = 0; pass < passCount; ++pass)
        convertOnce(conversion, input, blockLength);
    return {(threadSeconds() - cpuStart) / passCount, (wallSeconds() - wallStart) / passCount};
}

// Input samples per second of both engines: medians over the repetitions.
struct Comparison
{
    double ztvCpu, soxrCpu, ztvWall, soxrWall;
    double lowestRatio, highestRatio; // of the repetitions' CPU-time ratios
    double fftSecondsPerInput;        // the transforms alone
};

// Thread CPU time of one call of transform, over a batch that outlasts the clock's own cost many
// times over.
template <class Transform>
double batchCallSeconds(Transform transform)
{
    constexpr int batch = 64;
    const double start = threadSeconds();
    for (int call = 0; call < batch; ++call)
        transform();
    return (threadSeconds() - start) / batch;
}

// The forward and inverse transforms of every block convolver of the chain, as it runs them (real
// or paired), each timed alone on the conversion's plans (warm in the cache), per input sample of
// the chain: a batch of each in every repetition, and the medians over the repetitions, so that
// this floor is taken over the whole run as the engines' rates are.
class TransformTimer
{
public:
    TransformTimer(const ZtvConversion& conversion, const RatePair& p)
    {
        const ztv::CDSPResampler& resampler = conversion.resampler();
        const int count = resampler.getStageCount();
        // Each stage's rate over its input's; an interpolator's follows from the stages around it.
        std::vector<double> factors(std::size_t(count), 0.0);
        int interpolator = -1;
        for (int i = 0; i < count; ++i) {
            const ztv::CDSPProcessor& stage = resampler.getStage(i);
            if (const auto* convolver = dynamic_cast<const ztv::CDSPBlockConvolver*>(&stage))
                factors[std::size_t(i)] = double(convolver->upFactor()) / convolver->downFactor();
            else if (dynamic_cast<const ztv::CDSPHBUpsampler*>(&stage) != nullptr)
                factors[std::size_t(i)] = 2.0;
            else if (dynamic_cast<const ztv::CDSPHBDownsampler*>(&stage) != nullptr)
                factors[std::size_t(i)] = 0.5;
            else
                interpolator = i;
        }
        if (interpolator >= 0) {
            double known = 1.0;
            for (int i = 0; i < count; ++i)
                known *= i == interpolator ? 1.0 : factors[std::size_t(i)];
            factors[std::size_t(interpolator)] = p.target / p.source / known;
        }
        double inputRate = 1.0; // the stage's input samples per input sample of the chain
        for (int i = 0; i < count; ++i) {
            if (const auto* convolver = dynamic_cast<const ztv::CDSPBlockConvolver*>(&resampler.getStage(i))) {
                auto orderOf = [](int length) { int order = 0; while ((1 << order) < length) ++order; return order; };
                auto stage = std::make_unique<Stage>(orderOf(convolver->forwardLength()), orderOf(convolver->inverseLength()),
                                                     conversion.planGeneration(), convolver->blockLength());
                const std::vector<double>& noise = seededInput(p.source);
                for (int j = 0; j < convolver->blockLength(); ++j)
                    stage->data.data()[j] = noise[std::size_t(j) % noise.size()];
                stage->isPaired = convolver->isPaired();
                stage->isHalved = convolver->isHalved();
                // A block takes step high-rate positions, step / up input samples.
                stage->blocksPerInput = inputRate * convolver->upFactor() / convolver->step();
                stages_.push_back(std::move(stage));
            }
            inputRate *= factors[std::size_t(i)];
        }
    }

    void repeat()
    {
        for (const std::unique_ptr<Stage>& stage : stages_) {
            // An inverse transform destroys its bins: it is timed after a forward one that fills
            // them, less that forward transform's time.
            Stage& s = *stage;
            s.forwardTimes.push_back(batchCallSeconds([&] { s.forwardOf(*s.forward.get()); }));
            s.bothTimes.push_back(batchCallSeconds([&] { s.forwardOf(*s.inverse.get()); s.inverseOf(*s.inverse.get()); }));
            s.inverseForwardTimes.push_back(batchCallSeconds([&] { s.forwardOf(*s.inverse.get()); }));
        }
    }

    double secondsPerInput() const
    {
        double seconds = 0.0;
        for (const std::unique_ptr<Stage>& s : stages_)
            seconds += (median(s->forwardTimes) + median(s->bothTimes) - median(s->inverseForwardTimes)) * s->blocksPerInput;
        return seconds;
    }

private:
    struct Stage
    {
        Stage(int forwardOrder, int inverseOrder, int planGeneration, int blockLength)
            : forward(forwardOrder, planGeneration), inverse(inverseOrder, planGeneration)
            , data(std::size_t(blockLength)), result(std::size_t(blockLength))
        {
        }
        // The transforms the convolver runs: real ones, complex ones of half the length, or a
        // halving convolver's forward one as two real ones of half the length.
        void forwardOf(ztv::CDSPFFTObject& fft)
        {
            if (isPaired)
                fft.forwardPairsToBins(data.data());
            else if (isHalved && &fft == forward.get())
                fft.forwardHalvesToBins(data.data());
            else
                fft.forwardToBins(data.data());
        }
        void inverseOf(ztv::CDSPFFTObject& fft)
        {
            if (isPaired || isHalved)
                fft.inversePairsFromBins(result.data());
            else
                fft.inverseFromBins(result.data());
        }

        ztv::CDSPFFTObjectHolder forward, inverse;
        ztv::CDSPAlignedBuffer data, result;
        bool isPaired = false;
        bool isHalved = false;
        double blocksPerInput = 0.0;
        std::vector<double> forwardTimes, bothTimes, inverseForwardTimes;
    };

    std::vector<std::unique_ptr<Stage>> stages_;
};

// One conversion's two engines, each converting its own stream on, and their timings so far. A
// repetition times passCount passes of one engine and then of the other, the first of the two
// alternating, each after an untimed pass that brings its state back into the caches (the
// repetitions of the other conversions run in between).
class InterleavedComparison
{
public:
    InterleavedComparison(const RatePair& p, const Bandwidth& b, double repetitionSeconds)
        : p_(p)
        , b_(b)
        , input_(seededInput(p.source))
        , blockLength_(jobBlockLength(p))
        , ztv_(p, b, blockLength_)
        , soxr_(p, b, blockLength_)
        , transforms_(ztv_, p)
    {
        const double warmZtv = timePasses(ztv_, input_, blockLength_, 1).cpu;
        const double warmSoxr = timePasses(soxr_, input_, blockLength_, 1).cpu;
        passCount_ = std::max(1, int(repetitionSeconds / std::max(1e-6, std::min(warmZtv, warmSoxr))));
    }

    const RatePair& ratePair() const { return p_; }
    const Bandwidth& bandwidth() const { return b_; }

    void repeat()
    {
        Timing z{}, x{};
        if (ztvCpu_.size() % 2 == 0) {
            z = timeWarmPasses(ztv_);
            x = timeWarmPasses(soxr_);
        } else {
            x = timeWarmPasses(soxr_);
            z = timeWarmPasses(ztv_);
        }
        ztvCpu_.push_back(z.cpu);
        soxrCpu_.push_back(x.cpu);
        ztvWall_.push_back(z.wall);
        soxrWall_.push_back(x.wall);
        ratios_.push_back(x.cpu / z.cpu);
        transforms_.repeat();
    }

    Comparison result() const
    {
        const double samples = double(input_.size());
        return {samples / median(ztvCpu_),  samples / median(soxrCpu_),
                samples / median(ztvWall_), samples / median(soxrWall_),
                *std::min_element(ratios_.begin(), ratios_.end()), *std::max_element(ratios_.begin(), ratios_.end()),
                transforms_.secondsPerInput()};
    }

private:
    template <class Conversion>
    Timing timeWarmPasses(Conversion& conversion)
    {
        convertOnce(conversion, input_, blockLength_);
        return timePasses(conversion, input_, blockLength_, passCount_);
    }

    RatePair p_;
    Bandwidth b_;
    const std::vector<double>& input_;
    int blockLength_;
    ZtvConversion ztv_;
    SoxrConversion soxr_;
    TransformTimer transforms_;
    int passCount_ = 1;
    std::vector<double> ztvCpu_, soxrCpu_, ztvWall_, soxrWall_, ratios_;
};

// Threads that each run a task for their own copy at once: the batch's jobs.
class CopyThreads
{
public:
    explicit CopyThreads(int count)
    {
        for (int copy = 0; copy < count; ++copy)
            threads_.emplace_back([this, copy] { serve(copy); });
    }
    ~CopyThreads()
    {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            isStopping_ = true;
        }
        changed_.notify_all();
        for (std::thread& thread : threads_)
            thread.join();
    }
    CopyThreads(const CopyThreads&) = delete;
    CopyThreads& operator=(const CopyThreads&) = delete;

    int count() const { return int(threads_.size()); }

    // Runs task(copy) on every thread and returns when all have.
    template <class Task>
    void runOnEach(Task task)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        task_ = [&task](int copy) { task(copy); };
        running_ = count();
        ++round_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return running_ == 0; });
        task_ = nullptr;
    }

private:
    void serve(int copy)
    {
        std::uint64_t served = 0;
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return isStopping_ || round_ != served; });
            if (isStopping_)
                return;
            served = round_;
            lock.unlock();
            task_(copy);
            lock.lock();
            if (--running_ == 0)
                changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::function<void(int)> task_;
    std::uint64_t round_ = 0;
    int running_ = 0;
    bool isStopping_ = false;
    std::vector<std::thread> threads_;
};

// One conversion in the batch condition: a copy of both engines and of the input for every
// thread, each engine timed in runs of all its copies at once, the two in turn (the first
// alternating), as InterleavedComparison times one stream.
class BatchComparison
{
public:
    BatchComparison(const RatePair& p, const Bandwidth& b, int copyCount, double repetitionSeconds)
        : p_(p)
        , b_(b)
    {
        for (int copy = 0; copy < copyCount; ++copy)
            copies_.push_back(std::make_unique<Copy>(p, b));
        Copy& first = *copies_[0];
        const double warmZtv = timePasses(first.ztv, first.input, first.blockLength, 1).cpu;
        const double warmSoxr = timePasses(first.soxr, first.input, first.blockLength, 1).cpu;
        passCount_ = std::max(1, int(repetitionSeconds / std::max(1e-6, std::min(warmZtv, warmSoxr))));
    }

    const RatePair& ratePair() const { return p_; }
    const Bandwidth& bandwidth() const { return b_; }

    void repeat(CopyThreads& threads)
    {
        Timing z{}, x{};
        if (ztv_.size() % 2 == 0) {
            z = timeRun(threads, &Copy::ztv);
            x = timeRun(threads, &Copy::soxr);
        } else {
            x = timeRun(threads, &Copy::soxr);
            z = timeRun(threads, &Copy::ztv);
        }
        ztv_.push_back(z);
        soxr_.push_back(x);
    }

    // The batch's input samples per second over all copies (transforms not timed).
    Comparison result() const
    {
        const double samples = double(copies_.size()) * double(copies_[0]->input.size());
        auto medianOf = [](const std::vector<Timing>& timings, double Timing::*member) {
            std::vector<double> values;
            for (const Timing& t : timings)
                values.push_back(t.*member);
            return median(values);
        };
        std::vector<double> ratios;
        for (std::size_t i = 0; i < ztv_.size(); ++i)
            ratios.push_back(soxr_[i].cpu / ztv_[i].cpu);
        return {samples / medianOf(ztv_, &Timing::cpu),  samples / medianOf(soxr_, &Timing::cpu),
                samples / medianOf(ztv_, &Timing::wall), samples / medianOf(soxr_, &Timing::wall),
                *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()), 0.0};
    }

private:
    // A thread's copy: as a job of its own, its own input too.
    struct Copy
    {
        Copy(const RatePair& p, const Bandwidth& b)
            : input(seededInput(p.source)), blockLength(jobBlockLength(p)), ztv(p, b, blockLength), soxr(p, b, blockLength)
        {
        }
        std::vector<double> input;
        int blockLength;
        ZtvConversion ztv;
        SoxrConversion soxr;
    };

    // The copies' mean thread CPU time per pass, and the wall time per pass from the common start
    // to the last copy's end.
    template <class Conversion>
    Timing timeRun(CopyThreads& threads, Conversion Copy::*engine)
    {
        const std::size_t count = copies_.size();
        std::barrier<> start{std::ptrdiff_t(count)};
        std::vector<double> cpu(count), startWall(count), endWall(count);
        threads.runOnEach([&](int index) {
            Copy& copy = *copies_[std::size_t(index)];
            Conversion& conversion = copy.*engine;
            convertOnce(conversion, copy.input, copy.blockLength);
            start.arrive_and_wait();
            startWall[std::size_t(index)] = wallSeconds();
            cpu[std::size_t(index)] = timePasses(conversion, copy.input, copy.blockLength, passCount_).cpu;
            endWall[std::size_t(index)] = wallSeconds();
        });
        double cpuSum = 0.0;
        for (const double seconds : cpu)
            cpuSum += seconds;
        const double wall = *std::max_element(endWall.begin(), endWall.end()) - *std::min_element(startWall.begin(), startWall.end());
        return {cpuSum / double(count), wall / passCount_};
    }

    RatePair p_;
    Bandwidth b_;
    std::vector<std::unique_ptr<Copy>> copies_;
    int passCount_ = 1;
    std::vector<Timing> ztv_, soxr_;
};

// Builds a resampler of every configuration, so its transform lengths are measured, and waits.
void measureFFTPlans()
{
    ztv::CDSPFFTObject::allowPlanMeasurement();
    ztv::CDSPFFTObject::allowPlanRefinement();
    for (const Bandwidth& b : bandwidths)
        for (const RatePair& p : ratePairs)
            ZtvConversion requester(p, b, jobBlockLength(p));
    ztv::CDSPFFTObject::waitForMeasuredPlans();
}

bool hasBenchmarkOption(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--benchmark_", 12) == 0)
            return true;
    return false;
}

constexpr const char* repetitionsOption = "--repetitions=";
constexpr const char* batchOption = "--batch=";
constexpr const char* batchOnlyOption = "--batch-only";
constexpr const char* onlyOption = "--only=";
constexpr const char* estimatedOption = "--estimated";

bool hasOption(int argc, char** argv, const char* name)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return true;
    return false;
}

// The text after prefix of the last argument that starts with it, or null.
const char* optionValue(int argc, char** argv, const char* prefix)
{
    const char* value = nullptr;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], prefix, std::strlen(prefix)) == 0)
            value = argv[i] + std::strlen(prefix);
    return value;
}

// The batch's copy counts: the processor count and 4 unless --batch lists others.
std::vector<int> batchCopyCounts(int argc, char** argv)
{
    std::vector<int> counts;
    const char* list = optionValue(argc, argv, batchOption);
    if (list == nullptr) {
        counts = {int(qlx::processorCount()), 4};
    } else {
        for (const char* item = list; *item != '\0';) {
            char* end = nullptr;
            const long count = std::strtol(item, &end, 10);
            if (end == item)
                break;
            if (count > 0 && count <= 1024)
                counts.push_back(int(count));
            item = *end == ',' ? end + 1 : end;
        }
    }
    counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
    return counts;
}


} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strncmp(argv[1], memoryProbeOption, std::strlen(memoryProbeOption)) == 0)
        return probeMemory(argv[1] + std::strlen(memoryProbeOption));

    std::printf("ztv CDSPResampler24 (180.15 dB, linear phase, double) against libsoxr %s\n", SOXR_THIS_VERSION_STR);
    std::printf("libsoxr: precision %.0f bits, linear phase, stop band from Nyquist, float64 in and out, "
                "1 thread, streaming soxr_process\n", soxrPrecisionBits);
    std::printf("one channel, one thread, seeded noise, %d s of input per pass, the job's block lengths\n", inputSeconds);
#ifdef NDEBUG
    std::printf("build: optimised, assertions off\n");
#else
    std::printf("build: optimised, assertions on\n");
#endif
    const char* const flavourNames[] = {"scalar", "two-wide", "AVX2 + FMA", "AVX-512"};
    std::printf("interpolator filters: %s (the fastest this processor runs)\n",
                flavourNames[int(ztv::fastestFracKernelFlavour())]);
    for (const Bandwidth& b : bandwidths)
        std::printf("bandwidth %d %%: ztv transition band %d %%, libsoxr passband_end %.4f\n", b.percent, 100 - b.percent, b.passbandEnd);

    if (hasBenchmarkOption(argc, argv)) {
        measureFFTPlans();
        for (const Bandwidth& b : bandwidths) {
            for (const RatePair& p : ratePairs) {
                const std::string name = configName(p, b);
                benchmark::RegisterBenchmark(("ztv/" + name).c_str(), convertStream<ZtvConversion>, p, b)->Unit(benchmark::kMillisecond);
                benchmark::RegisterBenchmark(("soxr/" + name).c_str(), convertStream<SoxrConversion>, p, b)->Unit(benchmark::kMillisecond);
            }
        }
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    }

    const bool isBatchOnly = hasOption(argc, argv, batchOnlyOption);
    const char* const onlyText = optionValue(argc, argv, onlyOption);
    std::vector<std::pair<RatePair, Bandwidth>> conversions;
    for (const Bandwidth& b : bandwidths)
        for (const RatePair& p : ratePairs)
            if (onlyText == nullptr || configName(p, b).find(onlyText) != std::string::npos)
                conversions.push_back({p, b});

    struct Memory { std::pair<double, double> ztv, soxr; };
    std::map<std::string, Memory> memory;
    int configIndex = 0;
    for (const Bandwidth& b : bandwidths) {
        for (const RatePair& p : ratePairs) {
            const std::string name = configName(p, b);
            const bool isShown = !isBatchOnly && (onlyText == nullptr || name.find(onlyText) != std::string::npos);
            const std::string path = (std::filesystem::temp_directory_path() / ("bench_resampler_memory_" + std::to_string(configIndex))).string();
            const std::string command = std::string(argv[0]) + " " + memoryProbeOption + std::to_string(configIndex) + "," + path;
            Memory& m = memory[name];
            if (isShown && std::system(command.c_str()) == 0) {
                std::FILE* file = std::fopen(path.c_str(), "r");
                if (file != nullptr) {
                    if (std::fscanf(file, "%lf %lf %lf %lf", &m.ztv.first, &m.ztv.second, &m.soxr.first, &m.soxr.second) != 4)
                        m = {};
                    std::fclose(file);
                }
                std::remove(path.c_str());
            }
            ++configIndex;
        }
    }

    if (hasOption(argc, argv, estimatedOption)) {
        std::printf("FFT plans: estimated, as a fresh process has them (nothing measured or imported)\n");
    } else {
        // As in the program, where later jobs find the plans of the earlier ones measured.
        const double measuringStart = wallSeconds();
        measureFFTPlans();
        std::printf("FFT plans: measured, generation %d, %.1f s of measuring on the cache's thread\n",
                    ztv::CDSPFFTObject::planGeneration(), wallSeconds() - measuringStart);
    }

    const char* const repetitionsText = optionValue(argc, argv, repetitionsOption);
    const int repetitionCount = repetitionsText != nullptr ? std::max(1, std::atoi(repetitionsText)) : 25;
    constexpr double repetitionSeconds = 0.02;
    std::map<std::string, double> oneThreadRatios;
    if (!isBatchOnly) {
        std::printf("medians of %d repetitions, ztv and libsoxr in turn (the first of them alternating), about "
                    "%.0f ms of work each, the repetitions of all conversions in turn; load average at the start %s\n",
                    repetitionCount, repetitionSeconds * 1e3, bench::loadAverage().c_str());
        std::printf("\n%-22s %9s %9s %6s %11s %9s %9s %6s %10s %10s %10s %10s %8s %7s\n", "conversion", "ztv cpu", "soxr cpu",
                    "ratio", "(min..max)", "ztv wall", "soxr wall", "ratio", "ztv 1st", "ztv next", "soxr 1st", "soxr next",
                    "ztv fft", "fft");
        std::printf("%-22s %9s %9s %6s %11s %9s %9s %6s %10s %10s %10s %10s %8s %7s\n", "", "Msamp/s", "Msamp/s", "", "", "Msamp/s",
                    "Msamp/s", "", "KiB", "KiB", "KiB", "KiB", "ns/samp", "ceiling");
        std::vector<std::unique_ptr<InterleavedComparison>> comparisons;
        for (const auto& [p, b] : conversions)
            comparisons.push_back(std::make_unique<InterleavedComparison>(p, b, repetitionSeconds));
        for (int repetition = 0; repetition < repetitionCount; ++repetition)
            for (const std::unique_ptr<InterleavedComparison>& comparison : comparisons)
                comparison->repeat();
        for (const std::unique_ptr<InterleavedComparison>& comparison : comparisons) {
            const std::string name = configName(comparison->ratePair(), comparison->bandwidth());
            const Comparison c = comparison->result();
            const Memory& heap = memory[name];
            oneThreadRatios[name] = c.ztvCpu / c.soxrCpu;
            std::printf("%-22s %9.2f %9.2f %6.3f %5.2f..%-5.2f %9.2f %9.2f %6.3f %10.0f %10.0f %10.0f %10.0f %8.2f %7.3f\n",
                        name.c_str(), c.ztvCpu * 1e-6, c.soxrCpu * 1e-6, c.ztvCpu / c.soxrCpu, c.lowestRatio,
                        c.highestRatio, c.ztvWall * 1e-6, c.soxrWall * 1e-6, c.ztvWall / c.soxrWall, heap.ztv.first / 1024,
                        heap.ztv.second / 1024, heap.soxr.first / 1024, heap.soxr.second / 1024,
                        c.fftSecondsPerInput * 1e9, 1.0 / (c.soxrCpu * c.fftSecondsPerInput));
        }
        std::printf("load average at the end %s\n", bench::loadAverage().c_str());
    }

    const std::vector<int> copyCounts = batchCopyCounts(argc, argv);
    if (copyCounts.empty())
        return 0;
    std::printf("\nbatch: copies of each conversion at once, one thread a copy (%d processors for this process), "
                "medians of %d repetitions, each engine's copies in a run of their own, the engines in turn; "
                "throughput over all copies by thread CPU time (the ratio's spread over the repetitions) and the "
                "ratio by the runs' wall time; load average at the start %s\n",
                int(qlx::processorCount()), repetitionCount, bench::loadAverage().c_str());
    // results[config][count index]
    std::vector<std::vector<Comparison>> results(conversions.size());
    for (const int copyCount : copyCounts) {
        CopyThreads threads(copyCount);
        std::vector<std::unique_ptr<BatchComparison>> comparisons;
        for (const auto& [p, b] : conversions)
            comparisons.push_back(std::make_unique<BatchComparison>(p, b, copyCount, repetitionSeconds));
        for (int repetition = 0; repetition < repetitionCount; ++repetition)
            for (const std::unique_ptr<BatchComparison>& comparison : comparisons)
                comparison->repeat(threads);
        for (std::size_t i = 0; i < comparisons.size(); ++i)
            results[i].push_back(comparisons[i]->result());
    }
    std::printf("\n%-22s %8s", "conversion", "1 thread");
    for (const int copyCount : copyCounts) {
        char title[32];
        std::snprintf(title, sizeof title, "%d copies", copyCount);
        std::printf(" | %-9s %9s %6s %11s %6s", title, "", "ratio", "(min..max)", "wall");
    }
    std::printf("\n%-22s %8s", "", "ratio");
    for (std::size_t i = 0; i < copyCounts.size(); ++i)
        std::printf(" | %9s %9s %6s %11s %6s", "ztv Ms/s", "soxr Ms/s", "", "", "ratio");
    std::printf("\n");
    for (std::size_t i = 0; i < conversions.size(); ++i) {
        const std::string name = configName(conversions[i].first, conversions[i].second);
        const auto oneThread = oneThreadRatios.find(name);
        if (oneThread != oneThreadRatios.end())
            std::printf("%-22s %8.3f", name.c_str(), oneThread->second);
        else
            std::printf("%-22s %8s", name.c_str(), "-");
        for (const Comparison& c : results[i])
            std::printf(" | %9.2f %9.2f %6.3f %5.2f..%-5.2f %6.3f", c.ztvCpu * 1e-6, c.soxrCpu * 1e-6, c.ztvCpu / c.soxrCpu,
                        c.lowestRatio, c.highestRatio, c.ztvWall / c.soxrWall);
        std::printf("\n");
    }
    std::printf("load average at the end %s\n", bench::loadAverage().c_str());
    return 0;
}
