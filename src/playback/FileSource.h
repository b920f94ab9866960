// File preview: a PCM wave file played on the global unit (source kind 100). The file's data
// is read ahead by a reader thread into a small ring of blocks, so the block thread never
// touches the file: it copies a block from the ring (or plays silence when the reader is
// late) and ends the playback when the reader found the end of the data.
//
// Main thread: PlayFilePreview, StartFilePreviewUnit, OpenFileSourceUnit, closing. Block
// thread: FillFileSourceBlock.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;

namespace halmora
{
struct AudioOutUnit;

constexpr int32_t kSourceKindFile = 100;

// The format of a previewed file as its header states it.
struct PreviewFileFormat
{
    int32_t formatTag = 1;   // 1 PCM, 3 IEEE float (the extensible tag is resolved before)
    int32_t channels = 1;
    int32_t bits = 8;
    int32_t blockAlign = 1;
    int32_t sampleRate = 22050;
};
// Null when the unit can play the format, else the message saying why not: 1 or 2 channels,
// 8- or 16-bit integer or 32-bit float samples, a block align that matches, and a rate from
// 1000 to 768000 frames per second.
const char* CheckPreviewFileFormat(const PreviewFileFormat& format);
// The rate snap of file preview: rates within a few hertz of 44100, 48000, 22050 and 24000
// play at those rates.
int32_t SnapPreviewRate(int32_t rate);

// Plays the wave file at `path` on the global unit. 0 when a project plays there; 1 otherwise
// (also when the file cannot be played: a message says why). A second call with the path that
// plays stops the preview.
int32_t PlayFilePreview(const char* path);
// Closes every unit, opens the global unit for the file (its data `bytes` long from
// `dataStart`), preloads and starts it. 1 when it plays. The unit owns `file` from here on,
// also when the opening fails.
int32_t StartFilePreviewUnit(ProjektInfo* project, void* window, int32_t kind, int32_t channels, int32_t bits,
                             HMMIO file, int32_t rate, int64_t dataStart, int64_t bytes);
// Opens `unit` for a file source: 32-bit float data plays as 16-bit, other widths as stored.
// A previous file of the unit is closed and `file` taken (also when the opening fails).
int32_t OpenFileSourceUnit(AudioOutUnit* unit, int32_t port, void* window, int32_t channels, int32_t bufferCount,
                           int32_t blockFrames, int32_t rate, int32_t kind, ProjektInfo* project, int32_t bits,
                           HMMIO file, int64_t dataStart, int64_t bytes);
// Block thread: fills the device buffer of a file source unit; sets the stop request at the
// end of the data or when it cannot be read.
void FillFileSourceBlock(AudioOutUnit& unit, uint8_t* buffer);
// Any thread: the reader has filled every free slot of the read-ahead ring, or read the file to
// its end (a block taken now cannot find it behind; tests pace their blocks by it).
bool FileSourceReadAheadFull(const AudioOutUnit& unit);
// Main thread: stops the reader and closes the unit's file.
void CloseUnitFileSource(AudioOutUnit& unit);
// Whether the file preview that the last PlayFilePreview started has played to its end.
bool FilePreviewEnded();
} // namespace halmora
