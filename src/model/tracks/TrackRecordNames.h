// A track's names as recording uses them: the name a track is shown with (a folder that records
// one interleaved file shows the name of the track after it) and the track's record-file name.
// Main thread.
#pragma once

#include <string>

struct ProjektInfo;
struct SampleInfo;

// The name the track is shown with; empty without a track.
std::string GetTrackDisplayName(ProjektInfo* project, SampleInfo* track);
// Sets the track's record-file name (of the track after an interleaved recording folder when
// that feature is on); a name longer than the field is cut on a character boundary.
void SetTrackRecordName(SampleInfo* track, const char* text);
