// The clipboard projects by name: "Clip" for the wave clip, five names for the virtual clips
// (made by the object code). Project identity, so that closing and deleting ask it directly;
// creating a wave clip is projectio/ProjectLookup.h. Threads: the user-interface thread; the
// project lists are walked without the list lock.
#pragma once

#include <cstdint>

struct ProjektInfo;

// The name of the wave clip project.
constexpr const char* kWaveClipName = "Clip";

// The wave clip "Clip" (kind 1) or the virtual clip of clipKind (kind 2); null when not open.
ProjektInfo* FindClipProjekt(int32_t kind, int32_t clipKind);
// A wave project named exactly "Clip", or a virtual project named one of the five virtual clips
// (name or file title).
bool IsClipProjekt(const ProjektInfo* projekt);
// The name of the virtual clip of clipKind: 4 "VirtClipPL", 8 "VirtClipDD", 16 "VirtClipPlay",
// 32 "VirtClipTracks", every other value "VirtClip".
const char* VirtualClipName(int32_t clipKind);
