#include "formats/AiffReader.h"

#include "formats/modules/CompanionProtocol.h"
#include "formats/modules/TarnaifApi.h"
#include "model/base/Prompts.h"
#include "osal/ProgramText.h"
#include "osal/LogWriter.h"
#include "platform/base/WinFormat.h"
#include "platform/com/Com.h"
#include "platform/kernel/Module.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace aiffreader_detail
{
// Module 8 of the companion and its requests.
constexpr uint32_t kCompanionModule = 8;
constexpr uint32_t kCompanionOpen = 39;
constexpr uint32_t kCompanionClose = 40;
constexpr uint32_t kCompanionRead = 41;
constexpr uint32_t kCompanionReady = 42;
constexpr int32_t kOpenRecordBytes = 312;

struct Library
{
    AIFF_ReadOpenFn open = nullptr;
    AIFF_GetAudioFormatFn format = nullptr;
    AIFF_SeekFn seek = nullptr;
    AIFF_ReadSamplesFloatFn read = nullptr;
    AIFF_CloseFileFn close = nullptr;
};

// Loaded once, from the program's module folders only; stays loaded until the program ends.
const Library& TheLibrary()
{
    static const Library library = [] {
        Library l;
        for (const std::string& folder : halmora::com::ProgramModuleFolders())
        {
            const std::string path = folder + "/" + halmora::formats::kTarnaifLibraryName;
            if (!halmora::com::IsProgramModulePath(path.c_str()))
                continue;
            HMODULE module = LoadLibraryA(path.c_str());
            if (!module)
                continue;
            l.open = reinterpret_cast<AIFF_ReadOpenFn>(GetProcAddress(module, "AIFF_ReadOpen"));
            l.format = reinterpret_cast<AIFF_GetAudioFormatFn>(GetProcAddress(module, "AIFF_GetAudioFormat"));
            l.seek = reinterpret_cast<AIFF_SeekFn>(GetProcAddress(module, "AIFF_Seek"));
            l.read = reinterpret_cast<AIFF_ReadSamplesFloatFn>(GetProcAddress(module, "AIFF_ReadSamplesFloat"));
            l.close = reinterpret_cast<AIFF_CloseFileFn>(GetProcAddress(module, "AIFF_CloseFile"));
            if (l.open && l.format && l.seek && l.read && l.close)
                return l;
            l = {};
            FreeLibrary(module);
        }
        WriteLogFile("AIFF library Tarnaif_x64_vc12 not found in the program's module folders");
        return l;
    }();
    return library;
}
} // namespace aiffreader_detail

namespace ard2 = aiffreader_detail;

bool CAIFFReader::LibraryAvailable() { return ard2::TheLibrary().open != nullptr; }

CAIFFReader::~CAIFFReader() { DoClose(); }

HRESULT CAIFFReader::DoProbe(const char* path)
{
    const HRESULT result = DoOpen(path, nullptr, 0, nullptr);
    DoClose();
    return result;
}

void CAIFFReader::CloseLocked()
{
    if (companion_)
    {
        client_.Call(ard2::kCompanionClose, nullptr);
        client_.Close();
        companion_ = false;
    }
    if (handle_)
        ard2::TheLibrary().close(handle_);
    handle_ = nullptr;
    channels_ = bits_ = sampleRate_ = 0;
    frames_ = position_ = 0;
}

HRESULT CAIFFReader::DoOpen(const char* path, const ReaderOpenOptions*, uint32_t, WorkSimpleCallback*)
{
    std::lock_guard<std::mutex> hold(lock_);
    CloseLocked();
    const auto& lib = ard2::TheLibrary();
    if (lib.open)
    {
        handle_ = lib.open(path, 0);
        uint64_t frames = 0;
        int32_t channels = 0, bits = 0, compression = 0;
        double rate = 0;
        if (handle_ && lib.format(handle_, &frames, &channels, &rate, &bits, &compression) && frames != 0
            && (channels == 1 || channels == 2) && std::isfinite(rate) && rate >= 1.0 && rate <= 1e7 && bits != 0)
        {
            deliversFloat_ = true;
            encoding_ = 0;
            sampleRate_ = static_cast<int32_t>(rate);
            channels_ = channels;
            bits_ = bits;
            frames_ = static_cast<int64_t>(frames);
            position_ = 0;
            return S_OK;
        }
        CloseLocked();
    }
    // Files the library does not take (more channels, compressed AIFC, QuickTime movies).
    return OpenThroughCompanion(path);
}

HRESULT CAIFFReader::OpenThroughCompanion(const char* path)
{
    namespace hc = halmora::companion;
    if (!client_.Create(0) || !client_.Open(ard2::kCompanionModule))
        return E_FAIL;
    uint32_t ready = 0;
    client_.Call(ard2::kCompanionReady, &ready);
    uint8_t record[ard2::kOpenRecordBytes] = {};
    std::snprintf(reinterpret_cast<char*>(record), 260, "%s", path);
    uint32_t result = 0;
    {
        std::lock_guard<std::recursive_mutex> hold(*client_.GetLock());
        uint8_t* payload = client_.GetRequestBuffer(sizeof record, nullptr);
        if (!payload)
            return E_FAIL;
        std::memcpy(payload, record, sizeof record);
        uint8_t* area = client_.Call(ard2::kCompanionOpen, &result);
        if (!area)
            return E_FAIL;
        std::memcpy(record, area + hc::kHeaderBytes, sizeof record);
    }
    if (static_cast<int32_t>(result) < 0)
    {
        if (!ready)
            MessageBoxText(GetProgramText(375, "No Quicktime runtime portion installed on this computer! \n\nIf you want to "
                                               "use Quicktime functions like AIFF Import or Quicktime Media Link you will "
                                               "have to install Quicktime"),
                           0x10);
        client_.Close();
        return static_cast<HRESULT>(result);
    }
    const int32_t channels = record[280] | record[281] << 8;
    const int32_t bits = record[282] | record[283] << 8;
    const auto rate = static_cast<int32_t>(hc::Get32(record, 264));
    const int64_t frames = hc::Get32(record, 288);
    // The companion's answer is checked like a file's header.
    if (channels < 1 || channels > 64 || bits < 1 || bits > 64 || rate < 1 || rate > 10000000 || frames <= 0)
    {
        client_.Call(ard2::kCompanionClose, nullptr);
        client_.Close();
        return E_FAIL;
    }
    deliversFloat_ = record[260] != 0;
    sampleRate_ = rate;
    encoding_ = static_cast<int32_t>(hc::Get32(record, 268));
    channels_ = channels;
    bits_ = bits;
    frames_ = frames;
    companion_ = true;
    return S_OK;
}

HRESULT CAIFFReader::DoClose()
{
    std::lock_guard<std::mutex> hold(lock_);
    CloseLocked();
    return S_OK;
}

HRESULT CAIFFReader::DoGetFormat(AudioFormatInfo* info, uint32_t detail)
{
    if (channels_ < 1)
        return E_FAIL;
    int32_t native = bits_;
    if (encoding_ == 6 || encoding_ == 10)
        native = 32;
    else if (encoding_ == 4 || encoding_ == 5)
        native = 24;
    else if (encoding_ == 11)
        native = 64;
    info->validMask = 0xF3;
    info->flags = 4;
    info->codecId = 98;
    info->length = native ? frames_ * bits_ / native : frames_;
    native_ = {};
    native_.wFormatTag = WAVE_FORMAT_PCM;
    native_.nChannels = static_cast<WORD>(channels_);
    native_.nSamplesPerSec = static_cast<DWORD>(sampleRate_);
    native_.wBitsPerSample = static_cast<WORD>(native);
    native_.nBlockAlign = static_cast<WORD>((native + 7) / 8 * channels_);
    native_.nAvgBytesPerSec = native_.nBlockAlign * native_.nSamplesPerSec;
    info->attachedKind = AFI_DATA_SOURCE_FORMAT;
    info->attachedSize = 18;
    info->attachedData = &native_;
    info->bitrate = static_cast<int32_t>(int64_t{native_.nAvgBytesPerSec} * 8 / 1000);
    const char* floatText = encoding_ == 6 ? " Float" : "";
    if ((detail & 1) && channels_ > 2)
        halmora::Format(info->description, sizeof info->description, "%d Hz, %d Bit%s, %d Ch, %d kBit/s", sampleRate_,
                        native, floatText, channels_, info->bitrate);
    else if (detail & 1)
        halmora::Format(info->description, sizeof info->description, "%d Hz, %d Bit%s, %s, %d kBit/s", sampleRate_,
                        native, floatText, channels_ == 1 ? "Mono" : "Stereo", info->bitrate);
    else
        halmora::Format(info->description, sizeof info->description, "AIFF %dBit%s", native, floatText);
    WAVEFORMATEX& f = info->format;
    f.wFormatTag = deliversFloat_ ? WAVE_FORMAT_IEEE_FLOAT : WAVE_FORMAT_PCM;
    f.wBitsPerSample = deliversFloat_ ? 32 : bits_ == 8 ? 8 : 16;
    f.nChannels = static_cast<WORD>(channels_);
    f.nSamplesPerSec = static_cast<DWORD>(sampleRate_);
    f.nBlockAlign = static_cast<WORD>(f.wBitsPerSample / 8 * channels_);
    f.nAvgBytesPerSec = f.nBlockAlign * f.nSamplesPerSec;
    return S_OK;
}

HRESULT CAIFFReader::DoReadSamples(int64_t frame, void* buffer, int32_t* bytes, int32_t)
{
    std::lock_guard<std::mutex> hold(lock_);
    if (companion_)
    {
        namespace hc = halmora::companion;
        std::lock_guard<std::recursive_mutex> channel(*client_.GetLock());
        uint8_t* payload = client_.GetRequestBuffer(*bytes + 24, nullptr);
        if (!payload)
            return E_FAIL;
        hc::Put32(payload, 0, static_cast<uint32_t>(*bytes));
        hc::Put32(payload, 4, 0);
        std::memcpy(payload + 8, &frame, 8);
        uint32_t result = 0;
        uint8_t* area = client_.Call(ard2::kCompanionRead, &result);
        if (!area)
            return E_FAIL;
        const uint32_t delivered = hc::Get32(area + hc::kHeaderBytes, 0);
        if (delivered == 0 || delivered > static_cast<uint32_t>(*bytes))
        {
            *bytes = 0;
            return E_FAIL; // the end, or an answer that does not fit
        }
        std::memcpy(buffer, area + hc::kHeaderBytes + 24, delivered);
        *bytes = static_cast<int32_t>(delivered);
        return static_cast<HRESULT>(result);
    }
    if (!handle_)
    {
        *bytes = 0;
        return E_FAIL;
    }
    const auto& lib = ard2::TheLibrary();
    if (frame != position_ && !lib.seek(handle_, static_cast<uint64_t>(frame)))
    {
        *bytes = 0;
        return E_FAIL;
    }
    position_ = frame;
    const int32_t n = lib.read(handle_, static_cast<float*>(buffer), *bytes / 4);
    if (n <= 0)
    {
        *bytes = 0;
        return E_FAIL; // the end, or a read error: never an empty success
    }
    position_ += n / channels_;
    *bytes = n * 4;
    return S_OK;
}
