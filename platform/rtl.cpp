#include "rtl.h"

#include <chrono>
#include <random>

namespace torvimo {
namespace {

// The program's one generator; only the GUI thread touches it.
std::mt19937_64 generator{0};

} // namespace

void Randomize()
{
    const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    generator.seed(static_cast<std::uint64_t>(now) ^ std::random_device{}());
}

void RandSeed(std::uint64_t seed)
{
    generator.seed(seed);
}

int Random(int n)
{
    if (n < 1)
        return 0;
    return std::uniform_int_distribution<int>{0, n - 1}(generator);
}

std::string IntToStr(int value)
{
    return std::to_string(value);
}

} // namespace torvimo
