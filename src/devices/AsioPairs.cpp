#include "devices/AsioPairs.h"

#include <algorithm>

namespace halmora
{
namespace
{
struct AsioPairTable
{
    int32_t pairs[kAllAsioPairs] = {};
    int32_t count = kAllAsioPairs;
};
AsioPairTable g_asioPairTables[2];
} // namespace

void SetAsioPairSelection(bool input, const int32_t* pairs, int32_t count)
{
    AsioPairTable& t = g_asioPairTables[input ? 1 : 0];
    t.count = std::clamp(count, 0, kAllAsioPairs);
    for (int32_t i = 0; i < t.count; ++i)
        t.pairs[i] = pairs && t.count < kAllAsioPairs ? pairs[i] : i;
}

int32_t GetAsioPairSelectionCount(bool input) { return g_asioPairTables[input ? 1 : 0].count; }

int32_t FindAsioPairIndex(int32_t pair, bool input)
{
    const AsioPairTable& t = g_asioPairTables[input ? 1 : 0];
    if (t.count >= kAllAsioPairs)
        return pair >= 0 && pair < kAllAsioPairs ? pair : -1;
    for (int32_t i = 0; i < t.count; ++i)
        if (t.pairs[i] == pair)
            return i;
    return -1;
}

bool IsAsioPairSelected(int32_t pair, bool input) { return FindAsioPairIndex(pair, input) >= 0; }
} // namespace halmora
