/*
 * Draws uniformly distributed integers from one shared Mersenne Twister, which is built and seeded
 * on first use, whether Randomize or Random comes first.
 */
#include "Random.h"

#include <random>

namespace {
std::mt19937_64& Generator() {
    static std::mt19937_64 generator = [] {
        std::random_device entropy;  // getrandom() on Linux
        std::seed_seq seed{entropy(), entropy(), entropy(), entropy()};
        return std::mt19937_64(seed);
    }();
    return generator;
}
}  // namespace

void Randomize() { Generator(); }

int32_t Random(int32_t range) {
    if (range <= 0) return 0;
    return std::uniform_int_distribution<int32_t>(0, range - 1)(Generator());
}
