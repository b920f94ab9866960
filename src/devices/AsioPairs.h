// The user's selection of ASIO channel pairs for inputs and outputs: which pairs get driver
// buffers and in which order the outputs are numbered. A count of 128 means all pairs (the
// table is then the identity).
//
// Threads: changed on the main thread while the driver is stopped; read by any thread.
#pragma once

#include <cstdint>

namespace halmora
{
constexpr int32_t kAllAsioPairs = 128;

// Main thread: the selection of one direction (pairs in order; a count of 128 for all).
void SetAsioPairSelection(bool input, const int32_t* pairs, int32_t count);
int32_t GetAsioPairSelectionCount(bool input);
bool IsAsioPairSelected(int32_t pair, bool input);
// The position of the pair in the selection, or -1.
int32_t FindAsioPairIndex(int32_t pair, bool input);
} // namespace halmora
