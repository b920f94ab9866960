// Markers and loop data in Vorbis comments (FLAC and Ogg Vorbis files): the program's comment
// vocabulary ("_MarkerListVersion", "_MarkerCount", "Marker<n>", "_YQKELVO_..."), the import of
// those comments into a project and the marker comments of an export. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct ProjektInfo;
class VideoExport2;

namespace halmora::formats
{
// The marker flag of a beat marker (a marker named "Beat" in the comments).
constexpr uint32_t kBeatMarkerFlag = 0x8000;
// The loop data record (the body of the musical "kelv" record).
constexpr int32_t kLoopDataBytes = 176;

// The tag list of a writer whose tags become Vorbis comments: a null key clears it; a key
// already present (in any case) gets the new value; otherwise the pair is appended.
using CommentTagList = std::vector<std::pair<std::string, std::string>>;
void SetCommentTag(CommentTagList& tags, const char* key, const char* value);

// 1 when the name is one of the "_YQKELVO_" loop names and the value was stored, else 0.
int32_t ParseLoopComment(uint8_t* record, const char* name, const char* value);
} // namespace halmora::formats

// Reads the comments of a FLAC or Ogg Vorbis file through its reader, makes the markers they
// describe in the project and applies the loop data they carry. 1 when a marker was made.
int32_t ImportCommentMarkers(ProjektInfo* projekt, const char* path);
// The project's markers as comments through the writer's SetTag; with `rangeOnly` only those
// inside the project's range, their positions relative to its start. The count written.
int32_t WriteMarkersAsTags(ProjektInfo* projekt, VideoExport2* writer, bool rangeOnly);
