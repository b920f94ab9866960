// The relocations of the audio files that effects name by path, made during one project load
// (effects/EffectDataPaths.h decides them), and their report in the program log.
//
// Threads: the user-interface thread.
#pragma once

#include <string>

struct ProjektInfo;

// Empties both lists and both counters; the project reader calls it before a load.
void ClearRelocationLists();
// Remembers one decision: the old path and the new one (empty when the path stays); accepted
// tells a replacement the user agreed to, silent one made without asking.
void RecordRelocation(const char* oldPath, const char* newPath, bool accepted, bool silent);
// The new path a path already relocated during this load got (empty: kept); false when the
// path was not relocated yet.
bool FindRelocation(const char* oldPath, std::string* newPath);
// After a load: the pairs to the program log, in the project's folder; the project is marked
// changed once when replacements were accepted.
void LogRelocations(ProjektInfo* project);
