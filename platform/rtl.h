// Run-time helpers the game draws on: the random-number generator and decimal text.
// Standard C++ only, so the rules that use them run without a window.
#pragma once

#include <cstdint>
#include <string>

namespace torvimo {

// Seeds the generator from the clock. The program calls this once, at window creation.
void Randomize();

// Seeds the generator with a fixed value, so a test can replay a game.
void RandSeed(std::uint64_t seed);

// A uniformly distributed integer in 0..n-1; 0 when n < 1.
int Random(int n);

// Plain decimal digits with a '-' for negatives; no padding, no separators.
std::string IntToStr(int value);

} // namespace torvimo
