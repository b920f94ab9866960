// The format question of a headerless dump export: which byte form the values are written in.
// Main thread (it asks through the model's prompts).
#pragma once

#include <cstdint>

// 0 unsigned, 1 signed; -1 when cancelled.
int32_t AskDump8Format();
// 0 little-endian, 1 big-endian; -1 when cancelled.
int32_t AskDump16Format();
