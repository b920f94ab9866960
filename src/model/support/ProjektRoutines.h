// Small routines that the project code and many dialogs share: recognising effect render
// files, keeping extra chunks of a sample file, copying a track's contents, sharing an
// object's description, the signed grid value, the meter levels of a display record, and the
// start values of the per-track record of newer project files.
//
// Threads: the user-interface thread, except ComputeDisplayLevels (the thread that draws the
// display record).
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;
struct SiExtension;

// 1 when the title of the project's file marks an effect render ("_FX" at its end or six
// characters before it, "_FX_Stereo" or "_FX_Mono" at its end, any case); 0 when the first
// channel is read through a decoder.
int32_t IsEffectRenderFile(ProjektInfo* projekt);
// Appends {id, length, data} to the file record's kept chunks (written back behind the audio
// data). On a failed allocation nothing changes. Returns 1 when appended.
int32_t AddKeptChunk(SiExtension* ext, uint32_t chunkId, const void* data, uint32_t length);
// A wave project copies the source channel's samples into the target channel; a virtual
// project replaces the target track's objects by copies of the source track's over the
// project length.
void CopyTrackContents(ProjektInfo* projekt, SampleInfo* source, SampleInfo* target);
// The target object drops its description and shares the source's (notify type 67).
void ShareObjectText(ProjektInfo* projekt, PlayListEntry* source, PlayListEntry* target);
// 1 without a project; else the grid resolution, negated when grid flag bit 2 is set and it
// is positive.
int32_t GetSignedGridValue(const ProjektInfo* projekt);

// The two level sums the engine accumulates for a display, with the time of the last call.
struct DisplayLevelSums
{
    double dls_Sum1;
    double dls_Sum2;
    DWORD dls_LastCall; // ms
};
// Meter values (0 to 32768 on a 60 dB scale) from the sums since the last call; the sums are
// cleared. More than a second since the last call gives 0 and clears the second sum only.
void ComputeDisplayLevels(DisplayLevelSums* record, int32_t* level1, int32_t* level2);

// The per-track record the project reader creates for files of a later format version.
struct TrackExtraRecord
{
    BYTE ter_Byte;
    char ter_Text[16];
    int16_t ter_Values[2];
};
void MakeTrackExtraRecord(TrackExtraRecord* record);

namespace halmora::model::detail
{
void ComputeDisplayLevelsAt(DisplayLevelSums* record, DWORD now, int32_t* level1, int32_t* level2);
}
