// Conversion streams of the ACM stand-in: PCM to PCM through libswresample, decoding of the
// codec tags to 16-bit PCM and encoding 16-bit PCM to them through libavcodec.
#include "platform/acm/AcmInternal.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <set>

namespace halmora::acm::detail
{
namespace
{
constexpr WORD kTagAdpcm = 0x0002;
constexpr WORD kTagMpegAudio = 0x0050;
constexpr WORD kTagLayer3 = 0x0055;

AVCodecID CodecOfTag(WORD tag)
{
    switch (tag)
    {
    case kTagAdpcm: return AV_CODEC_ID_ADPCM_MS;
    case WAVE_FORMAT_IMA_ADPCM: return AV_CODEC_ID_ADPCM_IMA_WAV;
    case WAVE_FORMAT_ALAW: return AV_CODEC_ID_PCM_ALAW;
    case WAVE_FORMAT_MULAW: return AV_CODEC_ID_PCM_MULAW;
    case WAVE_FORMAT_GSM610: return AV_CODEC_ID_GSM_MS;
    case kTagMpegAudio: return AV_CODEC_ID_MP2;
    case kTagLayer3: return AV_CODEC_ID_MP3;
    default: return AV_CODEC_ID_NONE;
    }
}

// How the bytes of a PCM format map onto a sample format of libswresample. 24-bit values are
// widened to 32 bits (and packed again) around it.
struct PcmShape
{
    AVSampleFormat format = AV_SAMPLE_FMT_NONE;
    int32_t bytes = 0;      // bytes of one stored value
    bool packed24 = false;
};

PcmShape ShapeOf(const WAVEFORMATEX* f)
{
    PcmShape s;
    const WORD tag = EffectiveTag(f);
    const int32_t bits = f->wBitsPerSample;
    if (f->nChannels == 0 || f->nBlockAlign == 0 || f->nBlockAlign % f->nChannels != 0)
        return s;
    s.bytes = f->nBlockAlign / f->nChannels;
    if (tag == WAVE_FORMAT_IEEE_FLOAT)
        s.format = s.bytes == 4 ? AV_SAMPLE_FMT_FLT : s.bytes == 8 ? AV_SAMPLE_FMT_DBL : AV_SAMPLE_FMT_NONE;
    else if (tag == WAVE_FORMAT_PCM && bits > 0 && bits <= s.bytes * 8)
    {
        s.format = s.bytes == 1 ? AV_SAMPLE_FMT_U8
                   : s.bytes == 2 ? AV_SAMPLE_FMT_S16
                   : s.bytes == 3 || s.bytes == 4 ? AV_SAMPLE_FMT_S32
                                                  : AV_SAMPLE_FMT_NONE;
        s.packed24 = s.bytes == 3;
    }
    return s;
}

struct SwrDeleter
{
    void operator()(SwrContext* s) const { swr_free(&s); }
};
struct CodecDeleter
{
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct ParserDeleter
{
    void operator()(AVCodecParserContext* p) const { av_parser_close(p); }
};
struct FrameDeleter
{
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter
{
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FifoDeleter
{
    void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
};

std::unique_ptr<SwrContext, SwrDeleter> MakeSwr(int32_t inChannels, AVSampleFormat inFormat, int32_t inRate,
                                                int32_t outChannels, AVSampleFormat outFormat, int32_t outRate)
{
    AVChannelLayout in{}, out{};
    av_channel_layout_default(&in, inChannels);
    av_channel_layout_default(&out, outChannels);
    SwrContext* swr = nullptr;
    const bool ok = swr_alloc_set_opts2(&swr, &out, outFormat, outRate, &in, inFormat, inRate, 0, nullptr) >= 0 && swr
                    && swr_init(swr) >= 0;
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&out);
    if (!ok)
    {
        swr_free(&swr);
        return nullptr;
    }
    return std::unique_ptr<SwrContext, SwrDeleter>(swr);
}
} // namespace

// One conversion; its output collects in `pending` until the caller takes it.
class Converter
{
public:
    virtual ~Converter() = default;
    // Converts `n` bytes (whole source blocks unless the converter buffers partial ones);
    // `end` flushes.
    virtual bool Feed(const BYTE* source, DWORD n, bool end) = 0;
    virtual void Reset() = 0;
    // Bytes of a whole source block.
    DWORD sourceAlign = 1;
    int32_t driver = 0;
    FormatBytes source, destination;
    std::vector<BYTE> pending;
    size_t pendingStart = 0;
    bool ended = false; // the last conversion ended the stream; a second end adds nothing

    const WAVEFORMATEX* Src() const { return reinterpret_cast<const WAVEFORMATEX*>(source.data()); }
    const WAVEFORMATEX* Dst() const { return reinterpret_cast<const WAVEFORMATEX*>(destination.data()); }
    size_t PendingBytes() const { return pending.size() - pendingStart; }
    void ClearPending()
    {
        pending.clear();
        pendingStart = 0;
    }
    void Append(const BYTE* data, size_t n)
    {
        if (pendingStart > 0 && pendingStart == pending.size())
            ClearPending();
        pending.insert(pending.end(), data, data + n);
    }
};

namespace
{
// Interleaved samples of a stored PCM format into libswresample's view and back.
class PcmSide
{
public:
    PcmShape shape;
    int32_t channels = 0;
    std::vector<int32_t> wide; // 24-bit values widened

    const uint8_t* In(const BYTE* data, int32_t frames)
    {
        if (!shape.packed24)
            return data;
        wide.resize(static_cast<size_t>(frames) * channels);
        for (size_t i = 0; i < wide.size(); ++i)
        {
            const BYTE* p = data + 3 * i;
            wide[i] = static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16
                                           | static_cast<uint32_t>(p[2]) << 24);
        }
        return reinterpret_cast<const uint8_t*>(wide.data());
    }
    // Appends `frames` converted frames from `data` (in the widened view) to `out`.
    void Out(const uint8_t* data, int32_t frames, Converter* out)
    {
        if (!shape.packed24)
        {
            out->Append(data, static_cast<size_t>(frames) * channels * shape.bytes);
            return;
        }
        const auto* v = reinterpret_cast<const int32_t*>(data);
        const size_t n = static_cast<size_t>(frames) * channels;
        std::vector<BYTE> packed(n * 3);
        for (size_t i = 0; i < n; ++i)
        {
            const auto u = static_cast<uint32_t>(v[i]);
            packed[3 * i] = static_cast<BYTE>(u >> 8);
            packed[3 * i + 1] = static_cast<BYTE>(u >> 16);
            packed[3 * i + 2] = static_cast<BYTE>(u >> 24);
        }
        out->Append(packed.data(), packed.size());
    }
};

// Runs `frames` frames through the resampler and appends what it gives.
bool Resample(SwrContext* swr, const uint8_t* in, int32_t frames, AVSampleFormat outFormat, int32_t outChannels,
              std::vector<uint8_t>& scratch, const std::function<void(const uint8_t*, int32_t)>& emit)
{
    const int room = swr_get_out_samples(swr, frames) + 64;
    scratch.resize(static_cast<size_t>(room) * outChannels * av_get_bytes_per_sample(outFormat));
    uint8_t* outPlanes[1] = {scratch.data()};
    const uint8_t* inPlanes[1] = {in};
    const int got = swr_convert(swr, outPlanes, room, in ? inPlanes : nullptr, in ? frames : 0);
    if (got < 0)
        return false;
    if (got > 0)
        emit(scratch.data(), got);
    return true;
}

class PcmConverter : public Converter
{
public:
    bool Init()
    {
        in_.shape = ShapeOf(Src());
        out_.shape = ShapeOf(Dst());
        in_.channels = Src()->nChannels;
        out_.channels = Dst()->nChannels;
        if (in_.shape.format == AV_SAMPLE_FMT_NONE || out_.shape.format == AV_SAMPLE_FMT_NONE)
            return false;
        sourceAlign = Src()->nBlockAlign;
        return Open();
    }
    bool Feed(const BYTE* data, DWORD n, bool end) override
    {
        const auto frames = static_cast<int32_t>(n / sourceAlign);
        auto emit = [this](const uint8_t* d, int32_t f) { out_.Out(d, f, this); };
        if (frames > 0 && !Resample(swr_.get(), in_.In(data, frames), frames, out_.shape.format, out_.channels, scratch_, emit))
            return false;
        if (end && !Resample(swr_.get(), nullptr, 0, out_.shape.format, out_.channels, scratch_, emit))
            return false;
        return true;
    }
    void Reset() override
    {
        ClearPending();
        Open();
    }

private:
    bool Open()
    {
        swr_ = MakeSwr(in_.channels, in_.shape.format, static_cast<int32_t>(Src()->nSamplesPerSec), out_.channels,
                       out_.shape.format, static_cast<int32_t>(Dst()->nSamplesPerSec));
        return swr_ != nullptr;
    }
    PcmSide in_, out_;
    std::unique_ptr<SwrContext, SwrDeleter> swr_;
    std::vector<uint8_t> scratch_;
};

// Sets up a codec context from a wave format (its extra bytes as the codec's extradata).
bool ConfigureFromWave(AVCodecContext* ctx, const WAVEFORMATEX* w)
{
    ctx->sample_rate = static_cast<int>(w->nSamplesPerSec);
    av_channel_layout_uninit(&ctx->ch_layout);
    av_channel_layout_default(&ctx->ch_layout, w->nChannels);
    ctx->block_align = w->nBlockAlign;
    ctx->bit_rate = static_cast<int64_t>(w->nAvgBytesPerSec) * 8;
    ctx->bits_per_coded_sample = w->wBitsPerSample;
    if (w->cbSize > 0)
    {
        ctx->extradata = static_cast<uint8_t*>(av_mallocz(w->cbSize + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!ctx->extradata)
            return false;
        std::memcpy(ctx->extradata, reinterpret_cast<const BYTE*>(w) + sizeof(WAVEFORMATEX), w->cbSize);
        ctx->extradata_size = w->cbSize;
    }
    return true;
}

// A codec tag to 16-bit PCM (any rate the destination asks for).
class Decoder : public Converter
{
public:
    bool Init()
    {
        tag_ = EffectiveTag(Src());
        const AVCodec* codec = avcodec_find_decoder(CodecOfTag(tag_));
        if (!codec)
            return false;
        codec_ = codec;
        frame_.reset(av_frame_alloc());
        packet_.reset(av_packet_alloc());
        parsed_ = tag_ == kTagMpegAudio || tag_ == kTagLayer3;
        sourceAlign = parsed_ ? 1 : std::max<DWORD>(Src()->nBlockAlign, 1);
        // Logarithmic PCM has one-sample blocks: several go into one packet.
        groupBlocks_ = tag_ == WAVE_FORMAT_ALAW || tag_ == WAVE_FORMAT_MULAW ? 4096 : 1;
        return frame_ && packet_ && Open();
    }
    bool Feed(const BYTE* data, DWORD n, bool end) override
    {
        if (parsed_)
        {
            // The parser reads up to AV_INPUT_BUFFER_PADDING_SIZE bytes past its input: it gets
            // a padded copy (the buffer only grows, so steady conversions do not allocate).
            if (padded_.size() < static_cast<size_t>(n) + AV_INPUT_BUFFER_PADDING_SIZE)
                padded_.resize(static_cast<size_t>(n) + AV_INPUT_BUFFER_PADDING_SIZE);
            if (n > 0)
                std::memcpy(padded_.data(), data, n);
            std::memset(padded_.data() + n, 0, AV_INPUT_BUFFER_PADDING_SIZE);
            data = padded_.data();
            while (n > 0 || end)
            {
                uint8_t* out = nullptr;
                int outSize = 0;
                const int used = av_parser_parse2(parser_.get(), ctx_.get(), &out, &outSize, n ? data : nullptr,
                                                  static_cast<int>(n), AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
                if (used < 0)
                    return false;
                data += used;
                n -= static_cast<DWORD>(used);
                if (outSize > 0 && !Send(out, outSize))
                    return false;
                if (n == 0 && (!end || outSize == 0))
                    break;
            }
        }
        else
        {
            carry_.insert(carry_.end(), data, data + n);
            const size_t unit = static_cast<size_t>(sourceAlign) * groupBlocks_;
            size_t at = 0;
            while (carry_.size() - at >= sourceAlign)
            {
                const size_t take = std::min(unit, (carry_.size() - at) / sourceAlign * sourceAlign);
                if (!Send(carry_.data() + at, static_cast<int>(take)))
                    return false;
                at += take;
            }
            carry_.erase(carry_.begin(), carry_.begin() + static_cast<std::ptrdiff_t>(at));
        }
        if (end)
        {
            avcodec_send_packet(ctx_.get(), nullptr);
            Drain();
            Flush();
        }
        return true;
    }
    void Reset() override
    {
        ClearPending();
        carry_.clear();
        Open();
    }

private:
    bool Open()
    {
        ctx_.reset(avcodec_alloc_context3(codec_));
        if (!ctx_ || !ConfigureFromWave(ctx_.get(), Src()) || avcodec_open2(ctx_.get(), codec_, nullptr) < 0)
            return false;
        if (parsed_)
        {
            parser_.reset(av_parser_init(codec_->id));
            if (!parser_)
                return false;
        }
        swr_.reset();
        return true;
    }
    bool Send(const uint8_t* data, int size)
    {
        if (av_new_packet(packet_.get(), size) < 0)
            return false;
        std::memcpy(packet_->data, data, static_cast<size_t>(size));
        const int sent = avcodec_send_packet(ctx_.get(), packet_.get());
        av_packet_unref(packet_.get());
        // A damaged block decodes to nothing rather than ending the stream.
        if (sent < 0 && sent != AVERROR_INVALIDDATA && sent != AVERROR(EAGAIN))
            return false;
        Drain();
        return true;
    }
    void Drain()
    {
        while (avcodec_receive_frame(ctx_.get(), frame_.get()) >= 0)
        {
            Emit(frame_.get());
            av_frame_unref(frame_.get());
        }
    }
    void Emit(const AVFrame* f)
    {
        const auto format = static_cast<AVSampleFormat>(f->format);
        const int32_t channels = f->ch_layout.nb_channels;
        if (!swr_ || format != swrFormat_ || f->sample_rate != swrRate_ || channels != swrChannels_)
        {
            swr_ = MakeSwr(channels, format, f->sample_rate, Dst()->nChannels, AV_SAMPLE_FMT_S16,
                           static_cast<int32_t>(Dst()->nSamplesPerSec));
            swrFormat_ = format;
            swrRate_ = f->sample_rate;
            swrChannels_ = channels;
            if (!swr_)
                return;
        }
        const int room = swr_get_out_samples(swr_.get(), f->nb_samples) + 64;
        scratch_.resize(static_cast<size_t>(room) * Dst()->nChannels * 2);
        uint8_t* outPlanes[1] = {scratch_.data()};
        const int got = swr_convert(swr_.get(), outPlanes, room, const_cast<const uint8_t**>(f->extended_data),
                                    f->nb_samples);
        if (got > 0)
            Append(scratch_.data(), static_cast<size_t>(got) * Dst()->nChannels * 2);
    }
    void Flush()
    {
        if (!swr_)
            return;
        const int room = swr_get_out_samples(swr_.get(), 0) + 64;
        scratch_.resize(static_cast<size_t>(room) * Dst()->nChannels * 2);
        uint8_t* outPlanes[1] = {scratch_.data()};
        const int got = swr_convert(swr_.get(), outPlanes, room, nullptr, 0);
        if (got > 0)
            Append(scratch_.data(), static_cast<size_t>(got) * Dst()->nChannels * 2);
    }

    WORD tag_ = 0;
    const AVCodec* codec_ = nullptr;
    bool parsed_ = false;
    size_t groupBlocks_ = 1;
    std::unique_ptr<AVCodecContext, CodecDeleter> ctx_;
    std::unique_ptr<AVCodecParserContext, ParserDeleter> parser_;
    std::unique_ptr<AVFrame, FrameDeleter> frame_;
    std::unique_ptr<AVPacket, PacketDeleter> packet_;
    std::unique_ptr<SwrContext, SwrDeleter> swr_;
    AVSampleFormat swrFormat_ = AV_SAMPLE_FMT_NONE;
    int swrRate_ = 0;
    int32_t swrChannels_ = 0;
    std::vector<BYTE> carry_;
    std::vector<BYTE> padded_;
    std::vector<uint8_t> scratch_;
};

// 16-bit PCM to a codec tag.
class Encoder : public Converter
{
public:
    bool Init()
    {
        tag_ = EffectiveTag(Dst());
        codec_ = avcodec_find_encoder(CodecOfTag(tag_));
        if (!codec_)
            return false;
        sourceAlign = Src()->nBlockAlign;
        frame_.reset(av_frame_alloc());
        packet_.reset(av_packet_alloc());
        return frame_ && packet_ && Open();
    }
    bool Feed(const BYTE* data, DWORD n, bool end) override
    {
        const auto frames = static_cast<int32_t>(n / sourceAlign);
        if (frames > 0)
        {
            const int room = swr_get_out_samples(swr_.get(), frames) + 64;
            if (!EnsurePlanes(room))
                return false;
            const uint8_t* in[1] = {data};
            const int got = swr_convert(swr_.get(), planes_.data(), room, in, frames);
            if (got < 0 || av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(planes_.data()), got) < got)
                return false;
        }
        while (av_audio_fifo_size(fifo_.get()) >= frameSize_)
            if (!EncodeFrame(frameSize_))
                return false;
        if (end)
        {
            int left = av_audio_fifo_size(fifo_.get());
            if (left > 0)
            {
                // A codec without a short last frame gets the rest padded with silence.
                if (!(codec_->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) && !(codec_->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE))
                {
                    if (!EnsurePlanes(frameSize_))
                        return false;
                    av_samples_set_silence(planes_.data(), 0, frameSize_ - left, ctx_->ch_layout.nb_channels, ctx_->sample_fmt);
                    av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(planes_.data()), frameSize_ - left);
                    left = frameSize_;
                }
                if (!EncodeFrame(left))
                    return false;
            }
            avcodec_send_frame(ctx_.get(), nullptr);
            Drain();
            Open(); // the next conversion starts a new stream
        }
        return true;
    }
    void Reset() override
    {
        ClearPending();
        Open();
    }

private:
    bool Open()
    {
        ctx_.reset(avcodec_alloc_context3(codec_));
        if (!ctx_)
            return false;
        const WAVEFORMATEX* d = Dst();
        ctx_->sample_rate = static_cast<int>(d->nSamplesPerSec);
        av_channel_layout_default(&ctx_->ch_layout, d->nChannels);
        ctx_->sample_fmt = codec_->sample_fmts ? codec_->sample_fmts[0] : AV_SAMPLE_FMT_S16;
        if (codec_->sample_fmts)
            for (const AVSampleFormat* f = codec_->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
                if (*f == AV_SAMPLE_FMT_S16 || *f == AV_SAMPLE_FMT_S16P)
                {
                    ctx_->sample_fmt = *f;
                    break;
                }
        if (tag_ == kTagMpegAudio || tag_ == kTagLayer3)
            ctx_->bit_rate = static_cast<int64_t>(d->nAvgBytesPerSec) * 8;
        if (avcodec_open2(ctx_.get(), codec_, nullptr) < 0)
            return false;
        frameSize_ = ctx_->frame_size > 0 ? ctx_->frame_size : 1024;
        swr_ = MakeSwr(Src()->nChannels, AV_SAMPLE_FMT_S16, static_cast<int32_t>(Src()->nSamplesPerSec),
                       d->nChannels, ctx_->sample_fmt, ctx_->sample_rate);
        fifo_.reset(av_audio_fifo_alloc(ctx_->sample_fmt, d->nChannels, frameSize_ * 4));
        return swr_ && fifo_;
    }
    bool EnsurePlanes(int samples)
    {
        const int channels = ctx_->ch_layout.nb_channels;
        const int count = av_sample_fmt_is_planar(ctx_->sample_fmt) ? channels : 1;
        const int need = av_samples_get_buffer_size(nullptr, channels, samples, ctx_->sample_fmt, 0);
        if (need < 0)
            return false;
        if (static_cast<int>(planeData_.size()) < need || static_cast<int>(planes_.size()) != count
            || planeSamples_ < samples)
        {
            planeData_.assign(static_cast<size_t>(need), 0);
            planes_.assign(static_cast<size_t>(count), nullptr);
            if (av_samples_fill_arrays(planes_.data(), nullptr, planeData_.data(), channels, samples, ctx_->sample_fmt, 0) < 0)
                return false;
            planeSamples_ = samples;
        }
        return true;
    }
    bool EncodeFrame(int samples)
    {
        frame_->nb_samples = samples;
        frame_->format = ctx_->sample_fmt;
        frame_->sample_rate = ctx_->sample_rate;
        av_channel_layout_copy(&frame_->ch_layout, &ctx_->ch_layout);
        if (av_frame_get_buffer(frame_.get(), 0) < 0)
            return false;
        if (av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(frame_->extended_data), samples) < samples)
            return false;
        frame_->pts = pts_;
        pts_ += samples;
        const int sent = avcodec_send_frame(ctx_.get(), frame_.get());
        av_frame_unref(frame_.get());
        if (sent < 0)
            return false;
        Drain();
        return true;
    }
    void Drain()
    {
        while (avcodec_receive_packet(ctx_.get(), packet_.get()) >= 0)
        {
            Append(packet_->data, static_cast<size_t>(packet_->size));
            av_packet_unref(packet_.get());
        }
    }

    WORD tag_ = 0;
    const AVCodec* codec_ = nullptr;
    int frameSize_ = 1024;
    int64_t pts_ = 0;
    std::unique_ptr<AVCodecContext, CodecDeleter> ctx_;
    std::unique_ptr<SwrContext, SwrDeleter> swr_;
    std::unique_ptr<AVAudioFifo, FifoDeleter> fifo_;
    std::unique_ptr<AVFrame, FrameDeleter> frame_;
    std::unique_ptr<AVPacket, PacketDeleter> packet_;
    std::vector<uint8_t> planeData_;
    std::vector<uint8_t*> planes_;
    int planeSamples_ = 0;
};

std::mutex g_streamMutex;
std::set<Converter*> g_streams;

Converter* StreamOf(HACMSTREAM has)
{
    std::lock_guard<std::mutex> lock(g_streamMutex);
    auto* c = reinterpret_cast<Converter*>(has);
    return g_streams.count(c) ? c : nullptr;
}

FormatBytes CopyFormat(const WAVEFORMATEX* f)
{
    const DWORD size = std::max<DWORD>(FormatRecordSize(f), sizeof(WAVEFORMATEX));
    FormatBytes bytes(size, 0);
    std::memcpy(bytes.data(), f, FormatRecordSize(f));
    if (FormatRecordSize(f) == 16)
        reinterpret_cast<WAVEFORMATEX*>(bytes.data())->cbSize = 0;
    return bytes;
}

// Frames of audio a number of bytes of a format holds, from its average byte rate.
double FramesOfBytes(const WAVEFORMATEX* f, double bytes)
{
    if (IsPcmTag(EffectiveTag(f)))
        return bytes / std::max<WORD>(f->nBlockAlign, 1);
    return bytes * f->nSamplesPerSec / std::max<DWORD>(f->nAvgBytesPerSec, 1);
}
double BytesOfFrames(const WAVEFORMATEX* f, double frames)
{
    if (IsPcmTag(EffectiveTag(f)))
        return frames * f->nBlockAlign;
    return frames * f->nAvgBytesPerSec / std::max<DWORD>(f->nSamplesPerSec, 1);
}
} // namespace
} // namespace halmora::acm::detail

using namespace halmora::acm::detail;

MMRESULT acmStreamOpen(HACMSTREAM* phas, HACMDRIVER had, const WAVEFORMATEX* pwfxSrc, const WAVEFORMATEX* pwfxDst,
                       void* pwfltr, DWORD_PTR, DWORD_PTR, DWORD fdwOpen)
{
    if (!pwfxSrc || !pwfxDst || pwfltr || (fdwOpen & ACM_STREAMOPENF_ASYNC))
        return MMSYSERR_INVALPARAM;
    if (phas)
        *phas = nullptr;
    const int32_t requested = had ? DriverIndexOfHandle(had) : -1;
    if (had && requested < 0)
        return MMSYSERR_INVALHANDLE;
    int32_t driver = -1;
    if (!CanConvert(requested, pwfxSrc, pwfxDst, &driver))
        return ACMERR_NOTPOSSIBLE;
    const bool decode = IsCodecTag(EffectiveTag(pwfxSrc));
    const bool encode = IsCodecTag(EffectiveTag(pwfxDst));
    std::unique_ptr<Converter> c;
    bool ok = false;
    auto init = [&](auto* made) {
        made->source = CopyFormat(pwfxSrc);
        made->destination = CopyFormat(pwfxDst);
        c.reset(made);
        ok = made->Init();
    };
    if (decode)
        init(new Decoder);
    else if (encode)
        init(new Encoder);
    else
        init(new PcmConverter);
    if (!ok)
        return ACMERR_NOTPOSSIBLE;
    if (fdwOpen & ACM_STREAMOPENF_QUERY)
        return MMSYSERR_NOERROR;
    if (!phas)
        return MMSYSERR_INVALPARAM;
    c->driver = driver;
    std::lock_guard<std::mutex> lock(g_streamMutex);
    g_streams.insert(c.get());
    *phas = reinterpret_cast<HACMSTREAM>(c.release());
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamClose(HACMSTREAM has, DWORD)
{
    std::lock_guard<std::mutex> lock(g_streamMutex);
    auto* c = reinterpret_cast<Converter*>(has);
    if (!g_streams.erase(c))
        return MMSYSERR_INVALHANDLE;
    delete c;
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamSize(HACMSTREAM has, DWORD cbInput, DWORD* pdwOutputBytes, DWORD fdwSize)
{
    Converter* c = StreamOf(has);
    if (!c)
        return MMSYSERR_INVALHANDLE;
    if (!pdwOutputBytes)
        return MMSYSERR_INVALPARAM;
    const WAVEFORMATEX* s = c->Src();
    const WAVEFORMATEX* d = c->Dst();
    const double ratio = static_cast<double>(d->nSamplesPerSec) / std::max<DWORD>(s->nSamplesPerSec, 1);
    double out = 0;
    if (fdwSize == ACM_STREAMSIZEF_SOURCE)
    {
        // Room for what this much source gives, with a block (or an MPEG frame) and the
        // resampler's delay to spare.
        const double frames = FramesOfBytes(s, cbInput) * ratio + 1152 * ratio + 256;
        out = BytesOfFrames(d, frames) + std::max<WORD>(d->nBlockAlign, 1) * 2;
    }
    else if (fdwSize == ACM_STREAMSIZEF_DESTINATION)
    {
        const double frames = FramesOfBytes(d, cbInput) / ratio;
        const DWORD align = std::max<WORD>(s->nBlockAlign, 1);
        out = static_cast<double>(static_cast<uint64_t>(BytesOfFrames(s, frames)) / align * align);
    }
    else
        return MMSYSERR_INVALFLAG;
    if (out > 0xFFFFFFF0u)
        return ACMERR_NOTPOSSIBLE;
    *pdwOutputBytes = static_cast<DWORD>(out);
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamPrepareHeader(HACMSTREAM has, ACMSTREAMHEADER* pash, DWORD)
{
    if (!StreamOf(has))
        return MMSYSERR_INVALHANDLE;
    if (!pash || pash->cbStruct < sizeof(ACMSTREAMHEADER) || !pash->pbSrc || !pash->pbDst)
        return MMSYSERR_INVALPARAM;
    pash->fdwStatus |= ACMSTREAMHEADER_STATUSF_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamUnprepareHeader(HACMSTREAM has, ACMSTREAMHEADER* pash, DWORD)
{
    if (!StreamOf(has))
        return MMSYSERR_INVALHANDLE;
    if (!pash || !(pash->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED))
        return ACMERR_UNPREPARED;
    pash->fdwStatus &= ~ACMSTREAMHEADER_STATUSF_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamConvert(HACMSTREAM has, ACMSTREAMHEADER* pash, DWORD fdwConvert)
{
    Converter* c = StreamOf(has);
    if (!c)
        return MMSYSERR_INVALHANDLE;
    if (!pash)
        return MMSYSERR_INVALPARAM;
    if (!(pash->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED))
        return ACMERR_UNPREPARED;
    pash->fdwStatus &= ~ACMSTREAMHEADER_STATUSF_DONE;
    if (fdwConvert & ACM_STREAMCONVERTF_START)
        c->Reset();
    DWORD take = pash->cbSrcLength;
    if (fdwConvert & ACM_STREAMCONVERTF_BLOCKALIGN)
        take -= take % std::max<DWORD>(c->sourceAlign, 1);
    else if (!(fdwConvert & ACM_STREAMCONVERTF_END))
        take -= take % std::max<DWORD>(c->sourceAlign, 1);
    const bool end = (fdwConvert & ACM_STREAMCONVERTF_END) != 0;
    const bool again = end && take == 0 && c->ended;
    if (!again && !c->Feed(pash->pbSrc, take, end))
    {
        pash->cbSrcLengthUsed = 0;
        pash->cbDstLengthUsed = 0;
        return MMSYSERR_ERROR;
    }
    if (!again)
        c->ended = end;
    const size_t give = std::min<size_t>(c->PendingBytes(), pash->cbDstLength);
    if (give)
        std::memcpy(pash->pbDst, c->pending.data() + c->pendingStart, give);
    c->pendingStart += give;
    if (c->pendingStart == c->pending.size())
        c->ClearPending();
    pash->cbSrcLengthUsed = take;
    pash->cbDstLengthUsed = static_cast<DWORD>(give);
    pash->fdwStatus |= ACMSTREAMHEADER_STATUSF_DONE;
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamReset(HACMSTREAM has, DWORD)
{
    Converter* c = StreamOf(has);
    if (!c)
        return MMSYSERR_INVALHANDLE;
    c->Reset();
    c->ended = false;
    return MMSYSERR_NOERROR;
}
