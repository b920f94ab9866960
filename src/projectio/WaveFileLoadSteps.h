// The steps of loading a file as a wave project that the loader shares with the router and the
// tests: the hand-over to other importers, the folders, the legacy sample chunks. Main thread.
#pragma once

#include "model/records/ProjektInfo.h"
#include "platform/base/WinTypes.h"
#include "platform/files/Mmio.h"

struct VPointer;

#include <cstdint>
#include <string>

namespace halmora::projectio::detail
{
// ImportFileInfo is one process-wide record: the import code runs on the main thread only.
void AssertImportThread();
// The importer of another subsystem for a type code (MIDI, decoded formats, multichannel waves,
// video, the synthesiser), through its owner's table; null when it imports nothing.
ProjektInfo* HandOnToImporter(ProjektInfo* zez, const char* path, int32_t code, int32_t loadFlags);
// Where a file converted on import goes unless the user chooses: its name made unique with
// ".wav" in the import folder of the project (beside the file without one), "_import" added when
// that is the file itself.
std::string DefaultImportTarget(ProjektInfo* zez, const char* path);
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

// Converts n values of the file in the sample-format code into the raw scale of the pointer's
// track and writes them there.
void WriteConvertedValues(VPointer* vp, int32_t code, const BYTE* in, int64_t n);

// The parts of the project reader the router uses (projectio/WaveProjectImport.cpp): an objects
// file into a multitrack project at a position (below 0: the range start on the track where the
// range starts), a RAM wave project file (".rap") as a project, a legacy sample file (its audio in
// the ".wav" of the same title) as a wave project, read-only when asked or not writable.
ProjektInfo* LoadObjectsFileIntoZez(ProjektInfo* zez, const char* path, int64_t position);
ProjektInfo* ReadRamWaveProjectFile(const char* path);
ProjektInfo* OpenLegacySampleFileAsProjekt(const char* path, int32_t readOnly);
// The records of a wave project file (markers, ranges, texts, the chunks kept for saving) moved
// from the project the reader made into the project that holds the audio, replacing its lists.
void ReplaceWaveProjectRecords(ProjektInfo* into, ProjektInfo* from);
// The records of the hidden wave-project file at hiddenPath onto the project. False when the
// file does not read as one.
bool ReadHiddenWaveProjectRecords(ProjektInfo* projekt, const char* hiddenPath);
} // namespace halmora::projectio::detail
