// hbdesign: designs the resampler's half-band and third-band filter tables and writes them as
// resampler/CDSPHBFilterTables.cpp. The build does not run it; the generated file is checked in.
//
// To rerun (from the repository root):
//   cmake --build build/<dir> --target hbdesign
//   build/<dir>/tools/hbdesign resampler/CDSPHBFilterTables.cpp
// It prints one line per entry (listed, optimum and stored attenuations) and writes the file;
// the result is deterministic, so an unchanged tool reproduces the checked-in file exactly.
//
// Every entry not fixed below is the equiripple (Remez) design of its N coefficients over its
// list's image band, computed in quad precision, rounded to doubles and then moved by single
// ulps while that lowers the largest error the rounding left.

#include "CHBImageBandError.h"
#include "CHBRemez.h"

#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

using namespace hbdesign;

namespace {

constexpr int stageCount = 7;
// The shortfall below its listed attenuation an entry may have and still keep the listed value.
constexpr double listedToleranceDb = 0.01;
// Search grid of the final measurement, points per coefficient.
constexpr int measureGridPerCoeff = 256;
constexpr int tuneGridPerCoeff = 64;
constexpr int maxTuneRounds = 200;

struct CListSpec
{
    int firstCount;                // N of the first entry; one entry per N after it
    std::vector<double> listedDb;  // the attenuations selection compares, by increasing N
};

struct CFamilySpec
{
    const char* name;  // prefix of the generated identifiers
    const char* title; // for comments
    bool isThirdBand;
    CListSpec lists[stageCount];
};

// The attenuations selection has always compared against; they fix the planner's choices, so a
// new design must reach them rather than replace them.
const CFamilySpec families[] = {
    {"halfBand", "Half-band", false,
     {{4, {54.5176, 66.3075, 89.5271, 105.2842, 121.0063, 136.6982, 152.3572, 183.7962, 199.4768,
           215.1364, 230.7526}},
      {2, {56.6007, 83.0295, 123.4724, 152.4411, 181.2501, 209.9472, 238.5616}},
      {2, {89.0473, 130.8951, 172.3192, 213.4984, 254.5186}},
      {1, {54.4754, 113.2139, 167.1447, 220.6519}},
      {1, {66.5391, 137.3173, 203.2997, 268.855}},
      {1, {82.4633, 161.4049, 239.4313}},
      {1, {94.5052, 185.4886, 275.5501}}}},
    {"thirdBand", "Third-band", true,
     {{3, {66.3726, 90.2546, 126.5507, 150.1839, 173.7068, 197.1454, 220.5199}},
      {2, {71.0965, 115.7707, 152.1535, 188.2914, 224.2705}},
      {1, {49.4544, 103.197, 152.1195, 200.6182, 248.873}},
      {1, {61.5357, 127.3167, 188.299, 248.858}},
      {1, {77.4651, 151.4084, 224.4365}},
      {1, {89.5075, 175.4932, 260.5645}},
      {1, {101.549, 199.5761, 296.5185}}}},
};

// Entries whose coefficients are established and kept as they are, though they are not the
// equiripple optimum of their band: the first four come from a design over a band about a
// quarter wider, the last two from a less exact design over the band itself.
struct CFixedEntry
{
    bool isThirdBand;
    int stageIndex;
    std::vector<double> coeffs;
};

const CFixedEntry fixedEntries[] = {
    {false, 0, {0.6172933565097152, -0.1596394562074325, 0.05507337093408631, -0.01460357898993285}},
    {false, 1, {0.5736152585432908, -0.0750920749248279}},
    {false, 3, {0.5018890002277545}},
    {true, 0, {0.5981135506955148, -0.11793396656733847, 0.020300557211946322}},
    {false, 6, {0.5859419120118738, -0.0976628682669912, 0.011720956255134043}},
    {true, 6, {0.5859394578696376, -0.09765918685349961, 0.011719728983863425}},
};

// The signal fills B of the band below the lower rate's Nyquist frequency; at the higher rate
// the image band is [1/2 - B/4, 1/2].
Quad imageBandEdge(bool isThirdBand, int stageIndex)
{
    const Quad fraction = isThirdBand ? ldexpq(1, -stageIndex) / 3 : ldexpq(1, -(stageIndex + 1));
    return fraction / 4;
}

std::vector<Quad> toQuad(const std::vector<double>& values)
{
    return std::vector<Quad>(values.begin(), values.end());
}

const CFixedEntry* findFixed(bool isThirdBand, int stageIndex, int count)
{
    for (const CFixedEntry& entry : fixedEntries)
        if (entry.isThirdBand == isThirdBand && entry.stageIndex == stageIndex && int(entry.coeffs.size()) == count)
            return &entry;
    return nullptr;
}

// Rounding to doubles moves the error by up to an ulp of the largest coefficient; stepping
// single coefficients by one ulp wins most of that back (the smallest coefficients have the
// finest steps). A step moves the extremes too little to matter, so trials are judged at the
// extremes of the best coefficients so far.
std::vector<double> roundAndTune(const std::vector<Quad>& designed, Quad bandEdge)
{
    std::vector<double> coeffs(designed.begin(), designed.end());
    std::vector<Quad> peaks;
    for (const CHBExtreme& extreme : CHBImageBandError(toQuad(coeffs), bandEdge).extremes(tuneGridPerCoeff))
        peaks.push_back(extreme.u);
    Quad best = CHBImageBandError(toQuad(coeffs), bandEdge).maxErrorAt(peaks);
    for (int round = 0; round < maxTuneRounds; ++round) {
        bool hasImproved = false;
        for (size_t k = 0; k < coeffs.size(); ++k) {
            for (double direction : {-1.0, 1.0}) {
                std::vector<double> trial = coeffs;
                trial[k] = std::nextafter(trial[k], direction * INFINITY);
                const Quad error = CHBImageBandError(toQuad(trial), bandEdge).maxErrorAt(peaks);
                if (error < best) {
                    best = error;
                    coeffs = trial;
                    hasImproved = true;
                }
            }
        }
        if (!hasImproved)
            break;
    }
    return coeffs;
}

struct CEntryResult
{
    int count = 0;
    std::vector<double> coeffs;
    bool isFixed = false;
    double listedDb = 0;
    double optimumDb = 0;  // the equiripple optimum in quad precision
    double measuredDb = 0; // of the stored doubles
    double storedDb = 0;
    bool isLast = false;
};

bool designEntry(const CFamilySpec& family, int stageIndex, int index, CEntryResult& result)
{
    const CListSpec& list = family.lists[stageIndex];
    result.count = list.firstCount + index;
    result.listedDb = list.listedDb[index];
    result.isLast = index + 1 == int(list.listedDb.size());
    const Quad bandEdge = imageBandEdge(family.isThirdBand, stageIndex);

    const CHBRemezResult design = CHBRemez(result.count, bandEdge).design();
    if (!design.hasConverged) {
        std::fprintf(stderr, "%s %d N=%d: the exchange did not converge\n", family.title, stageIndex, result.count);
        return false;
    }
    result.optimumDb = double(-20 * log10q(design.ripple));

    const CFixedEntry* fixed = findFixed(family.isThirdBand, stageIndex, result.count);
    result.isFixed = fixed != nullptr;
    result.coeffs = fixed ? fixed->coeffs : roundAndTune(design.coeffs, bandEdge);
    result.measuredDb = CHBImageBandError(toQuad(result.coeffs), bandEdge).attenuationDb(measureGridPerCoeff);

    // Selection must not promise more than the filter gives: an entry short of its listed
    // value by more than the tolerance stores its measured attenuation, rounded down.
    result.storedDb = result.measuredDb >= result.listedDb - listedToleranceDb
                          ? result.listedDb
                          : std::floor(result.measuredDb * 1e4) / 1e4;
    return true;
}

std::string arrayName(const CFamilySpec& family, int stageIndex, int count)
{
    return std::string(family.name) + std::to_string(stageIndex) + "N" + std::to_string(count);
}

// B as a fraction 1/d, d = 2^(k+1) or 3 * 2^k.
int fractionDenominator(bool isThirdBand, int stageIndex)
{
    return isThirdBand ? 3 << stageIndex : 2 << stageIndex;
}

void writeShortfallNote(FILE* out, const CEntryResult& entry)
{
    if (entry.storedDb == entry.listedDb)
        return;
    if (entry.isFixed) {
        std::fprintf(out,
                     "// These established coefficients reach %.4f dB over the band, %.4f dB short of the\n"
                     "// listed %.10g dB, so the measured value is stored%s.\n",
                     entry.measuredDb, entry.listedDb - entry.measuredDb, entry.listedDb,
                     entry.isLast ? " (as the last entry of the list\n// it is never compared)" : "");
    } else {
        std::fprintf(out,
                     "// No %d coefficients reach the listed %.10g dB over this band: the equiripple\n"
                     "// optimum, the best any %d coefficients can do, is %.4f dB. The measured value is\n"
                     "// stored so that selection does not promise more than the filter gives.\n",
                     entry.count, entry.listedDb, entry.count, entry.optimumDb);
    }
}

const char* const fileHeader = R"(// Half-band and third-band filter tables. Generated by tools/hbdesign: do not edit by hand;
// change the tool and rerun it as its header comment says.
//
// Each entry not marked "established" is the equiripple (Remez) design of its N coefficients
// over its list's image band [1/2 - B/4, 1/2], made in quad precision and rounded to doubles.
// The established entries keep coefficients designed earlier; they reach their listed
// attenuations, but not the optimum of their band. The attenuation stored with an entry is the
// one selection compares: its listed value wherever the entry reaches that to within 0.01 dB
// (the designs of few coefficients exceed it by far), else the attenuation it measures, with a
// note at the entry. Beside each array: the attenuation the stored doubles measure over the
// band, and for the established entries the optimum of their length.

#include "resampler/CDSPHBFilterTables.h"

#include <algorithm>
#include <iterator>

namespace ztv {

namespace {
)";

const char* const fileFooter = R"(
namespace {

CDSPHBFilter selectFrom(const CDSPHBFilterList* lists, double attenuationDb, int stageIndex)
{
    const CDSPHBFilterList& list = lists[std::clamp(stageIndex, 0, hbFilterStageCount - 1)];
    // The last entry is taken whatever its attenuation, so it is never compared.
    int chosen = 0;
    while (chosen < list.entryCount - 1 && list.entries[chosen].attenuationDb < attenuationDb)
        ++chosen;
    return {list.entries[chosen].coeffs, list.entries[chosen].count};
}

} // namespace

CDSPHBFilter selectHalfBandFilter(double attenuationDb, int stageIndex)
{
    return selectFrom(halfBandFilterLists, attenuationDb, stageIndex);
}

CDSPHBFilter selectThirdBandFilter(double attenuationDb, int stageIndex)
{
    return selectFrom(thirdBandFilterLists, attenuationDb, stageIndex);
}

} // namespace ztv
)";

void writeFamily(FILE* out, const CFamilySpec& family, const std::vector<CEntryResult> (&lists)[stageCount])
{
    constexpr size_t coeffsPerLine = 4;
    for (int stage = 0; stage < stageCount; ++stage) {
        const int denominator = fractionDenominator(family.isThirdBand, stage);
        std::fprintf(out, "\n// %s family, stage index %d: B = 1/%d, image band [1/2 - 1/%d, 1/2].\n", family.title,
                     stage, denominator, 4 * denominator);
        for (const CEntryResult& entry : lists[stage]) {
            writeShortfallNote(out, entry);
            std::fprintf(out, "const double %s[] = { // ", arrayName(family, stage, entry.count).c_str());
            if (entry.isFixed)
                std::fprintf(out, "established, %.4f dB (optimum %.4f dB)", entry.measuredDb, entry.optimumDb);
            else
                std::fprintf(out, "%.4f dB", entry.measuredDb);
            for (size_t k = 0; k < entry.coeffs.size(); ++k)
                std::fprintf(out, "%s%.17g", k % coeffsPerLine ? ", " : (k ? ",\n    " : "\n    "), entry.coeffs[k]);
            std::fprintf(out, "};\n");
        }
        std::fprintf(out, "const CDSPHBFilterEntry %s%dEntries[] = {\n", family.name, stage);
        for (const CEntryResult& entry : lists[stage])
            std::fprintf(out, "    {%s, %d, %.10g},\n", arrayName(family, stage, entry.count).c_str(), entry.count,
                         entry.storedDb);
        std::fprintf(out, "};\n");
    }
}

void writeListTable(FILE* out, const CFamilySpec& family)
{
    std::fprintf(out, "const CDSPHBFilterList %sFilterLists[hbFilterStageCount] = {\n", family.name);
    for (int stage = 0; stage < stageCount; ++stage)
        std::fprintf(out, "    {%s%dEntries, int(std::size(%s%dEntries))},\n", family.name, stage, family.name, stage);
    std::fprintf(out, "};\n");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output .cpp>\n", argv[0]);
        return 2;
    }
    std::vector<CEntryResult> results[std::size(families)][stageCount];
    std::printf("family      stage  N   listed dB  optimum dB  stored doubles dB  stored dB\n");
    for (size_t f = 0; f < std::size(families); ++f) {
        for (int stage = 0; stage < stageCount; ++stage) {
            for (size_t i = 0; i < families[f].lists[stage].listedDb.size(); ++i) {
                CEntryResult entry;
                if (!designEntry(families[f], stage, int(i), entry))
                    return 1;
                std::printf("%-10s  %d     %-2d  %9.4f  %10.4f  %17.4f  %9.4f%s\n", families[f].title, stage,
                            entry.count, entry.listedDb, entry.optimumDb, entry.measuredDb, entry.storedDb,
                            entry.isFixed ? "  established" : "");
                results[f][stage].push_back(entry);
            }
        }
    }

    FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    std::fputs(fileHeader, out);
    for (size_t f = 0; f < std::size(families); ++f)
        writeFamily(out, families[f], results[f]);
    std::fprintf(out, "\n} // namespace\n\n");
    for (const CFamilySpec& family : families)
        writeListTable(out, family);
    std::fputs(fileFooter, out);
    if (std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
