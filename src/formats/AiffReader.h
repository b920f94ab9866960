// The AIFF reader: AIFF and AIFC files (".aif", ".aiff", ".aifc") and the sound of QuickTime
// movies (".mov", ".qt"). Uncompressed files of one or two channels are read through the AIFF
// library loaded from the program's module folder and delivered as 32-bit floats; the rest is
// left to the companion process.
//
// Threads: see AudioReader.h; each reader serialises its own calls.
#pragma once

#include "formats/AudioReader.h"
#include "formats/Quillon32.h"

#include <cstdint>
#include <mutex>

struct TarnaifFile;

class CAIFFReader : public AudioReader2
{
public:
    CAIFFReader() = default;
    ~CAIFFReader() override;

    // True when the AIFF library was found and loaded (once per program).
    static bool LibraryAvailable();

protected:
    HRESULT DoProbe(const char* path) override;
    HRESULT DoOpen(const char* path, const ReaderOpenOptions* options, uint32_t flags,
                   WorkSimpleCallback* callback) override;
    HRESULT DoClose() override;
    HRESULT DoGetFormat(AudioFormatInfo* info, uint32_t detail) override;
    HRESULT DoReadSamples(int64_t frame, void* buffer, int32_t* bytes, int32_t extra) override;

private:
    void CloseLocked();
    HRESULT OpenThroughCompanion(const char* path);

    std::mutex lock_;
    Quillon32Client client_; // files the library does not take are read by the companion (module 8)
    bool companion_ = false;
    TarnaifFile* handle_ = nullptr;
    bool deliversFloat_ = false;
    int32_t encoding_ = 0;
    int32_t sampleRate_ = 0;
    int32_t channels_ = 0;
    int32_t bits_ = 0;
    int64_t frames_ = 0;
    int64_t position_ = 0;
    WAVEFORMATEX native_{};
};
