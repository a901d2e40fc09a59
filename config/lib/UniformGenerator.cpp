#include "config/UniformGenerator.h"

#include "fileio_WIN/Environment.h"

UniformGenerator::UniformGenerator(int seed) : state_(static_cast<std::uint64_t>(static_cast<std::int64_t>(seed))) {}

std::uint64_t UniformGenerator::Advance(std::uint64_t& state)
{
    state += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double UniformGenerator::FromBits(std::uint64_t bits)
{
    // 52 bits and a half step: the largest value, 1 - 2^-53, is exact in a double and the
    // smallest is 2^-53, so neither end of the interval is ever reached.
    return (static_cast<double>(bits >> 12) + 0.5) * 0x1p-52;
}

double UniformGenerator::Next() { return FromBits(Advance(state_)); }

int UniformGenerator::Index(int n)
{
    const int k = static_cast<int>(Next() * n) + 1;
    // u n stays below n for every u < 1, rounding included; the clamp is only a guard.
    return k > n ? n : k;
}

UniformGenerator GeneratorFromClock()
{
    int seed = 0;
    float start = 0;
    SeedFromClock(seed, start);
    return UniformGenerator(seed);
}
