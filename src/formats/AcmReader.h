// The reader of the wave family: PCM and float wave files (split into continuation files
// ".W01"..".W05", RF64, with an RF64 reserve), wave files whose data any codec of the Audio
// Compression Manager decodes, the audio of AVI files, and stereo pairs of two mono files.
// PCM and float data are delivered as 32-bit floats and can be written back into the open
// file; compressed data is decoded to 16-bit PCM.
//
// Threads: see AudioReader.h. Compressed reads of all readers share one lock and two buffers;
// direct reads take no lock and allocate nothing.
#pragma once

#include "dsp/DitherConvert.h"
#include "formats/AudioReader.h"
#include "platform/acm/Acm.h"
#include "platform/acm/AviFile.h"

#include <cstdint>
#include <memory>

class CACMReader : public AudioReader2
{
public:
    // ownDecoders: the program's own decoders are wanted (MPEG audio inside wave files, files
    // of length 0 read as empty, AVI files of any size).
    explicit CACMReader(bool ownDecoders);
    ~CACMReader() override;

    // While on (the file import and the project loader opening left and right mono files as
    // one track), a mono file opens together with its partner "...R"/"...Right".
    static void SetPairOpenMode(bool on);
    static bool PairOpenMode();

    static constexpr int kSourceFormatBytes = 274;
    static constexpr int kMaxParts = 6;
    static constexpr int kCacheEntries = 8;
    static constexpr int64_t kPartSize = 0x7FFEFFF0;

protected:
    HRESULT DoProbe(const char* path) override;
    HRESULT DoOpen(const char* path, const ReaderOpenOptions* options, uint32_t flags,
                   WorkSimpleCallback* callback) override;
    HRESULT DoClose() override;
    HRESULT DoGetFormat(AudioFormatInfo* info, uint32_t detail) override;
    HRESULT DoReadSamples(int64_t frame, void* buffer, int32_t* bytes, int32_t extra) override;
    HRESULT DoGetFileTypeInfo(AudioFileTypeInfo* info) override;
    HRESULT DoWriteBack(int64_t frame, const void* buffer, int32_t frames, int32_t* bytes, uint32_t ditherFlags,
                        int32_t raw) override;
    HRESULT DoUpdateFileHeader(ProjektInfo* projekt, SampleInfo* track) override;
    HRESULT DoSetLength(SampleInfo* track, int64_t frames) override;
    HRESULT DoGetDataOffset(int32_t* offset) override;

private:
    struct CacheEntry
    {
        bool used = false;
        int64_t filePosition = 0; // bytes of the data to continue decoding from
        int64_t nextFrame = 0;    // the output frame the entry continues at
        uint32_t leftBytes = 0;   // decoded bytes not handed out yet
        uint32_t capacity = 0;
        std::unique_ptr<BYTE[]> data;
        int32_t age = 0;
    };
    struct Part
    {
        HANDLE file = nullptr;
        int64_t dataOffset = 0;
        int64_t bytes = 0;
    };

    bool Analyse(const char* path, bool forOpen);
    bool AnalyseDirect(const char* path, bool forOpen);
    bool AnalyseMultimedia(const char* path, bool forOpen);
    bool AnalyseAvi(const char* path);
    bool TakeFormat(const BYTE* format, DWORD size);
    bool OpenPartner(const char* path);
    void WalkContinuationParts(const char* path, int64_t dataSize, int64_t fileSize);
    bool SuggestPcm();
    bool PrepareCompressed();
    int64_t ReadBytes(int64_t position, void* buffer, int64_t count, int partner);
    int64_t WriteBytes(int64_t position, const void* buffer, int64_t count, int partner);
    int32_t ReadDirect(int64_t frame, float* out, int32_t frames);
    int32_t ReadCompressed(int64_t frame, BYTE* out, int32_t bytes);
    int64_t ReadSource(int64_t position, BYTE* buffer, int64_t count);
    void ConvertToFloat(const BYTE* raw, float* out, int64_t values) const;
    void FreeCache();

    bool ownDecoders_;
    char path_[MAX_PATH] = {};
    alignas(8) BYTE sourceFormat_[kSourceFormatBytes] = {};
    DWORD sourceFormatSize_ = 0;
    alignas(8) BYTE outFormatBytes_[kSourceFormatBytes] = {}; // the PCM output format (ACM may add bytes)
    WAVEFORMATEX outFormat_{};
    int64_t dataOffset_ = 0;
    int64_t dataSize_ = 0;
    int64_t length_ = 0;
    int32_t valueBytes_ = 0; // bytes of one stored value of direct PCM
    Part parts_[kMaxParts];
    int32_t partCount_ = 0;
    int64_t partSize_ = kPartSize;
    Part right_;
    PAVIFILE aviFile_ = nullptr;
    PAVISTREAM aviStream_ = nullptr;
    double aviRatio_ = 1.0; // stream blocks per output frame
    HACMSTREAM acm_ = nullptr;
    ACMSTREAMHEADER header_{};
    DWORD minRead_ = 256;
    DWORD decodedBlock_ = 1024;
    int32_t samplesPerBlock_ = 0; // of block codecs: a seek can land on a frame exactly
    CacheEntry cache_[kCacheEntries];
    std::unique_ptr<BYTE[]> scratch_;
    int32_t scratchBytes_ = 0;
    bool directPcm_ = false;
    bool floatSource_ = false;
    bool writable_ = false;
    bool channelSelect_ = false;
    int32_t channel_ = 0;
    bool selectPair_ = false;
    bool stereoPair_ = false;
    bool hasBext_ = false;
    bool rf64_ = false;
    bool avi_ = false;
    bool headerDirty_ = false;
    bool open_ = false;
    BYTE bext_[kBextFixedBytes] = {};
    std::unique_ptr<halmora::FileDither> dither_;
};

// The ACM name of a format tag, cut as the program shows it ("0x%04X" for an unknown tag).
void AcmTagDisplayName(WORD tag, char* out, size_t size);
