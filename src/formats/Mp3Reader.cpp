#include "formats/Mp3Reader.h"

#include "formats/Mp3CompanionReader.h"

#include "formats/FormatsPending.h"
#include "formats/Mp3Codec.h"
#include "dsp/DitherConvert.h"
#include "osal/LogWriter.h"
#include "osal/TimeUnits.h"
#include "platform/base/WinFormat.h"
#include "platform/kernel/Threads.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace mp3reader_detail
{
constexpr int32_t kSamplesPerFrame = 1152;
// Below this many unread input bytes the buffer is topped up before decoding on.
constexpr int32_t kRefillBelow = 1000;
// Calls in a row that neither consume nor produce before a read gives up.
constexpr int32_t kStallLimit = 3;
// The densest MPEG audio frame (layer II or III of MPEG-2 at 8 kbit/s and 24 kHz): 24 samples a
// byte. No stream delivers more frames than its bytes hold at that density.
constexpr int64_t kMaxSamplesPerByte = 24;

bool IsCacheThread()
{
    thread_local int8_t cache = -1;
    if (cache < 0)
        cache = halmora::kernel::GetThreadName(GetCurrentThreadId()) == "Cache" ? 1 : 0;
    return cache == 1;
}
} // namespace mp3reader_detail

namespace mrd = mp3reader_detail;
using halmora::formats::TheMp3sCodec;

struct CFHMP3Reader::State
{
    std::mutex lock;
    Mp3sDecoder* decoder = nullptr;
    Mp3sDecInfo info{};
    FILE* file = nullptr;
    int64_t dataStart = 0;
    int64_t fileSize = 0;
    int64_t nextRead = 0;  // file offset of the byte after the input buffer's end
    int32_t inputAt = 0;   // first unconsumed byte of the input buffer
    int32_t inputFill = 0;
    int32_t stagedAt = 0;  // first staged sample not yet delivered
    int32_t staged = 0;    // staged samples not yet delivered
    int32_t discard = 0;   // decoded frames still to drop after a seek
    int64_t current = 0;   // sample frames delivered so far (the next read's frame)
    int64_t length = 0;
    bool counted = false; // the length is the encoder's frame count, not an estimate
    int32_t channels = 0;
    std::vector<uint8_t> input = std::vector<uint8_t>(CFHMP3Reader::kInputBytes);
    std::vector<float> staging = std::vector<float>(CFHMP3Reader::kStagingSamples);
    std::vector<float> decoded = std::vector<float>(CFHMP3Reader::kStagingSamples);

    void Release()
    {
        if (decoder)
            TheMp3sCodec().decFree(&decoder);
        decoder = nullptr;
        if (file)
            std::fclose(file);
        file = nullptr;
        inputAt = inputFill = staged = stagedAt = discard = 0;
        current = length = 0;
        counted = false;
    }

    bool Refill()
    {
        if (inputAt > 0)
        {
            std::memmove(input.data(), input.data() + inputAt, static_cast<size_t>(inputFill - inputAt));
            inputFill -= inputAt;
            inputAt = 0;
        }
        const int64_t room = std::min<int64_t>(CFHMP3Reader::kInputBytes - inputFill, fileSize - nextRead);
        if (room <= 0)
            return false;
        if (std::fseek(file, static_cast<long>(nextRead), SEEK_SET) != 0)
            return false;
        const size_t got = std::fread(input.data() + inputFill, 1, static_cast<size_t>(room), file);
        inputFill += static_cast<int32_t>(got);
        nextRead += static_cast<int64_t>(got);
        return got > 0;
    }

    HRESULT Open(const char* path)
    {
        const auto& codec = TheMp3sCodec();
        if (!codec.DecoderComplete())
        {
            halmora::formats::ReportMissingMp3Codec();
            return E_FAIL;
        }
        if (!decoder && (codec.decInit(&decoder, 0) != kMp3sOk || !decoder))
            return E_FAIL;
        file = std::fopen(path, "rb");
        if (!file || std::fseek(file, 0, SEEK_END) != 0)
            return E_FAIL;
        fileSize = std::ftell(file);
        uint8_t head[10] = {};
        std::rewind(file);
        const size_t got = std::fread(head, 1, sizeof head, file);
        dataStart = std::min(halmora::formats::SkipId3v2Tag(head, static_cast<int32_t>(got)), fileSize);
        nextRead = dataStart;
        inputAt = inputFill = 0;
        if (!Refill()
            || codec.decInitInfo(decoder, input.data(), inputFill, fileSize - dataStart, 0, 0) != kMp3sOk)
            return E_FAIL;
        codec.decGetInfo(&info, decoder);
        if (info.sampleRate <= 0)
            return E_FAIL;
        const int64_t exact = static_cast<int64_t>(uint64_t{info.framesHigh} << 32 | info.framesLow);
        length = exact > 0 ? exact : MsToSamplesAtRateI(info.sampleRate, info.durationMs);
        // A frame count in the stream's header is a claim: never more than the bytes can hold.
        const int64_t bound = (fileSize - dataStart) * mrd::kMaxSamplesPerByte + mrd::kSamplesPerFrame;
        counted = exact > 0 && halmora::formats::Mp3HeaderFrameCount(input.data(), std::min(inputFill, 200)) >= 0;
        length = std::clamp<int64_t>(length, 0, bound);
        channels = info.channels == 1 || info.channels == 2 ? info.channels : 1;
        staged = stagedAt = discard = 0;
        current = 0;
        return S_OK;
    }

    void Seek(int64_t position)
    {
        const auto& codec = TheMp3sCodec();
        staged = stagedAt = 0;
        inputAt = inputFill = 0;
        if (position == 0)
        {
            // The start is decoded as on the first read, from a fresh decoder.
            codec.decReset(decoder);
            nextRead = dataStart;
            discard = 0;
            current = 0;
            return;
        }
        int64_t feedOffset = 0;
        if (codec.decSeekToSample && codec.decSeekToSample(decoder, position, &feedOffset) == kMp3sOk)
        {
            // The codec lands on the sample itself: nothing to drop.
            nextRead = dataStart + std::clamp<int64_t>(feedOffset, 0, fileSize - dataStart);
            discard = 0;
            current = position;
            return;
        }
        const int64_t backOff = int64_t{channels} * mrd::kSamplesPerFrame;
        int64_t target = position;
        discard = 0;
        if (position >= backOff)
        {
            target = position - backOff;
            discard = 2;
        }
        const float percent = static_cast<float>(static_cast<double>(target) / static_cast<double>(length) * 100.0);
        nextRead = dataStart + std::clamp<int64_t>(codec.decSeekPoint(decoder, percent), 0, fileSize - dataStart);
        current = position;
        staged = stagedAt = 0;
        inputAt = inputFill = 0;
        codec.decReset(decoder);
    }

    // Delivers up to `wanted` samples from the staging area; the count given.
    int32_t TakeStaged(int16_t* out, int32_t wanted)
    {
        const int32_t n = std::min(wanted, staged);
        if (n > 0)
        {
            halmora::FileFloatTo16(nullptr, out, staging.data() + stagedAt, n);
            stagedAt += n;
            staged -= n;
        }
        return n;
    }

    // Decodes `samples` samples (whole frames) from `position` into `out`; the samples delivered.
    int32_t Decode(int64_t position, int16_t* out, int32_t samples)
    {
        const auto& codec = TheMp3sCodec();
        if (position != current && length > 0)
            Seek(position);
        int32_t done = TakeStaged(out, samples);
        int32_t stalls = 0;
        bool eofTold = false;
        while (done < samples && stalls < mrd::kStallLimit)
        {
            if (inputFill - inputAt < mrd::kRefillBelow)
                Refill();
            const int32_t available = inputFill - inputAt;
            if (available == 0 && nextRead >= fileSize && !eofTold && codec.decSetEof)
            {
                codec.decSetEof(decoder);
                eofTold = true;
            }
            int32_t consumed = 0, produced = 0, extra = 0, auxCapacity = 0;
            const int32_t rc = codec.decDecodeFrame(decoder, input.data() + inputAt, available, &consumed,
                                                    decoded.data(), kStagingSamples, &produced, &extra, nullptr,
                                                    nullptr, nullptr, &auxCapacity);
            consumed = std::clamp(consumed, 0, available);
            produced = std::clamp(produced, 0, kStagingSamples);
            inputAt += consumed;
            if (rc == kMp3sEndOfStream)
                break;
            if (consumed == 0 && produced == 0)
            {
                if (available == 0 && nextRead >= fileSize)
                    break; // the end of the file
                ++stalls;
                if (rc == kMp3sFailed)
                {
                    // A broken decoder starts afresh on the bytes that follow.
                    codec.decFree(&decoder);
                    if (codec.decInit(&decoder, 0) != kMp3sOk || !decoder)
                        break;
                    if (available > 0)
                        codec.decInitInfo(decoder, input.data() + inputAt, available, fileSize - dataStart, 0, 0);
                }
                continue;
            }
            stalls = 0;
            if (produced == 0)
                continue;
            if (discard > 0)
            {
                --discard;
                continue;
            }
            const int32_t direct = std::min(produced, samples - done);
            halmora::FileFloatTo16(nullptr, out + done, decoded.data(), direct);
            done += direct;
            if (produced > direct)
            {
                std::copy(decoded.begin() + direct, decoded.begin() + produced, staging.begin());
                stagedAt = 0;
                staged = produced - direct;
            }
        }
        current = position + done / channels;
        return done;
    }
};

CFHMP3Reader::CFHMP3Reader()
{
    for (auto& s : states_)
        s = std::make_unique<State>();
}

CFHMP3Reader::~CFHMP3Reader() { DoClose(); }

HRESULT CFHMP3Reader::DoProbe(const char* path)
{
    const HRESULT result = DoOpen(path, nullptr, 0, nullptr);
    DoClose();
    return result;
}

HRESULT CFHMP3Reader::DoOpen(const char* path, const ReaderOpenOptions*, uint32_t flags, WorkSimpleCallback*)
{
    DoClose();
    // Bit 0 asks for the stream mode of the codec preview, which decodes bytes handed in with
    // each read; that preview is not part of this program yet.
    if (flags & 1)
        return E_NOTIMPL;
    HRESULT result = S_OK;
    for (auto& s : states_)
    {
        std::lock_guard<std::mutex> hold(s->lock);
        result = s->Open(path);
        if (result != S_OK)
            break;
    }
    if (result != S_OK)
    {
        DoClose();
        return result;
    }
    const State& s = *states_[1];
    bitrate_ = s.info.bitrate;
    channelMode_ = s.info.channelMode;
    channels_ = s.channels;
    sampleRate_ = s.info.sampleRate;
    length_ = s.length;
    lengthCounted_ = s.counted;
    surround_ = halmora::formats::IsMp3SurroundFile(path, nullptr, nullptr, nullptr) != 0;
    open_ = true;
    return S_OK;
}

HRESULT CFHMP3Reader::DoClose()
{
    for (auto& s : states_)
    {
        std::lock_guard<std::mutex> hold(s->lock);
        s->Release();
    }
    open_ = false;
    return S_OK;
}

HRESULT CFHMP3Reader::DoGetFormat(AudioFormatInfo* info, uint32_t)
{
    if (!info)
        return E_POINTER;
    *info = AudioFormatInfo{};
    if (!open_ || bitrate_ <= 0)
        return E_FAIL;
    // The length is exact only where the encoder counted the frames; else it is an estimate
    // from the bit rate.
    info->validMask = lengthCounted_ ? 0xBB : 0xBB & ~AFI_LENGTH_EXACT;
    info->codecId = surround_ ? 11 : 1;
    info->flags = 32;
    info->length = length_;
    const WORD channels = static_cast<WORD>(std::min(channels_, 2));
    info->format.wFormatTag = WAVE_FORMAT_PCM;
    info->format.nChannels = channels;
    info->format.nSamplesPerSec = static_cast<DWORD>(sampleRate_);
    info->format.wBitsPerSample = 16;
    info->format.nBlockAlign = static_cast<WORD>(channels * 2);
    info->format.nAvgBytesPerSec = info->format.nSamplesPerSec * info->format.nBlockAlign;
    info->bitrate = bitrate_ / 1000;
    halmora::Format(info->description, sizeof info->description, "%d Hz, %s, %d kBit/s", sampleRate_,
                    surround_ ? "6 ch" : (channelMode_ == 1 ? "Mono" : "Stereo"), bitrate_ / 1000);
    return S_OK;
}

HRESULT CFHMP3Reader::DoReadSamples(int64_t frame, void* buffer, int32_t* bytes, int32_t)
{
    if (!open_)
        return E_FAIL;
    State& s = *states_[mrd::IsCacheThread() ? 0 : 1];
    std::lock_guard<std::mutex> hold(s.lock);
    if (!s.decoder || !s.file)
        return E_FAIL;
    const int32_t blockAlign = s.channels * 2;
    const int32_t samples = *bytes / blockAlign * s.channels;
    auto* out = static_cast<int16_t*>(buffer);
    const int32_t done = samples > 0 ? s.Decode(frame, out, samples) : 0;
    // What the stream did not have is silence: the caller's buffer is never left half old.
    std::fill(out + done, out + samples, int16_t{0});
    *bytes = done * 2;
    return done > 0 ? S_OK : E_FAIL;
}

AudioReader2* CreateMp3Reader(bool ownDecoder)
{
    // Files the companion process's reader refuses are decoded here (the dispatch's second attempt).
    if (ownDecoder)
        return new CFHMP3Reader;
    return new CMP3Reader;
}
