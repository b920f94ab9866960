#include "dsp/DspArrays.h"

#include "model/base/Memory.h"

#include <cstdlib>
#include <limits>

namespace halmora
{
namespace
{
constexpr int32_t kPairMemType = 26;

int CompareValueAscending(const void* a, const void* b)
{
    const float x = static_cast<const DspValueIndex*>(a)->value;
    const float y = static_cast<const DspValueIndex*>(b)->value;
    return x < y ? -1 : x > y ? 1 : 0;
}
int CompareValueDescending(const void* a, const void* b) { return CompareValueAscending(b, a); }
} // namespace

bool DspAllocValueIndex(DspValueIndex** out, int32_t n)
{
    if (!out)
        return false;
    *out = nullptr;
    if (n < 1 || n > std::numeric_limits<int32_t>::max() / 8)
        return false;
    auto* pairs = static_cast<DspValueIndex*>(MyGlobalAllocMemPtr(n * 8, kPairMemType));
    if (!pairs)
        return false;
    for (int32_t i = 0; i < n; ++i)
        pairs[i] = {0.0f, i};
    *out = pairs;
    return true;
}

void DspFreeValueIndex(DspValueIndex** inOut, int32_t n)
{
    if (!inOut || !*inOut)
        return;
    MyGlobalFreeMemPtr(*inOut, n * 8, kPairMemType);
    *inOut = nullptr;
}

void DspSortValueIndex(DspValueIndex* pairs, int32_t n, bool ascending)
{
    if (!pairs || n < 2)
        return;
    std::qsort(pairs, static_cast<size_t>(n), sizeof(DspValueIndex),
               ascending ? CompareValueAscending : CompareValueDescending);
}

int64_t DspGcd(int64_t a, int64_t b)
{
    while (b != 0)
    {
        // INT64_MIN % -1 overflows; any value modulo +-1 is 0.
        const int64_t r = (b == 1 || b == -1) ? 0 : a % b;
        a = b;
        b = r;
    }
    return a;
}

int64_t DspLcm(int64_t a, int64_t b)
{
    // a x b overflowed for large rates and two zeros divided by zero: divide first, check the
    // product, and answer 0 for a zero argument.
    if (a == 0 || b == 0)
        return 0;
    const int64_t g = DspGcd(a, b);
    const uint64_t ua = a < 0 ? 0 - static_cast<uint64_t>(a) : static_cast<uint64_t>(a);
    const uint64_t ub = b < 0 ? 0 - static_cast<uint64_t>(b) : static_cast<uint64_t>(b);
    const uint64_t ug = g < 0 ? 0 - static_cast<uint64_t>(g) : static_cast<uint64_t>(g);
    const uint64_t q = ua / ug;
    constexpr auto kMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    if (q != 0 && ub > kMax / q)
        return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(q * ub);
}
} // namespace halmora
