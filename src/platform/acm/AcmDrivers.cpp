// The drivers of the ACM stand-in: their details, format tags, standard formats, names and
// suggestions. Codec formats are taken from the encoder itself (block size, samples per block,
// the ADPCM coefficient table), so that files written with them read back everywhere.
#include "platform/acm/AcmInternal.h"

#include "platform/base/WinFormat.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <tuple>

namespace halmora::acm::detail
{
namespace
{
constexpr WORD kTagAdpcmMs = 0x0002;
constexpr WORD kTagMpeg = 0x0050;
constexpr WORD kTagMp3 = 0x0055;

std::mutex g_driverMutex;
std::set<HACMDRIVER> g_openDrivers;
// Keyed by tag, channels, rate, kbit/s.
std::map<std::tuple<WORD, int32_t, int32_t, int32_t>, FormatBytes> g_codecFormats;

void PutLe16(BYTE* p, uint32_t v)
{
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
}
void PutLe32(BYTE* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<BYTE>(v >> (8 * i));
}

FormatBytes Record(WORD tag, int32_t channels, int32_t rate, DWORD avgBytes, WORD align, WORD bits,
                   const std::vector<BYTE>& extra)
{
    FormatBytes f(sizeof(WAVEFORMATEX) + extra.size());
    auto* w = reinterpret_cast<WAVEFORMATEX*>(f.data());
    w->wFormatTag = tag;
    w->nChannels = static_cast<WORD>(channels);
    w->nSamplesPerSec = static_cast<DWORD>(rate);
    w->nAvgBytesPerSec = avgBytes;
    w->nBlockAlign = align;
    w->wBitsPerSample = bits;
    w->cbSize = static_cast<WORD>(extra.size());
    if (!extra.empty())
        std::memcpy(f.data() + sizeof(WAVEFORMATEX), extra.data(), extra.size());
    return f;
}

// The block size and samples per block the ADPCM encoders choose for these parameters, and the
// coefficient table of Microsoft ADPCM.
bool ProbeEncoder(AVCodecID id, int32_t channels, int32_t rate, int* blockAlign, int* frameSize,
                  std::vector<BYTE>* extradata)
{
    const AVCodec* codec = avcodec_find_encoder(id);
    if (!codec)
        return false;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    if (!ctx)
        return false;
    ctx->sample_rate = rate;
    av_channel_layout_default(&ctx->ch_layout, channels);
    ctx->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    const bool ok = avcodec_open2(ctx, codec, nullptr) >= 0;
    if (ok)
    {
        *blockAlign = ctx->block_align;
        *frameSize = ctx->frame_size;
        if (extradata)
            extradata->assign(ctx->extradata, ctx->extradata + std::max(ctx->extradata_size, 0));
    }
    avcodec_free_context(&ctx);
    return ok && *blockAlign > 0 && *frameSize > 0;
}

bool IsMpeg1Rate(int32_t rate) { return rate == 32000 || rate == 44100 || rate == 48000; }

FormatBytes BuildCodecFormat(WORD tag, int32_t channels, int32_t rate, int32_t kbps)
{
    if (channels < 1 || channels > 2 || rate < 1000 || rate > 96000)
        return {};
    switch (tag)
    {
    case WAVE_FORMAT_ALAW:
    case WAVE_FORMAT_MULAW:
        return Record(tag, channels, rate, static_cast<DWORD>(rate * channels), static_cast<WORD>(channels), 8, {});
    case kTagAdpcmMs:
    case WAVE_FORMAT_IMA_ADPCM:
    {
        int align = 0, samples = 0;
        std::vector<BYTE> extra;
        if (!ProbeEncoder(tag == kTagAdpcmMs ? AV_CODEC_ID_ADPCM_MS : AV_CODEC_ID_ADPCM_IMA_WAV, channels, rate, &align,
                          &samples, &extra))
            return {};
        if (tag == WAVE_FORMAT_IMA_ADPCM || extra.size() < 4)
        {
            extra.assign(2, 0);
            PutLe16(extra.data(), static_cast<uint32_t>(samples));
        }
        const auto avg = static_cast<DWORD>(static_cast<int64_t>(rate) * align / samples);
        return Record(tag, channels, rate, avg, static_cast<WORD>(align), 4, extra);
    }
    case WAVE_FORMAT_GSM610:
    {
        // GSM 6.10 in wave files: 8 kHz mono, 320 samples in 65 bytes.
        if (channels != 1 || rate != 8000 || !avcodec_find_encoder(AV_CODEC_ID_GSM_MS))
            return {};
        std::vector<BYTE> extra(2);
        PutLe16(extra.data(), 320);
        return Record(tag, 1, 8000, 1625, 65, 0, extra);
    }
    case kTagMp3:
    {
        if (kbps <= 0 || !avcodec_find_encoder(AV_CODEC_ID_MP3))
            return {};
        const int32_t frameBytes = (IsMpeg1Rate(rate) ? 144000 : 72000) * kbps / rate;
        std::vector<BYTE> extra(12);
        PutLe16(extra.data(), 1);           // MPEGLAYER3_ID_MPEG
        PutLe32(extra.data() + 2, 2);       // padding off
        PutLe16(extra.data() + 6, static_cast<uint32_t>(frameBytes));
        PutLe16(extra.data() + 8, 1);       // frames per block
        PutLe16(extra.data() + 10, 1393);   // codec delay
        return Record(tag, channels, rate, static_cast<DWORD>(kbps * 125), 1, 0, extra);
    }
    case kTagMpeg:
    {
        if (kbps <= 0 || !avcodec_find_encoder(AV_CODEC_ID_MP2))
            return {};
        std::vector<BYTE> extra(22);
        PutLe16(extra.data(), 2);                                  // layer 2
        PutLe32(extra.data() + 2, static_cast<uint32_t>(kbps * 1000));
        PutLe16(extra.data() + 6, channels == 2 ? 1 : 8);          // stereo or single channel
        PutLe16(extra.data() + 10, 1);                             // no emphasis
        PutLe16(extra.data() + 12, IsMpeg1Rate(rate) ? 0x10 : 0);  // MPEG-1 id
        const auto align = static_cast<WORD>((IsMpeg1Rate(rate) ? 144000 : 72000) * kbps / rate);
        return Record(tag, channels, rate, static_cast<DWORD>(kbps * 125), align, 0, extra);
    }
    default:
        return {};
    }
}

std::vector<DriverInfo> MakeDrivers()
{
    const DWORD codec = ACMDRIVERDETAILS_SUPPORTF_CODEC;
    return {
        {"MS-PCM", "Microsoft PCM Converter", "Converts between PCM and IEEE float formats of any rate.", 0x05000000,
         ACMDRIVERDETAILS_SUPPORTF_CONVERTER, {WAVE_FORMAT_PCM, WAVE_FORMAT_IEEE_FLOAT}},
        {"MS-ADPCM", "Microsoft ADPCM CODEC", "Compresses 16-bit PCM to 4-bit adaptive differential PCM.", 0x05000000,
         codec, {WAVE_FORMAT_PCM, kTagAdpcmMs}},
        {"IMA ADPCM", "IMA ADPCM CODEC", "Compresses 16-bit PCM to 4-bit IMA ADPCM.", 0x05000000, codec,
         {WAVE_FORMAT_PCM, WAVE_FORMAT_IMA_ADPCM}},
        {"CCITT G.711", "CCITT G.711 A-Law and u-Law CODEC", "Compresses 16-bit PCM to 8-bit logarithmic samples.",
         0x05000000, codec, {WAVE_FORMAT_PCM, WAVE_FORMAT_ALAW, WAVE_FORMAT_MULAW}},
        {"GSM 6.10", "GSM 6.10 Audio CODEC", "Compresses 8 kHz speech to 13 kbit/s.", 0x05000000, codec,
         {WAVE_FORMAT_PCM, WAVE_FORMAT_GSM610}},
        {"MPEG Layer-2", "MPEG Layer-2 Audio Codec", "Decodes MPEG audio layers 1 and 2 and encodes layer 2.",
         0x01000000, codec, {WAVE_FORMAT_PCM, kTagMpeg}},
        {"MPEG Layer-3", "MPEG Layer-3 Codec", "Decodes MPEG audio layer 3 and encodes it with LAME.", 0x01000000,
         codec, {WAVE_FORMAT_PCM, kTagMp3}},
    };
}
} // namespace

const std::vector<DriverInfo>& Drivers()
{
    static const std::vector<DriverInfo> drivers = MakeDrivers();
    return drivers;
}

int32_t DriverIndexOfId(HACMDRIVERID id)
{
    const auto v = reinterpret_cast<uintptr_t>(id);
    return v >= 1 && v <= Drivers().size() ? static_cast<int32_t>(v - 1) : -1;
}

HACMDRIVERID DriverIdOfIndex(int32_t index) { return reinterpret_cast<HACMDRIVERID>(static_cast<uintptr_t>(index + 1)); }

int32_t DriverIndexOfHandle(HACMDRIVER had)
{
    std::lock_guard<std::mutex> lock(g_driverMutex);
    if (!g_openDrivers.count(had))
        return -1;
    // An open handle is the address of a word holding the driver's index.
    return *reinterpret_cast<const int32_t*>(had);
}

const char* TagName(WORD tag)
{
    switch (tag)
    {
    case WAVE_FORMAT_PCM: return "PCM";
    case WAVE_FORMAT_IEEE_FLOAT: return "IEEE Float";
    case kTagAdpcmMs: return "Microsoft ADPCM";
    case WAVE_FORMAT_IMA_ADPCM: return "IMA ADPCM";
    case WAVE_FORMAT_ALAW: return "CCITT A-Law";
    case WAVE_FORMAT_MULAW: return "CCITT u-Law";
    case WAVE_FORMAT_GSM610: return "GSM 6.10";
    case kTagMpeg: return "MPEG Layer-2";
    case kTagMp3: return "MPEG Layer-3";
    default: return nullptr;
    }
}

WORD EffectiveTag(const WAVEFORMATEX* format)
{
    if (!format)
        return 0;
    if (format->wFormatTag == WAVE_FORMAT_EXTENSIBLE && format->cbSize >= 22)
    {
        WORD sub = 0;
        std::memcpy(&sub, reinterpret_cast<const BYTE*>(format) + sizeof(WAVEFORMATEX) + 6, 2);
        return sub;
    }
    return format->wFormatTag;
}

bool IsPcmTag(WORD tag) { return tag == WAVE_FORMAT_PCM || tag == WAVE_FORMAT_IEEE_FLOAT; }

bool IsCodecTag(WORD tag)
{
    return tag == kTagAdpcmMs || tag == WAVE_FORMAT_IMA_ADPCM || tag == WAVE_FORMAT_ALAW || tag == WAVE_FORMAT_MULAW
           || tag == WAVE_FORMAT_GSM610 || tag == kTagMpeg || tag == kTagMp3;
}

DWORD FormatRecordSize(const WAVEFORMATEX* format)
{
    if (!format)
        return 0;
    if (format->wFormatTag == WAVE_FORMAT_PCM && format->cbSize == 0)
        return 16;
    return static_cast<DWORD>(sizeof(WAVEFORMATEX)) + format->cbSize;
}

FormatBytes MakePcmFormat(WORD tag, int32_t channels, int32_t rate, int32_t bits)
{
    const auto align = static_cast<WORD>(channels * (bits / 8));
    return Record(tag, channels, rate, static_cast<DWORD>(rate) * align, align, static_cast<WORD>(bits), {});
}

FormatBytes MakeCodecFormat(WORD tag, int32_t channels, int32_t rate, int32_t kbps)
{
    const auto key = std::make_tuple(tag, channels, rate, kbps);
    {
        std::lock_guard<std::mutex> lock(g_driverMutex);
        auto it = g_codecFormats.find(key);
        if (it != g_codecFormats.end())
            return it->second;
    }
    FormatBytes f = BuildCodecFormat(tag, channels, rate, kbps);
    std::lock_guard<std::mutex> lock(g_driverMutex);
    g_codecFormats[key] = f;
    return f;
}

std::vector<FormatBytes> StandardFormats(WORD tag)
{
    std::vector<FormatBytes> list;
    auto add = [&list](FormatBytes f) {
        if (!f.empty())
            list.push_back(std::move(f));
    };
    switch (tag)
    {
    case WAVE_FORMAT_PCM:
        for (int32_t rate : {8000, 11025, 22050, 44100, 48000, 96000})
            for (int32_t bits : {8, 16, 24, 32})
                for (int32_t ch : {1, 2})
                    add(MakePcmFormat(tag, ch, rate, bits));
        break;
    case WAVE_FORMAT_IEEE_FLOAT:
        for (int32_t rate : {44100, 48000, 96000})
            for (int32_t ch : {1, 2})
                add(MakePcmFormat(tag, ch, rate, 32));
        break;
    case kTagAdpcmMs:
    case WAVE_FORMAT_IMA_ADPCM:
    case WAVE_FORMAT_ALAW:
    case WAVE_FORMAT_MULAW:
        for (int32_t rate : {8000, 11025, 22050, 44100, 48000})
            for (int32_t ch : {1, 2})
                add(MakeCodecFormat(tag, ch, rate, 0));
        break;
    case WAVE_FORMAT_GSM610:
        add(MakeCodecFormat(tag, 1, 8000, 0));
        break;
    case kTagMp3:
    case kTagMpeg:
        for (int32_t rate : {48000, 44100, 32000, 24000, 22050, 16000})
            for (int32_t kbps : {32, 64, 96, 128, 160, 192, 256, 320})
            {
                if (!IsMpeg1Rate(rate) && kbps > 160)
                    continue;
                if (IsMpeg1Rate(rate) && kbps < 64)
                    continue;
                for (int32_t ch : {1, 2})
                    add(MakeCodecFormat(tag, ch, rate, kbps));
            }
        break;
    default:
        break;
    }
    return list;
}

std::string FormatName(const WAVEFORMATEX* format)
{
    if (!format)
        return {};
    char text[ACMFORMATDETAILS_FORMAT_CHARS];
    const char* channels = format->nChannels == 1 ? "Mono" : format->nChannels == 2 ? "Stereo" : "";
    char many[16];
    if (!channels[0])
    {
        halmora::Format(many, sizeof many, "%d Channels", static_cast<int>(format->nChannels));
        channels = many;
    }
    const unsigned rate = format->nSamplesPerSec;
    const WORD tag = EffectiveTag(format);
    if (tag == kTagMp3 || tag == kTagMpeg)
        halmora::Format(text, sizeof text, "%u kBit/s, %u.%03u kHz, %s", format->nAvgBytesPerSec / 125, rate / 1000,
                        rate % 1000, channels);
    else if (tag == WAVE_FORMAT_GSM610)
        halmora::Format(text, sizeof text, "%u.%03u kHz, %s, %u Bytes/s", rate / 1000, rate % 1000, channels,
                        format->nAvgBytesPerSec);
    else
        halmora::Format(text, sizeof text, "%u.%03u kHz, %u Bit%s, %s", rate / 1000, rate % 1000,
                        static_cast<unsigned>(format->wBitsPerSample), tag == WAVE_FORMAT_IEEE_FLOAT ? " Float" : "",
                        channels);
    return text;
}

bool CanConvert(int32_t driver, const WAVEFORMATEX* source, const WAVEFORMATEX* destination, int32_t* used)
{
    if (!source || !destination || source->nChannels < 1 || destination->nChannels < 1 || source->nSamplesPerSec < 1
        || destination->nSamplesPerSec < 1)
        return false;
    const WORD from = EffectiveTag(source);
    const WORD to = EffectiveTag(destination);
    const auto& drivers = Drivers();
    for (int32_t i = 0; i < static_cast<int32_t>(drivers.size()); ++i)
    {
        if (driver >= 0 && driver != i)
            continue;
        const auto& tags = drivers[i].tags;
        auto has = [&tags](WORD t) { return std::find(tags.begin(), tags.end(), t) != tags.end(); };
        bool ok = false;
        if (i == 0)
            ok = IsPcmTag(from) && IsPcmTag(to) && source->nChannels <= 8 && destination->nChannels <= 8;
        else if (IsCodecTag(from) && has(from))
            ok = to == WAVE_FORMAT_PCM && destination->wBitsPerSample == 16 && destination->nChannels == source->nChannels;
        else if (IsCodecTag(to) && has(to))
            ok = from == WAVE_FORMAT_PCM && source->wBitsPerSample == 16 && destination->nChannels == source->nChannels
                 && source->nSamplesPerSec == destination->nSamplesPerSec;
        if (ok)
        {
            if (used)
                *used = i;
            return true;
        }
    }
    return false;
}
} // namespace halmora::acm::detail

using namespace halmora::acm::detail;

MMRESULT acmDriverEnum(ACMDRIVERENUMCB fnCallback, DWORD_PTR dwInstance, DWORD)
{
    if (!fnCallback)
        return MMSYSERR_INVALPARAM;
    const auto& drivers = Drivers();
    for (int32_t i = 0; i < static_cast<int32_t>(drivers.size()); ++i)
        if (!fnCallback(DriverIdOfIndex(i), dwInstance, drivers[i].support))
            break;
    return MMSYSERR_NOERROR;
}

MMRESULT acmDriverDetailsA(HACMDRIVERID hadid, ACMDRIVERDETAILSA* padd, DWORD fdwDetails)
{
    const int32_t index = DriverIndexOfId(hadid);
    if (index < 0)
        return MMSYSERR_INVALHANDLE;
    if (!padd || padd->cbStruct < sizeof(DWORD) || fdwDetails != 0)
        return MMSYSERR_INVALPARAM;
    const DriverInfo& d = Drivers()[static_cast<size_t>(index)];
    ACMDRIVERDETAILSA details{};
    details.cbStruct = std::min<DWORD>(padd->cbStruct, sizeof details);
    details.fccType = mmioFOURCC('a', 'u', 'd', 'c');
    details.vdwACM = 0x04000000;
    details.vdwDriver = d.version;
    details.fdwSupport = d.support;
    details.cFormatTags = static_cast<DWORD>(d.tags.size());
    halmora::Format(details.szShortName, sizeof details.szShortName, "%s", d.shortName);
    halmora::Format(details.szLongName, sizeof details.szLongName, "%s", d.longName);
    halmora::Format(details.szCopyright, sizeof details.szCopyright, "%s", "Built on FFmpeg (LGPL) and LAME");
    halmora::Format(details.szFeatures, sizeof details.szFeatures, "%s", d.features);
    std::memcpy(padd, &details, details.cbStruct);
    return MMSYSERR_NOERROR;
}

MMRESULT acmDriverOpen(HACMDRIVER* phad, HACMDRIVERID hadid, DWORD)
{
    const int32_t index = DriverIndexOfId(hadid);
    if (!phad)
        return MMSYSERR_INVALPARAM;
    *phad = nullptr;
    if (index < 0)
        return MMSYSERR_INVALHANDLE;
    auto* word = new int32_t(index);
    auto had = reinterpret_cast<HACMDRIVER>(word);
    std::lock_guard<std::mutex> lock(g_driverMutex);
    g_openDrivers.insert(had);
    *phad = had;
    return MMSYSERR_NOERROR;
}

MMRESULT acmDriverClose(HACMDRIVER had, DWORD)
{
    std::lock_guard<std::mutex> lock(g_driverMutex);
    if (!g_openDrivers.erase(had))
        return MMSYSERR_INVALHANDLE;
    delete reinterpret_cast<int32_t*>(had);
    return MMSYSERR_NOERROR;
}

MMRESULT acmDriverID(HACMOBJ hao, HACMDRIVERID* phadid, DWORD)
{
    if (!phadid)
        return MMSYSERR_INVALPARAM;
    const int32_t index = DriverIndexOfHandle(reinterpret_cast<HACMDRIVER>(hao));
    if (index < 0)
        return MMSYSERR_INVALHANDLE;
    *phadid = DriverIdOfIndex(index);
    return MMSYSERR_NOERROR;
}

namespace
{
// The tags a query covers: an open driver's, or every driver's (each once).
std::vector<WORD> AcmTagsOf(HACMDRIVER had, bool* bad)
{
    *bad = false;
    std::vector<WORD> tags;
    if (had)
    {
        const int32_t index = DriverIndexOfHandle(had);
        if (index < 0)
        {
            *bad = true;
            return tags;
        }
        return Drivers()[static_cast<size_t>(index)].tags;
    }
    for (const DriverInfo& d : Drivers())
        for (WORD t : d.tags)
            if (std::find(tags.begin(), tags.end(), t) == tags.end())
                tags.push_back(t);
    return tags;
}

void AcmFillTag(ACMFORMATTAGDETAILSA* paftd, DWORD index, WORD tag)
{
    const DWORD size = paftd->cbStruct;
    ACMFORMATTAGDETAILSA d{};
    d.cbStruct = std::min<DWORD>(size, sizeof d);
    d.dwFormatTagIndex = index;
    d.dwFormatTag = tag;
    const auto formats = StandardFormats(tag);
    DWORD largest = 16;
    for (const auto& f : formats)
        largest = std::max<DWORD>(largest, static_cast<DWORD>(f.size()));
    d.cbFormatSize = largest;
    d.fdwSupport = IsPcmTag(tag) ? ACMDRIVERDETAILS_SUPPORTF_CONVERTER : ACMDRIVERDETAILS_SUPPORTF_CODEC;
    d.cStandardFormats = static_cast<DWORD>(formats.size());
    halmora::Format(d.szFormatTag, sizeof d.szFormatTag, "%s", TagName(tag) ? TagName(tag) : "");
    std::memcpy(paftd, &d, d.cbStruct);
}
} // namespace

MMRESULT acmFormatTagDetailsA(HACMDRIVER had, ACMFORMATTAGDETAILSA* paftd, DWORD fdwDetails)
{
    if (!paftd || paftd->cbStruct < 3 * sizeof(DWORD))
        return MMSYSERR_INVALPARAM;
    bool bad = false;
    const std::vector<WORD> tags = AcmTagsOf(had, &bad);
    if (bad)
        return MMSYSERR_INVALHANDLE;
    if (fdwDetails == ACM_FORMATTAGDETAILSF_INDEX)
    {
        if (paftd->dwFormatTagIndex >= tags.size())
            return MMSYSERR_INVALPARAM;
        AcmFillTag(paftd, paftd->dwFormatTagIndex, tags[paftd->dwFormatTagIndex]);
        return MMSYSERR_NOERROR;
    }
    if (fdwDetails == ACM_FORMATTAGDETAILSF_FORMATTAG)
    {
        auto it = std::find(tags.begin(), tags.end(), static_cast<WORD>(paftd->dwFormatTag));
        if (it == tags.end())
            return ACMERR_NOTPOSSIBLE;
        AcmFillTag(paftd, static_cast<DWORD>(it - tags.begin()), *it);
        return MMSYSERR_NOERROR;
    }
    if (fdwDetails == ACM_FORMATTAGDETAILSF_LARGESTSIZE)
    {
        DWORD bestSize = 0;
        size_t best = 0;
        for (size_t i = 0; i < tags.size(); ++i)
        {
            AcmFillTag(paftd, static_cast<DWORD>(i), tags[i]);
            if (paftd->cbFormatSize > bestSize)
            {
                bestSize = paftd->cbFormatSize;
                best = i;
            }
        }
        if (tags.empty())
            return ACMERR_NOTPOSSIBLE;
        AcmFillTag(paftd, static_cast<DWORD>(best), tags[best]);
        return MMSYSERR_NOERROR;
    }
    return MMSYSERR_INVALFLAG;
}

MMRESULT acmFormatTagEnumA(HACMDRIVER had, ACMFORMATTAGDETAILSA* paftd, ACMFORMATTAGENUMCBA fnCallback,
                           DWORD_PTR dwInstance, DWORD)
{
    if (!paftd || !fnCallback)
        return MMSYSERR_INVALPARAM;
    bool bad = false;
    const std::vector<WORD> tags = AcmTagsOf(had, &bad);
    if (bad)
        return MMSYSERR_INVALHANDLE;
    HACMDRIVERID id = nullptr;
    if (had)
        acmDriverID(reinterpret_cast<HACMOBJ>(had), &id, 0);
    for (size_t i = 0; i < tags.size(); ++i)
    {
        AcmFillTag(paftd, static_cast<DWORD>(i), tags[i]);
        if (!fnCallback(id, paftd, dwInstance, paftd->fdwSupport))
            break;
    }
    return MMSYSERR_NOERROR;
}

MMRESULT acmFormatEnumA(HACMDRIVER had, ACMFORMATDETAILSA* pafd, ACMFORMATENUMCBA fnCallback, DWORD_PTR dwInstance,
                        DWORD fdwEnum)
{
    if (!pafd || !fnCallback || !pafd->pwfx || pafd->cbwfx < 16)
        return MMSYSERR_INVALPARAM;
    bool bad = false;
    std::vector<WORD> tags = AcmTagsOf(had, &bad);
    if (bad)
        return MMSYSERR_INVALHANDLE;
    const int32_t driver = had ? DriverIndexOfHandle(had) : -1;
    // The incoming format of a conversion query (copied: pwfx is overwritten by each answer).
    FormatBytes incoming;
    if (fdwEnum & (ACM_FORMATENUMF_CONVERT | ACM_FORMATENUMF_SUGGEST))
    {
        const DWORD n = std::min<DWORD>(pafd->cbwfx, FormatRecordSize(pafd->pwfx));
        incoming.assign(reinterpret_cast<const BYTE*>(pafd->pwfx), reinterpret_cast<const BYTE*>(pafd->pwfx) + n);
        incoming.resize(std::max<size_t>(incoming.size(), sizeof(WAVEFORMATEX)));
    }
    const auto* in = incoming.empty() ? nullptr : reinterpret_cast<const WAVEFORMATEX*>(incoming.data());
    if (fdwEnum & ACM_FORMATENUMF_WFORMATTAG)
    {
        const auto wanted = static_cast<WORD>(pafd->dwFormatTag);
        if (std::find(tags.begin(), tags.end(), wanted) == tags.end())
            return ACMERR_NOTPOSSIBLE;
        tags.assign(1, wanted);
    }
    HACMDRIVERID id = driver >= 0 ? DriverIdOfIndex(driver) : nullptr;
    DWORD index = 0;
    for (WORD tag : tags)
        for (const FormatBytes& f : StandardFormats(tag))
        {
            const auto* w = reinterpret_cast<const WAVEFORMATEX*>(f.data());
            if (in && (!CanConvert(driver, in, w, nullptr) || w->nSamplesPerSec != in->nSamplesPerSec
                       || w->nChannels != in->nChannels))
                continue;
            if ((fdwEnum & ACM_FORMATENUMF_NCHANNELS) && in && w->nChannels != in->nChannels)
                continue;
            if (f.size() > pafd->cbwfx)
                continue;
            std::memcpy(pafd->pwfx, f.data(), f.size());
            pafd->dwFormatIndex = index++;
            pafd->dwFormatTag = tag;
            pafd->fdwSupport = IsPcmTag(tag) ? ACMDRIVERDETAILS_SUPPORTF_CONVERTER : ACMDRIVERDETAILS_SUPPORTF_CODEC;
            halmora::Format(pafd->szFormat, sizeof pafd->szFormat, "%s", FormatName(w).c_str());
            if (!fnCallback(id, pafd, dwInstance, pafd->fdwSupport))
                return MMSYSERR_NOERROR;
        }
    return MMSYSERR_NOERROR;
}

MMRESULT acmFormatDetailsA(HACMDRIVER had, ACMFORMATDETAILSA* pafd, DWORD fdwDetails)
{
    if (!pafd || !pafd->pwfx)
        return MMSYSERR_INVALPARAM;
    if (had && DriverIndexOfHandle(had) < 0)
        return MMSYSERR_INVALHANDLE;
    if (fdwDetails == ACM_FORMATDETAILSF_FORMAT)
    {
        pafd->dwFormatTag = EffectiveTag(pafd->pwfx);
        halmora::Format(pafd->szFormat, sizeof pafd->szFormat, "%s", FormatName(pafd->pwfx).c_str());
        return MMSYSERR_NOERROR;
    }
    if (fdwDetails == ACM_FORMATDETAILSF_INDEX)
    {
        const auto formats = StandardFormats(static_cast<WORD>(pafd->dwFormatTag));
        if (pafd->dwFormatIndex >= formats.size() || formats[pafd->dwFormatIndex].size() > pafd->cbwfx)
            return MMSYSERR_INVALPARAM;
        const FormatBytes& f = formats[pafd->dwFormatIndex];
        std::memcpy(pafd->pwfx, f.data(), f.size());
        halmora::Format(pafd->szFormat, sizeof pafd->szFormat, "%s",
                        FormatName(reinterpret_cast<const WAVEFORMATEX*>(f.data())).c_str());
        return MMSYSERR_NOERROR;
    }
    return MMSYSERR_INVALFLAG;
}

MMRESULT acmFormatSuggest(HACMDRIVER had, const WAVEFORMATEX* pwfxSrc, WAVEFORMATEX* pwfxDst, DWORD cbwfxDst,
                          DWORD fdwSuggest)
{
    if (!pwfxSrc || !pwfxDst || cbwfxDst < 16)
        return MMSYSERR_INVALPARAM;
    const int32_t driver = had ? DriverIndexOfHandle(had) : -1;
    if (had && driver < 0)
        return MMSYSERR_INVALHANDLE;
    const WORD from = EffectiveTag(pwfxSrc);
    WORD to = (fdwSuggest & ACM_FORMATSUGGESTF_WFORMATTAG) ? pwfxDst->wFormatTag
              : IsCodecTag(from)                          ? WAVE_FORMAT_PCM
                                                          : WAVE_FORMAT_PCM;
    int32_t channels = (fdwSuggest & ACM_FORMATSUGGESTF_NCHANNELS) ? pwfxDst->nChannels : pwfxSrc->nChannels;
    int32_t rate = (fdwSuggest & ACM_FORMATSUGGESTF_NSAMPLESPERSEC) ? static_cast<int32_t>(pwfxDst->nSamplesPerSec)
                                                                    : static_cast<int32_t>(pwfxSrc->nSamplesPerSec);
    FormatBytes f;
    if (IsPcmTag(to))
    {
        int32_t bits = (fdwSuggest & ACM_FORMATSUGGESTF_WBITSPERSAMPLE) ? pwfxDst->wBitsPerSample
                       : IsPcmTag(from)                                  ? pwfxSrc->wBitsPerSample
                                                                         : 16;
        if (to == WAVE_FORMAT_IEEE_FLOAT)
            bits = bits == 64 ? 64 : 32;
        if (bits % 8 != 0 || bits < 8 || bits > 64)
            return ACMERR_NOTPOSSIBLE;
        f = MakePcmFormat(to, channels, rate, bits);
    }
    else
    {
        // The codec's first standard format with the source's rate and channels.
        for (const FormatBytes& candidate : StandardFormats(to))
        {
            const auto* w = reinterpret_cast<const WAVEFORMATEX*>(candidate.data());
            if (static_cast<int32_t>(w->nSamplesPerSec) == rate && w->nChannels == channels)
            {
                f = candidate;
                break;
            }
        }
        if (f.empty())
            f = MakeCodecFormat(to, channels, rate, 128);
    }
    if (f.empty() || !CanConvert(driver, pwfxSrc, reinterpret_cast<const WAVEFORMATEX*>(f.data()), nullptr))
        return ACMERR_NOTPOSSIBLE;
    const DWORD size = FormatRecordSize(reinterpret_cast<const WAVEFORMATEX*>(f.data()));
    if (size > cbwfxDst)
        return MMSYSERR_INVALPARAM;
    std::memcpy(pwfxDst, f.data(), std::min<size_t>(size, f.size()));
    return MMSYSERR_NOERROR;
}

MMRESULT acmMetrics(HACMOBJ hao, UINT uMetric, void* pMetric)
{
    if (!pMetric)
        return MMSYSERR_INVALPARAM;
    if (uMetric == ACM_METRIC_COUNT_DRIVERS)
    {
        *static_cast<DWORD*>(pMetric) = static_cast<DWORD>(Drivers().size());
        return MMSYSERR_NOERROR;
    }
    if (uMetric == ACM_METRIC_MAX_SIZE_FORMAT)
    {
        bool bad = false;
        const std::vector<WORD> tags = AcmTagsOf(reinterpret_cast<HACMDRIVER>(hao), &bad);
        if (bad)
            return MMSYSERR_INVALHANDLE;
        DWORD largest = 18;
        for (WORD tag : tags)
            for (const FormatBytes& f : StandardFormats(tag))
                largest = std::max<DWORD>(largest, static_cast<DWORD>(f.size()));
        *static_cast<DWORD*>(pMetric) = largest;
        return MMSYSERR_NOERROR;
    }
    return ACMERR_NOTPOSSIBLE;
}
