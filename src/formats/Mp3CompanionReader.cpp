#include "formats/Mp3CompanionReader.h"

#include "formats/Id3v2Tags.h"
#include "formats/Mp3Codec.h"
#include "formats/ReaderDispatch.h"
#include "formats/modules/CompanionProtocol.h"
#include "model/base/seams/PlaybackServices.h"
#include "osal/ThreadSlots.h"
#include "osal/TimeUnits.h"
#include "osal/seams/AppServices.h"
#include "platform/msg/MessageQueue.h"
#include "platform/base/WinFormat.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace mp3companion_detail
{
namespace hc = halmora::companion;
constexpr int32_t kScanBytes = 0x80000;
constexpr int32_t kScanRecordBytes = 268;
constexpr int32_t kPrimeBytes = 16384;

// Every MP3 reader's requests go one after another, across whole reads.
std::mutex& Mp3Lock()
{
    static std::mutex lock;
    return lock;
}

int32_t HeaderBitrate(uint8_t b1, uint8_t b2)
{
    static constexpr int32_t kV1L3[15] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static constexpr int32_t kV2L23[15] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    static constexpr int32_t kV2L1[15] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256};
    const int32_t index = b2 >> 4;
    switch ((b1 >> 1) & 7)
    {
    case 5: return kV1L3[index];
    case 1:
    case 2: return kV2L23[index];
    case 3: return kV2L1[index];
    default: return 0;
    }
}
} // namespace mp3companion_detail

namespace m3c = mp3companion_detail;

bool ScanMpegFrameHeaderBytes(const uint8_t* data, int64_t size, int64_t fileSize, int64_t* length,
                              WAVEFORMATEX* format, int32_t* bitrate)
{
    int32_t headers = 0, firstRate = 0;
    for (int64_t i = 0; i < size - 4; ++i)
    {
        const uint8_t b1 = data[i + 1], b2 = data[i + 2], b3 = data[i + 3];
        if (data[i] != 0xFF || (b1 & 0xF0) != 0xF0)
            continue;
        const int32_t kind = (b1 >> 1) & 7; // version bit and layer
        if (kind != 5 && kind != 1 && kind != 2 && kind != 3)
            continue;
        const int32_t rateIndex = (b2 >> 2) & 3;
        if ((b2 >> 4) == 0 || (b2 >> 4) == 15 || rateIndex == 3)
            continue;
        if (++headers > 20)
            return false;
        static constexpr int32_t kRates[3] = {44100, 48000, 32000};
        const int32_t rate = kind == 5 ? kRates[rateIndex] : kRates[rateIndex] / 2;
        const int32_t kbits = m3c::HeaderBitrate(b1, b2);
        const WORD channels = (b3 >> 6) == 3 ? 1 : 2;
        if (format)
        {
            *format = WAVEFORMATEX{};
            format->wFormatTag = WAVE_FORMAT_PCM;
            format->nChannels = channels;
            format->nSamplesPerSec = static_cast<DWORD>(rate);
            format->wBitsPerSample = 16;
            format->nBlockAlign = static_cast<WORD>(channels * 2);
            format->nAvgBytesPerSec = format->nBlockAlign * format->nSamplesPerSec;
            format->cbSize = 18;
        }
        if (length)
            *length = int64_t{rate} * ((fileSize - i) * 8 / (int64_t{kbits} * 1000));
        if (bitrate)
            *bitrate = kbits;
        if (headers == 1)
            firstRate = rate;
        if (kbits > 80 && rate == firstRate)
            return true;
        // The walk goes on behind this frame: sync patterns inside frame data are no headers
        // (they made low-rate files look like high-rate ones).
        const int32_t padding = (b2 >> 1) & 1;
        const int32_t frameBytes = kind == 3   ? (12 * kbits * 1000 / rate + padding) * 4
                                   : kind == 1 ? 72 * kbits * 1000 / rate + padding
                                               : 144 * kbits * 1000 / rate + padding;
        if (frameBytes > 4)
            i += frameBytes - 1;
    }
    return false;
}

bool ScanMpegFrameHeaders(const char* path, int64_t* length, WAVEFORMATEX* format, int32_t* bitrate)
{
    FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f)
        return false;
    std::vector<uint8_t> head(m3c::kScanBytes);
    const auto got = static_cast<int64_t>(std::fread(head.data(), 1, head.size(), f));
    struct stat st{};
    const int64_t size = fstat(fileno(f), &st) == 0 ? st.st_size : got;
    std::fclose(f);
    return ScanMpegFrameHeaderBytes(head.data(), got, size, length, format, bitrate);
}

CMP3Reader::~CMP3Reader()
{
    DoClose();
    if (connected_)
        client_.Close();
}

HRESULT CMP3Reader::DoProbe(const char* path)
{
    if (!ScanMpegFrameHeaders(path, &lengthEstimate_, &scanned_, &bitrate_))
        return S_FALSE;
    // The tag's length is the encoder's word, better than one header's bit rate.
    if (const int64_t ms = ReadId3v2Length(path); ms > 0 && ms <= 0x7FFFFFFF && scanned_.nSamplesPerSec > 0)
        lengthEstimate_ = MsToSamplesAtRateI(static_cast<int32_t>(scanned_.nSamplesPerSec), static_cast<int32_t>(ms));
    surround_ = halmora::formats::IsMp3SurroundFile(path, nullptr, nullptr, nullptr) != 0;
    return S_OK;
}

bool CMP3Reader::BuildIndex()
{
    namespace hc = m3c::hc;
    uint8_t record[m3c::kScanRecordBytes] = {};
    std::snprintf(reinterpret_cast<char*>(record), 260, "%s", path_.c_str());
    hc::Put32(record, 260, 0);
    hc::Put32(record, 264, static_cast<uint32_t>(std::min<int64_t>(fileSize_, 0x7FFFFFFF)));
    std::lock_guard<std::mutex> mp3(m3c::Mp3Lock());
    std::lock_guard<std::recursive_mutex> hold(*client_.GetLock());
    // A first guess of the index's size; the companion answers the whole count, and a longer
    // index is asked for again in an area that holds it.
    int64_t want = m3c::kScanRecordBytes + 4 * (fileSize_ / 400 + 64);
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        int32_t capacity = 0;
        uint8_t* payload = client_.GetRequestBuffer(static_cast<int32_t>(std::min<int64_t>(want, hc::kAreaLimit - 4096)), &capacity);
        if (!payload)
            return false;
        std::memcpy(payload, record, sizeof record);
        uint32_t frames = 0;
        ++requests_;
        uint8_t* area = client_.Call(kScan, &frames);
        if (!area)
            return false;
        const int64_t needed = m3c::kScanRecordBytes + 4 * int64_t{frames};
        if (needed <= capacity)
        {
            const uint8_t* offsets = area + hc::kHeaderBytes + m3c::kScanRecordBytes;
            index_.assign(frames, 0);
            for (uint32_t i = 0; i < frames; ++i)
            {
                index_[i] = static_cast<int32_t>(hc::Get32(offsets, static_cast<int32_t>(4 * i)));
                // The companion's answer is checked like file data: offsets rise inside the file.
                if (index_[i] < 0 || index_[i] >= fileSize_ || (i > 0 && index_[i] <= index_[i - 1]))
                    return false;
            }
            return true;
        }
        want = needed;
    }
    return false;
}

// The index holds the whole frames the file has; an encoder's frame count in the header frame
// before them that is larger tells of frames lost (a cut or damaged file).
bool CMP3Reader::HeaderCountExceedsIndex()
{
    const int64_t from = std::max<int64_t>(0, index_[0] - 2048);
    std::vector<uint8_t> head(static_cast<size_t>(index_[0] - from));
    if (head.empty() || fseeko(file_, static_cast<off_t>(from), SEEK_SET) != 0
        || std::fread(head.data(), 1, head.size(), file_) != head.size())
        return false;
    const int64_t counted = halmora::formats::Mp3HeaderFrameCount(head.data(), static_cast<int32_t>(head.size()));
    return counted > static_cast<int64_t>(index_.size());
}

bool CMP3Reader::OpenDecoder()
{
    namespace hc = m3c::hc;
    // The first eight frames open the decoder; a shorter file gives what it has.
    const int64_t from = index_[0];
    const int64_t to = index_.size() > 8 ? index_[8] : fileSize_;
    const int64_t n = to - from;
    if (n <= 4 || n > m3c::kScanBytes)
        return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(n));
    if (fseeko(file_, static_cast<off_t>(from), SEEK_SET) != 0 || std::fread(bytes.data(), 1, bytes.size(), file_) != bytes.size())
        return false;
    std::lock_guard<std::mutex> mp3(m3c::Mp3Lock());
    std::lock_guard<std::recursive_mutex> hold(*client_.GetLock());
    uint8_t* payload = client_.GetRequestBuffer(static_cast<int32_t>(28 + n), nullptr);
    if (!payload)
        return false;
    std::memset(payload, 0, 28);
    hc::Put32(payload, 0, static_cast<uint32_t>(n));
    std::memcpy(payload + 28, bytes.data(), bytes.size());
    uint32_t result = 0;
    ++requests_;
    uint8_t* area = client_.Call(kOpenDecoder, &result);
    if (!area || !result)
        return false;
    const uint8_t* answer = area + hc::kHeaderBytes;
    bytesPerFrame_ = static_cast<int32_t>(hc::Get32(answer, 4));
    std::memcpy(&format_, answer + 8, 18);
    const int32_t align = format_.nBlockAlign;
    // A format we cannot deliver is refused like a bad header.
    return format_.wFormatTag == WAVE_FORMAT_PCM && format_.wBitsPerSample == 16
           && (format_.nChannels == 1 || format_.nChannels == 2) && align == format_.nChannels * 2
           && bytesPerFrame_ > 0 && bytesPerFrame_ % align == 0 && bytesPerFrame_ <= 1152 * 4;
}

// The main frame's command that stops output (posted from threads that must not stop it).
constexpr WPARAM kMp3StopCommand = 33965;

HRESULT CMP3Reader::DoOpen(const char* path, const ReaderOpenOptions* options, uint32_t, WorkSimpleCallback*)
{
    if (open_)
        return E_FAIL;
    if (!connected_)
    {
        if (!client_.Create(0) || !client_.Open(kModule))
            return E_FAIL;
        connected_ = true;
    }
    file_ = std::fopen(path, "rb");
    if (!file_)
        return E_FAIL;
    struct stat st{};
    fileSize_ = fstat(fileno(file_), &st) == 0 ? st.st_size : 0;
    path_ = path;
    surround_ = halmora::formats::IsMp3SurroundFile(path, nullptr, nullptr, nullptr) != 0;
    // Scanned again: the reader may have probed another file.
    if (!ScanMpegFrameHeaders(path, &lengthEstimate_, &scanned_, &bitrate_))
    {
        DoClose();
        return E_FAIL;
    }
    const int32_t scannedBitrate = bitrate_;
    bool indexed = false;
    if (options && options->kind == kReaderOptionFrameIndex && options->data && options->value >= 4)
    {
        index_.resize(static_cast<size_t>(options->value / 4));
        std::memcpy(index_.data(), options->data, index_.size() * 4);
        indexed = std::is_sorted(index_.begin(), index_.end()) && index_.front() >= 0 && index_.back() < fileSize_;
    }
    if (!indexed)
    {
        // The scan reads the whole file through the companion: output stops first (directly on a
        // user thread, through the main frame's stop command from an audio thread) and the wait
        // window says why the program waits.
        if (halmora::seams::Playback().isPlaying())
        {
            if (GetCurrentThreadSlot() == 0)
                halmora::seams::Playback().stopOutput(17);
            else if (const HWND frame = halmora::seams::App().mainFrameWindow())
                PostMessageA(frame, WM_COMMAND, kMp3StopCommand, 0);
        }
        halmora::seams::App().pleaseWait(true);
        const bool built = BuildIndex();
        halmora::seams::App().pleaseWait(false);
        if (!built)
        {
            DoClose();
            return E_FAIL;
        }
    }
    if (index_.size() <= 2 || !OpenDecoder())
    {
        DoClose();
        return E_FAIL;
    }
    damaged_ = HeaderCountExceedsIndex();
    bitrate_ = scannedBitrate;
    open_ = true;
    std::vector<uint8_t> prime(m3c::kPrimeBytes);
    int32_t bytes = m3c::kPrimeBytes;
    std::lock_guard<std::mutex> mp3(m3c::Mp3Lock());
    if (ReadLocked(0, prime.data(), &bytes, true) != S_OK || bytes <= 0)
    {
        open_ = false;
        DoClose();
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CMP3Reader::DoClose()
{
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
    index_.clear();
    input_.clear();
    input_.shrink_to_fit();
    block_.clear();
    block_.shrink_to_fit();
    cacheStart_ = cacheBytes_ = -1;
    cacheOffset_ = 0;
    open_ = formatAsked_ = damaged_ = false;
    bytesPerFrame_ = 0;
    format_ = WAVEFORMATEX{};
    fileSize_ = 0;
    return S_OK;
}

HRESULT CMP3Reader::DoGetFormat(AudioFormatInfo* info, uint32_t)
{
    if (open_ && !formatAsked_)
    {
        // The own decoder reads the stream's real bit rate (the scan saw one header).
        formatAsked_ = true;
        std::unique_ptr<AudioReader2> own(CreateAudioReader(path_.c_str(), nullptr, true, false));
        AudioFormatInfo ownInfo{};
        if (own && own->Probe(path_.c_str()) == S_OK && own->Open(path_.c_str(), nullptr, 0, nullptr) == S_OK
            && own->GetFormat(&ownInfo, 1) == S_OK && (ownInfo.validMask & AFI_BITRATE_VALID))
            bitrate_ = ownInfo.bitrate;
    }
    info->codecId = surround_ ? 11 : 1;
    info->bitrate = bitrate_;
    if (open_)
    {
        info->validMask = 0xFB;
        info->flags = damaged_ ? AFI_FLAG_DAMAGED : 0;
        info->format = format_;
        info->length = static_cast<int64_t>(index_.size()) * bytesPerFrame_ / format_.nBlockAlign;
        info->attachedKind = AFI_DATA_FRAME_INDEX;
        info->attachedSize = static_cast<uint32_t>(index_.size() * 4);
        info->attachedData = index_.data();
    }
    else
    {
        if (scanned_.nSamplesPerSec == 0)
            return E_FAIL;
        info->validMask = 0xB3;
        info->format = scanned_;
        info->length = lengthEstimate_;
    }
    halmora::Format(info->description, sizeof info->description, "%d Hz, %s, %d kBit/s",
                    static_cast<int>(info->format.nSamplesPerSec),
                    surround_ ? "6 ch" : (info->format.nChannels == 1 ? "Mono" : "Stereo"), bitrate_);
    return S_OK;
}

int64_t CMP3Reader::FrameOffset(int64_t frame) const
{
    // One past the last frame is the file's end: the last frame is decoded too.
    return frame < static_cast<int64_t>(index_.size()) ? index_[static_cast<size_t>(frame)] : fileSize_;
}

HRESULT CMP3Reader::ReadLocked(int64_t position, uint8_t* destination, int32_t* bytes, bool prime)
{
    namespace hc = m3c::hc;
    const int64_t b = format_.nBlockAlign, F = bytesPerFrame_, N = static_cast<int64_t>(index_.size());
    const int64_t n = *bytes - *bytes % b;
    if (!open_ || b <= 0 || F <= 0 || n <= 0)
        return E_FAIL;
    const int64_t f = std::max<int64_t>(position * b / F - 6, 0);
    if (f >= N)
        return E_FAIL;
    int64_t g = std::max<int64_t>(n / F + 10, 16);
    g = std::min(g, N - f);
    if (cacheStart_ >= 0 && cacheBytes_ > 0 && position >= cacheStart_ && (position - cacheStart_) * b + n <= cacheBytes_)
    {
        std::memcpy(destination, block_.data() + cacheOffset_ + b * (position - cacheStart_), static_cast<size_t>(n));
        *bytes = static_cast<int32_t>(n);
        return S_OK;
    }
    const int64_t span = FrameOffset(f + g) - FrameOffset(f);
    if (span > kSpanLimit)
    {
        std::memset(destination, 0, static_cast<size_t>(*bytes));
        return S_OK;
    }
    cacheStart_ = cacheBytes_ = -1;
    const int64_t capacity = g * F * 2;
    if (static_cast<int64_t>(input_.size()) < span)
        input_.resize(static_cast<size_t>(span));
    if (static_cast<int64_t>(block_.size()) < capacity)
        block_.resize(static_cast<size_t>(capacity));
    if (span <= 4 || fseeko(file_, static_cast<off_t>(FrameOffset(f)), SEEK_SET) != 0
        || std::fread(input_.data(), 1, static_cast<size_t>(span), file_) != static_cast<size_t>(span))
        return E_FAIL;
    std::memset(block_.data(), 0, static_cast<size_t>(g * F));
    const int64_t outAt = 12 + ((span + 4) & ~int64_t{3});
    uint32_t t = 0;
    {
        std::lock_guard<std::recursive_mutex> hold(*client_.GetLock());
        int32_t room = 0;
        uint8_t* payload = client_.GetRequestBuffer(static_cast<int32_t>(outAt + capacity), &room);
        if (!payload || room < outAt + capacity)
            return E_FAIL;
        hc::Put32(payload, 0, static_cast<uint32_t>(span));
        hc::Put32(payload, 4, static_cast<uint32_t>(capacity));
        hc::Put32(payload, 8, static_cast<uint32_t>(g));
        std::memcpy(payload + 12, input_.data(), static_cast<size_t>(span));
        ++requests_;
        uint8_t* area = client_.Call(kDecode, &t);
        if (!area)
            return E_FAIL;
        const uint8_t* answer = area + hc::kHeaderBytes;
        // The companion's counts are bounded by what was asked for.
        t = static_cast<uint32_t>(std::min<int64_t>(t, g));
        const int64_t decoded = std::min<int64_t>({hc::Get32(answer, 4), capacity, int64_t{t} * F});
        std::memcpy(block_.data(), answer + outAt, static_cast<size_t>(std::max<int64_t>(decoded, 0)));
    }
    std::memset(destination, 0, static_cast<size_t>(*bytes));
    cacheStart_ = position;
    cacheOffset_ = position * b - F * f;
    cacheBytes_ = int64_t{t} * F - cacheOffset_;
    int64_t delivered = 0;
    if (cacheBytes_ > 0)
    {
        delivered = std::min(cacheBytes_, n);
        std::memcpy(destination, block_.data() + cacheOffset_, static_cast<size_t>(delivered));
    }
    *bytes = static_cast<int32_t>(delivered);
    if (prime && t == 0)
        return S_FALSE;
    // Past the stream's end nothing is delivered: a failure, as every reader reports it.
    return delivered > 0 ? S_OK : E_FAIL;
}

HRESULT CMP3Reader::DoReadSamples(int64_t frame, void* buffer, int32_t* bytes, int32_t extra)
{
    std::lock_guard<std::mutex> mp3(m3c::Mp3Lock());
    return ReadLocked(frame, static_cast<uint8_t*>(buffer), bytes, extra != 0);
}
