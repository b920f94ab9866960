// The equaliser and dynamics sections of a mixer channel as the project file carries them: in a
// track's list the four bands and filter states of the channel equaliser ("teq1"-"teq4",
// "tpq1", "tpq3", "tpq5", "tpq7"), of the second equaliser ("tsq1"-"tsq4", "tSq1"-"tSq4") and
// the dynamics and distortion record ("tcmp"); at the top level the master's dynamics ("comp",
// same record). They are read into the channel's records and written from them, so that a load
// and a save give the bytes back unless a reader rule changes a value (the filter flags 0x10090
// of "tpq1"/"tSq1", the dynamics flags outside 0x44C, the mode 6 of older files, the master's
// prepared dynamics values, and the version conversions).
//
// Threads: main thread.
#pragma once

#include "model/base/seams/MixerServices.h"
#include "platform/base/WinTypes.h"

#include <array>
#include <cstddef>
#include <cstdint>

struct MixerChannel;
struct ProjektInfo;
struct SampleInfo;

namespace halmora
{
struct DynamicsRecord;
}

namespace halmora::mixer
{
constexpr uint32_t kDynamicsChunkSize = 120;
constexpr uint32_t kDynamicsFlagsTaken = 0x44C; // editor states and the two on switches
// Channel flags of older files that stood for the dynamics and distortion switches.
constexpr uint32_t kOldDynamicsOn = 0x200000;
constexpr uint32_t kOldDistortionOn = 0x8000000;

// True for the ids of a track's section chunks.
bool IsChannelSectionChunk(DWORD id);

// A section chunk of a track's list into the track's channel: 1 taken, -1 not a section chunk
// or the track has no channel (the file layer keeps the bytes). `load` gives the track's version
// and the channel flags the older versions change (may be null: the current version).
int32_t ReadChannelSectionChunk(ProjektInfo* projekt, SampleInfo* track, DWORD id, const BYTE* data, size_t size,
                                seams::MixerChunkLoad* load);
// For the id "teq1": every section chunk of the track's channel in the file's order. 1 written
// (or no channel), 0 a failed write, -1 another id.
int32_t WriteChannelSectionChunks(SampleInfo* track, DWORD id, seams::MixerChunkPut put, void* context);

// The dynamics record of a file (120 bytes) into a channel's dynamics: the settings, the mode
// (6 of older files becomes 4), the prepared and run values, the flags under 0x44C and the output
// gain (at 108, or at 116 when 108 is empty).
void ApplyDynamicsRecord(DynamicsRecord& target, const BYTE* record, size_t size);
// The file's record of a channel's dynamics: the 26 words, 0 at 104, the output gain at 108 and
// 116, the flags at 112.
std::array<BYTE, kDynamicsChunkSize> DynamicsChunk(const DynamicsRecord& source);
// The master's record: prepared for the project's rate as a load prepares it (its run values as
// they are), so that a save of a loaded project gives the same record again. Needs a master channel.
std::array<BYTE, kDynamicsChunkSize> MasterDynamicsChunk(const ProjektInfo* projekt);
} // namespace halmora::mixer
