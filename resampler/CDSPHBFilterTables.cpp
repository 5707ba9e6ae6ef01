// Provisional tables: the known entries only, until the designed tables are generated.

#include "resampler/CDSPHBFilterTables.h"

#include <algorithm>

namespace ztv {

namespace {

// Ordered outwards from the centre: the kernels apply the first coefficient to the two odd samples
// beside it, and each later one to the next pair out.
const double hb0n4[] = {0.6172933565097152, -0.1596394562074325, 0.05507337093408631, -0.01460357898993285};
const double hb1n2[] = {0.5736152585432908, -0.0750920749248279};
const double hb3n1[] = {0.5018890002277545};
const double hb6n3[] = {0.5859419120118738, -0.0976628682669912, 0.011720956255134043};
const double tb0n3[] = {0.5981135506955148, -0.11793396656733847, 0.020300557211946322};
const double tb6n3[] = {0.5859394578696376, -0.09765918685349961, 0.011719728983863425};

const CDSPHBFilterEntry hb0[] = {{hb0n4, 4, 54.5176}};
const CDSPHBFilterEntry hb1[] = {{hb1n2, 2, 56.6007}};
const CDSPHBFilterEntry hb3[] = {{hb3n1, 1, 54.4754}};
const CDSPHBFilterEntry hb6[] = {{hb6n3, 3, 275.5501}};
const CDSPHBFilterEntry tb0[] = {{tb0n3, 3, 66.3726}};
const CDSPHBFilterEntry tb6[] = {{tb6n3, 3, 296.5185}};

// A list needs at least one entry, as the last one is returned without a test of its attenuation.
CDSPHBFilter selectFrom(const CDSPHBFilterList* lists, double attenuationDb, int stageIndex)
{
    const CDSPHBFilterList& list = lists[std::clamp(stageIndex, 0, hbFilterStageCount - 1)];
    int chosen = 0;
    // With a single entry the loop ends at once: 100 dB at half-band stage 0 yields the four
    // coefficients listed at 54.5176 dB.
    while (chosen < list.entryCount - 1 && list.entries[chosen].attenuationDb < attenuationDb)
        ++chosen;
    // The pointer refers to static data, so the caller frees nothing.
    return {list.entries[chosen].coeffs, list.entries[chosen].count};
}

} // namespace

// Neighbouring stages may share a list. Each count must match its array's length, since selection
// indexes by it.
const CDSPHBFilterList halfBandFilterLists[hbFilterStageCount] = {
    {hb0, 1}, {hb1, 1}, {hb1, 1}, {hb3, 1}, {hb3, 1}, {hb6, 1}, {hb6, 1}};
const CDSPHBFilterList thirdBandFilterLists[hbFilterStageCount] = {
    {tb0, 1}, {tb0, 1}, {tb0, 1}, {tb6, 1}, {tb6, 1}, {tb6, 1}, {tb6, 1}};

CDSPHBFilter selectHalfBandFilter(double attenuationDb, int stageIndex)
{
    return selectFrom(halfBandFilterLists, attenuationDb, stageIndex);
}

CDSPHBFilter selectThirdBandFilter(double attenuationDb, int stageIndex)
{
    return selectFrom(thirdBandFilterLists, attenuationDb, stageIndex);
}

} // namespace ztv
