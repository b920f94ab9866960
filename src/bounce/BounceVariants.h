// The small bounce entry points other subsystems call, each a use of the bounce core: a plain
// bounce (effect modules, the project model), a bounce into a temporary wave file (encoders,
// document commands) and its removal, and a project range written as a 16-bit stereo wave file
// (the video copy with the project's sound).
//
// Main thread.
#pragma once

#include <cstdint>
#include <string>

struct ProjektInfo;
class VideoExport;

namespace halmora::bounce
{
// One core call with the option bits that would add reports or results cleared around it
// ("Flags" 0x10, 0x20, 0x1000; "Flags2" 0x20, 0x40, 0x80). wholeContent: to the end of the last
// object, else the marked range.
ProjektInfo* BounceSimple(ProjektInfo* project, char* fileName, int32_t wholeContent, int32_t keep,
                          int32_t openResult, VideoExport* writer, int32_t formatKind, int32_t floatOutput,
                          int32_t monoMode, uint64_t bounceFlags);
// The project to the end of its content (at most 2 GB of output) into a wave file in the
// temporary folder; float with highResolution, else 16-bit. The written file's path, empty when
// nothing was written.
std::string BounceToTemporaryWave(ProjektInfo* project, bool highResolution);
// Closes the project and deletes its file with its companions. 0.
int32_t DeleteTemporaryProject(ProjektInfo* project);
// The project's marked range rendered into the wave project `target` from frame `position` on
// (the disc's image: its first track, 16-bit stereo; other formats are refused, the range must
// fit). "No range marked!" for an empty range. The target's overviews are rebuilt and its pages
// committed to its file. 1 done; 0 refused, failed or stopped (what was written stays).
int32_t BounceRangeIntoWave(ProjektInfo* project, ProjektInfo* target, int64_t position);
// [start, start + length) of the project as a 16-bit stereo wave file at `path` (at most
// 0x1FFFFF00 frames). 1 written, 0 failed: a file that could not be written whole is removed.
int32_t WriteProjectRangeAsWave(ProjektInfo* project, const char* path, int64_t length, int64_t start);
} // namespace halmora::bounce
