#include "formats/MpegReader.h"

#include "formats/modules/CompanionProtocol.h"
#include "osal/LogWriter.h"
#include "platform/base/WinFormat.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

namespace mpegreader_detail
{
namespace hc = halmora::companion;
constexpr uint32_t kModule = 7;
constexpr uint32_t kOpen = 33;
constexpr uint32_t kClose = 34;
constexpr uint32_t kRead = 35;
constexpr int32_t kRecordBytes = 284;
constexpr int32_t kSamplesPerFrame = 1152;
constexpr int32_t kScanWindow = 2048;
constexpr int32_t kScanStep = 2044;
} // namespace mpegreader_detail

namespace mpr = mpegreader_detail;

int32_t MpegHeaderBitrate(uint32_t header)
{
    static constexpr int32_t kV1L2[15] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384};
    static constexpr int32_t kV2L1[15] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256};
    static constexpr int32_t kV2L2[15] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    const uint32_t index = header & 15, layer = (header >> 5) & 3;
    const bool mpeg1 = (header & 0x80) != 0;
    if (index == 0 || index == 15)
        return 0;
    if (mpeg1 && layer == 2)
        return kV1L2[index];
    if (!mpeg1 && layer == 3)
        return kV2L1[index];
    if (!mpeg1 && layer == 2)
        return kV2L2[index];
    return 0;
}

CMPEGReader::~CMPEGReader() { DoClose(); }

HRESULT CMPEGReader::DoProbe(const char* path)
{
    std::lock_guard<std::mutex> hold(lock_);
    const HRESULT opened = OpenStream(path, true);
    CloseLocked();
    return opened == S_OK ? S_OK : S_FALSE;
}

int32_t CMPEGReader::CountFrames(FILE* file)
{
    if (!file || frameLength_ <= 0)
        return frameCount_;
    const long remembered = std::ftell(file);
    uint8_t head[4];
    if (std::fseek(file, static_cast<long>(firstFrame_), SEEK_SET) != 0 || std::fread(head, 1, 4, file) != 4)
        return frameCount_;
    const uint16_t w1 = static_cast<uint16_t>(head[0] | head[1] << 8 | 0x100);
    const uint16_t w2 = static_cast<uint16_t>(head[2] | head[3] << 8);
    table_.clear();
    table_.push_back(firstFrame_);
    int32_t count = 1;
    int64_t last = firstFrame_;
    std::vector<uint8_t> window(mpr::kScanWindow);
    for (int64_t offset = int64_t{firstFrame_} + 4; offset < fileSize_; offset += mpr::kScanStep)
    {
        const auto want = static_cast<size_t>(std::min<int64_t>(fileSize_ - offset, mpr::kScanWindow));
        if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0)
            break;
        const size_t got = std::fread(window.data(), 1, want, file);
        for (size_t i = 0; i + 4 <= got && i < static_cast<size_t>(mpr::kScanStep); ++i)
        {
            const uint16_t a = static_cast<uint16_t>(window[i] | window[i + 1] << 8 | 0x100);
            const uint16_t b = static_cast<uint16_t>(window[i + 2] | window[i + 3] << 8);
            const int64_t p = offset + static_cast<int64_t>(i);
            if (a == w1 && b == w2 && p - 4 < fileSize_ && p - last > frameLength_ / 2 && p <= 0xFFFFFFFFll)
            {
                table_.push_back(static_cast<uint32_t>(p));
                ++count;
                last = p;
            }
        }
        if (got < want)
            break;
    }
    frameCount_ = count;
    std::fseek(file, remembered, SEEK_SET);
    return count;
}

HRESULT CMPEGReader::OpenStream(const char* path, bool probing)
{
    namespace hc = mpr::hc;
    uint8_t record[mpr::kRecordBytes] = {};
    std::snprintf(reinterpret_cast<char*>(record), 260, "%s", path);
    struct stat st{};
    fileSize_ = ::stat(path, &st) == 0 ? st.st_size : 0;
    if (!client_.Create(0) || !client_.Open(mpr::kModule))
        return E_FAIL;
    uint32_t result = 0;
    {
        std::lock_guard<std::recursive_mutex> hold(*client_.GetLock());
        uint8_t* payload = client_.GetRequestBuffer(sizeof record, nullptr);
        if (!payload)
            return E_FAIL;
        std::memcpy(payload, record, sizeof record);
        uint8_t* area = client_.Call(mpr::kOpen, &result);
        if (!area || !result)
            return E_FAIL;
        std::memcpy(record, area + hc::kHeaderBytes, sizeof record);
    }
    const auto companionFrames = static_cast<int32_t>(hc::Get32(record, 260));
    frameLength_ = static_cast<int32_t>(hc::Get32(record, 264));
    const auto channels = static_cast<int32_t>(hc::Get32(record, 268));
    const auto total = static_cast<int32_t>(hc::Get32(record, 272));
    firstFrame_ = hc::Get32(record, 276);
    header_ = hc::Get32(record, 280);
    const uint32_t rateIndex = (header_ >> 14) & 3;
    // The companion's answer is checked like a file header: a stream we cannot describe is refused.
    if ((channels != 1 && channels != 2) || rateIndex == 3 || frameLength_ <= 0 || firstFrame_ >= fileSize_)
        return E_FAIL;
    if (!table_.empty())
        frameCount_ = static_cast<int32_t>(table_.size());
    else
        frameCount_ = companionFrames;
    if (!quickOpen_ && !probing && table_.empty())
        if (FILE* file = std::fopen(path, "rb"))
        {
            const int32_t found = CountFrames(file);
            std::fclose(file);
            if (found < companionFrames / 2)
                frameCount_ = companionFrames;
        }
    bitrate_ = 0;
    total_ = total > 0 ? total : int64_t{frameCount_} * mpr::kSamplesPerFrame;
    static constexpr int32_t kRates[3] = {44100, 48000, 32000};
    const int32_t rate = (header_ & 0x80) ? kRates[rateIndex] : kRates[rateIndex] / 2;
    format_ = {};
    format_.wFormatTag = WAVE_FORMAT_PCM;
    format_.nChannels = static_cast<WORD>(channels);
    format_.nSamplesPerSec = static_cast<DWORD>(rate);
    format_.wBitsPerSample = 16;
    format_.nBlockAlign = static_cast<WORD>(channels * 2);
    format_.nAvgBytesPerSec = format_.nSamplesPerSec * format_.nBlockAlign;
    bitrate_ = MpegHeaderBitrate(header_);
    opened_ = true;
    return S_OK;
}

HRESULT CMPEGReader::DoOpen(const char* path, const ReaderOpenOptions* options, uint32_t, WorkSimpleCallback*)
{
    std::lock_guard<std::mutex> hold(lock_);
    CloseLocked();
    if (options && options->kind == kReaderOptionFrameIndex && options->data && options->value >= 4)
    {
        const auto* entries = static_cast<const uint32_t*>(options->data);
        table_.assign(entries, entries + options->value / 4);
        frameCount_ = static_cast<int32_t>(table_.size());
    }
    return OpenStream(path, false) == S_OK ? S_OK : E_FAIL;
}

void CMPEGReader::CloseLocked()
{
    if (client_.connection())
    {
        client_.Call(mpr::kClose, nullptr);
        client_.Close();
    }
    frameCount_ = 0;
    table_.clear();
    opened_ = false;
}

HRESULT CMPEGReader::DoClose()
{
    std::lock_guard<std::mutex> hold(lock_);
    CloseLocked();
    return S_OK;
}

HRESULT CMPEGReader::DoGetFormat(AudioFormatInfo* info, uint32_t)
{
    if (!opened_)
        return E_FAIL;
    info->validMask = 0xF3;
    info->flags = ((header_ >> 10) & 3) == 1 ? 16 : 0;
    const uint32_t layer = (header_ >> 5) & 3;
    const bool mpeg1 = (header_ & 0x80) != 0;
    info->codecId = mpeg1 && layer == 2 ? 8 : !mpeg1 && layer == 3 ? 9 : !mpeg1 && layer == 2 ? 10 : 7;
    info->length = total_;
    info->format = format_;
    info->bitrate = bitrate_;
    halmora::Format(info->description, sizeof info->description, "MP2 %d Hz, %s, %d kBit/s",
                    static_cast<int32_t>(format_.nSamplesPerSec), format_.nChannels == 1 ? "Mono" : "Stereo", bitrate_);
    info->attachedKind = AFI_DATA_FRAME_INDEX;
    info->attachedSize = static_cast<uint32_t>(table_.size() * 4);
    info->attachedData = table_.empty() ? nullptr : table_.data();
    return S_OK;
}

HRESULT CMPEGReader::DoReadSamples(int64_t frame, void* buffer, int32_t* bytes, int32_t)
{
    namespace hc = mpr::hc;
    std::lock_guard<std::mutex> hold(lock_);
    const int32_t n = *bytes;
    std::memset(buffer, 0, static_cast<size_t>(n));
    if (!opened_)
        return E_FAIL;
    int64_t k = frame / mpr::kSamplesPerFrame;
    if (k > 0)
        --k;
    const uint32_t start = frameCount_ == static_cast<int32_t>(table_.size()) && k < frameCount_ ? table_[static_cast<size_t>(k)] : 0;
    std::lock_guard<std::recursive_mutex> channel(*client_.GetLock());
    uint8_t* payload = client_.GetRequestBuffer(n + 24, nullptr);
    if (!payload)
        return E_FAIL;
    hc::Put32(payload, 0, static_cast<uint32_t>(n));
    hc::Put32(payload, 4, format_.nChannels);
    hc::Put32(payload, 8, start);
    hc::Put32(payload, 12, 0);
    std::memcpy(payload + 16, &frame, 8);
    uint32_t result = 0;
    uint8_t* area = client_.Call(mpr::kRead, &result);
    if (!area)
        return E_FAIL;
    const uint32_t delivered = hc::Get32(area + hc::kHeaderBytes, 0);
    if (delivered == 0 || delivered > static_cast<uint32_t>(n))
        return E_FAIL; // past the end, or an answer that does not fit: silence, and the caller is told
    std::memcpy(buffer, area + hc::kHeaderBytes + 24, delivered);
    // The buffer holds silence after what was decoded; the count says what is audio.
    *bytes = static_cast<int32_t>(delivered);
    return static_cast<HRESULT>(result);
}

HRESULT CMPEGReader::DoGetFileTypeInfo(AudioFileTypeInfo* info)
{
    if (!opened_)
        return E_FAIL;
    const int32_t size = info->size;
    AudioFileTypeInfo record{};
    record.length = total_;
    record.dataEnd = fileSize_;
    const uint32_t layer = (header_ >> 5) & 3;
    halmora::Format(record.typeName, sizeof record.typeName, "%s%s", (header_ & 0x80) ? "MPEG 1" : "MPEG 2",
                    layer == 3 ? "  Layer 1" : layer == 2 ? "  Layer 2" : layer == 1 ? "  Layer 3" : "");
    std::memcpy(info, &record, static_cast<size_t>(std::min<int64_t>(size, sizeof record)));
    return S_OK;
}

HRESULT CMPEGReader::DoFindFrameIndex(int64_t position, int32_t* index)
{
    for (size_t i = 0; i < table_.size(); ++i)
        if (static_cast<uint32_t>(table_[i] - firstFrame_) > static_cast<uint64_t>(position))
        {
            if (index)
                *index = static_cast<int32_t>(i) - 1;
            return S_OK;
        }
    return S_FALSE;
}
