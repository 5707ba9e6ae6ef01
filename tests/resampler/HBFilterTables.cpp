// The half-band and third-band filter tables, measured afresh from their stored doubles in long
// double, and the selection rule over them.

#include "resampler/CDSPHBFilterTables.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

using namespace ztv;

namespace {

// The attenuations the tables are published with: N of the first entry, then one value per N.
struct ListedList
{
    // The list has no explicit N: index i stands for N = firstCount + i. Half-band stage 0 starts
    // at 4, so its index 9, 215.1364 dB, belongs to N = 13.
    int firstCount;
    std::vector<double> attenuationsDb;
};

// One row per stage index, 0 first. Within a row the values must rise, because the length test
// requires the stored attenuations to increase strictly and all but two of them to equal these
// exactly.
const ListedList listedHalfBand[hbFilterStageCount] = {
    {4, {54.5176, 66.3075, 89.5271, 105.2842, 121.0063, 136.6982, 152.3572, 183.7962, 199.4768, 215.1364, 230.7526}},
    {2, {56.6007, 83.0295, 123.4724, 152.4411, 181.2501, 209.9472, 238.5616}},
    {2, {89.0473, 130.8951, 172.3192, 213.4984, 254.5186}},
    {1, {54.4754, 113.2139, 167.1447, 220.6519}},
    {1, {66.5391, 137.3173, 203.2997, 268.855}},
    {1, {82.4633, 161.4049, 239.4313}},
    {1, {94.5052, 185.4886, 275.5501}},
};

const ListedList listedThirdBand[hbFilterStageCount] = {
    {3, {66.3726, 90.2546, 126.5507, 150.1839, 173.7068, 197.1454, 220.5199}},
    {2, {71.0965, 115.7707, 152.1535, 188.2914, 224.2705}},
    {1, {49.4544, 103.197, 152.1195, 200.6182, 248.873}},
    {1, {61.5357, 127.3167, 188.299, 248.858}},
    {1, {77.4651, 151.4084, 224.4365}},
    {1, {89.5075, 175.4932, 260.5645}},
    {1, {101.549, 199.5761, 296.5185}},
};

// Bundles what the tests need to run the same checks on either table: the stored lists, the
// published values to hold them against and the selection function. Both arrays are indexed by
// stage.
struct Family
{
    const char* name;
    bool isThirdBand;
    const CDSPHBFilterList* lists;
    const ListedList* listed;
    CDSPHBFilter (*select)(double attenuationDb, int stageIndex);
};

// The order matters: some tests index this array with the isThirdBand flag itself, so the
// half-band family has to stay at 0 and the third-band family at 1.
const Family families[] = {
    {"half-band", false, halfBandFilterLists, listedHalfBand, selectHalfBandFilter},
    {"third-band", true, thirdBandFilterLists, listedThirdBand, selectThirdBandFilter},
};

// Entries whose coefficients are fixed rather than designed by the table tool.
struct EstablishedEntry
{
    bool isThirdBand;
    int stageIndex;
    std::vector<double> coeffs;
};

// An entry has no N of its own; the number of coefficients is N. The values are compared for exact
// equality with the table, so changing any digit that alters the double makes that test fail.
const EstablishedEntry establishedEntries[] = {
    {false, 0, {0.6172933565097152, -0.1596394562074325, 0.05507337093408631, -0.01460357898993285}},
    {false, 1, {0.5736152585432908, -0.0750920749248279}},
    {false, 3, {0.5018890002277545}},
    {false, 6, {0.5859419120118738, -0.0976628682669912, 0.011720956255134043}},
    {true, 0, {0.5981135506955148, -0.11793396656733847, 0.020300557211946322}},
    {true, 6, {0.5859394578696376, -0.09765918685349961, 0.011719728983863425}},
};

// Matches on family, stage and N together, since a stage can mix established and designed entries:
// of half-band stage 0 only N = 4 is established, and N = 5 to 14 must still pass the equiripple
// test.
bool isEstablished(bool isThirdBand, int stageIndex, int count)
{
    for (const EstablishedEntry& entry : establishedEntries)
        if (entry.isThirdBand == isThirdBand && entry.stageIndex == stageIndex && int(entry.coeffs.size()) == count)
            return true;
    return false;
}

// Entries stored below their published attenuation because their filters measure short of it:
// hb 0/13 because no 13 coefficients reach 215.1364 dB, tb 6/3 because the established
// coefficients miss 296.5185 dB by just over the 0.01 dB allowed.
struct StoredBelowListed
{
    bool isThirdBand;
    int stageIndex;
    int count;
};

// An entry belongs here only while its filter really measures more than toleranceDb short of the
// published value; the attenuation test fails if a filter named here reaches it after all.
const StoredBelowListed storedBelowListed[] = {{false, 0, 13}, {true, 6, 3}};

bool isStoredBelowListed(bool isThirdBand, int stageIndex, int count)
{
    for (const StoredBelowListed& entry : storedBelowListed)
        if (entry.isThirdBand == isThirdBand && entry.stageIndex == stageIndex && entry.count == count)
            return true;
    return false;
}

// Slack for comparing a measured attenuation with one given to four decimals. 0.01 dB is about
// 0.12 % in amplitude.
constexpr double toleranceDb = 0.01;

// --- Measuring an entry over its image band, in long double

// Width of the image band below f = 1/2: B/4, B = 2^-(k+1) or 2^-k / 3.
long double imageBandWidth(bool isThirdBand, int stageIndex)
{
    // The stage index counts from 0 and each further stage halves the band. The returned width is
    // 1/8 for half-band stage 0 and 1/512 for stage 6; for the third-band family it is 1/12 and
    // 1/768.
    const long double fraction = isThirdBand ? 1.0L / (3.0L * std::ldexp(1.0L, stageIndex))
                                             : 1.0L / std::ldexp(1.0L, stageIndex + 1);
    return fraction / 4;
}

// H(f) / 2 at f = 1/2 - u.
long double halfResponseBelowHalf(const CDSPHBFilterEntry& entry, long double u)
{
    const long double twoPi = 2 * std::numbers::pi_v<long double>;
    // Each odd multiple 2k + 1 turns cos(2 pi (2k + 1)(1/2 - u)) into -cos(2 pi (2k + 1) u), hence
    // the subtraction. The sum cancels from 0.5 down to about 1.7e-14 for a 275.55 dB entry, close
    // to the rounding error of double, which is why the arithmetic is long double.
    long double sum = 0.5L;
    for (int k = 0; k < entry.count; ++k)
        sum -= entry.coeffs[k] * std::cos(twoPi * (2 * k + 1) * u);
    return sum;
}

// A peak of the ripple: u is its distance below f = 1/2, and value is H / 2 there with its sign
// kept, so that the equiripple test can check alternation.
struct Extreme
{
    long double u;
    long double value;
};

// Golden-section search for the peak of sign * value in [lo, hi].
long double refinePeak(const CDSPHBFilterEntry& entry, long double lo, long double hi, long double sign)
{
    // Each step keeps about 0.618 of the interval, so 120 steps shrink it by a factor near 1e-25,
    // below what long double can resolve. The search needs a single peak between lo and hi; the
    // caller ensures this by bracketing one grid maximum with its two neighbours.
    const long double ratio = (std::sqrt(5.0L) - 1) / 2;
    for (int step = 0; step < 120; ++step) {
        const long double a = hi - ratio * (hi - lo), b = lo + ratio * (hi - lo);
        if (sign * halfResponseBelowHalf(entry, a) < sign * halfResponseBelowHalf(entry, b))
            lo = a;
        else
            hi = b;
    }
    return (lo + hi) / 2;
}

// The local maxima of |H / 2| over the band, both ends included when they are maxima.
std::vector<Extreme> bandExtremes(const CDSPHBFilterEntry& entry, long double width)
{
    // The grid grows with N because the number of ripples does: N = 4 gives 1200 intervals. A grid
    // too coarse could step over a ripple, and the count of extremes would then be wrong.
    const int gridCount = 200 * (entry.count + 2);
    std::vector<long double> values(gridCount + 1);
    for (int i = 0; i <= gridCount; ++i)
        values[i] = halfResponseBelowHalf(entry, width * i / gridCount);

    std::vector<Extreme> extremes;
    for (int i = 0; i <= gridCount; ++i) {
        const long double magnitude = std::fabs(values[i]);
        // The left comparison accepts equality and the right one does not, so two equal
        // neighbouring samples at a peak yield one extreme instead of two. Testing i first also
        // keeps the index inside the array at both ends.
        const bool isAboveLeft = i == 0 || magnitude >= std::fabs(values[i - 1]);
        const bool isAboveRight = i == gridCount || magnitude > std::fabs(values[i + 1]);
        if (!isAboveLeft || !isAboveRight)
            continue;
        long double u = width * i / gridCount;
        // Only interior peaks are refined. The ends stay exactly on the band edges, which lets the
        // equiripple test compare the first u with 0 exactly. The sign turns a negative trough
        // into a peak for the search.
        if (i > 0 && i < gridCount)
            u = refinePeak(entry, width * (i - 1) / gridCount, width * (i + 1) / gridCount, values[i] > 0 ? 1 : -1);
        extremes.push_back({u, halfResponseBelowHalf(entry, u)});
    }
    return extremes;
}

double toDb(long double magnitude)
{
    // The reference is 1, the value of H / 2 at f = 0 when the coefficients add up to 1/2. An
    // amplitude of 0.001889 gives 54.475 dB, and a smaller one gives a larger result.
    return double(-20 * std::log10(magnitude));
}

// The highest peak decides, since the attenuation holds over the whole band only if the worst
// point meets it. Half-band stage 3 with N = 1 peaks at u = 0, where 0.5 - 0.501889 = -0.001889,
// giving the listed 54.4754 dB.
double measuredAttenuationDb(const CDSPHBFilterEntry& entry, long double width)
{
    long double largest = 0;
    for (const Extreme& extreme : bandExtremes(entry, width))
        largest = std::max(largest, std::fabs(extreme.value));
    return toDb(largest);
}

// Returns a pointer into the table itself, or null when the stage has no entry of that length, so
// callers assert on it before use.
const CDSPHBFilterEntry* findEntry(const CDSPHBFilterList& list, int count)
{
    for (int i = 0; i < list.entryCount; ++i)
        if (list.entries[i].count == count)
            return &list.entries[i];
    return nullptr;
}

} // namespace

TEST(HBFilterTables, ListsHaveThePublishedLengthsInOrder)
{
    // Indexed by the isThirdBand flag: half-band entries are counted in element 0, third-band
    // entries in element 1.
    int filterCount[2] = {0, 0}, coeffCount = 0;
    for (const Family& family : families) {
        for (int stage = 0; stage < hbFilterStageCount; ++stage) {
            const CDSPHBFilterList& list = family.lists[stage];
            const ListedList& listed = family.listed[stage];
            SCOPED_TRACE(testing::Message() << family.name << " stage " << stage);
            // A fatal check: on a mismatch the test ends here, so later stages are not reported
            // and the totals below are not reached.
            ASSERT_EQ(list.entryCount, int(listed.attenuationsDb.size()));
            for (int i = 0; i < list.entryCount; ++i) {
                EXPECT_EQ(list.entries[i].count, listed.firstCount + i);
                EXPECT_LE(list.entries[i].count, hbFilterMaxCount);
                if (i > 0) {
                    // Strict growth, together with N rising by one per entry, is what makes the
                    // first entry that reaches a requirement also the shortest one.
                    EXPECT_GT(list.entries[i].attenuationDb, list.entries[i - 1].attenuationDb);
                }
                coeffCount += list.entries[i].count;
            }
            filterCount[family.isThirdBand] += list.entryCount;
        }
    }
    // The totals follow from the listed rows: 11 + 7 + 5 + 4 + 4 + 3 + 3 = 37 and 7 + 5 + 5 + 4 +
    // 3 + 3 + 3 = 30. Summing N over them gives 186 + 105 = 291 coefficients.
    EXPECT_EQ(filterCount[0], 37);
    EXPECT_EQ(filterCount[1], 30);
    EXPECT_EQ(coeffCount, 291);
}

// Each entry, measured from its doubles, reaches its stored attenuation, which is the published
// one except where the filter measures short of that; its coefficients add up to 1/2 within the
// ripple.
TEST(HBFilterTables, EntriesReachTheirAttenuationOverTheirBand)
{
    for (const Family& family : families) {
        for (int stage = 0; stage < hbFilterStageCount; ++stage) {
            const CDSPHBFilterList& list = family.lists[stage];
            const long double width = imageBandWidth(family.isThirdBand, stage);
            for (int i = 0; i < list.entryCount; ++i) {
                const CDSPHBFilterEntry& entry = list.entries[i];
                // Paired by position, so this relies on the stored and listed rows having equal
                // length and order, which the test above checks.
                const double listedDb = family.listed[stage].attenuationsDb[i];
                SCOPED_TRACE(testing::Message() << family.name << " stage " << stage << " N " << entry.count);

                const double measuredDb = measuredAttenuationDb(entry, width);
                // A lower bound only: apart from the entries stored below their listed value, a
                // filter may measure better than its stored attenuation.
                EXPECT_GE(measuredDb, entry.attenuationDb - toleranceDb);
                if (isStoredBelowListed(family.isThirdBand, stage, entry.count)) {
                    EXPECT_LT(measuredDb, listedDb - toleranceDb);
                    // Stored is the tool's measurement rounded down to 1e-4 dB; long double resolves
                    // the deepest entries to about 2e-4 dB.
                    EXPECT_GE(measuredDb, entry.attenuationDb - 1e-3);
                    EXPECT_LT(measuredDb, entry.attenuationDb + 1e-3);
                } else {
                    EXPECT_EQ(entry.attenuationDb, listedDb);
                }

                long double sum = 0;
                for (int k = 0; k < entry.count; ++k)
                    sum += entry.coeffs[k];
                // At u = 0 the response is 0.5 minus this sum, so the difference is itself a point
                // of the ripple and must stay under the same limit. For half-band stage 3, N = 1,
                // it is 0.0018890 against a limit of about 0.0018912.
                EXPECT_LE(std::fabs(0.5L - sum), std::pow(10.0L, -(entry.attenuationDb - toleranceDb) / 20));
            }
        }
    }
}

// A designed entry is the equiripple optimum: N + 1 extremes of equal height and alternating sign
// over the band, one at f = 1/2, so no N coefficients do better there (this is what makes the
// shortfall of half-band stage 0, N = 13, unavoidable).
TEST(HBFilterTables, DesignedEntriesAreEquiripple)
{
    const double heightSpreadDb = 0.01;
    for (const Family& family : families) {
        for (int stage = 0; stage < hbFilterStageCount; ++stage) {
            const CDSPHBFilterList& list = family.lists[stage];
            for (int i = 0; i < list.entryCount; ++i) {
                const CDSPHBFilterEntry& entry = list.entries[i];
                // Established coefficients need not be optimal for this band. Half-band stage 3, N
                // = 1, has 0.00189 at u = 0 but only about 0.00053 at the other end, so it would
                // fail the height check.
                if (isEstablished(family.isThirdBand, stage, entry.count))
                    continue;
                SCOPED_TRACE(testing::Message() << family.name << " stage " << stage << " N " << entry.count);
                const std::vector<Extreme> extremes = bandExtremes(entry, imageBandWidth(family.isThirdBand, stage));
                ASSERT_EQ(int(extremes.size()), entry.count + 1);
                EXPECT_EQ(extremes.front().u, 0.0L);
                // Attenuation runs opposite to height: highestDb is the smallest dB value, from
                // the highest peak, and lowestDb the largest. The starting values lie outside the
                // expected range, so the first extreme replaces both.
                double highestDb = 1e9, lowestDb = 0;
                for (size_t j = 0; j < extremes.size(); ++j) {
                    if (j > 0) {
                        EXPECT_NE(extremes[j].value > 0, extremes[j - 1].value > 0);
                    }
                    highestDb = std::min(highestDb, toDb(std::fabs(extremes[j].value)));
                    lowestDb = std::max(lowestDb, toDb(std::fabs(extremes[j].value)));
                }
                EXPECT_LT(lowestDb - highestDb, heightSpreadDb);
            }
        }
    }
}

TEST(HBFilterTables, EstablishedEntriesKeepTheirCoefficients)
{
    for (const EstablishedEntry& established : establishedEntries) {
        const Family& family = families[established.isThirdBand];
        SCOPED_TRACE(testing::Message() << family.name << " stage " << established.stageIndex);
        const CDSPHBFilterEntry* entry = findEntry(family.lists[established.stageIndex], int(established.coeffs.size()));
        ASSERT_NE(entry, nullptr);
        // The entry was looked up by the number of expected coefficients, so both sides have the
        // same length. Equality is exact, with no tolerance.
        for (int k = 0; k < entry->count; ++k)
            EXPECT_EQ(entry->coeffs[k], established.coeffs[k]) << "k " << k;
    }
}

// --- Selection

TEST(HBFilterSelection, ChoosesTheShortestEntryThatReachesTheRequirement)
{
    // Each row gives the expected N per stage. For 180.15 dB at half-band stage 0, N = 10 offers
    // only 152.3572 dB and N = 11 offers 183.7962 dB, so 11 is expected. Minus infinity is met by
    // every entry and gives the first.
    const struct
    {
        bool isThirdBand;
        double attenuationDb;
        int counts[hbFilterStageCount]; // for stage indices 0 … 6
    } cases[] = {
        {false, 180.15, {11, 6, 5, 4, 3, 3, 2}}, {true, 180.15, {8, 5, 4, 3, 3, 3, 2}},
        {false, 50, {4, 2, 2, 1, 1, 1, 1}},      {true, 50, {3, 2, 2, 1, 1, 1, 1}},
        {false, 100, {7, 4, 3, 2, 2, 2, 2}},     {true, 100, {5, 3, 2, 2, 2, 2, 1}},
        // Above every entry: the last, which falls short.
        {false, 300, {14, 8, 6, 4, 4, 3, 3}},    {true, 300, {9, 6, 5, 4, 3, 3, 3}},
        {false, INFINITY, {14, 8, 6, 4, 4, 3, 3}},
        {false, -INFINITY, {4, 2, 2, 1, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        const Family& family = families[c.isThirdBand];
        for (int stage = 0; stage < hbFilterStageCount; ++stage) {
            SCOPED_TRACE(testing::Message() << family.name << " " << c.attenuationDb << " dB, stage " << stage);
            const CDSPHBFilter chosen = family.select(c.attenuationDb, stage);
            EXPECT_EQ(chosen.count, c.counts[stage]);
            const CDSPHBFilterEntry* entry = findEntry(family.lists[stage], chosen.count);
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(chosen.coeffs, entry->coeffs);
        }
    }
}

// Equality chooses the entry, the smallest step above chooses the next; the last entry is
// chosen above its own attenuation too.
TEST(HBFilterSelection, AnEntryIsChosenAtExactlyItsAttenuation)
{
    // A fixed case, independent of the stored values the loop reads: 181.2501 dB is the listed
    // value of half-band stage 1 at N = 6.
    EXPECT_EQ(selectHalfBandFilter(181.2501, 1).count, 6);
    for (const Family& family : families) {
        for (int stage = 0; stage < hbFilterStageCount; ++stage) {
            const CDSPHBFilterList& list = family.lists[stage];
            for (int i = 0; i < list.entryCount; ++i) {
                const double attenuationDb = list.entries[i].attenuationDb;
                SCOPED_TRACE(testing::Message() << family.name << " stage " << stage << " at " << attenuationDb);
                EXPECT_EQ(family.select(attenuationDb, stage).coeffs, list.entries[i].coeffs);
                // Past the last entry there is no next one, so the index stays on the last and the
                // selection must return that same entry again.
                const int next = std::min(i + 1, list.entryCount - 1);
                // nextafter gives the closest larger double, so any tolerance or rounding inside
                // the selection would show up here as the wrong entry.
                EXPECT_EQ(family.select(std::nextafter(attenuationDb, INFINITY), stage).coeffs,
                          list.entries[next].coeffs);
            }
        }
    }
}

TEST(HBFilterSelection, StageIndexIsClamped)
{
    const struct
    {
        int stageIndex;
        // The valid index that must give the same result: 0 for anything negative, 6 for anything
        // past the end. INT_MIN and INT_MAX would also expose index arithmetic done before the
        // clamp.
        int sameAs;
    } cases[] = {{-1, 0}, {INT_MIN, 0}, {7, 6}, {9, 6}, {INT_MAX, 6}};
    for (const Family& family : families) {
        for (const auto& c : cases) {
            // The three requirements select the first, a middle and the last entry at both end
            // stages, so the clamp is checked across the whole list.
            for (double attenuationDb : {50.0, 180.15, 300.0}) {
                SCOPED_TRACE(testing::Message() << family.name << " stage " << c.stageIndex << " at " << attenuationDb);
                EXPECT_EQ(family.select(attenuationDb, c.stageIndex).coeffs,
                          family.select(attenuationDb, c.sameAs).coeffs);
            }
        }
    }
}
