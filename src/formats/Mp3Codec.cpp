#include "formats/Mp3Codec.h"
#include "model/base/ProgramState.h"

#include "model/base/Prompts.h"
#include "osal/LogWriter.h"
#include "osal/TimeUnits.h"
#include "platform/base/WinFormat.h"
#include "platform/com/Com.h"
#include "platform/kernel/Module.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <strings.h>
#include <vector>

namespace halmora::formats
{
namespace mp3codec_detail
{
template <typename T> void Find(HMODULE module, T& slot, const char* name)
{
    slot = reinterpret_cast<T>(GetProcAddress(module, name));
}

constexpr int32_t kProbeBytes = 32768;
constexpr int32_t kFeatureMp3Surround = 88;
} // namespace mp3codec_detail

const Mp3sCodec& TheMp3sCodec()
{
    static const Mp3sCodec codec = [] {
        Mp3sCodec c;
        for (const std::string& folder : halmora::com::ProgramModuleFolders())
        {
            const std::string path = folder + "/" + kMp3sLibraryName;
            if (c.path.empty())
                c.path = path;
            if (!halmora::com::IsProgramModulePath(path.c_str()))
                continue;
            HMODULE module = LoadLibraryA(path.c_str());
            if (!module)
                continue;
            Mp3sCodec found;
            found.path = path;
            mp3codec_detail::Find(module, found.decInit, "FH_Mp3sDec_Init");
            mp3codec_detail::Find(module, found.decInitInfo, "FH_Mp3sDec_InitInfo");
            mp3codec_detail::Find(module, found.decDecodeFrame, "FH_Mp3sDec_DecodeFrame");
            mp3codec_detail::Find(module, found.decGetInfo, "FH_Mp3sDec_GetInfo");
            mp3codec_detail::Find(module, found.decReset, "FH_Mp3sDec_Reset");
            mp3codec_detail::Find(module, found.decFree, "FH_Mp3sDec_Free");
            mp3codec_detail::Find(module, found.decSeekPoint, "FH_Mp3sDec_GetSeekPointByPercent");
            mp3codec_detail::Find(module, found.decSetEof, "FH_Mp3sDec_SetEof");
            mp3codec_detail::Find(module, found.decSeekToSample, "FH_Mp3sDec_SeekToSample");
            mp3codec_detail::Find(module, found.encOpen, "FH_Mp3sEnc_Open");
            mp3codec_detail::Find(module, found.encInit, "FH_Mp3sEnc_Init");
            mp3codec_detail::Find(module, found.encEncodeFrame, "FH_Mp3sEnc_EncodeFrame");
            mp3codec_detail::Find(module, found.encFree, "FH_Mp3sEnc_Free");
            mp3codec_detail::Find(module, found.encLibraryInfo, "FH_Mp3sEnc_GetLibraryInfo");
            mp3codec_detail::Find(module, found.encInfoFrame, "FH_Mp3sEnc_GetInfoFrame");
            if (found.DecoderComplete() && found.EncoderComplete() && found.encLibraryInfo)
                return found;
            FreeLibrary(module);
        }
        WriteLogFile("MP3 codec library MP3s_x64 not found in the program's module folders");
        return c;
    }();
    return codec;
}

void ReportMissingMp3Codec()
{
    char text[1200];
    halmora::Format(text, sizeof text, "%s\n\nCannot load mp3 codec. Please reinstall!", TheMp3sCodec().path.c_str());
    constexpr UINT kStopBox = 0x10; // an OK box with the stop sign
    MessageBoxText(text, kStopBox);
}

int64_t Mp3HeaderFrameCount(const uint8_t* bytes, int32_t count)
{
    const auto be32 = [bytes](int32_t at) {
        return static_cast<uint32_t>(bytes[at]) << 24 | static_cast<uint32_t>(bytes[at + 1]) << 16
               | static_cast<uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
    };
    // The header sits behind the frame's sync word and side information (13 to 36 bytes in).
    const auto behindSync = [bytes](int32_t at) {
        for (int32_t j = std::max(0, at - 40); j + 13 <= at; ++j)
            if (bytes[j] == 0xFF && (bytes[j + 1] & 0xE0) == 0xE0)
                return true;
        return false;
    };
    int64_t frames = -1;
    for (int32_t i = 13; i + 12 <= count; ++i)
    {
        if (!behindSync(i))
            continue;
        if (std::memcmp(bytes + i, "Xing", 4) == 0 || std::memcmp(bytes + i, "Info", 4) == 0)
            frames = (be32(i + 4) & 1) ? be32(i + 8) : -1; // flag bit 0: the frame count follows
        else if (std::memcmp(bytes + i, "VBRI", 4) == 0 && i + 18 <= count)
            frames = be32(i + 14);
    }
    return frames;
}

int64_t SkipId3v2Tag(const uint8_t* head, int32_t count)
{
    if (!head || count < 10 || head[0] != 'I' || head[1] != 'D' || head[2] != '3')
        return 0;
    int64_t size = 0;
    for (int i = 6; i < 10; ++i)
        size = (size << 7) | (head[i] & 0x7F);
    return size + 9;
}

int32_t ProbeMp3SurroundFile(const char* path, int32_t* bitrate, int32_t* sampleRate, int64_t* length)
{
    const Mp3sCodec& codec = TheMp3sCodec();
    if (!path || !codec.decInit || !codec.decInitInfo || !codec.decGetInfo || !codec.decFree)
        return 0;
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "rb"), std::fclose);
    if (!file)
        return 0;
    std::vector<uint8_t> head(mp3codec_detail::kProbeBytes);
    const size_t got = std::fread(head.data(), 1, head.size(), file.get());
    std::fseek(file.get(), 0, SEEK_END);
    const int64_t size = std::ftell(file.get());
    Mp3sDecoder* decoder = nullptr;
    if (got == 0 || codec.decInit(&decoder, 6) != kMp3sOk || !decoder)
        return 0;
    int32_t surround = 0;
    if (codec.decInitInfo(decoder, head.data(), static_cast<int32_t>(got), size, 1, 0) == kMp3sOk)
    {
        Mp3sDecInfo info{};
        codec.decGetInfo(&info, decoder);
        surround = info.streamMode == 1 || info.streamMode == 12;
        if (surround)
        {
            if (bitrate)
                *bitrate = info.bitrate;
            if (sampleRate)
                *sampleRate = info.sampleRate;
            if (length)
                *length = MsToSamplesAtRate(info.sampleRate, info.durationMs);
        }
    }
    codec.decFree(&decoder);
    return surround;
}

int32_t IsMp3SurroundFile(const char* path, int32_t* bitrate, int32_t* sampleRate, int64_t* length)
{
    if (!path || !halmora::model::IsFeatureEnabled(mp3codec_detail::kFeatureMp3Surround))
        return 0;
    std::string probe = path;
    const size_t dot = probe.find_last_of('.');
    if (dot != std::string::npos && probe.find('/', dot) == std::string::npos && strcasecmp(probe.c_str() + dot, ".HMP") == 0)
        probe = probe.substr(0, dot) + ".mp3";
    return ProbeMp3SurroundFile(probe.c_str(), bitrate, sampleRate, length);
}
} // namespace halmora::formats
