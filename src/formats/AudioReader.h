// The reader interface every audio file format sits behind, with the records it exchanges.
// A reader opens a file, reports its format in one record and delivers its samples block by
// block; the wave reader can also write samples back into the open file.
//
// Client order: create (ReaderDispatch.h), Probe (non-zero: destroy), Open, GetFormat into a
// zeroed record, Activate(0) once before the first read of a track's reader, ReadSamples any
// number of times at any frame (each call may deliver less), Deactivate, Close, destroy.
// Results are COM-style status codes (0 success); no reader throws. A reader whose Open failed
// still accepts Close and its destructor.
//
// Threads: readers serialise their own calls; a reader may be used from the main thread, the
// "Play" and "Cache" threads and render workers, one at a time. ReadSamples of an open reader
// allocates nothing.
#pragma once

#include "model/records/SiExtension.h"
#include "platform/base/WinTypes.h"

#include <cstdint>

class WorkSimpleCallback; // progress and cancel of long opens (the import dialogs' callback)
struct ProjektInfo;
struct SampleInfo;

// ---- records ----------------------------------------------------------------------------------

// Passed to Open. Kind 1: a frame index table (value its size in bytes, data the table);
// kind 3: channel selection (value n: channel n alone; 200 + n: channels n and n + 1 as stereo).
struct ReaderOpenOptions
{
    uint32_t kind;
    int32_t value;
    const void* data;
};
constexpr uint32_t kReaderOptionFrameIndex = 1;
constexpr uint32_t kReaderOptionChannel = 3;
constexpr int32_t kReaderChannelPairBase = 200;

// Valid-mask bits, codec ids and flags of AudioFormatInfo.
constexpr uint32_t AFI_LENGTH_EXACT = 0x08;
constexpr uint32_t AFI_BITRATE_VALID = 0x80;
constexpr uint32_t AFI_FLAG_DIRECT_PCM = 0x04;   // plain PCM the reader addresses directly
constexpr uint32_t AFI_FLAG_WRITABLE = 0x08;     // open for writing: WriteBack, SetLength work
constexpr uint32_t AFI_FLAG_STEREO_PAIR = 0x40;  // two mono files as left and right
constexpr uint32_t AFI_FLAG_DAMAGED = 0x200;     // frames the stream's header announces are missing
constexpr uint32_t AFI_DATA_FRAME_INDEX = 1;
constexpr uint32_t AFI_DATA_SOURCE_FORMAT = 2;

// Filled by GetFormat (cleared first).
struct AudioFormatInfo
{
    uint32_t validMask;
    uint32_t codecId;
    uint32_t flags;
    uint32_t reserved;
    int64_t length;          // sample frames of the output
    WAVEFORMATEX format;     // what ReadSamples delivers: tag 1 (8 or 16 bit) or 3 (32-bit float)
    char description[70];
    uint32_t attachedKind;   // AFI_DATA_*
    uint32_t attachedSize;   // bytes
    const void* attachedData; // owned by the reader, valid until Close
    int32_t bitrate;         // kbit/s, valid with AFI_BITRATE_VALID
    const char* const* tags; // "KEY=value" strings owned by the reader
    int32_t tagCount;
};

constexpr int kBextFixedBytes = 602;

// Filled by GetFileTypeInfo; the caller sets `size` to its record's size and gets at most that
// many bytes.
struct AudioFileTypeInfo
{
    int32_t size;
    int32_t dataOffset;
    int64_t length;
    int64_t dataEnd;
    char typeName[64];
    char codecName[64];
    SampleFormatBlock fileFormat; // the 16 bytes of the file's "fmt " chunk
    uint16_t extraFormatSize;
    BYTE broadcast[kBextFixedBytes]; // the fixed part of the file's "bext" chunk, else zero
};

// ---- the interface ----------------------------------------------------------------------------

class AudioReader
{
public:
    virtual ~AudioReader() = default;
    AudioReader(const AudioReader&) = delete;
    AudioReader& operator=(const AudioReader&) = delete;

    // 0 when this reader can read the file; nothing stays open.
    HRESULT Probe(const char* path);
    // Closes first; 0 or an error (E_FAIL as a rule).
    HRESULT Open(const char* path, const ReaderOpenOptions* options, uint32_t flags, WorkSimpleCallback* callback);
    HRESULT Close();
    // E_POINTER for a null record, E_FAIL when nothing is open; the record is cleared first.
    // detail bit 0: the long description.
    HRESULT GetFormat(AudioFormatInfo* info, uint32_t detail);
    HRESULT Activate(int32_t value);
    HRESULT Deactivate();
    // From `frame`, into `buffer`: *bytes in, the bytes delivered out. E_FAIL when nothing is
    // open or nothing could be read.
    HRESULT ReadSamples(int64_t frame, void* buffer, int32_t* bytes, int32_t extra);

protected:
    AudioReader() = default;
    virtual HRESULT DoProbe(const char* path) = 0;
    virtual HRESULT DoOpen(const char* path, const ReaderOpenOptions* options, uint32_t flags,
                           WorkSimpleCallback* callback) = 0;
    virtual HRESULT DoClose() = 0;
    virtual HRESULT DoGetFormat(AudioFormatInfo* info, uint32_t detail) = 0;
    virtual HRESULT DoActivate(int32_t) { return S_OK; }
    virtual HRESULT DoDeactivate() { return S_OK; }
    virtual HRESULT DoReadSamples(int64_t frame, void* buffer, int32_t* bytes, int32_t extra) = 0;
};

class AudioReader2 : public AudioReader
{
public:
    // E_INVALIDARG for a null record or size 0 (size below 1), E_FAIL when not open.
    HRESULT GetFileTypeInfo(AudioFileTypeInfo* info);
    // Wave readers open for writing: samples of the output format (16-bit or float) into the
    // file's format with the dither flags, or with `raw` the bytes as they are (*bytes in, else
    // frames x block align). *bytes out: bytes consumed, 0 on a short write.
    HRESULT WriteBack(int64_t frame, const void* buffer, int32_t frames, int32_t* bytes, uint32_t ditherFlags,
                      int32_t raw);
    HRESULT UpdateFileHeader(ProjektInfo* projekt, SampleInfo* track);
    HRESULT SetLength(SampleInfo* track, int64_t frames);
    HRESULT Reserved12() { return E_NOTIMPL; }
    // 0 when an entry lies beyond the position (*index the one before it), 1 otherwise.
    HRESULT FindFrameIndex(int64_t position, int32_t* index);
    HRESULT GetDataOffset(int32_t* offset);

protected:
    virtual HRESULT DoGetFileTypeInfo(AudioFileTypeInfo*) { return E_NOTIMPL; }
    virtual HRESULT DoWriteBack(int64_t, const void*, int32_t, int32_t*, uint32_t, int32_t) { return E_NOTIMPL; }
    virtual HRESULT DoUpdateFileHeader(ProjektInfo*, SampleInfo*) { return E_NOTIMPL; }
    virtual HRESULT DoSetLength(SampleInfo*, int64_t) { return E_NOTIMPL; }
    virtual HRESULT DoFindFrameIndex(int64_t, int32_t*) { return E_NOTIMPL; }
    virtual HRESULT DoGetDataOffset(int32_t*) { return E_NOTIMPL; }
};
