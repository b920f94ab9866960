// The MP3 codec library loaded by name (`MP3s_x64`): decoding over libmpg123 in feed mode
// (the caller reads the file and hands bytes in), encoding over libmp3lame. Input is bounded
// per call: the decoder takes at most kFeedBytes at a time and only when it has no decoded
// output waiting, so its buffers never grow with the caller's reads; the encoder takes one
// frame per call and queues what does not fit the caller's output buffer.
#include "formats/modules/Mp3sApi.h"

#include <lame/lame.h>
#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

struct Mp3sDecoder
{
    mpg123_handle* mh = nullptr;
    int32_t mode = 0;
    int64_t audioBytes = 0;
    bool eof = false;
    Mp3sDecInfo info{};
    std::vector<uint8_t> head; // the stream's first bytes, as InitInfo had them
};

struct Mp3sEncoder
{
    lame_global_flags* gf = nullptr;
    int32_t channels = 0;
    int32_t block = 0;
    bool drained = false;
    std::vector<uint8_t> queue; // encoded bytes not yet handed out
    size_t queueAt = 0;
    std::vector<uint8_t> scratch;
};

namespace
{
constexpr int32_t kFeedBytes = 16384;

bool InitMpg123Once()
{
    static const bool ok = mpg123_init() == MPG123_OK;
    return ok;
}

mpg123_handle* NewFeedHandle(int64_t totalBytes)
{
    if (!InitMpg123Once())
        return nullptr;
    int err = 0;
    mpg123_handle* mh = mpg123_new(nullptr, &err);
    if (!mh)
        return nullptr;
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.0);
    mpg123_format_none(mh);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
        mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    if (mpg123_open_feed(mh) != MPG123_OK)
    {
        mpg123_delete(mh);
        return nullptr;
    }
    if (totalBytes > 0)
        mpg123_set_filesize(mh, static_cast<off_t>(totalBytes));
    return mh;
}

void ReleaseHandle(mpg123_handle*& mh)
{
    if (!mh)
        return;
    mpg123_close(mh);
    mpg123_delete(mh);
    mh = nullptr;
}

int32_t ModeOf(int mode)
{
    switch (mode)
    {
    case MPG123_M_MONO: return 1;
    case MPG123_M_JOINT: return 2;
    case MPG123_M_DUAL: return 3;
    default: return 0;
    }
}
} // namespace

extern "C"
{
__attribute__((visibility("default"))) int32_t FH_Mp3sDec_Init(Mp3sDecoder** handle, int32_t mode)
{
    if (!handle)
        return kMp3sFailed;
    *handle = nullptr;
    auto* d = new (std::nothrow) Mp3sDecoder;
    if (!d)
        return kMp3sFailed;
    d->mode = mode;
    d->mh = NewFeedHandle(0);
    if (!d->mh)
    {
        delete d;
        return kMp3sFailed;
    }
    *handle = d;
    return kMp3sOk;
}

__attribute__((visibility("default"))) int32_t FH_Mp3sDec_InitInfo(Mp3sDecoder* d, const uint8_t* data, int32_t count,
                                                                   int64_t totalBytes, int32_t, int32_t)
{
    if (!d || !data || count <= 0)
        return kMp3sFailed;
    // The format is read with a handle of its own: the decoding handle starts afresh so that
    // it decodes the same bytes again from the first one.
    mpg123_handle* probe = NewFeedHandle(totalBytes);
    if (!probe)
        return kMp3sFailed;
    std::vector<float> out(8192);
    size_t done = 0;
    int rc = mpg123_decode(probe, data, static_cast<size_t>(count), reinterpret_cast<unsigned char*>(out.data()),
                           out.size() * sizeof(float), &done);
    for (int i = 0; i < 4 && rc == MPG123_NEW_FORMAT && done == 0; ++i)
        rc = mpg123_decode(probe, nullptr, 0, reinterpret_cast<unsigned char*>(out.data()), out.size() * sizeof(float),
                           &done);
    long rate = 0;
    int channels = 0, encoding = 0;
    mpg123_frameinfo fi{};
    const bool ok = (rc == MPG123_NEW_FORMAT || rc == MPG123_OK || rc == MPG123_NEED_MORE)
                    && mpg123_getformat(probe, &rate, &channels, &encoding) == MPG123_OK && rate > 0
                    && (channels == 1 || channels == 2) && mpg123_info(probe, &fi) == MPG123_OK;
    if (!ok)
    {
        ReleaseHandle(probe);
        return kMp3sFailed;
    }
    const off_t length = mpg123_length(probe);
    Mp3sDecInfo info{};
    info.channels = channels;
    info.sampleRate = static_cast<int32_t>(rate);
    info.channelMode = ModeOf(fi.mode);
    info.mpegLayer = fi.layer;
    info.streamMode = 0;
    const int64_t frames = length > 0 ? static_cast<int64_t>(length) : 0;
    info.framesLow = static_cast<uint32_t>(frames);
    info.framesHigh = static_cast<uint32_t>(static_cast<uint64_t>(frames) >> 32);
    info.durationMs = static_cast<int32_t>(std::min<int64_t>(frames * 1000 / rate, INT32_MAX));
    if (fi.vbr == MPG123_CBR || frames == 0)
        info.bitrate = fi.bitrate * 1000;
    else // average over the whole stream
        info.bitrate = static_cast<int32_t>(std::min<int64_t>(totalBytes * 8 * rate / frames, INT32_MAX));
    if (info.bitrate <= 0)
        info.bitrate = fi.bitrate * 1000;
    ReleaseHandle(probe);

    ReleaseHandle(d->mh);
    d->mh = NewFeedHandle(totalBytes);
    if (!d->mh)
        return kMp3sFailed;
    d->audioBytes = totalBytes;
    d->eof = false;
    d->info = info;
    d->head.assign(data, data + count);
    return kMp3sOk;
}

__attribute__((visibility("default"))) Mp3sDecInfo* FH_Mp3sDec_GetInfo(Mp3sDecInfo* result, Mp3sDecoder* d)
{
    if (!result)
        return nullptr;
    if (d)
        *result = d->info;
    else
        *result = Mp3sDecInfo{};
    return result;
}

__attribute__((visibility("default"))) int32_t FH_Mp3sDec_DecodeFrame(Mp3sDecoder* d, const uint8_t* input,
                                                                     int32_t inputBytes, int32_t* consumed,
                                                                     float* output, int32_t capacity,
                                                                     int32_t* produced, int32_t*, void*, void*,
                                                                     uint8_t*, int32_t*)
{
    if (consumed)
        *consumed = 0;
    if (produced)
        *produced = 0;
    if (!d || !d->mh || !output || capacity <= 0 || !consumed || !produced)
        return kMp3sFailed;
    auto* out = reinterpret_cast<unsigned char*>(output);
    const size_t room = static_cast<size_t>(capacity) * sizeof(float);
    size_t done = 0;
    // Output already decoded comes first; input is taken only when the decoder wants more.
    int rc = mpg123_decode(d->mh, nullptr, 0, out, room, &done);
    if (done == 0 && rc == MPG123_NEED_MORE && input && inputBytes > 0)
    {
        const int32_t n = std::min(inputBytes, kFeedBytes);
        rc = mpg123_decode(d->mh, input, static_cast<size_t>(n), out, room, &done);
        *consumed = n;
    }
    for (int i = 0; i < 4 && rc == MPG123_NEW_FORMAT && done == 0; ++i)
        rc = mpg123_decode(d->mh, nullptr, 0, out, room, &done);
    *produced = static_cast<int32_t>(done / sizeof(float));
    if (*produced > 0 || *consumed > 0)
        return kMp3sOk;
    if (rc == MPG123_NEED_MORE || rc == MPG123_DONE)
        return d->eof ? kMp3sEndOfStream : kMp3sNeedMore;
    return rc == MPG123_OK || rc == MPG123_NEW_FORMAT ? kMp3sNeedMore : kMp3sFailed;
}

__attribute__((visibility("default"))) int64_t FH_Mp3sDec_GetSeekPointByPercent(Mp3sDecoder* d, float percent)
{
    if (!d || d->audioBytes <= 0 || !(percent > 0.0f))
        return 0;
    const double share = std::min(static_cast<double>(percent), 100.0) / 100.0;
    return static_cast<int64_t>(share * static_cast<double>(d->audioBytes));
}

__attribute__((visibility("default"))) int32_t FH_Mp3sDec_SeekToSample(Mp3sDecoder* d, int64_t sample,
                                                                      int64_t* feedOffset)
{
    if (!d || !d->mh || !feedOffset || sample < 0)
        return kMp3sFailed;
    off_t input = 0;
    if (mpg123_feedseek(d->mh, static_cast<off_t>(sample), SEEK_SET, &input) < 0 || input < 0)
    {
        // A decoder that has not seen the stream yet learns its format from the first bytes;
        // it then finds the sample itself as the caller feeds on from the offset it names.
        ReleaseHandle(d->mh);
        d->mh = NewFeedHandle(d->audioBytes);
        if (!d->mh || d->head.empty() || mpg123_feed(d->mh, d->head.data(), d->head.size()) != MPG123_OK
            || mpg123_feedseek(d->mh, static_cast<off_t>(sample), SEEK_SET, &input) < 0 || input < 0)
            return kMp3sFailed;
    }
    *feedOffset = static_cast<int64_t>(input);
    d->eof = false;
    return kMp3sOk;
}

__attribute__((visibility("default"))) int32_t FH_Mp3sDec_Reset(Mp3sDecoder* d)
{
    if (!d)
        return kMp3sFailed;
    ReleaseHandle(d->mh);
    d->mh = NewFeedHandle(d->audioBytes);
    d->eof = false;
    return d->mh ? kMp3sOk : kMp3sFailed;
}

__attribute__((visibility("default"))) int32_t FH_Mp3sDec_SetEof(Mp3sDecoder* d)
{
    if (!d)
        return kMp3sFailed;
    d->eof = true;
    return kMp3sOk;
}

__attribute__((visibility("default"))) void FH_Mp3sDec_Free(Mp3sDecoder** handle)
{
    if (!handle || !*handle)
        return;
    ReleaseHandle((*handle)->mh);
    delete *handle;
    *handle = nullptr;
}

__attribute__((visibility("default"))) int32_t FH_Mp3sEnc_Open(Mp3sEncoder** handle, int32_t sampleRate,
                                                              int32_t bitrate, int32_t channels, int32_t highQuality,
                                                              int32_t vbrLevel)
{
    if (!handle)
        return kMp3sFailed;
    *handle = nullptr;
    // Only mono and stereo: there is no surround (5.1) encoder.
    if ((channels != 1 && channels != 2) || sampleRate <= 0 || bitrate < 0)
        return kMp3sFailed;
    lame_global_flags* gf = lame_init();
    if (!gf)
        return kMp3sFailed;
    lame_set_in_samplerate(gf, sampleRate);
    lame_set_num_channels(gf, channels);
    lame_set_mode(gf, channels == 1 ? MONO : JOINT_STEREO);
    lame_set_quality(gf, highQuality ? 2 : 7);
    lame_set_bWriteVbrTag(gf, 1);
    if (bitrate > 0)
    {
        lame_set_VBR(gf, vbr_off);
        lame_set_brate(gf, bitrate / 1000);
    }
    else
    {
        lame_set_VBR(gf, vbr_default);
        // Level 1 is the best quality the caller offers, 5 the smallest files.
        lame_set_VBR_quality(gf, static_cast<float>((std::clamp(vbrLevel, 1, 5) - 1) * 2));
    }
    if (lame_init_params(gf) < 0)
    {
        lame_close(gf);
        return kMp3sFailed;
    }
    auto* e = new (std::nothrow) Mp3sEncoder;
    if (!e)
    {
        lame_close(gf);
        return kMp3sFailed;
    }
    e->gf = gf;
    e->channels = channels;
    e->block = lame_get_framesize(gf) * channels;
    *handle = e;
    return kMp3sOk;
}

__attribute__((visibility("default"))) int32_t FH_Mp3sEnc_Init(Mp3sEncoder* e, int32_t* blockSize)
{
    if (!e || !blockSize)
        return kMp3sFailed;
    *blockSize = e->block;
    e->queue.clear();
    e->queueAt = 0;
    e->drained = false;
    try
    {
        e->scratch.resize(static_cast<size_t>(e->block) * 5 / 4 + 7200);
    }
    catch (const std::bad_alloc&)
    {
        return kMp3sFailed;
    }
    return kMp3sOk;
}

__attribute__((visibility("default"))) int32_t FH_Mp3sEnc_EncodeFrame(Mp3sEncoder* e, const float* input,
                                                                     int32_t* samples, const int32_t*,
                                                                     int32_t capacity, uint8_t* output,
                                                                     int32_t* bytes)
{
    if (bytes)
        *bytes = 0;
    if (!e || !samples || !output || !bytes || capacity <= 0 || *samples < 0 || (*samples > 0 && !input))
        return kMp3sFailed;
    // One frame per call: its bytes join the queue and at most `capacity` go out, which keeps the
    // queue short (a frame never takes more than the caller's buffer).
    int32_t take = std::min(*samples, e->block);
    take -= take % e->channels;
    int written = 0;
    auto* buf = e->scratch.data();
    const int room = static_cast<int>(e->scratch.size());
    if (take > 0)
    {
        const int frames = take / e->channels;
        written = e->channels == 2 ? lame_encode_buffer_interleaved_ieee_float(e->gf, input, frames, buf, room)
                                   : lame_encode_buffer_ieee_float(e->gf, input, input, frames, buf, room);
    }
    else if (*samples == 0 && !e->drained)
    {
        written = lame_encode_flush(e->gf, buf, room);
        e->drained = true;
    }
    if (written < 0)
        return kMp3sFailed;
    if (e->queueAt > 0)
    {
        e->queue.erase(e->queue.begin(), e->queue.begin() + static_cast<std::ptrdiff_t>(e->queueAt));
        e->queueAt = 0;
    }
    e->queue.insert(e->queue.end(), buf, buf + written);
    const size_t n = std::min(e->queue.size(), static_cast<size_t>(capacity));
    std::memcpy(output, e->queue.data(), n);
    e->queueAt = n;
    *bytes = static_cast<int32_t>(n);
    // A partial block is the end of the stream: it is taken whole.
    *samples = *samples < e->block ? 0 : *samples - take;
    return kMp3sOk;
}

__attribute__((visibility("default"))) int32_t FH_Mp3sEnc_GetInfoFrame(Mp3sEncoder* e, uint8_t* output,
                                                                      int32_t capacity, int32_t* bytes)
{
    if (bytes)
        *bytes = 0;
    if (!e || !output || !bytes || capacity <= 0 || !e->drained)
        return kMp3sFailed;
    const size_t n = lame_get_lametag_frame(e->gf, output, static_cast<size_t>(capacity));
    if (n == 0 || n > static_cast<size_t>(capacity))
        return kMp3sFailed;
    *bytes = static_cast<int32_t>(n);
    return kMp3sOk;
}

__attribute__((visibility("default"))) void FH_Mp3sEnc_Free(Mp3sEncoder* e)
{
    if (!e)
        return;
    if (e->gf)
        lame_close(e->gf);
    delete e;
}

__attribute__((visibility("default"))) const char* FH_Mp3sEnc_GetLibraryInfo() { return "MP3s_x64 (libmp3lame, libmpg123)"; }
}
