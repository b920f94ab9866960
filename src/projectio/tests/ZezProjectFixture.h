// A multitrack project over real wave files, built through the program's own functions, and a
// comparison of everything the project file stores of tracks and objects. Used by the project
// file's tests and by the tests of the path a loaded project takes (channels, rendering).
#pragma once

#include "model/records/ProjektInfo.h"
#include "platform/base/WinTypes.h"

#include <string>
#include <vector>

namespace zeztest
{
// One source of the fixture: a wave file written by an outside tool.
struct FixtureSource
{
    std::string path;
    int bits = 16;
    int channels = 1;
    bool rf64 = false;
    int frequency = 440; // of its sine tone, Hz
};

// Writes the eight sources into folder at one rate, one second each: 16-bit and 24-bit, mono and
// stereo, one of them RF64 (sox, and ffmpeg for RF64). False when a tool is missing or fails.
bool WriteFixtureSources(const std::string& folder, LONG rate, std::vector<FixtureSource>* sources);

// The fixture project in folder ("Fixture.ZEZ"): eight audio tracks, each with one object of its
// source at an offset into the source and at its own place on the timeline, with fades, volume,
// gain, pan and a stretch mode; an AUX bus track that the first track sends to; the master track
// last. Track volumes, pans and main outputs are channel fields; with the routing code installed
// the tracks' mixer channels take them (the program's own take-over), without it projectio keeps
// them. The sources are opened as wave projects (OpenWaveFileAsProjekt). Null on failure.
ProjektInfo* BuildFixtureProject(const std::string& folder, LONG rate, const std::vector<FixtureSource>& sources);
constexpr int kFixtureAudioTracks = 8;
constexpr int kFixtureBusTrack = 8;

// Deletes every open project: the multitrack projects and the wave projects their files opened.
void DeleteAllProjects();

// Compares every field that the project file stores of the two projects' tracks and objects,
// through a helper that names each one (the mixer channels through their kept fields: with the
// routing code installed both projects' channels are handed back first). Not compared, because
// the file does not carry them: run-time pointers and counters (list links, use and reference
// counts, program-wide serial numbers, engine data, caches, open editors), and the fields the
// data model derives on loading (positions of the panes, stretched and loop positions). Sources
// compare by the file they play and the track within it.
void ExpectSameZezProject(ProjektInfo* a, ProjektInfo* b);
} // namespace zeztest
