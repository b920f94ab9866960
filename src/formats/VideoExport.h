// The writer interface every export format sits behind (named after a writer design that also
// carried video; the description record keeps its picture fields), with its records.
//
// Client order: create for an export format kind (WriterDispatch.h); optionally SetFormat,
// ShowSetupDialog, SetSettingsBlob, SetBitrate, SetTag, GetBounceFormat, GetFormatDescription;
// InitFormatWriter (stores the input format and opens); WriteSamples for every block in
// ascending frame order; Close with the project; optionally OpenResult; destroy. A writer can be
// opened again after Close. Results are COM-style status codes; no writer throws.
//
// Threads: one thread at a time (the bounce's); WriteSamples allocates nothing once open.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
class CacheWriter; // the disk cache's writer of recorded and bounced blocks

// Filled by GetFormatDescription.
struct ExportFormatDescription
{
    uint32_t validMask;    // 0x20 description, 0x40 bitrate, 0x01 picture fields
    uint32_t writerWord;
    uint32_t requestFlags; // set by the caller
    uint32_t reserved1;
    uint32_t reserved2;
    uint32_t pictureWidth;
    uint32_t pictureHeight;
    double pictureRate;
    uint32_t reserved3;
    char description[64];
    int32_t bitrate;       // kbit/s
};
constexpr uint32_t EFD_DESCRIPTION_VALID = 0x20;
constexpr uint32_t EFD_BITRATE_VALID = 0x40;

// Filled by GetBounceFormat.
struct ExportBounceFormat
{
    int32_t channelMode; // 0 as the project, 1 left, 2 right, 3 and 6 mono mixdown, 4 left and right
    int32_t sampleRate;  // 0: the project's
    uint32_t reserved;
    uint32_t bounceFlags;
};

// One entry of a writer's split list: where a new file begins and its path.
struct WriterSplitEntry
{
    int32_t firstFrame;
    char path[MAX_PATH];
};
constexpr int32_t kMaxWriterSplits = 64;

// Open flag: write through the buffered multimedia file layer instead of a direct file.
constexpr uint32_t kWriterOpenBuffered = 0x40;
// WriteSamples stream kind of audio.
constexpr int32_t kWriterStreamAudio = 4;

class VideoExport
{
public:
    virtual ~VideoExport() = default;
    VideoExport(const VideoExport&) = delete;
    VideoExport& operator=(const VideoExport&) = delete;

    // quiet: 0 at once. preset: takes the format (the wave writer the whole target format).
    // Otherwise the writer's dialog; results differ by writer (the wave writer: 1 for OK with
    // "No compression", 0 with a codec, E_FAIL on cancel).
    virtual HRESULT ShowSetupDialog(const WAVEFORMATEX* preset, int32_t quiet, uint32_t optionBits) = 0;
    virtual HRESULT SetFormat(const WAVEFORMATEX* input, uint32_t flags) = 0;
    virtual HRESULT GetFormatDescription(ExportFormatDescription* description, WAVEFORMATEX* output) = 0;
    // E_FAIL (no format, file not created, codec not started; a partly created file is
    // deleted), E_OUTOFMEMORY, E_INVALIDARG (unsupported input sample size).
    virtual HRESULT Open(const char* path, int32_t reserved1, int32_t reserved2, const WAVEFORMATEX* input,
                         uint32_t flags) = 0;
    // Flushes, writes headers and trailing data (the project's broadcast chunks when a project
    // is given and the format carries them) and closes.
    virtual HRESULT Close(ProjektInfo* projekt) = 0;
    virtual HRESULT Reserved6() { return S_OK; }
    // kind 4 (audio); samples in the input format; *consumed: bytes taken. With a cache writer
    // the bytes go through it instead of the file.
    virtual HRESULT WriteSamples(int32_t kind, int64_t frame, const void* samples, int32_t frames, int32_t* consumed,
                                 CacheWriter* cache) = 0;
    virtual HRESULT Reserved8() { return E_NOTIMPL; }
    // Opens the written file with the desktop's "open" action.
    virtual HRESULT OpenResult() = 0;

    // The split list of a bounce that writes several files (entry 0: the file opened first).
    int32_t splitCount = 0;
    WriterSplitEntry splits[kMaxWriterSplits]{};
    // The format WriteSamples receives, stored by InitFormatWriter before Open.
    WAVEFORMATEX inputFormat{};

protected:
    VideoExport() = default;
};

class VideoExport2 : public VideoExport
{
public:
    virtual HRESULT SetSettingsBlob(const void* data, int32_t size) = 0;
    virtual HRESULT GetSettingsBlob(const void** data, int32_t* size) = 0;
    virtual HRESULT SetTag(const char*, const char*) { return E_NOTIMPL; }
    virtual HRESULT GetBounceFormat(ExportBounceFormat*) { return E_NOTIMPL; }
    virtual HRESULT SetBitrate(int32_t) { return E_NOTIMPL; }
};
