// The program's option words, one store for every layer: "Flags" (word 1) and "Flags2" to
// "Flags12" of section "Factors", and "SyncFlags" of section "Sync" (word 13). Bit words; each
// reader names the bits it reads. The application loads them at start-up and writes the changed
// ones back when it saves its settings.
//
// Threads: atomics, read by every thread (real-time ones included) without a lock; written by
// the main thread (loading, the option pages, a failed driver start).
#pragma once

#include <cstdint>

namespace halmora::model
{
constexpr int32_t kOptionWordCount = 13;
constexpr int32_t kSyncFlagsWord = 13;
// 0 for a word outside 1..kOptionWordCount.
uint32_t OptionWord(int32_t word);
void SetOptionWordValue(int32_t word, uint32_t value);
// Sets or clears bits of a word in one step.
void SetOptionWordBits(int32_t word, uint32_t bits, bool on);
// The word a key names: "Flags" 1, "Flags2".."Flags12" 2..12, "SyncFlags" 13; 0 for any other.
int32_t OptionWordOfKey(const char* key);
} // namespace halmora::model
