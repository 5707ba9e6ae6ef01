#include "resampler/CDSPBlockConvolver.h"
#include "resampler/CDSPFFTObject.h"
#include "resampler/CDSPResampler24.h"

#include "ResamplerTestSignals.h"
#include "StageTestSupport.h"

#include <gtest/gtest.h>

#include <bit>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace ztv {
namespace {

// Measures one length on the cache's thread and waits for it.
int measure(int order)
{
    CDSPFFTObject::allowPlanMeasurement();
    CDSPFFTObject::requestMeasuredPlans(order);
    CDSPFFTObject::waitForMeasuredPlans();
    return CDSPFFTObject::planGeneration();
}

bool takesMeasuredPlans(int order, int planGeneration)
{
    CDSPFFTObjectHolder fft(order, planGeneration);
    return fft->hasMeasuredPlans();
}

TEST(FFTPlans, MeasuredPlansServeTheGenerationsThatIncludeThem)
{
    const int order = CDSPFFTObject::measuredMinOrder;
    EXPECT_FALSE(takesMeasuredPlans(order, CDSPFFTObject::planGeneration())) << "measuring is off until allowed";
    const int generation = measure(order);
    EXPECT_GT(generation, CDSPFFTObject::estimatedPlans);
    EXPECT_TRUE(takesMeasuredPlans(order, generation));
    EXPECT_FALSE(takesMeasuredPlans(order, CDSPFFTObject::estimatedPlans));
    // Shorter lengths are never measured.
    CDSPFFTObject::requestMeasuredPlans(order - 1);
    CDSPFFTObject::waitForMeasuredPlans();
    EXPECT_FALSE(takesMeasuredPlans(order - 1, CDSPFFTObject::planGeneration()));

    // Measured plans transform as the estimated ones do, to rounding, on aligned and unaligned data.
    const int n = 1 << order;
    for (const int offset : {0, 1}) {
        const std::vector<double> x = test::seededNoise(std::size_t(n) + 1, 7u);
        std::vector<double> estimated(std::size_t(n) + 1), measured(std::size_t(n) + 1);
        CDSPFFTObjectHolder(order, CDSPFFTObject::estimatedPlans)->forward(x.data() + offset, estimated.data() + offset);
        CDSPFFTObjectHolder(order, generation)->forward(x.data() + offset, measured.data() + offset);
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR(measured[std::size_t(i + offset)], estimated[std::size_t(i + offset)], 1e-11) << i;
        CDSPFFTObjectHolder(order, generation)->inverse(measured.data() + offset, measured.data() + offset);
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR(measured[std::size_t(i + offset)] / n, x[std::size_t(i + offset)], 1e-14) << i;
    }
}

// A conversion on measured plans keeps the quality of the estimated one and its independence
// of how the input is cut. At 99 % bandwidth the estimated plans run the real transforms of 16384
// points (a halving one two of 8192 points on the block's halves) and the measured ones the
// paired transforms, which drop the bins of the stop band (180 dB down) instead of multiplying
// them: the two differ by no more than that.
// The program sets its threads up alike (an alternate signal stack for its crash handler): the
// measuring thread runs its body inside the wrapper the program gives. In a child, so that the
// lengths it measures stay unmeasured for the other tests of this process.
TEST(FFTPlans, TheMeasuringThreadRunsInsideTheProgramsWrapper)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int order = CDSPFFTObject::measuredMinOrder;
        while (takesMeasuredPlans(order, CDSPFFTObject::planGeneration()))
            ++order; // a length that earlier tests of this process left unmeasured
        std::atomic<int> wrappedRuns{0};
        std::atomic<bool> isOtherThread{false};
        const std::thread::id caller = std::this_thread::get_id();
        CDSPFFTObject::setThreadWrapper([&](const std::function<void()>& body) {
            isOtherThread = std::this_thread::get_id() != caller;
            ++wrappedRuns; // before the body: the wait below ends inside it
            body();
        });
        const int generation = measure(order);
        const bool isMeasured = takesMeasuredPlans(order, generation);
        _exit(wrappedRuns == 1 && isOtherThread && isMeasured ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Forks a child whose measuring thread measures a long transform (seconds) of a length no earlier
// test of this process measured, and tells through a pipe that it has begun ("b") and that it is
// done ("d"). delay after it has begun, the child runs inside, given the order being measured, and
// ends as a program does, with 0 when inside returned true. Returns what the thread told.
std::string toldByAMeasurementAround(const std::function<bool(int measuredOrder)>& inside,
                                     std::chrono::milliseconds delay = std::chrono::seconds(1))
{
    int pipeEnds[2];
    EXPECT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    EXPECT_GE(child, 0);
    if (child == 0) {
        close(pipeEnds[0]);
        const int tell = pipeEnds[1];
        static std::atomic<bool> hasBegun{false};
        CDSPFFTObject::setThreadWrapper([tell](const std::function<void()>& body) {
            [[maybe_unused]] const ssize_t begun = write(tell, "b", 1);
            hasBegun = true;
            body();
            [[maybe_unused]] const ssize_t done = write(tell, "d", 1);
        });
        int order = 22;
        while (takesMeasuredPlans(order, CDSPFFTObject::planGeneration()))
            ++order;
        CDSPFFTObject::allowPlanMeasurement();
        CDSPFFTObject::requestMeasuredPlans(order);
        while (!hasBegun)
            std::this_thread::yield();
        std::this_thread::sleep_for(delay);
        std::exit(inside(order) ? 0 : 1);
    }
    close(pipeEnds[1]);
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child failed or waited: " << status;
    std::string told;
    char byte = 0;
    while (read(pipeEnds[0], &byte, 1) == 1)
        told += byte;
    close(pipeEnds[0]);
    return told;
}

// Once past the estimated plans (a tenth of a second), well inside the measurement, the child
// exports its wisdom and ends as a program does, neither of which may wait for the measurement.
TEST(FFTPlans, AProgramEndsWithoutWaitingForAMeasurement)
{
    EXPECT_EQ(toldByAMeasurementAround([](int) { return !CDSPFFTObject::exportWisdom().empty(); }), "b")
        << "the program waited for the measurement to end";
}

// The planner has one lock, which a measurement holds for seconds: a job that needs a length no
// earlier job used plans it without that lock. The child builds and runs the resampler of new
// lengths (a transition band no other test takes) while the measuring thread makes its estimated
// plans, and once it measures; the long transform must still be unmeasured when the job is done
// (the job queues measurements of its own, so the thread's "d" comes later in any case).
TEST(FFTPlans, AJobOfANewLengthDoesNotWaitForARunningMeasurement)
{
    const auto job = [](int measuredOrder) {
        CDSPResampler24 resampler(8000, 44100, 2048, 0.5, CDSPFFTObject::planGeneration());
        const bool hasOutput = !test::feed(resampler, test::seededNoise(16384, 5u), {2048}).empty();
        return hasOutput && !takesMeasuredPlans(measuredOrder, CDSPFFTObject::planGeneration());
    };
    const struct {
        const char* name;
        std::chrono::milliseconds delay;
    } cases[] = {{"while the estimates are made", std::chrono::milliseconds(0)},
                 {"while the measurement runs", std::chrono::seconds(1)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toldByAMeasurementAround(job, c.delay), "b");
    }
}

TEST(FFTPlans, ResamplerOnMeasuredPlans)
{
    const struct
    {
        double source, target;
    } pairs[] = {{44100, 48000}, {96000, 44100}, {44100, 22050}}; // doubling, band-limited, decimating
    CDSPFFTObject::allowPlanMeasurement();
    for (const auto& p : pairs)
        CDSPResampler24 requester(p.source, p.target, 2048, 1.0);
    CDSPFFTObject::waitForMeasuredPlans();
    const int generation = CDSPFFTObject::planGeneration();
    ASSERT_GT(generation, CDSPFFTObject::estimatedPlans);

    const std::vector<double> input = test::seededNoise(60000, 3u);
    for (const auto& p : pairs) {
        SCOPED_TRACE(testing::Message() << p.source << " to " << p.target);
        CDSPResampler24 estimated(p.source, p.target, 2048, 1.0, CDSPFFTObject::estimatedPlans);
        CDSPResampler24 measured(p.source, p.target, 2048, 1.0, generation);
        const auto* real = dynamic_cast<const CDSPBlockConvolver*>(&estimated.getStage(0));
        const auto* paired = dynamic_cast<const CDSPBlockConvolver*>(&measured.getStage(0));
        ASSERT_TRUE(real != nullptr && paired != nullptr);
        // Our own paired transforms, where they serve, serve estimated plans too.
        const int forwardOrder = std::countr_zero(unsigned(real->forwardLength()));
        EXPECT_EQ(real->isPaired(), CDSPFFTObjectHolder(forwardOrder)->hasOwnPairs());
        EXPECT_TRUE(paired->isPaired());
        const std::vector<double> reference = test::feed(estimated, input, {2048});
        const std::vector<double> whole = test::feed(measured, input, {2048});
        ASSERT_EQ(whole.size(), reference.size());
        double worst = 0.0;
        for (std::size_t i = 0; i < whole.size(); ++i)
            worst = std::max(worst, std::fabs(whole[i] - reference[i]));
        EXPECT_LT(worst, 1e-9);
        measured.clear();
        EXPECT_TRUE(stagetest::isSameStream(test::feed(measured, input, {1000, 3, 2048, 517}), whole));
    }
}

TEST(FFTPlans, WisdomRoundTripsAndDamagedOrForeignBytesAreIgnored)
{
    measure(CDSPFFTObject::measuredMinOrder);
    const std::string wisdom = CDSPFFTObject::exportWisdom();
    EXPECT_TRUE(CDSPFFTObject::importWisdom(wisdom));

    const std::size_t bodyStart = wisdom.find('\n', wisdom.find('\n', wisdom.find('\n') + 1) + 1) + 1;
    ASSERT_LT(bodyStart, wisdom.size());
    std::string flipped = wisdom;
    flipped[bodyStart + (wisdom.size() - bodyStart) / 2] ^= 0x01;
    std::string otherVersion = wisdom;
    otherVersion.replace(otherVersion.find("fftw-3"), 6, "fftw-2");
    std::string withNul = wisdom;
    withNul.insert(bodyStart + 1, 1, '\0');
    const struct
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"cut", wisdom.substr(0, wisdom.size() - 5)},
        {"header only", wisdom.substr(0, bodyStart)},
        {"a flipped bit", flipped},
        {"another library version", otherVersion},
        {"the library's text without the envelope", wisdom.substr(bodyStart)},
        {"another magic", "x" + wisdom},
        {"a NUL inside", withNul},
        {"garbage", std::string(4096, '(')},
    };
    const int generation = CDSPFFTObject::planGeneration();
    for (const auto& c : cases) {
        EXPECT_FALSE(CDSPFFTObject::importWisdom(c.bytes)) << c.name;
        EXPECT_EQ(CDSPFFTObject::planGeneration(), generation) << c.name;
    }
}

// Runs body in a child process, so that the lengths it measures stay unmeasured for the other
// tests of this process, and tells whether it returned true; what it writes to its channel
// comes back in told.
bool isTrueInAChild(const std::function<bool(int channel)>& body, std::string* told = nullptr)
{
    int channel[2];
    EXPECT_EQ(pipe(channel), 0);
    const pid_t child = fork();
    EXPECT_GE(child, 0);
    if (child == 0) {
        close(channel[0]);
        _exit(body(channel[1]) ? 0 : 1);
    }
    close(channel[1]);
    char buffer[4096];
    for (ssize_t count; (count = read(channel[0], buffer, sizeof buffer)) > 0;)
        if (told != nullptr)
            told->append(buffer, std::size_t(count));
    close(channel[0]);
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool isWritten(int channel, const std::string& bytes)
{
    return write(channel, bytes.data(), bytes.size()) == ssize_t(bytes.size());
}

// The wisdom of a child that measured order.
std::string wisdomOfAChild(int order)
{
    std::string wisdom;
    EXPECT_TRUE(isTrueInAChild(
        [&](int channel) {
            measure(order);
            return isWritten(channel, CDSPFFTObject::exportWisdom());
        },
        &wisdom));
    return wisdom;
}

// Wisdom from another run gives measured plans without measuring: a child process measures and
// hands over its export; this process never allows measuring.
TEST(FFTPlans, ImportedWisdomPublishesMeasuredPlans)
{
    const int order = CDSPFFTObject::measuredMinOrder + 1;
    const std::string wisdom = wisdomOfAChild(order);
    EXPECT_FALSE(takesMeasuredPlans(order, CDSPFFTObject::planGeneration()));
    ASSERT_TRUE(CDSPFFTObject::importWisdom(wisdom));
    EXPECT_TRUE(takesMeasuredPlans(order, CDSPFFTObject::planGeneration()));
}

// Where refinement is allowed, a length's patient plans come under the generation after its
// measured ones, and a job of the earlier generation still gets the measured ones (a stereo job
// whose second channel is built after the refinement transforms both channels alike). Wisdom
// that holds the patient plans is not refined again; wisdom of the quick measurement is.
TEST(FFTPlans, RefinedPlansComeUnderALaterGenerationAndAreRefinedOnce)
{
    int order = CDSPFFTObject::measuredMinOrder;
    while (takesMeasuredPlans(order, CDSPFFTObject::planGeneration()))
        ++order; // a length that earlier tests of this process left unmeasured
    std::string refinedWisdom;
    EXPECT_TRUE(isTrueInAChild(
        [order](int channel) {
            const int before = CDSPFFTObject::planGeneration();
            CDSPFFTObject::allowPlanRefinement();
            const int refined = measure(order);
            const int generations[] = {CDSPFFTObject::estimatedPlans, before + 1, before + 2};
            bool isEach = refined == before + 2;
            for (const int generation : generations)
                isEach = isEach && CDSPFFTObjectHolder(order, generation)->plansGeneration() == generation;
            return isEach && isWritten(channel, CDSPFFTObject::exportWisdom());
        },
        &refinedWisdom))
        << "the measured plans, then the patient ones, each serving its own generation";

    const struct
    {
        const char* name;
        std::string wisdom;
        int newGenerations;
    } cases[] = {{"wisdom of patient plans", refinedWisdom, 0},
                 {"wisdom of the quick measurement", wisdomOfAChild(order), 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(isTrueInAChild([&](int) {
            if (!CDSPFFTObject::importWisdom(c.wisdom) || !takesMeasuredPlans(order, CDSPFFTObject::planGeneration()))
                return false;
            const int imported = CDSPFFTObject::planGeneration();
            CDSPFFTObject::allowPlanRefinement();
            return measure(order) == imported + c.newGenerations;
        }));
    }
}

} // namespace
} // namespace ztv
