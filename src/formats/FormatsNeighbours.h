// The owners above the format layer that its readers, writers and broadcast chunks call: one
// table per owner, each with marked pending defaults (see formats/pending.cpp) until the owner
// installs its functions at start-up (app/EngineWiring). A member left null keeps its default.
// Tables are installed before other threads use the format layer and read without a lock.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>

struct ProjektInfo;
struct SampleInfo;
struct SiExtension;
class CacheWriter;

namespace halmora::formats
{
// The playback engine: dither stages of integer writes and the float conversions through them.
struct PlaybackDitherServices
{
    // The dither state of a writer or reader for these bits and rate (null: none selected).
    void* (*prepareOutputDithers)(int32_t bits, int32_t sampleRate, int32_t channels);
    void (*freeOutputDithers)(void* state);
    // Interleaved float (full scale +-1) to 16-bit, packed 24-bit and 32-bit integers with the
    // state's dither and the caller's dither flags. Values beyond full scale are clipped.
    void (*floatTo16)(void* state, int16_t* destination, const float* source, int32_t count, uint32_t flags);
    void (*floatTo24)(void* state, uint8_t* destination, const float* source, int32_t count, uint32_t flags);
    void (*floatTo32)(void* state, int32_t* destination, const float* source, int32_t count, uint32_t flags);
};
const PlaybackDitherServices& DitherServices();
PlaybackDitherServices InstallDitherServices(const PlaybackDitherServices& services);

// The data model and the edit operations on projects.
struct ProjectEditServices
{
    // Sets a wave project's length (at most the longest project).
    void (*setProjectLength)(ProjektInfo* projekt, int64_t length);
    // The project change notification of a type (67: its descriptive texts changed).
    void (*notifyProjectChanged)(ProjektInfo* projekt, int32_t notifyType);
    // The position of the project's first time-stamped range relative to its time-code
    // offset, and the range's start; -1 when there is none.
    int64_t (*timestampRangePosition)(ProjektInfo* projekt, int64_t* rangeStart);
    // The project whose file is `path` among the open ones, or null.
    ProjektInfo* (*findProjektByPath)(const char* path);
};
const ProjectEditServices& EditServices();
ProjectEditServices InstallEditServices(const ProjectEditServices& services);

// The application: program features and the batch processor's switches.
struct ApplicationServices
{
    // A program feature switch (42 the ISRC field, 157 the sample-rate quality button).
    bool (*isFeatureEnabled)(int32_t feature);
    // While the batch processor runs with "any format": unknown extensions try the MPEG reader.
    bool (*batchAnyFormat)();
    // The 16 bytes that name this program as the writer of an "r64m" chunk.
    void (*r64mWriterId)(BYTE id[16]);
    // An integer of the program's private profile, and writing one.
    int32_t (*getIniInt)(const char* section, const char* key, int32_t fallback);
    void (*setIniInt)(const char* section, const char* key, int32_t value);
    // A text of the program's private profile (empty when unset), and writing one.
    void (*getIniString)(const char* section, const char* key, char* out, int32_t size);
    void (*setIniString)(const char* section, const char* key, const char* value);
    // The installation's identification text (the USID serial takes its last nine characters).
    std::string (*installationId)();
    // Stores an option word of the program's settings ("Flags5", ...); getSetting of the sample
    // store's seams reads them.
    void (*setOptionWord)(const char* key, int32_t value);
};
const ApplicationServices& AppServices();
ApplicationServices InstallAppServices(const ApplicationServices& services);

// Metering: loudness of a project into the five bext fields.
struct LoudnessServices
{
    // 0 measured, 1 cancelled by the user, -1 failed. fields: value, range, true peak,
    // momentary and short-term maximum, in the units of the bext chunk.
    int32_t (*measureProjectLoudness)(ProjektInfo* projekt, SHORT fields[5]);
};
const LoudnessServices& MeteringServices();
LoudnessServices InstallMeteringServices(const LoudnessServices& services);

// Disc projects: the ISRC of the CD track being exported to files, or null.
struct DiscServices
{
    const char* (*exportingTrackIsrc)();
    // The markers are sorted and the CD track numbers given anew (after imported CD flags).
    void (*renumberCdTracks)(ProjektInfo* projekt);
};
const DiscServices& CdServices();
DiscServices InstallCdServices(const DiscServices& services);

// Project files: the program's own peak file of a sample, and overview updates.
struct PeakFileServices
{
    // Non-zero when the sample's overview was taken from its current peak file.
    int32_t (*loadPeakFileIfCurrent)(ProjektInfo* projekt, SiExtension* record);
    // The whole overview of the project is up to date.
    void (*overviewUpdated)(ProjektInfo* projekt);
};
const PeakFileServices& PeakServices();
PeakFileServices InstallPeakServices(const PeakFileServices& services);

// The disk cache: bytes of a writer queued for a file position of the file it stands for.
struct DiskCacheServices
{
    // The bytes queued, -1 when they could not be.
    int64_t (*recordCacheWrite)(CacheWriter* writer, const void* data, int32_t size, int64_t position);
};
const DiskCacheServices& CacheServices();
DiskCacheServices InstallCacheServices(const DiskCacheServices& services);
} // namespace halmora::formats
