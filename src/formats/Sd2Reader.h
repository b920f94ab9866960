// The Sound Designer II reader: raw sample data whose format lived in a resource fork that the
// file system lost. The format comes from the companion process (the fork kept in an AppleDouble
// "._" file or an extended attribute), else from the hidden header ".HDP" an earlier session
// wrote beside the data, else from the user (the wave-format dialog, pending). ".L"/".R" pairs of
// mono files read as one stereo file.
#pragma once

#include "formats/AudioReader.h"

#include <cstdint>
#include <cstdio>
#include <string>

// True for a path without extension or with ".L", ".R" or ".sd2" (any case).
bool IsSd2FileName(const char* path);

class CSD2Reader : public AudioReader2
{
public:
    CSD2Reader() = default;
    ~CSD2Reader() override;

    bool paired() const { return pair_; }

    // The 824-byte hidden header record of a format (the path of the data file inside).
    static bool WriteHeader(const std::string& headerPath, const std::string& dataPath, int32_t channels, int32_t rate,
                            int32_t code, bool bigEndian, int64_t fileSize);

protected:
    HRESULT DoProbe(const char* path) override;
    HRESULT DoOpen(const char* path, const ReaderOpenOptions* options, uint32_t flags,
                   WorkSimpleCallback* callback) override;
    HRESULT DoClose() override;
    HRESULT DoGetFormat(AudioFormatInfo* info, uint32_t detail) override;
    HRESULT DoReadSamples(int64_t frame, void* buffer, int32_t* bytes, int32_t extra) override;

private:
    bool DetermineFormat(const char* path);
    bool QueryCompanion(const std::string& path, int32_t* channels, int32_t* rate, int32_t* code);
    bool ReadHeader(const std::string& path);
    int32_t ReadFileSamples(FILE* file, int64_t offset, uint8_t* buffer, int32_t bytes);

    bool opened_ = false;
    bool pair_ = false;
    bool confirmed_ = false;
    bool bigEndian_ = true;
    int32_t channels_ = 0;
    int32_t sampleRate_ = 0;
    int32_t code_ = 0;
    int64_t length_ = 0;
    WAVEFORMATEX native_{};
    FILE* file_ = nullptr;
    FILE* second_ = nullptr;
};
