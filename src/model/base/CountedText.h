// Counted text blocks: the descriptions of objects and tracks. Copies of an object share the
// block by raising its reference count; the last release frees it (memory type 8, capacity
// plus 8 bytes).
//
// Threads: the reference count changes atomically; a slot belongs to its record's owner.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

struct CountedText
{
    int32_t ct_Capacity; // bytes, terminator included
    int32_t ct_RefCount;
    // ct_Capacity characters follow.
};

inline char* CountedTextChars(CountedText* text) { return reinterpret_cast<char*>(text + 1); }

// Stores a new, empty block with reference count 1 in the slot; nothing for a capacity of 0
// or less, or when memory is short (the slot keeps what it held).
void AllocCountedText(CountedText** slot, int32_t capacity);
// Clears the slot and drops one reference, freeing the block at the last.
void FreeCountedText(CountedText** slot);
// Another reference to a block (for a copy of its record); null stays null.
CountedText* ShareCountedText(CountedText* text);
