// The steps of loading a file as a wave project that the loader shares with the router and the
// tests: the hand-over to other importers, the folders, the legacy sample chunks. Main thread.
#pragma once

#include "model/records/ProjektInfo.h"
#include "platform/base/WinTypes.h"
#include "platform/files/Mmio.h"

#include <cstdint>
#include <string>

namespace halmora::projectio::detail
{
// ImportFileInfo is one process-wide record: the import code runs on the main thread only.
void AssertImportThread();
// The importer of another subsystem for a type code (MIDI, decoded formats, multichannel waves,
// video, the synthesiser), through its owner's table; null when it imports nothing.
ProjektInfo* HandOnToImporter(ProjektInfo* zez, const char* path, int32_t code, int32_t loadFlags);
// The folder of RAM projects, and the last folder the user imported into.
std::string RamProjectFolder();
void RememberImportFolder(const char* folder);
std::string LastImportFolder();
// A source the store can page where it is (16-bit integer or 32-bit float wave, 1 or 2 channels).
bool CanUseInPlace(const char* path, int32_t code);
// A RIFF "WAVE" or "RF64" file.
bool IsRiffWave(const char* path);
// Positions the file at the first sample byte (offset < 0: where it stands). False when it cannot.
bool SeekToData(HMMIO file, int64_t offset);
// The take ranges and markers of a legacy sample file behind its header. Counts larger than the
// file are refused before anything is allocated; false then.
bool ReadLegacySampleChunks(ProjektInfo* projekt, const char* path, int64_t fileSize);

// The parts of the project reader the router uses that are not built yet (projectio/pending.cpp):
// an objects file into a multitrack project at a position, a RAM wave project file (".rap") as
// a project, a legacy sample file as a wave project.
ProjektInfo* LoadObjectsFileIntoZez(ProjektInfo* zez, const char* path, int64_t position);
ProjektInfo* ReadRamWaveProjectFile(const char* path);
ProjektInfo* OpenLegacySampleFileAsProjekt(const char* path, int32_t readOnly);
} // namespace halmora::projectio::detail
