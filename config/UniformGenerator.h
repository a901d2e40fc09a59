#pragma once
// The uniform random generator of the building programs: doubles on the open interval
// (0, 1), never 0 or 1, so int(u n) + 1 always lies in 1..n. A fixed seed gives a fixed
// sequence; SeedFromClock gives the seed (HVZP_SEED fixes it, so a run can be repeated).
//
// The state is 64 bits, advanced by the golden-ratio increment and scrambled by the
// SplitMix64 finaliser; the top 52 bits of each output make the fraction.
#include <cstdint>

class UniformGenerator {
public:
    explicit UniformGenerator(int seed);

    // The next value, uniform on (0, 1).
    double Next();
    // An index uniform on 1..n (n >= 1): int(u n) + 1.
    int Index(int n);

    // The value a 64-bit output gives: ((bits >> 12) + 0.5) / 2^52, in [2^-53, 1 - 2^-53].
    static double FromBits(std::uint64_t bits);
    // The 64-bit output that follows the state `state` (which is advanced).
    static std::uint64_t Advance(std::uint64_t& state);

private:
    std::uint64_t state_;
};

// A generator seeded by SeedFromClock.
UniformGenerator GeneratorFromClock();
