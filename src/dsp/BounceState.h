// The program-wide bounce words that the render and conversion code reads: the bounce state
// word (0 while no bounce runs) and the bounce's 64-bit option flags. Whole-word atomics: the
// bounce sets them on its own thread, render threads read them without a lock.
#pragma once

#include <cstdint>

namespace halmora
{
int32_t GetBounceStateWord();
void SetBounceStateWord(int32_t state);

// The option flags while a bounce runs (or always, when asked), else 0.
uint64_t GetActiveBounceFlags(bool always = false);
void SetActiveBounceFlags(uint64_t flags);

// Option bits read by the sample conversion.
enum : uint64_t
{
    BounceOptionNoDither = 0x8,           // bit 3: convert without dither
    BounceOptionTriangularDither = 0x100, // bit 8: triangular dither whatever the selection
};
} // namespace halmora
