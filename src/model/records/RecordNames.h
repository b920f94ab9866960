// Names of pooled records (objects, markers): an inline field for short names and a separate
// buffer for long ones, whose beginning also stands inline. Texts are cut on a character
// boundary.
#pragma once

#include <cstdint>

namespace halmora::model
{
// Copies at most size - 1 bytes of text, never half a character, and terminates.
void CopyNameBounded(char* target, int32_t size, const char* text);

// Stores text in the name of a record whose name pointer is *name and whose inline field is
// inlineName (INLINE_NAME_SIZE bytes). A null text changes nothing.
void StoreRecordName(char** name, char* inlineName, const char* text);

// Frees a long name buffer and points the name at the empty inline field.
void ClearRecordName(char** name, char* inlineName);
} // namespace halmora::model

struct PlayListEntry;
// An object's name; with emptyAsNull an empty name yields null.
const char* GetPlayListEntryName(const PlayListEntry* entry, int32_t emptyAsNull);
