#include "platform/acm/Acm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
std::vector<BYTE> PcmFormatBytes(int channels, int rate, int bits, WORD tag = WAVE_FORMAT_PCM)
{
    std::vector<BYTE> f(sizeof(WAVEFORMATEX), 0);
    auto* w = reinterpret_cast<WAVEFORMATEX*>(f.data());
    w->wFormatTag = tag;
    w->nChannels = static_cast<WORD>(channels);
    w->nSamplesPerSec = static_cast<DWORD>(rate);
    w->wBitsPerSample = static_cast<WORD>(bits);
    w->nBlockAlign = static_cast<WORD>(channels * bits / 8);
    w->nAvgBytesPerSec = w->nSamplesPerSec * w->nBlockAlign;
    return f;
}

std::vector<int16_t> Sine(int frames, int channels, int rate)
{
    std::vector<int16_t> v(static_cast<size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            v[static_cast<size_t>(i) * channels + c] =
                static_cast<int16_t>(12000 * std::sin(2 * M_PI * (440.0 + 110 * c) * i / rate));
    return v;
}

// Runs all of `in` through a stream in pieces of `piece` bytes, then the end flag.
std::vector<BYTE> Convert(HACMSTREAM s, const std::vector<BYTE>& in, DWORD piece)
{
    std::vector<BYTE> out;
    std::vector<BYTE> dst(1 << 20);
    size_t at = 0;
    for (bool end = false; !end;)
    {
        const DWORD n = static_cast<DWORD>(std::min<size_t>(piece, in.size() - at));
        end = at + n >= in.size();
        std::vector<BYTE> src(in.begin() + static_cast<std::ptrdiff_t>(at), in.begin() + static_cast<std::ptrdiff_t>(at + n));
        src.resize(std::max<size_t>(src.size(), 1));
        ACMSTREAMHEADER h{};
        h.cbStruct = sizeof h;
        h.pbSrc = src.data();
        h.cbSrcLength = n;
        h.pbDst = dst.data();
        h.cbDstLength = static_cast<DWORD>(dst.size());
        EXPECT_EQ(acmStreamPrepareHeader(s, &h, 0), MMSYSERR_NOERROR);
        EXPECT_EQ(acmStreamConvert(s, &h, ACM_STREAMCONVERTF_BLOCKALIGN | (end ? ACM_STREAMCONVERTF_END : 0)),
                  MMSYSERR_NOERROR);
        out.insert(out.end(), dst.begin(), dst.begin() + h.cbDstLengthUsed);
        acmStreamUnprepareHeader(s, &h, 0);
        at += h.cbSrcLengthUsed;
        if (!end && h.cbSrcLengthUsed == 0)
            break;
    }
    return out;
}

BOOL CollectDriver(HACMDRIVERID id, DWORD_PTR instance, DWORD)
{
    ACMDRIVERDETAILSA d{};
    d.cbStruct = sizeof d;
    if (acmDriverDetailsA(id, &d, 0) == MMSYSERR_NOERROR)
        reinterpret_cast<std::vector<std::string>*>(instance)->push_back(d.szShortName);
    return TRUE;
}
} // namespace

TEST(Acm, DriversTagsAndSuggestions)
{
    std::vector<std::string> names;
    ASSERT_EQ(acmDriverEnum(CollectDriver, reinterpret_cast<DWORD_PTR>(&names), ACM_DRIVERENUMF_DISABLED),
              MMSYSERR_NOERROR);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names[0], "MS-PCM");

    const auto pcm = PcmFormatBytes(2, 44100, 16);
    struct Case
    {
        WORD tag;
        int rate, channels;
        const char* tagName;
    } cases[] = {{0x0011, 44100, 2, "IMA ADPCM"}, {0x0002, 22050, 1, "Microsoft ADPCM"}, {WAVE_FORMAT_MULAW, 8000, 1, "CCITT u-Law"},
                 {WAVE_FORMAT_GSM610, 8000, 1, "GSM 6.10"},   {0x0055, 44100, 2, "MPEG Layer-3"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.tagName);
        const auto src = PcmFormatBytes(c.channels, c.rate, 16);
        std::vector<BYTE> dst(256);
        auto* w = reinterpret_cast<WAVEFORMATEX*>(dst.data());
        w->wFormatTag = c.tag;
        ASSERT_EQ(acmFormatSuggest(nullptr, reinterpret_cast<const WAVEFORMATEX*>(src.data()), w, 256,
                                   ACM_FORMATSUGGESTF_WFORMATTAG),
                  MMSYSERR_NOERROR);
        EXPECT_EQ(w->wFormatTag, c.tag);
        EXPECT_EQ(w->nSamplesPerSec, static_cast<DWORD>(c.rate));
        EXPECT_EQ(w->nChannels, c.channels);
        // The way back: 16-bit PCM of the same rate and channels.
        std::vector<BYTE> back(256);
        auto* b = reinterpret_cast<WAVEFORMATEX*>(back.data());
        b->wFormatTag = WAVE_FORMAT_PCM;
        ASSERT_EQ(acmFormatSuggest(nullptr, w, b, 256, ACM_FORMATSUGGESTF_WFORMATTAG), MMSYSERR_NOERROR);
        EXPECT_EQ(b->wBitsPerSample, 16);
        EXPECT_EQ(b->nSamplesPerSec, static_cast<DWORD>(c.rate));
        ACMFORMATTAGDETAILSA tag{};
        tag.cbStruct = sizeof tag;
        tag.dwFormatTag = c.tag;
        ASSERT_EQ(acmFormatTagDetailsA(nullptr, &tag, ACM_FORMATTAGDETAILSF_FORMATTAG), MMSYSERR_NOERROR);
        EXPECT_STREQ(tag.szFormatTag, c.tagName);
        EXPECT_GT(tag.cStandardFormats, 0u);
    }
    // GSM takes 8 kHz mono only; a query stream says so without a stream.
    std::vector<BYTE> gsm(256);
    reinterpret_cast<WAVEFORMATEX*>(gsm.data())->wFormatTag = WAVE_FORMAT_GSM610;
    EXPECT_EQ(acmFormatSuggest(nullptr, reinterpret_cast<const WAVEFORMATEX*>(pcm.data()),
                               reinterpret_cast<WAVEFORMATEX*>(gsm.data()), 256, ACM_FORMATSUGGESTF_WFORMATTAG),
              ACMERR_NOTPOSSIBLE);
}

TEST(Acm, EncodedSineDecodesCloseToItself)
{
    struct Case
    {
        WORD tag;
        int rate, channels;
        double minSnrDb;
    } cases[] = {{0x0011, 44100, 2, 20}, {0x0002, 22050, 1, 20}, {WAVE_FORMAT_ALAW, 8000, 2, 30},
                 {WAVE_FORMAT_GSM610, 8000, 1, 5}, {0x0055, 44100, 2, 15}, {0x0050, 48000, 2, 15}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.tag);
        const auto pcm = PcmFormatBytes(c.channels, c.rate, 16);
        std::vector<BYTE> codec(256);
        auto* w = reinterpret_cast<WAVEFORMATEX*>(codec.data());
        w->wFormatTag = c.tag;
        ASSERT_EQ(acmFormatSuggest(nullptr, reinterpret_cast<const WAVEFORMATEX*>(pcm.data()), w, 256,
                                   ACM_FORMATSUGGESTF_WFORMATTAG),
                  MMSYSERR_NOERROR);
        const int frames = c.rate; // one second
        const auto sine = Sine(frames, c.channels, c.rate);
        std::vector<BYTE> in(sine.size() * 2);
        std::memcpy(in.data(), sine.data(), in.size());
        HACMSTREAM enc = nullptr, dec = nullptr;
        ASSERT_EQ(acmStreamOpen(&enc, nullptr, reinterpret_cast<const WAVEFORMATEX*>(pcm.data()), w, nullptr, 0, 0, 0),
                  MMSYSERR_NOERROR);
        const auto coded = Convert(enc, in, 10000);
        acmStreamClose(enc, 0);
        ASSERT_FALSE(coded.empty());
        EXPECT_LT(coded.size(), in.size());
        ASSERT_EQ(acmStreamOpen(&dec, nullptr, w, reinterpret_cast<const WAVEFORMATEX*>(pcm.data()), nullptr, 0, 0, 0),
                  MMSYSERR_NOERROR);
        const auto out = Convert(dec, coded, 4096);
        acmStreamClose(dec, 0);
        const size_t got = out.size() / 2;
        ASSERT_GE(got, sine.size() * 9 / 10);
        // Codecs with a delay: compare at the best small offset.
        std::vector<int16_t> decoded(got);
        std::memcpy(decoded.data(), out.data(), got * 2);
        double best = -1e9;
        const size_t from = sine.size() / 4, window = 2048;
        for (size_t lag = 0; lag < 2400u * c.channels; lag += static_cast<size_t>(c.channels))
        {
            double signal = 0, noise = 0;
            for (size_t i = from; i + lag < got && i < from + window; ++i)
            {
                signal += double(sine[i]) * sine[i];
                const double d = double(decoded[i + lag]) - sine[i];
                noise += d * d;
            }
            best = std::max(best, 10 * std::log10(signal / std::max(noise, 1.0)));
        }
        EXPECT_GT(best, c.minSnrDb);
    }
}

TEST(Acm, PcmConverterChangesBitsChannelsAndRate)
{
    const auto s16 = PcmFormatBytes(2, 48000, 16);
    const auto f32 = PcmFormatBytes(2, 48000, 32, WAVE_FORMAT_IEEE_FLOAT);
    const auto s24 = PcmFormatBytes(2, 48000, 24);
    HACMSTREAM s = nullptr;
    const std::vector<BYTE> in = {0x00, 0x40, 0x00, 0xC0}; // 0.5, -0.5
    ASSERT_EQ(acmStreamOpen(&s, nullptr, reinterpret_cast<const WAVEFORMATEX*>(s16.data()),
                            reinterpret_cast<const WAVEFORMATEX*>(f32.data()), nullptr, 0, 0, 0),
              MMSYSERR_NOERROR);
    auto out = Convert(s, in, 4);
    acmStreamClose(s, 0);
    ASSERT_EQ(out.size(), 8u);
    float v[2];
    std::memcpy(v, out.data(), 8);
    EXPECT_FLOAT_EQ(v[0], 0.5f);
    EXPECT_FLOAT_EQ(v[1], -0.5f);
    ASSERT_EQ(acmStreamOpen(&s, nullptr, reinterpret_cast<const WAVEFORMATEX*>(s16.data()),
                            reinterpret_cast<const WAVEFORMATEX*>(s24.data()), nullptr, 0, 0, 0),
              MMSYSERR_NOERROR);
    out = Convert(s, in, 4);
    acmStreamClose(s, 0);
    EXPECT_EQ(out, (std::vector<BYTE>{0, 0, 0x40, 0, 0, 0xC0}));
    // 48 kHz to 44.1 kHz: about as many frames as the ratio says.
    const auto s16at44 = PcmFormatBytes(2, 44100, 16);
    ASSERT_EQ(acmStreamOpen(&s, nullptr, reinterpret_cast<const WAVEFORMATEX*>(s16.data()),
                            reinterpret_cast<const WAVEFORMATEX*>(s16at44.data()), nullptr, 0, 0, 0),
              MMSYSERR_NOERROR);
    std::vector<BYTE> second(48000 * 4, 0);
    out = Convert(s, second, 9600);
    acmStreamClose(s, 0);
    EXPECT_NEAR(static_cast<double>(out.size()) / 4, 44100, 64);
    EXPECT_EQ(acmStreamClose(s, 0), MMSYSERR_INVALHANDLE);
}
