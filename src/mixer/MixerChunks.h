// The mixer's top-level chunks of a project file and of a mixer setup: the 33 group slots
// ("mix1"), the snapshot slots (a strip layout as a group record, "mix2"; a mix as a header and
// its compressed data, "mix0"), the master's link array ("nsml", 300 entries of 32 bytes, mixer/LinkIds.h)
// and the project's speaker layout record ("surr", 4632 bytes, kept whole for the surround
// code). The project file layer hands the chunks over through the mixer's table
// (readMixerChunk, writeMixerChunks); every field read is written back as it was.
//
// Threads: main thread.
#pragma once

#include "model/base/seams/MixerServices.h"
#include "platform/base/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct ProjektInfo;

namespace halmora::mixer
{
constexpr uint32_t kGroupHeaderSize = 120;
constexpr uint32_t kGroupMemberSize = 16;
constexpr int32_t kGroupMembersMax = 999;
constexpr uint32_t kSnapshotHeaderSize = 52;
constexpr uint32_t kSpeakerLayoutSize = 4632;
constexpr int32_t kSpeakerLayoutVersion = 7310; // older files name the sixth speaker differently
constexpr uint64_t kLoadPartial = 0x1;            // into an existing project
constexpr uint64_t kLoadGroupValueOnly = 0x4;     // only group slot 0's value at 44
constexpr uint64_t kLoadAskSnapshots = 0x400;     // a partial load may overwrite the snapshots
constexpr DWORD kSaveNoSnapshots = 0x200;

// 1 taken, 0 a short record, -1 not one of the mixer's chunks.
int32_t ReadMixerChunk(ProjektInfo* projekt, DWORD id, const BYTE* data, size_t size, seams::MixerChunkLoad* load);
// 1 written (or nothing to write), 0 a failed write, -1 an id that is not the mixer's.
int32_t WriteMixerChunks(ProjektInfo* projekt, DWORD id, DWORD saveOptions, seams::MixerChunkPut put, void* context);

// The master channel's equaliser and dynamics of a mixer setup read as a project go to the
// project. The master's dynamics are the top-level "comp" (mixer/ChannelSectionChunks.h).
void TakeMasterSection(ProjektInfo* from, ProjektInfo* to);
// The speaker layout record with the defaults a reader and a writer start from.
std::vector<BYTE> DefaultSpeakerLayoutRecord();
// The surround channels the program plays at most (32 with the extended surround feature).
int32_t MaxSurroundChannels();
} // namespace halmora::mixer
