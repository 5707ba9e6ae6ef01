// The Trellimix generator: the per-channel noise source of dithered integer output. A few 64-bit
// multiplications, additions, rotations and exclusive-ors per step, so that a run of one channel
// keeps its state in registers. A state belongs to one channel of one file, used by one thread.
#pragma once

#include <cstdint>

namespace qlx {

// One channel's generator state; seeded when the output file is created, then advanced one step
// per integer sample written to that channel.
struct CDitherState {
    std::uint64_t seed;
    std::uint64_t accumulator;
    std::uint64_t hash;
};

class CTrellimix {
public:
    // The state for a seed value (0 to 2^31 - 1), past the warm-up steps whose outputs are dropped.
    static CDitherState makeState(std::uint32_t seedValue);
    // A state seeded with the next value of the process-wide seed counter.
    static CDitherState makeSeededState();

    // Advances the state by one step and returns the step's output.
    static std::uint64_t step(CDitherState& state)
    {
        std::uint64_t seed = state.seed * (2 * state.accumulator + 1);
        const std::uint64_t rotated = (seed << 32) | (seed >> 32);
        const std::uint64_t hash = state.hash + rotated + 0xAAAAAAAAAAAAAAAAull;
        const std::uint64_t accumulator = state.accumulator + seed + 0x5555555555555555ull;
        seed ^= hash;
        state = {seed, accumulator, hash};
        return accumulator ^ rotated;
    }

    // Triangular noise in (-1, 1) from one output: its low half minus its high half, in units of 2^32.
    static double noise(std::uint64_t output)
    {
        const std::int64_t difference = std::int64_t(output & 0xFFFFFFFFull) - std::int64_t(output >> 32);
        return double(difference) * (1.0 / 4294967296.0);
    }

    // The next noise value of a state.
    static double nextNoise(CDitherState& state) { return noise(step(state)); }
};

} // namespace qlx
