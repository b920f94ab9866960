// The readers of the project files written before the chunk form: the older virtual projects
// ("QOLF" with "ZEZ ", "ZEZ2" or "ZEZ3") and the playlist projects ("QOLF" with "PLAY"). Both
// continue from the position the type check left (behind the type word). Every size, count
// and text they take from the file is checked before it is used: a record size, a count that
// does not fit into what is left of the file, or a value out of range ends the read with no
// project (and a line in the log saying what was wrong).
//
// Threads: main thread.
#pragma once

#include "model/records/ProjektInfo.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>

constexpr LONG kLegacyMaxTracks = 1000;
constexpr LONG kLegacyMaxRecordSize = 4096; // any record size above this is a damaged file

// The older virtual-project reader. Null when the file is damaged or the load was refused.
ProjektInfo* LoadLegacyZez(HMMIO file, const char* path, int32_t legacyMode);
// The legacy playlist reader. Null on a short read or a damaged file.
ProjektInfo* LoadLegacyPlayList(HMMIO file, const char* path, int32_t legacyMode);

// What the last legacy read refused, for the log and tests ("" when it succeeded).
const std::string& LastLegacyRefusal();

// The layout of an older track record from its declared size H: the bytes of the record and of
// its mixer data; false for sizes that do not give a whole record (55 to 61, or above the limit).
bool LegacyTrackRecordLayout(LONG declaredSize, LONG* recordBytes, LONG* mixerBytes);

// The object creators of the legacy forms (the older object record with its source wave
// project, and the 344-byte playlist record). Each answers the new object, or null when it
// refused; *available is false while the creator is not built (the object is then left out).
PlayListEntry* CreateLegacyObject(ProjektInfo* projekt, SampleInfo* track, const BYTE* record, LONG size,
                                  ProjektInfo* source, bool* available);
PlayListEntry* CreatePlayListObject(SampleInfo* track, const BYTE* record, ProjektInfo* source, bool* available);
