// The fields of the data model that the track record ("trci") and the object record ("objc")
// carry, in one place for the reader and the writer. The record bytes themselves are kept as
// read (ZezKeptChunks.h): fields whose owners are not built yet travel through them unchanged.
//
// Threads: main thread.
#pragma once

#include "model/records/PlayListEntry.h"
#include "model/records/SampleInfo.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <vector>

// A track record ("trci", 872 bytes) and an object record ("objc", 488 bytes) as the writer
// starts them: zero with the defaults a reader assumes for absent fields.
std::vector<BYTE> NewZezTrackRecord();
std::vector<BYTE> NewZezObjectRecord();

// The records of the other product line's files in the current layout: its object record (296
// bytes) converted field by field, its track record taken as the front of the current one.
std::vector<BYTE> ConvertForeignObjectRecord(const BYTE* data, size_t size);
std::vector<BYTE> ConvertForeignTrackRecord(const BYTE* data, size_t size);
constexpr size_t ZEZ_FOREIGN_OBJECT_RECORD_SIZE = 296;
constexpr size_t ZEZ_FOREIGN_TRACK_RECORD_SIZE = 428;

// A track record's fields of the track itself (name, flag words, number, identifier, state word,
// instrument). Reading leaves a field alone when the record is too short to hold it.
void ReadZezTrackFields(SampleInfo* track, const std::vector<BYTE>& record);
void PutZezTrackFields(std::vector<BYTE>& record, const SampleInfo* track);

// An object record's fields of the object: positions, source range, flags, groups, fades and
// their anchors, name, volume, gain, pan, stretch factor and mode, the third flag word. Not the
// source (file and track numbers, MIDI sequence) and not the sends: the reader resolves and the
// writer numbers those. Reading applies the conversions of older records and the reader's
// limits (a fade that does not fit the object is none).
void ReadZezObjectFields(PlayListEntry* object, const std::vector<BYTE>& record);
void PutZezObjectFields(std::vector<BYTE>& record, const PlayListEntry* object);

// The time-stretch mode code an object's stretch-mode word (its third flag word) stands for (8
// "Standard" when no algorithm bit is set), and the word with the bits of a mode code set
// (others cleared; an unknown code leaves the word as it is).
LONG ZezStretchModeOf(DWORD flags3);
DWORD ZezWithStretchMode(DWORD flags3, LONG mode);
