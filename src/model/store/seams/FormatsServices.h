// What the sample store (below the format layer) asks of the file-format readers and writers,
// and what the data model and the project file code ask of format functions not built yet:
// metadata titles, the burner's export and the probes of the import check (the media preview
// follows the change channel's play positions).
// The libraries above the format layer call its built functions directly. The format code
// installs its functions at start-up (app/EngineWiring); until then each slot is a pending
// stand-in. Main thread unless a slot says otherwise.
#pragma once

#include "platform/base/ServiceTable.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>
#include <vector>

struct ProjektInfo;
struct SampleInfo;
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
    // The raw-data write of a decoded sample's reader; the bytes written or -1. Also on the threads that
    // write recorded audio.
    int64_t (*writeReaderRawData)(SampleInfo* sample, int64_t framePosition, const void* buffer,
                                  int64_t frames, int64_t bytes, int32_t extra, int32_t packed);
    // Frees the project's reader strings (deletion).
    void (*freeReaderStrings)(ProjektInfo* projekt);

    // ---- metadata and broadcast wave ------------------------------------------------------------
    // The metadata chunks of a header save (the project's markers, texts and musical record, the
    // sample's broadcast chunks) written at the file's position behind the data, through the
    // multimedia handle or the plain handle (the other one null). 1 when written.
    int32_t (*writeHeaderChunks)(SampleInfo* sample, ProjektInfo* projekt, HMMIO file, HANDLE plainFile);
    // The broadcast metadata and the chunks behind the data of an existing wave file just opened
    // as a sample, into its file record.
    void (*readWaveMetadata)(SampleInfo* sample, ProjektInfo* projekt);
    // The title in a file's metadata; false when none.
    bool (*metadataTitle)(const char* path, char* title);

    // ---- the burner's export ----------------------------------------------------------------------
    // Exports the project's tracks with their playlist and tags; the files written.
    bool (*writePlaylistAndTags)(ProjektInfo* projekt, const char* targetPath, int32_t format, int32_t mode,
                                 bool reuse, std::vector<std::string>& files);

    // ---- probes of the import check (what they find goes into the import file information) -----
    // A synthesizer file.
    bool (*probeSynth)(const char* path, CheckedFileFormat* found);
    // A media file: 1 readable, 0 no audio, -1 no answer.
    int32_t (*probeDirectShow)(const char* path, int32_t report);
};

template <> ServiceTable<FormatsServices>& Storage<FormatsServices>();
inline const FormatsServices& Formats()
{
    return Storage<FormatsServices>().Get();
}
} // namespace halmora::seams
