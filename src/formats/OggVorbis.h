// The Ogg Vorbis writer (libvorbisenc over libogg) and reader (vorbisfile). Tags given to the
// writer become Vorbis comments; the reader hands a file's comments to its caller with the
// format record (markers and loop data, CommentMarkers.h). Settings live in section
// "OGGExport" of the program's profile ("Bitrate", "Channels", "VBR").
//
// Threads: the writer is used by one thread at a time and takes no lock; every vorbisfile
// call of every reader runs under one program-wide lock.
#pragma once

#include "formats/AudioReader.h"
#include "formats/VideoExport.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The VBR quality of a bit rate (bit/s): 46 kbit/s and below give 0.0, 500 kbit/s 1.0.
float OggVbrQuality(int32_t bitrate);

// The total length in sample frames of an Ogg Vorbis file and its rate; 0 when it cannot be
// opened.
int64_t GetOggLengthAndRate(const char* path, int32_t* rate);

class COGGExport : public VideoExport2
{
public:
    COGGExport();
    ~COGGExport() override;

    HRESULT ShowSetupDialog(const WAVEFORMATEX* preset, int32_t quiet, uint32_t optionBits) override;
    HRESULT SetFormat(const WAVEFORMATEX* input, uint32_t flags) override;
    HRESULT GetFormatDescription(ExportFormatDescription* description, WAVEFORMATEX* output) override;
    HRESULT Open(const char* path, int32_t reserved1, int32_t reserved2, const WAVEFORMATEX* input,
                 uint32_t flags) override;
    HRESULT Close(ProjektInfo* projekt) override;
    HRESULT WriteSamples(int32_t kind, int64_t frame, const void* samples, int32_t frames, int32_t* consumed,
                         CacheWriter* cache) override;
    HRESULT OpenResult() override;
    HRESULT SetSettingsBlob(const void* data, int32_t size) override;
    HRESULT GetSettingsBlob(const void** data, int32_t* size) override;
    HRESULT SetTag(const char* key, const char* value) override;
    HRESULT SetBitrate(int32_t kbits) override;

    static constexpr int32_t kChunkFrames = 1024;
    static constexpr int32_t kSettingsBytes = 20;

private:
    struct Encoder;
    bool Drain(bool flushAll);
    bool EndWriting();

    std::unique_ptr<Encoder> enc_;
    bool writing_ = false;
    bool settingsFixed_ = false;
    bool vbr_ = true;
    int32_t bitrate_ = 128000;
    int32_t channels_ = 2;
    int32_t sampleRate_ = 44100;
    int32_t minBitrate_ = -1;
    int32_t maxBitrate_ = -1;
    int32_t sourceChannels_ = 2;
    bool floatSource_ = false;
    std::string path_;
    std::vector<std::pair<std::string, std::string>> tags_;
    BYTE blob_[kSettingsBytes]{};
};

class COGGReader : public AudioReader2
{
public:
    COGGReader();
    ~COGGReader() override;

protected:
    HRESULT DoProbe(const char* path) override;
    HRESULT DoOpen(const char* path, const ReaderOpenOptions* options, uint32_t flags,
                   WorkSimpleCallback* callback) override;
    HRESULT DoClose() override;
    HRESULT DoGetFormat(AudioFormatInfo* info, uint32_t detail) override;
    HRESULT DoReadSamples(int64_t frame, void* buffer, int32_t* bytes, int32_t extra) override;

private:
    struct Decoder;
    void CloseLocked();

    std::unique_ptr<Decoder> dec_;
    bool open_ = false;
    int64_t position_ = 0;
    int64_t length_ = 0;
    int32_t bitrate_ = 0;
    WAVEFORMATEX format_{};
    std::vector<std::string> comments_;
    std::vector<const char*> commentList_;
};
