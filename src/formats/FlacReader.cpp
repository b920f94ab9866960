#include "formats/FlacReader.h"

#include "model/base/Memory.h"
#include "platform/base/WinFormat.h"

#include <FLAC++/decoder.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace flacreader_detail
{
constexpr int32_t kBufferMemType = 13;
constexpr uint32_t kMaxChannels = 8; // FLAC's own limit
constexpr int32_t kValidMask = 0x3B;
constexpr uint32_t kCodecId = 97;
// The smallest frame: header (sync, codes, number, CRC-8: 6 bytes), one constant subframe of one
// byte per channel at least, and the CRC-16.
constexpr int64_t kMinFrameBytes = 9;

int64_t FileBytes(const char* path)
{
    struct stat st;
    return stat(path, &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
}

// Noise-shaped reduction of one channel's samples when a frame is deeper than the 16-bit
// output of a shallow stream. Each reader keeps its own states: a table shared by every reader
// made the result depend on what other threads were decoding.
struct DitherState
{
    int32_t e0 = 0, e1 = 0, e2 = 0;
    uint32_t random = 0;
};

int32_t Reduce(DitherState& d, int32_t sample, uint32_t frameBits, uint32_t shift)
{
    const int64_t m = (int64_t{1} << shift) - 1;
    int64_t s = int64_t{sample} + d.e0 - d.e1 + d.e2;
    d.e2 = d.e1;
    d.e1 = d.e0 / 2;
    const uint32_t next = d.random * 1664525u + 1013904223u;
    int64_t out = s + (int64_t{1} << (shift - 1)) + (next & m) - (d.random & m);
    d.random = next;
    const int64_t lo = -(int64_t{1} << (frameBits - 1));
    const int64_t hi = -lo - 1;
    if (out > hi)
    {
        out = hi;
        s = std::min(s, hi);
    }
    if (out < lo)
    {
        out = lo;
        s = std::max(s, lo);
    }
    out &= ~m;
    d.e0 = static_cast<int32_t>(s - out);
    return static_cast<int32_t>(out >> shift);
}
} // namespace flacreader_detail

namespace frd = flacreader_detail;

class CFlacReader_Kernel : public FLAC::Decoder::File
{
public:
    CFlacReader_Kernel()
    {
        set_md5_checking(true);
        set_metadata_respond_all();
    }
    ~CFlacReader_Kernel() override { FreeBuffer(); }

    uint64_t totalSamples = 0;
    uint32_t sampleRate = 0;
    uint32_t bitsPerSample = 0;
    uint32_t channels = 0;
    uint32_t maxBlockSize = 0;
    int32_t bufferedBytes = 0;
    int32_t readOffset = 0;
    bool frameTooLarge = false;
    std::vector<std::string> comments;
    std::vector<const char*> commentList;

    bool FloatOutput() const { return bitsPerSample > 16; }
    int32_t FrameBytes() const { return static_cast<int32_t>(channels) * (FloatOutput() ? 4 : 2); }

    void ResetStream()
    {
        totalSamples = 0;
        sampleRate = bitsPerSample = channels = maxBlockSize = 0;
        bufferedBytes = readOffset = 0;
        frameTooLarge = false;
        comments.clear();
        commentList.clear();
        for (auto& d : dither_)
            d = {};
    }

    // Sized for the largest frame STREAMINFO announces (a legal frame may hold 65535 samples of
    // each of 8 channels); made at open so that reads allocate nothing.
    bool PrepareBuffer()
    {
        const int64_t want = int64_t{std::max<uint32_t>(maxBlockSize, 16)} * FrameBytes();
        if (want > bufferSize_)
        {
            FreeBuffer();
            buffer_ = static_cast<BYTE*>(MyGlobalAllocMemPtr(static_cast<int32_t>(want), frd::kBufferMemType));
            bufferSize_ = buffer_ ? static_cast<int32_t>(want) : 0;
        }
        return buffer_ != nullptr;
    }
    const BYTE* Buffer() const { return buffer_; }

protected:
    ::FLAC__StreamDecoderWriteStatus write_callback(const ::FLAC__Frame* frame,
                                                    const FLAC__int32* const samples[]) override
    {
        const uint32_t block = frame->header.blocksize;
        const uint32_t frameChannels = std::min(frame->header.channels, channels);
        const uint32_t frameBits = frame->header.bits_per_sample;
        if (!buffer_ || int64_t{block} * FrameBytes() > bufferSize_ || frameBits == 0 || frameBits > 32)
        {
            frameTooLarge = true;
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        }
        if (FloatOutput())
        {
            auto* out = reinterpret_cast<float*>(buffer_);
            const float scale = 1.0f / static_cast<float>(int64_t{1} << (frameBits - 1));
            for (uint32_t i = 0; i < block; ++i)
                for (uint32_t c = 0; c < channels; ++c)
                    *out++ = c < frameChannels ? static_cast<float>(samples[c][i]) * scale : 0.0f;
        }
        else
        {
            auto* out = reinterpret_cast<int16_t*>(buffer_);
            for (uint32_t i = 0; i < block; ++i)
                for (uint32_t c = 0; c < channels; ++c)
                {
                    const int32_t v = c < frameChannels ? samples[c][i] : 0;
                    *out++ = static_cast<int16_t>(frameBits <= 16 ? v * (1 << (16 - frameBits))
                                                                  : frd::Reduce(dither_[c], v, frameBits, frameBits - 16));
                }
        }
        if (block)
        {
            bufferedBytes = static_cast<int32_t>(block) * FrameBytes();
            readOffset = 0;
        }
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    void metadata_callback(const ::FLAC__StreamMetadata* metadata) override
    {
        if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO)
        {
            const auto& si = metadata->data.stream_info;
            sampleRate = si.sample_rate;
            bitsPerSample = si.bits_per_sample;
            channels = si.channels;
            totalSamples = si.total_samples;
            maxBlockSize = si.max_blocksize;
        }
        else if (metadata->type == FLAC__METADATA_TYPE_VORBIS_COMMENT)
        {
            // The program's narrow code page is UTF-8: the comments are kept as they stand.
            const auto& vc = metadata->data.vorbis_comment;
            comments.clear();
            for (uint32_t i = 0; i < vc.num_comments; ++i)
                comments.emplace_back(reinterpret_cast<const char*>(vc.comments[i].entry), vc.comments[i].length);
            commentList.clear();
            for (const auto& c : comments)
                commentList.push_back(c.c_str());
        }
    }

    void error_callback(::FLAC__StreamDecoderErrorStatus) override {}

private:
    void FreeBuffer()
    {
        if (buffer_)
            MyGlobalFreeMemPtr(buffer_, bufferSize_, frd::kBufferMemType);
        buffer_ = nullptr;
        bufferSize_ = 0;
    }

    BYTE* buffer_ = nullptr;
    int32_t bufferSize_ = 0;
    frd::DitherState dither_[frd::kMaxChannels];
};

CFlacReader::CFlacReader() : kernel_(std::make_unique<CFlacReader_Kernel>()) {}

CFlacReader::~CFlacReader() { DoClose(); }

HRESULT CFlacReader::DoProbe(const char* path)
{
    if (DoOpen(path, nullptr, 0, nullptr) != S_OK)
        return E_FAIL;
    DoClose();
    return S_OK;
}

HRESULT CFlacReader::DoOpen(const char* path, const ReaderOpenOptions*, uint32_t, WorkSimpleCallback*)
{
    std::lock_guard<std::mutex> hold(lock_);
    if (kernel_->get_state() != FLAC__STREAM_DECODER_UNINITIALIZED)
        kernel_->finish();
    kernel_->ResetStream();
    const std::string failure = OpenStream(path);
    if (!failure.empty())
    {
        std::fprintf(stderr, "ERROR: opening FLAC file: %s\n", failure.c_str());
        kernel_->finish();
        kernel_->ResetStream();
        return E_FAIL;
    }
    // STREAMINFO's count is a claim: never more frames than the file's bytes can hold, each
    // frame at least kMinFrameBytes long and at most the announced block size.
    const uint64_t bound = static_cast<uint64_t>(frd::FileBytes(path) / frd::kMinFrameBytes + 1)
                           * std::max<uint32_t>(kernel_->maxBlockSize, 16);
    kernel_->totalSamples = std::min(kernel_->totalSamples, bound);
    position_ = 0;
    return S_OK;
}

// Initialises the decoder and reads the metadata; empty when the stream can be decoded, else
// what failed.
std::string CFlacReader::OpenStream(const char* path)
{
    CFlacReader_Kernel& k = *kernel_;
    const FLAC__StreamDecoderInitStatus status = k.init(path);
    if (status != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return std::string("initializing decoder: ") + FLAC__StreamDecoderInitStatusString[status];
    if (!k.process_until_end_of_metadata())
        return std::string("reading metadata: ") + k.get_state().as_cstring();
    char text[160];
    if (k.channels == 0 || k.channels > frd::kMaxChannels || k.sampleRate == 0 || k.bitsPerSample < 4
        || k.bitsPerSample > 32)
    {
        halmora::Format(text, sizeof text, "STREAMINFO refused: %u channels, %u Hz, %u bits", k.channels,
                        k.sampleRate, k.bitsPerSample);
        return text;
    }
    if (!k.PrepareBuffer())
    {
        halmora::Format(text, sizeof text, "no memory for a block of %u samples", k.maxBlockSize);
        return text;
    }
    return {};
}

HRESULT CFlacReader::DoClose()
{
    std::lock_guard<std::mutex> hold(lock_);
    if (kernel_->get_state() != FLAC__STREAM_DECODER_UNINITIALIZED)
        kernel_->finish();
    return S_OK;
}

HRESULT CFlacReader::DoGetFormat(AudioFormatInfo* info, uint32_t)
{
    const CFlacReader_Kernel& k = *kernel_;
    if (!k.bitsPerSample || !k.channels || !k.sampleRate)
        return E_FAIL;
    info->validMask = frd::kValidMask;
    info->codecId = frd::kCodecId;
    info->flags = 4;
    info->length = static_cast<int64_t>(k.totalSamples);
    WAVEFORMATEX& f = info->format;
    f.wFormatTag = k.FloatOutput() ? WAVE_FORMAT_IEEE_FLOAT : WAVE_FORMAT_PCM;
    f.wBitsPerSample = k.FloatOutput() ? 32 : 16;
    f.nChannels = static_cast<WORD>(k.channels);
    f.nSamplesPerSec = k.sampleRate;
    f.nBlockAlign = static_cast<WORD>(k.FrameBytes());
    f.nAvgBytesPerSec = k.sampleRate * f.nBlockAlign;
    if (k.channels <= 2)
        halmora::Format(info->description, sizeof info->description, "%d Hz, %s, %d Bit", k.sampleRate,
                        k.channels == 1 ? "Mono" : "Stereo", k.bitsPerSample);
    else
        halmora::Format(info->description, sizeof info->description, "%d Hz, %d Ch, %d Bit", k.sampleRate,
                        k.channels, k.bitsPerSample);
    native_ = {};
    native_.wFormatTag = WAVE_FORMAT_PCM;
    native_.nChannels = static_cast<WORD>(k.channels);
    native_.nSamplesPerSec = k.sampleRate;
    native_.wBitsPerSample = static_cast<WORD>(k.bitsPerSample);
    native_.nBlockAlign = static_cast<WORD>(k.channels * ((k.bitsPerSample + 7) / 8));
    native_.nAvgBytesPerSec = k.sampleRate * native_.nBlockAlign;
    info->attachedKind = AFI_DATA_SOURCE_FORMAT;
    info->attachedSize = 18;
    info->attachedData = &native_;
    info->tags = k.commentList.empty() ? nullptr : k.commentList.data();
    info->tagCount = static_cast<int32_t>(k.commentList.size());
    return S_OK;
}

HRESULT CFlacReader::DoReadSamples(int64_t frame, void* buffer, int32_t* bytes, int32_t)
{
    std::lock_guard<std::mutex> hold(lock_);
    CFlacReader_Kernel& k = *kernel_;
    const int32_t frameBytes = k.channels ? k.FrameBytes() : 0;
    if (!frameBytes || !k.Buffer() || k.get_state() == FLAC__STREAM_DECODER_UNINITIALIZED)
    {
        *bytes = 0;
        return E_FAIL;
    }
    if (frame != position_)
    {
        k.bufferedBytes = k.readOffset = 0;
        if (k.get_state() == FLAC__STREAM_DECODER_SEEK_ERROR)
            k.flush();
        position_ = frame;
        // A seek beyond the end or into damage is a failed read, not an empty success.
        if (k.totalSamples && static_cast<uint64_t>(frame) >= k.totalSamples)
        {
            *bytes = 0;
            return E_FAIL;
        }
        if (!k.seek_absolute(static_cast<FLAC__uint64>(frame)))
        {
            k.flush();
            *bytes = 0;
            return E_FAIL;
        }
    }
    auto* out = static_cast<BYTE*>(buffer);
    const int32_t wanted = *bytes - *bytes % frameBytes;
    int32_t delivered = 0;
    while (delivered < wanted)
    {
        const int32_t take = std::min(k.bufferedBytes, wanted - delivered);
        if (take > 0)
        {
            std::memcpy(out + delivered, k.Buffer() + k.readOffset, static_cast<size_t>(take));
            delivered += take;
            k.readOffset += take;
            k.bufferedBytes -= take;
            if (!k.bufferedBytes)
                k.readOffset = 0;
            continue;
        }
        const auto state = k.get_state();
        if (state == FLAC__STREAM_DECODER_END_OF_STREAM || state == FLAC__STREAM_DECODER_ABORTED
            || k.frameTooLarge || !k.process_single())
            break;
        if (k.get_state() == FLAC__STREAM_DECODER_END_OF_STREAM && !k.bufferedBytes)
            break;
    }
    *bytes = delivered;
    position_ += delivered / frameBytes;
    return delivered > 0 ? S_OK : E_FAIL;
}
