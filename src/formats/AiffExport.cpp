#include "formats/AiffExport.h"

#include "formats/Aiff.h"
#include "formats/FormatsPending.h"
#include "dsp/DitherConvert.h"
#include "model/store/FileLayer.h"
#include "osal/LogWriter.h"
#include "osal/ShellOpen.h"
#include "platform/base/WinFormat.h"
#include "platform/files/Mmio.h"

#include <algorithm>
#include <cstring>

namespace aiffexport_detail
{
AiffExportSettings g_settings;

void PutBe32(BYTE* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<BYTE>(v >> (24 - 8 * i));
}
void PutBe16(BYTE* p, uint32_t v)
{
    p[0] = static_cast<BYTE>(v >> 8);
    p[1] = static_cast<BYTE>(v);
}
void PutId(BYTE* p, const char* id) { std::memcpy(p, id, 4); }

// MARK (no markers), INST (base note 60, full key and velocity range) and the SSND header.
void Tail(BYTE* p, uint32_t soundBytes)
{
    std::memset(p, 0, 54);
    PutId(p, "MARK");
    PutBe32(p + 4, 2);
    PutId(p + 10, "INST");
    PutBe32(p + 14, 20);
    p[18] = 60;  // base note
    p[21] = 127; // high note
    p[22] = 1;   // low velocity
    p[23] = 127; // high velocity
    PutId(p + 38, "SSND");
    PutBe32(p + 42, soundBytes + 8);
}
} // namespace aiffexport_detail

namespace aed2 = aiffexport_detail;

AiffExportSettings& TheAiffExportSettings() { return aed2::g_settings; }

CAIFFExport::~CAIFFExport()
{
    if (file_)
        Close(nullptr);
}

HRESULT CAIFFExport::ShowSetupDialog(const WAVEFORMATEX* preset, int32_t quiet, uint32_t optionBits)
{
    if (quiet)
        return S_OK;
    AiffExportSettings& s = aed2::g_settings;
    if (preset)
    {
        s.bits = preset->wBitsPerSample;
        s.isFloat = preset->wBitsPerSample == 32;
        return S_OK;
    }
    AiffExportSettings choice = s;
    choice.sourceRate = static_cast<int32_t>(input_.nSamplesPerSec);
    if (!halmora::formats::pending::RunAiffWriterSetup(&choice, optionBits))
        return 1; // cancelled: nothing changes
    s = choice;
    settingsChosen_ = true;
    return S_OK;
}

HRESULT CAIFFExport::SetFormat(const WAVEFORMATEX* input, uint32_t flags)
{
    if (!input)
        return S_OK;
    input_ = *input;
    input_.cbSize = 0;
    if ((flags & 2) && !settingsChosen_)
    {
        AiffExportSettings& s = aed2::g_settings;
        s.bits = input->wBitsPerSample <= 24 ? (input->wBitsPerSample == 24 ? 24 : 16) : 32;
        s.isFloat = input->wBitsPerSample > 24;
    }
    return S_OK;
}

HRESULT CAIFFExport::GetFormatDescription(ExportFormatDescription* description, WAVEFORMATEX*)
{
    if (!description)
        return S_OK;
    const AiffExportSettings& s = aed2::g_settings;
    const char* channels = "Stereo";
    if (input_.nChannels == 1)
        channels = "Mono";
    else if (description->requestFlags & 2)
        switch (s.channelMode)
        {
        case 1: channels = "Left"; break;
        case 2: channels = "Right"; break;
        case 3:
        case 6: channels = "Mono"; break;
        case 4: channels = "L&R"; break;
        default: break;
        }
    halmora::Format(description->description, sizeof description->description, "AIFF %d Bit%s %s", s.bits,
                    s.isFloat ? " Float" : "", (description->requestFlags & 4) ? "" : channels);
    description->validMask = 0x61;
    description->writerWord = 0;
    description->requestFlags = 0;
    description->pictureWidth = 320;
    description->pictureHeight = 240;
    description->pictureRate = 12.0;
    description->bitrate = static_cast<int32_t>(int64_t{input_.nSamplesPerSec} * input_.nChannels * s.bits / 1000);
    return S_OK;
}

bool CAIFFExport::WriteHeader()
{
    if (!file_)
        return false;
    const AiffExportSettings& s = aed2::g_settings;
    const bool aifc = s.isFloat;
    BYTE h[114] = {};
    const auto sound = static_cast<uint32_t>(dataBytes_ - (padded_ ? 1 : 0));
    const int32_t frameBytes = std::max(1, input_.nChannels * s.bits / 8);
    const int32_t length = aifc ? 114 : 92;
    aed2::PutId(h, "FORM");
    aed2::PutBe32(h + 4, static_cast<uint32_t>(dataBytes_ + length - 8));
    aed2::PutId(h + 8, aifc ? "AIFC" : "AIFF");
    BYTE* comm = h + 12;
    if (aifc)
    {
        aed2::PutId(h + 12, "FVER");
        aed2::PutBe32(h + 16, 4);
        aed2::PutBe32(h + 20, 0xA2805140u);
        comm = h + 24;
    }
    aed2::PutId(comm, "COMM");
    aed2::PutBe32(comm + 4, aifc ? 28 : 18);
    aed2::PutBe16(comm + 8, input_.nChannels);
    aed2::PutBe32(comm + 10, static_cast<uint32_t>(sound / static_cast<uint32_t>(frameBytes)));
    aed2::PutBe16(comm + 14, static_cast<uint32_t>(s.bits));
    DoubleToExtended(input_.nSamplesPerSec, comm + 16);
    BYTE* tail = comm + 26;
    if (aifc)
    {
        aed2::PutId(comm + 26, "fl32");
        comm[30] = 4;
        aed2::PutId(comm + 31, "fl32");
        tail = comm + 36;
    }
    aed2::Tail(tail, sound);
    headerBytes_ = length;
    return MySeek(file_, 0, 1) == 0 && MyWrite(file_, h, length, path_.c_str(), 1) == length;
}

HRESULT CAIFFExport::Open(const char* path, int32_t, int32_t, const WAVEFORMATEX* input, uint32_t)
{
    if (file_)
        Close(nullptr);
    if (input)
        SetFormat(input, 0);
    const AiffExportSettings& s = aed2::g_settings;
    const bool pcm16 = input_.wFormatTag == WAVE_FORMAT_PCM && input_.wBitsPerSample == 16;
    const bool float32 = input_.wFormatTag == WAVE_FORMAT_IEEE_FLOAT && input_.wBitsPerSample == 32;
    if (!path || !path[0] || input_.nChannels < 1 || !input_.nSamplesPerSec)
        return E_FAIL;
    if ((!pcm16 && !float32) || (s.bits != 16 && s.bits != 24 && s.bits != 32))
        return E_INVALIDARG;
    dataBytes_ = 0;
    padded_ = false;
    path_ = path;
    file_ = MyOpen(path, kMyOpenCreate | kMyOpenReadWrite, 0, 1);
    if (!file_)
        return E_FAIL;
    piece_.assign(static_cast<size_t>(kPieceFrames) * input_.nChannels * 4, 0);
    if (!WriteHeader())
    {
        MyClose(file_);
        file_ = nullptr;
        return E_FAIL;
    }
    dither_ = halmora::MakeFileDither(s.bits, static_cast<int32_t>(input_.nSamplesPerSec), input_.nChannels);
    return S_OK;
}

HRESULT CAIFFExport::WriteSamples(int32_t, int64_t, const void* samples, int32_t frames, int32_t* consumed,
                                  CacheWriter*)
{
    if (consumed)
        *consumed = 0;
    if (!file_ || !samples || frames < 0)
        return E_FAIL;
    const AiffExportSettings& s = aed2::g_settings;
    const int32_t channels = input_.nChannels;
    const int32_t outWidth = s.bits / 8;
    const int32_t inWidth = input_.wBitsPerSample / 8;
    if (dataBytes_ + int64_t{frames} * channels * outWidth > kMaxDataBytes)
    {
        WriteLogFile("AIFF export: the file would pass the 4 GiB its header can describe");
        return E_FAIL;
    }
    const auto* in = static_cast<const BYTE*>(samples);
    for (int32_t done = 0; done < frames;)
    {
        const int32_t n = std::min(kPieceFrames, frames - done) * channels;
        const BYTE* src = in + static_cast<size_t>(done) * channels * inWidth;
        BYTE* out = piece_.data();
        if (inWidth == 2)
        {
            for (int32_t i = 0; i < n; ++i)
            {
                int16_t v;
                std::memcpy(&v, src + 2 * i, 2);
                if (s.bits == 16)
                    std::memcpy(out + 2 * i, &v, 2);
                else if (s.bits == 24)
                {
                    out[3 * i] = 0;
                    std::memcpy(out + 3 * i + 1, &v, 2);
                }
                else if (s.isFloat)
                {
                    const float f = static_cast<float>(v) / 32768.0f;
                    std::memcpy(out + 4 * i, &f, 4);
                }
                else
                {
                    const int32_t w = v * 65536;
                    std::memcpy(out + 4 * i, &w, 4);
                }
            }
        }
        else
        {
            const auto* f = reinterpret_cast<const float*>(src);
            if (s.bits == 16)
                halmora::FileFloatTo16(dither_.get(), reinterpret_cast<int16_t*>(out), f, n);
            else if (s.bits == 24)
                halmora::FileFloatTo24(dither_.get(), out, f, n);
            else if (s.isFloat)
                std::memcpy(out, src, static_cast<size_t>(n) * 4);
            else
                halmora::FileFloatTo32(dither_.get(), reinterpret_cast<int32_t*>(out), f, n);
        }
        const int32_t bytes = n * outWidth;
        SwapSampleBytes(out, bytes, n, outWidth);
        const LONG written = MyWrite(file_, out, bytes, path_.c_str(), 1);
        if (written > 0)
            dataBytes_ += written;
        if (written != bytes)
            return E_FAIL; // the header describes what reached the disk
        if (consumed)
            *consumed += n / channels * channels * inWidth;
        done += n / channels;
    }
    return S_OK;
}

HRESULT CAIFFExport::Close(ProjektInfo*)
{
    if (!file_)
        return S_OK;
    bool ok = true;
    if (dataBytes_ & 1)
    {
        const BYTE zero = 0;
        ok = MySeek(file_, 0, 3) >= 0 && MyWrite(file_, &zero, 1, path_.c_str(), 1) == 1;
        if (ok)
        {
            ++dataBytes_;
            padded_ = true;
        }
    }
    ok = WriteHeader() && ok;
    MyClose(file_);
    file_ = nullptr;
    dither_.reset();
    return ok ? S_OK : E_FAIL;
}

HRESULT CAIFFExport::OpenResult()
{
    if (!path_.empty())
        ShellExecuteOpen(path_.c_str(), nullptr, 1);
    return S_OK;
}

HRESULT CAIFFExport::SetSettingsBlob(const void* data, int32_t size)
{
    if (!data)
        return E_POINTER;
    int32_t bits = aed2::g_settings.bits;
    std::memcpy(&bits, data, static_cast<size_t>(std::clamp(size, 0, 4)));
    aed2::g_settings.bits = bits;
    settingsChosen_ = true;
    return S_OK;
}

HRESULT CAIFFExport::GetSettingsBlob(const void** data, int32_t* size)
{
    if (!data || !size)
        return E_POINTER;
    *data = &aed2::g_settings.bits;
    *size = 4;
    return S_OK;
}

HRESULT CAIFFExport::GetOutputSettings(void* record)
{
    if (record)
    {
        const AiffExportSettings& s = aed2::g_settings;
        const int32_t v[4] = {s.channelMode, s.sampleRate, s.sourceRate, static_cast<int32_t>(s.qualityFlags)};
        std::memcpy(record, v, sizeof v);
    }
    return S_OK;
}
