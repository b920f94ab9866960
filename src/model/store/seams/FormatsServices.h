// What the sample store, the data model and the project file code ask of the file-format readers
// and writers and the format dispatch: the readers of decoded sources, metadata and broadcast-wave
// data, the writers of exports, and the probes of the import check. The format code installs its
// functions at start-up (app/EngineWiring); until then each slot is a pending stand-in. Main thread
// unless a slot says otherwise.
#pragma once

#include "platform/base/ServiceTable.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>
#include <vector>

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;
class AudioReader;

// The record of a checked file as a probe or reader reports it (the import check's file
// information takes it over).
struct CheckedFileFormat
{
    LONG fileType;       // 52 for reader-backed files
    LONG bits;
    LONG bytesPerSample; // block align / channels
    LONG channels;
    LONG sampleRate;
    DWORD formatFlags;
    int64_t length;      // frames
};

namespace halmora::seams
{
// A reader's format flags: the source is read-only (decoded); the right channel comes from a
// second file.
constexpr DWORD kReaderReadOnly = 0x8;
constexpr DWORD kReaderSecondFileRight = 0x40;

struct FormatsServices
{
    // ---- readers of sources ---------------------------------------------------------------------
    // A reader's format flags. Stand-in: read-only.
    DWORD (*readerFormatFlags)(const AudioReader* reader);
    // The bit resolution of a track's samples. Stand-in: the track's own bits.
    int32_t (*sampleBitResolution)(const SampleInfo* track);
    // Closes a sample's format reader.
    void (*closeSampleReader)(SampleInfo* sample);
    // Opens a sample's reader again; 1 or 0.
    int32_t (*reopenSampleReader)(SampleInfo* sample);
    // The first track's reader reads uncompressed data.
    bool (*isFirstTrackReaderUncompressed)(ProjektInfo* projekt);
    // The raw-data write of a decoded sample's reader; the bytes written or -1. Also on the threads that
    // write recorded audio.
    int64_t (*writeReaderRawData)(SampleInfo* sample, int64_t framePosition, const void* buffer,
                                  int64_t frames, int64_t bytes, int32_t extra, int32_t packed);
    // Frees the project's reader strings (deletion).
    void (*freeReaderStrings)(ProjektInfo* projekt);

    // ---- metadata and broadcast wave ------------------------------------------------------------
    // Copies the metadata of one project to another.
    void (*copyProjectMetadata)(ProjektInfo* from, ProjektInfo* to);
    // Writes the RIFF metadata chunks into a wave file; 1 or 0.
    int32_t (*writeRiffMetadata)(ProjektInfo* wave, SampleInfo* track, HMMIO file);
    // The metadata chunks of a header save (the project's markers, texts and musical record, the
    // sample's broadcast chunks) written at the file's position behind the data, through the
    // multimedia handle or the plain handle (the other one null). 1 when written.
    int32_t (*writeHeaderChunks)(SampleInfo* sample, ProjektInfo* projekt, HMMIO file, HANDLE plainFile);
    // The broadcast metadata and the chunks behind the data of an existing wave file just opened
    // as a sample, into its file record.
    void (*readWaveMetadata)(SampleInfo* sample, ProjektInfo* projekt);
    // The title in a file's metadata; false when none.
    bool (*metadataTitle)(const char* path, char* title);
    // The broadcast-wave coding history of a new wave project.
    void (*buildBextCodingHistory)(ProjektInfo* wave);
    // Copies the broadcast-extension data to another project.
    void (*fillBextChunk)(ProjektInfo* from, ProjektInfo* to);

    // ---- writers and dispatch -------------------------------------------------------------------
    // Creates a WAVE file with its header; true when made.
    bool (*createWaveFileWithHeader)(const char* path, int32_t bits, int32_t channels, int32_t rate);
    // Remembers the last complete-save folder.
    void (*storeLastCompleteSaveFolder)(const char* folder);
    // The media preview follows the play position.
    void (*mediaPreviewPosition)(ProjektInfo* projekt, int64_t position);
    // The extension word of the object's first track.
    int32_t (*firstTrackExtensionWord)(PlayListEntry* object);
    // The file extension of an export format.
    void (*formatFileExtension)(int32_t format, char* extension);
    // Exports the project's tracks with their playlist and tags; the files written.
    bool (*writePlaylistAndTags)(ProjektInfo* projekt, const char* targetPath, int32_t format, int32_t mode,
                                 bool reuse, std::vector<std::string>& files);

    // ---- probes of the import check (what they find goes into the import file information) -----
    // An AIFF file.
    bool (*probeAiff)(HMMIO file, const char* path, CheckedFileFormat* found);
    // A synthesizer file.
    bool (*probeSynth)(const char* path, CheckedFileFormat* found);
    // A media file: 1 readable, 0 no audio, -1 no answer.
    int32_t (*probeDirectShow)(const char* path, int32_t report);
    // A file one of the readers takes.
    bool (*probeReader)(const char* path, uint64_t loadFlags, CheckedFileFormat* found);
};

template <> ServiceTable<FormatsServices>& Storage<FormatsServices>();
inline const FormatsServices& Formats()
{
    return Storage<FormatsServices>().Get();
}
} // namespace halmora::seams
