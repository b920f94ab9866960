// Value-index pairs for ranking analysis values, and the integer routines of rate ratios.
// The pointer array handed to effects (IDspArray_VOIDPTR) waits for the MFC-alike layer.
#pragma once

#include <cstdint>

namespace halmora
{
struct DspValueIndex
{
    float value;
    int32_t index;
};
static_assert(sizeof(DspValueIndex) == 8);

// n pairs from the typed allocator (type 26, zero-filled), pair i with index i. False, with
// *out null, when n < 1 or memory is short.
bool DspAllocValueIndex(DspValueIndex** out, int32_t n);
void DspFreeValueIndex(DspValueIndex** inOut, int32_t n);
// Sorts by value, ascending or descending; equal values keep no particular order.
void DspSortValueIndex(DspValueIndex* pairs, int32_t n, bool ascending);

// Euclid on signed values; DspGcd(a, 0) = a.
int64_t DspGcd(int64_t a, int64_t b);
// |a x b| / gcd; 0 when an argument is 0; INT64_MAX when the result does not fit.
int64_t DspLcm(int64_t a, int64_t b);

// The growable array of copied byte blocks the host hands to an effect (for example for the
// names of its presets). Pending: it is built over the MFC-alike layer's CPtrArray.
class IDspArray_VOIDPTR;
IDspArray_VOIDPTR* CreateDspArrayVoidPtr();
} // namespace halmora
