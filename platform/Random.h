// Random numbers: one generator per run, seeded once from the system's entropy source.
#pragma once

#include <cstdint>

// Seeds the generator from the entropy source the first time; later calls keep drawing
// from the same sequence, so numbers drawn within one clock tick still differ.
void Randomize();
// A number r with 0 <= r < range; 0 when range <= 0.
int32_t Random(int32_t range);
