#include "Other/CTrellimix.h"

#include "Core/System/ProcessValues.h"

namespace qlx {

namespace {
// The first outputs of a fresh state still show the small seed; they are dropped.
constexpr int warmUpStepCount = 5;
} // namespace

CDitherState CTrellimix::makeState(std::uint32_t seedValue)
{
    CDitherState state{seedValue, 0, 0};
    for (int stepIndex = 0; stepIndex < warmUpStepCount; ++stepIndex)
        step(state);
    return state;
}

CDitherState CTrellimix::makeSeededState() { return makeState(takeRandomSeed()); }

} // namespace qlx
