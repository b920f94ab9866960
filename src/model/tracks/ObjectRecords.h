// Object records (PlayListEntry): creation from the object pool, names, copying of an object's
// settings and attached data onto another object, and release. Objects are shared by
// reference count between a project and its undo copies.
//
// Threads: creation and release take list-access lock 0 only for the free-list operation;
// the object's own fields are not locked here (the caller owns the object or holds its use
// counter). Main thread for assignment (it notifies the views).
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;

// Release flags.
constexpr DWORD PLE_FREE_KEEP_RECORD = 0x8000;  // release attached data only
constexpr DWORD PLE_FREE_KEEP_LINKS = 0x4000;   // put back the list links after the reset
constexpr DWORD PLE_FREE_KEEP_EDITOR = 0x400;   // leave the object editor alone

// Assignment flags.
constexpr DWORD PLE_ASSIGN_CONTINUE_INSTRUMENT = 0x1;
constexpr DWORD PLE_ASSIGN_CLEAR_ARA = 0x4;
constexpr DWORD PLE_ASSIGN_KEEP_BIT21 = 0x800;
constexpr DWORD PLE_ASSIGN_LINK_CURVES = 0x1000;    // undo copy: share serial and curves
constexpr DWORD PLE_ASSIGN_VIA_STORE = 0x2000;
constexpr DWORD PLE_ASSIGN_KEEP_LINKS = 0x4000;
constexpr DWORD PLE_ASSIGN_NO_RECORD = 0x8000;      // copy attached data only
constexpr DWORD PLE_ASSIGN_KEEP_SELECTION = 0x10000;
constexpr DWORD PLE_ASSIGN_KEEP_ARA = 0x4000000;
constexpr DWORD PLE_ASSIGN_KEEP_SOURCE = 0x8000000; // keep the target's ple_SI and MIDI project
constexpr DWORD PLE_ASSIGN_SETTINGS = 0x8204000;

// A new object with its creation defaults and the next serial number, or null after a report.
// Kinds 3 and 4 hand out marker entries of that kind; other kinds but 0 give null.
PlayListEntry* CreatePlayListEntry(const char* sourceFile, int32_t line, int32_t kind);
// Drops one reference; at the last the attached data is released and the record returned.
// A proxy (kind 1) goes back to its pool and drops a reference of the object it stands for.
void FreePlayListEntry(PlayListEntry* entry, DWORD flags);

// Fewer than 30 characters stay inline; longer names go to a 256-byte buffer (255 characters)
// whose first 29 characters also stand inline. A null text changes nothing. A MIDI object
// passes a non-empty name on to its MIDI project.
void SetPlayListEntryName(PlayListEntry* entry, const char* text);

// The object's source track is a MIDI track.
bool IsMidiObject(const PlayListEntry* entry);

// Copies the source object's settings onto the target; returns the number of curve passes run
// (0 when only attached data was copied, 1, or 2 when derived curves were rebuilt).
int32_t AssignPlayListEntry(ProjektInfo* projekt, PlayListEntry* target, PlayListEntry* source, DWORD flags,
                            ProjektInfo* sourceProjekt, PlayListEntry* reference, SampleInfo* track);
int32_t AssignPlayListEntrySettings(ProjektInfo* projekt, PlayListEntry* target, PlayListEntry* source);

// The curve passes of the assignment: copies, links or rebuilds the object curves of source
// on target. Returns the number of passes run (1 or 2).
int32_t CopyObjectCurvePasses(ProjektInfo* projekt, PlayListEntry* target, PlayListEntry* source, DWORD flags,
                              ProjektInfo* sourceProjekt, PlayListEntry* reference);

// Copies the selected attached data (PLE_PART_*) of source onto target.
void CopyPlayListEntryData(ProjektInfo* projekt, PlayListEntry* target, PlayListEntry* source, DWORD flags,
                           DWORD parts, SampleInfo* track, ProjektInfo* sourceProjekt);
// Releases the selected attached data; without PLE_FREE_KEEP_RECORD also resets the record
// (all but its serial number).
void ReleasePlayListEntryData(PlayListEntry* entry, DWORD flags, DWORD parts);

void FreeObjectFadeBlock(PlayListEntry* entry);
void FreeObjectExtension(PlayListEntry* entry);

// The program-wide serial counter: the last number handed out (0 at process start). Project
// loading continues the numbering of a loaded project.
LONG GetObjectSerialCounter();
void SetObjectSerialCounter(LONG value);
