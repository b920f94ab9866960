#include "formats/AcmExport.h"

#include "formats/AcmReader.h"

#include "formats/AcmCodecChoice.h"
#include "formats/Broadcast.h"
#include "formats/RiffMetadata.h"
#include "model/base/ExecListOps.h"
#include "dsp/DitherConvert.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "model/store/FileLayer.h"
#include "model/store/RiffAccess.h"
#include "model/store/SampleStoreSeams.h"
#include "model/store/seams/DevicesServices.h"
#include "osal/ProgramText.h"
#include "osal/ShellOpen.h"
#include "platform/base/WinFormat.h"
#include "platform/files/FileApi.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace acmexport_detail
{
constexpr DWORD kBufferBytes = 256 * 1024;
constexpr DWORD kFirstStageBytes = 48 * 1024;
constexpr DWORD kFirstStagePiece = 0xC000;
constexpr DWORD kStreamHeaderBytes = 0x40000;
constexpr int32_t kPiece32 = 65536;
constexpr int32_t kPiece24 = 87381;
constexpr int32_t kBlobCodec = 280;
constexpr int32_t kBlobPcm = 288;
constexpr int32_t kBlobCodecSelection = 296;
constexpr int32_t kBlobFormatSelection = 300;
constexpr int64_t kMultimediaLimit = 0x7FFFFFC0;

int32_t g_lastCodecSelection = -1;
int32_t g_lastFormatSelection = -1;

void Put32(BYTE* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<BYTE>(v >> (8 * i));
}

BOOL FindPcmConverter(HACMDRIVERID id, DWORD_PTR instance, DWORD)
{
    ACMDRIVERDETAILSA details{};
    details.cbStruct = sizeof details;
    if (acmDriverDetailsA(id, &details, 0) == MMSYSERR_NOERROR && std::strcmp(details.szShortName, "MS-PCM") == 0)
    {
        *reinterpret_cast<HACMDRIVERID*>(instance) = id;
        return FALSE;
    }
    return TRUE;
}

DWORD RecordBytes(const WAVEFORMATEX* f)
{
    return std::min<DWORD>(18u + (f->wFormatTag == WAVE_FORMAT_PCM ? 0 : f->cbSize), CACMExport::kFormatBytes);
}
} // namespace acmexport_detail

namespace aed = acmexport_detail;

CACMExport::CACMExport()
{
    acmDriverEnum(aed::FindPcmConverter, reinterpret_cast<DWORD_PTR>(&pcmId_), ACM_DRIVERENUMF_DISABLED);
    if (pcmId_)
        acmDriverOpen(&pcm_, pcmId_, 0);
}

CACMExport::~CACMExport()
{
    if (open_)
        Close(nullptr);
    if (codec_)
        acmDriverClose(codec_, 0);
    if (pcm_)
        acmDriverClose(pcm_, 0);
}

int32_t& CACMExport::LastCodecSelection() { return aed::g_lastCodecSelection; }
int32_t& CACMExport::LastFormatSelection() { return aed::g_lastFormatSelection; }

void CACMExport::SetTargetFormat(const WAVEFORMATEX* format)
{
    std::memset(target_, 0, sizeof target_);
    if (!format)
        return;
    std::memcpy(target_, format, aed::RecordBytes(format));
    auto* t = reinterpret_cast<WAVEFORMATEX*>(target_);
    if (t->wFormatTag == WAVE_FORMAT_EXTENSIBLE)
    {
        t->wFormatTag = WAVE_FORMAT_PCM;
        t->cbSize = 0;
    }
    if (t->wFormatTag == WAVE_FORMAT_PCM)
        t->cbSize = 0;
    t->cbSize = static_cast<WORD>(std::min<int>(t->cbSize, kFormatBytes - 18));
}

void CACMExport::SetCodecDriver(HACMDRIVERID id)
{
    if (codec_)
        acmDriverClose(codec_, 0);
    codec_ = nullptr;
    codecId_ = nullptr;
    if (id && acmDriverOpen(&codec_, id, 0) == MMSYSERR_NOERROR)
        codecId_ = id;
}

HRESULT CACMExport::ShowSetupDialog(const WAVEFORMATEX* preset, int32_t quiet, uint32_t optionBits)
{
    if (quiet)
        return S_OK;
    options_ = optionBits;
    if (preset)
    {
        SetCodecDriver(nullptr);
        SetTargetFormat(preset);
        return S_OK;
    }
    CACMCodecChoice choice(this);
    return choice.Run();
}

HRESULT CACMExport::SetFormat(const WAVEFORMATEX* input, uint32_t)
{
    if (!input)
        return E_POINTER;
    std::memcpy(&input_, input, 16);
    input_.cbSize = input->cbSize;
    return S_OK;
}

HRESULT CACMExport::GetFormatDescription(ExportFormatDescription* description, WAVEFORMATEX* output)
{
    const auto* t = TargetFormat();
    if (description)
    {
        if (codecId_)
        {
            char name[64];
            AcmTagDisplayName(t->wFormatTag, name, sizeof name);
            description->bitrate = static_cast<int32_t>(static_cast<int64_t>(t->nAvgBytesPerSec) * 8 / 1000);
            halmora::Format(description->description, sizeof description->description, "%s  %dkbs", name,
                            description->bitrate);
            description->validMask = EFD_DESCRIPTION_VALID | EFD_BITRATE_VALID;
        }
        else
        {
            if (t->nSamplesPerSec == 0 || t->wBitsPerSample == 0 || t->nChannels == 0)
                halmora::Format(description->description, sizeof description->description, "%s",
                                GetProgramText(1076, "No compression"));
            else
                halmora::Format(description->description, sizeof description->description, "%d Hz  %d Bit%s  %s",
                                static_cast<int>(t->nSamplesPerSec), static_cast<int>(t->wBitsPerSample),
                                t->wFormatTag == WAVE_FORMAT_IEEE_FLOAT ? " Float" : "",
                                t->nChannels == 2 ? "Stereo" : "Mono");
            description->validMask = EFD_DESCRIPTION_VALID;
        }
    }
    if (output)
    {
        *output = *t;
        if (t->wFormatTag == WAVE_FORMAT_PCM || t->wFormatTag == WAVE_FORMAT_IEEE_FLOAT)
        {
            output->nBlockAlign = static_cast<WORD>((t->wBitsPerSample + 7) / 8 * t->nChannels);
            output->nAvgBytesPerSec = output->nBlockAlign * t->nSamplesPerSec;
        }
    }
    return S_OK;
}

bool CACMExport::DirectTarget() const
{
    const auto* t = TargetFormat();
    return t->wFormatTag == WAVE_FORMAT_PCM && t->wBitsPerSample >= 17 && t->wBitsPerSample <= 32;
}

// ---- opening -----------------------------------------------------------------------------------

HMMIO CACMExport::PartFile(int32_t part)
{
    if (part < 0 || part >= kMaxParts)
        return nullptr;
    if (!parts_[part])
    {
        char name[MAX_PATH];
        MakeSplitWaveName(path_, part, name, nullptr);
        parts_[part] = name[0] ? MyOpen(name, kMyOpenCreate | kMyOpenReadWrite, 0, 0) : nullptr;
        if (parts_[part] && !WriteMultimediaHeader(part, 0))
        {
            MyClose(parts_[part]);
            parts_[part] = nullptr;
        }
    }
    return parts_[part];
}

bool CACMExport::WriteMultimediaHeader(int32_t part, int64_t dataBytes)
{
    HMMIO file = parts_[part];
    const auto* t = TargetFormat();
    const DWORD fmtBytes = direct16To32_ ? 16 : aed::RecordBytes(t);
    const bool fact = t->wFormatTag != WAVE_FORMAT_PCM
                      || halmora::model::Seams().getSetting("WriteFACTChunkFor24BitFiles", 0) != 0;
    BYTE header[12 + 8 + kFormatBytes + 1 + 12 + 8] = {};
    size_t n = 0;
    std::memcpy(header, "RIFF", 4);
    std::memcpy(header + 8, "WAVE", 4);
    std::memcpy(header + 12, "fmt ", 4);
    aed::Put32(header + 16, fmtBytes);
    std::memcpy(header + 20, t, std::min<DWORD>(fmtBytes, aed::RecordBytes(t)));
    n = 20 + fmtBytes + (fmtBytes & 1);
    if (fact)
    {
        std::memcpy(header + n, "fact", 4);
        aed::Put32(header + n + 4, 4);
        const int64_t frames = t->nAvgBytesPerSec ? (t->wFormatTag == WAVE_FORMAT_IEEE_FLOAT
                                                         ? dataBytes / std::max<WORD>(t->nBlockAlign, 1)
                                                         : framesWritten_)
                                                  : 0;
        aed::Put32(header + n + 8, static_cast<uint32_t>(frames));
        n += 12;
    }
    std::memcpy(header + n, "data", 4);
    aed::Put32(header + n + 4, static_cast<uint32_t>(dataBytes));
    n += 8;
    if (part == 0)
        dataOffset_ = static_cast<int64_t>(n);
    const LONG end = mmioSeek(file, 0, SEEK_END);
    aed::Put32(header + 4, static_cast<uint32_t>(std::max<int64_t>(std::max<int64_t>(end, static_cast<int64_t>(n)) - 8, 0)));
    return mmioSeek(file, 0, SEEK_SET) == 0 && MyWrite(file, header, static_cast<LONG>(n), path_, 0) == static_cast<LONG>(n);
}

bool CACMExport::OpenStreams()
{
    const auto* t = TargetFormat();
    const WAVEFORMATEX* in = &input_;
    if (acmStreamOpen(&main_, codec_, in, t, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME) != MMSYSERR_NOERROR)
    {
        // Two stages: the input to the codec's own PCM, then that to the target.
        alignas(8) BYTE middle[kFormatBytes] = {};
        auto* pcm = reinterpret_cast<WAVEFORMATEX*>(middle);
        pcm->wFormatTag = WAVE_FORMAT_PCM;
        pcm->wBitsPerSample = 16;
        pcm->nChannels = t->nChannels;
        pcm->nSamplesPerSec = t->nSamplesPerSec;
        if (acmFormatSuggest(codec_, t, pcm, sizeof middle,
                             ACM_FORMATSUGGESTF_WFORMATTAG | ACM_FORMATSUGGESTF_WBITSPERSAMPLE | ACM_FORMATSUGGESTF_NCHANNELS
                                 | ACM_FORMATSUGGESTF_NSAMPLESPERSEC)
                != MMSYSERR_NOERROR
            || acmStreamOpen(&first_, pcm_, in, pcm, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME) != MMSYSERR_NOERROR
            || acmStreamOpen(&main_, codec_, pcm, t, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME) != MMSYSERR_NOERROR)
            return false;
        firstSource_.reset(new (std::nothrow) BYTE[aed::kFirstStageBytes]);
        firstDestination_.reset(new (std::nothrow) BYTE[aed::kFirstStageBytes]);
        if (!firstSource_ || !firstDestination_)
            return false;
        firstHeader_ = ACMSTREAMHEADER{};
        firstHeader_.cbStruct = sizeof firstHeader_;
        firstHeader_.pbSrc = firstSource_.get();
        firstHeader_.cbSrcLength = aed::kFirstStageBytes;
        firstHeader_.pbDst = firstDestination_.get();
        firstHeader_.cbDstLength = aed::kFirstStageBytes;
        if (acmStreamPrepareHeader(first_, &firstHeader_, 0) != MMSYSERR_NOERROR)
            return false;
    }
    mainHeader_ = ACMSTREAMHEADER{};
    mainHeader_.cbStruct = sizeof mainHeader_;
    mainHeader_.pbSrc = source_.get();
    mainHeader_.cbSrcLength = aed::kStreamHeaderBytes;
    mainHeader_.pbDst = destination_.get();
    mainHeader_.cbDstLength = aed::kStreamHeaderBytes;
    return acmStreamPrepareHeader(main_, &mainHeader_, 0) == MMSYSERR_NOERROR;
}

void CACMExport::CloseStreams()
{
    for (auto [stream, header] : {std::pair{&main_, &mainHeader_}, std::pair{&first_, &firstHeader_}})
    {
        if (!*stream)
            continue;
        if (header->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED)
            acmStreamUnprepareHeader(*stream, header, 0);
        acmStreamClose(*stream, 0);
        *stream = nullptr;
    }
}

void CACMExport::ReleaseAll(bool remove)
{
    CloseStreams();
    if (direct_)
        CloseHandle(direct_);
    direct_ = nullptr;
    for (int32_t i = 0; i < kMaxParts; ++i)
    {
        if (parts_[i])
            MyClose(parts_[i]);
        parts_[i] = nullptr;
        if (remove)
        {
            char name[MAX_PATH];
            MakeSplitWaveName(path_, i, name, nullptr);
            if (i == 0 || FileExists(name))
                DeleteFileA(name);
        }
    }
    dither_.reset();
    open_ = false;
}

HRESULT CACMExport::Open(const char* path, int32_t, int32_t, const WAVEFORMATEX* input, uint32_t flags)
{
    if (open_)
        Close(nullptr);
    if (!path || !path[0])
        return E_FAIL;
    if (input)
        SetFormat(input, 0);
    if (TargetFormat()->wFormatTag == 0)
        SetTargetFormat(&input_); // not set up: the file takes the input's format
    halmora::Format(path_, sizeof path_, "%s", path);
    framesWritten_ = dataWritten_ = 0;
    sourceFill_ = 0;
    std::fill(std::begin(partBytes_), std::end(partBytes_), 0);
    if (!source_)
        source_.reset(new (std::nothrow) BYTE[aed::kBufferBytes]);
    if (!destination_)
        destination_.reset(new (std::nothrow) BYTE[aed::kBufferBytes]);
    if (!piece_)
        piece_.reset(new (std::nothrow) BYTE[aed::kBufferBytes]);
    if (!source_ || !destination_ || !piece_)
        return E_OUTOFMEMORY;
    const auto* t = TargetFormat();
    direct16To32_ = DirectTarget();
    if (direct16To32_ && !(flags & kWriterOpenBuffered) && IsRf64CapableVolume(path))
    {
        direct_ = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              CREATE_ALWAYS, 0, nullptr);
        if (direct_ == INVALID_HANDLE_VALUE)
            direct_ = nullptr;
    }
    else
        parts_[0] = MyOpen(path, kMyOpenCreate | kMyOpenReadWrite, 0, 0);
    if (!direct_ && !parts_[0])
        return E_FAIL;
    open_ = true;
    if (direct16To32_)
    {
        if (input_.wBitsPerSample != 16 && input_.wBitsPerSample != 32)
        {
            ReleaseAll(true);
            return E_INVALIDARG;
        }
        bool header = false;
        if (direct_)
        {
            BYTE chunks[8 + 16 + 8] = {};
            std::memcpy(chunks, "fmt ", 4);
            aed::Put32(chunks + 4, 16);
            std::memcpy(chunks + 8, t, 16);
            std::memcpy(chunks + 24, "data", 4);
            header = WriteWaveFileHeader(direct_) && WriteAt64(direct_, 48, chunks, sizeof chunks);
            dataOffset_ = 80;
        }
        else
            header = WriteMultimediaHeader(0, 0);
        if (!header)
        {
            ReleaseAll(true);
            return E_FAIL;
        }
        dither_ = halmora::MakeFileDither(t->wBitsPerSample, static_cast<int32_t>(t->nSamplesPerSec), t->nChannels);
        return S_OK;
    }
    if (input_.wBitsPerSample != 16 || !WriteMultimediaHeader(0, 0) || !OpenStreams())
    {
        ReleaseAll(true);
        return E_FAIL;
    }
    return S_OK;
}

// ---- writing -----------------------------------------------------------------------------------

bool CACMExport::WriteAtDataPosition(int64_t position, const void* data, int64_t count, CacheWriter* cache)
{
    const auto* bytes = static_cast<const BYTE*>(data);
    if (cache)
        return halmora::seams::Devices().recordCacheWrite(cache, data, static_cast<int32_t>(count),
                                                                  dataOffset_ + position)
               == count;
    if (direct_)
        return WriteAt64(direct_, dataOffset_ + position, data, static_cast<DWORD>(count));
    // Parts of kPartBytes data bytes each; a piece that crosses a part's end goes on in the next.
    int64_t done = 0;
    while (done < count)
    {
        const int64_t at = position + done;
        const auto part = static_cast<int32_t>(at / kPartBytes);
        const int64_t inPart = at - static_cast<int64_t>(part) * kPartBytes;
        const int64_t n = std::min(count - done, kPartBytes - inPart);
        HMMIO file = PartFile(part);
        if (!file)
            return false; // the next part cannot be made: the write fails, never skips
        const LONG offset = static_cast<LONG>(dataOffset_ + inPart);
        if (mmioSeek(file, offset, SEEK_SET) != offset
            || MyWrite(file, bytes + done, static_cast<LONG>(n), path_, 0) != static_cast<LONG>(n))
            return false;
        partBytes_[part] = std::max(partBytes_[part], inPart + n);
        done += n;
    }
    return true;
}

HRESULT CACMExport::WriteDirect(int64_t frame, const void* samples, int32_t frames, CacheWriter* cache)
{
    const auto* t = TargetFormat();
    const int32_t channels = t->nChannels;
    const int32_t targetBytes = t->wBitsPerSample <= 24 ? 3 : 4;
    const int32_t pieceSamples = (targetBytes == 3 ? aed::kPiece24 : aed::kPiece32) / channels * channels;
    const int64_t total = static_cast<int64_t>(frames) * channels;
    BYTE* out = piece_.get();
    for (int64_t at = 0; at < total;)
    {
        const auto n = static_cast<int32_t>(std::min<int64_t>(pieceSamples, total - at));
        if (input_.wBitsPerSample == 16)
        {
            const auto* in = static_cast<const int16_t*>(samples) + at;
            for (int32_t i = 0; i < n; ++i)
            {
                const auto v = static_cast<uint16_t>(in[i]);
                if (targetBytes == 3)
                {
                    out[3 * i] = 0;
                    out[3 * i + 1] = static_cast<BYTE>(v);
                    out[3 * i + 2] = static_cast<BYTE>(v >> 8);
                }
                else
                    aed::Put32(out + 4 * i, static_cast<uint32_t>(v) << 16);
            }
        }
        else
        {
            const float* in = static_cast<const float*>(samples) + at;
            if (targetBytes == 3)
                halmora::FileFloatTo24(dither_.get(), out, in, n);
            else
                halmora::FileFloatTo32(dither_.get(), reinterpret_cast<int32_t*>(out), in, n);
        }
        const int64_t position = (frame + at / channels) * static_cast<int64_t>(channels) * targetBytes;
        if (!WriteAtDataPosition(position, out, static_cast<int64_t>(n) * targetBytes, cache))
            return E_FAIL;
        at += n;
    }
    framesWritten_ = std::max(framesWritten_, frame + frames);
    return S_OK;
}

HRESULT CACMExport::WriteConverted(const void* samples, int32_t bytes, bool end)
{
    const auto* in = static_cast<const BYTE*>(samples);
    int32_t taken = 0;
    const auto* t = TargetFormat();
    const DWORD inputAlign = std::max<WORD>(input_.nBlockAlign, 1);
    // The main stream's source: the input itself, or the first stage's 16-bit PCM.
    const DWORD sourceAlign = first_ ? static_cast<DWORD>(t->nChannels) * 2 : inputAlign;
    const DWORD sourceRate = first_ ? t->nSamplesPerSec : input_.nSamplesPerSec;
    for (;;)
    {
        if (taken < bytes)
        {
            if (first_)
            {
                const DWORD n = std::min<DWORD>(static_cast<DWORD>(bytes - taken), aed::kFirstStagePiece) / inputAlign * inputAlign;
                std::memcpy(firstSource_.get(), in + taken, n);
                firstHeader_.cbSrcLength = n;
                firstHeader_.cbDstLength = std::min<DWORD>(aed::kFirstStageBytes, aed::kBufferBytes - sourceFill_);
                if (acmStreamConvert(first_, &firstHeader_, ACM_STREAMCONVERTF_BLOCKALIGN) != MMSYSERR_NOERROR)
                    return E_FAIL;
                std::memcpy(source_.get() + sourceFill_, firstDestination_.get(), firstHeader_.cbDstLengthUsed);
                sourceFill_ += firstHeader_.cbDstLengthUsed;
                taken += static_cast<int32_t>(firstHeader_.cbSrcLengthUsed);
            }
            else
            {
                const DWORD n = std::min<DWORD>(static_cast<DWORD>(bytes - taken), aed::kBufferBytes - sourceFill_);
                std::memcpy(source_.get() + sourceFill_, in + taken, n);
                sourceFill_ += n;
                taken += static_cast<int32_t>(n);
            }
        }
        const bool finishing = end && taken >= bytes;
        mainHeader_.cbSrcLength = std::min<DWORD>(sourceFill_, aed::kStreamHeaderBytes);
        mainHeader_.cbDstLength = aed::kStreamHeaderBytes;
        const DWORD flags = ACM_STREAMCONVERTF_BLOCKALIGN | (finishing ? ACM_STREAMCONVERTF_END : 0);
        if (acmStreamConvert(main_, &mainHeader_, flags) != MMSYSERR_NOERROR)
            return E_FAIL;
        const DWORD produced = mainHeader_.cbDstLengthUsed;
        if (produced)
        {
            if (dataOffset_ + dataWritten_ + produced > aed::kMultimediaLimit)
                return E_FAIL; // a compressed file stays below 2 GiB
            const LONG at = static_cast<LONG>(dataOffset_ + dataWritten_);
            if (mmioSeek(parts_[0], at, SEEK_SET) != at
                || MyWrite(parts_[0], destination_.get(), static_cast<LONG>(produced), path_, 0) != static_cast<LONG>(produced))
                return E_FAIL;
            dataWritten_ += produced;
        }
        const DWORD used = mainHeader_.cbSrcLengthUsed;
        std::memmove(source_.get(), source_.get() + used, sourceFill_ - used);
        sourceFill_ -= used;
        framesWritten_ += static_cast<int64_t>(used / sourceAlign) * t->nSamplesPerSec / std::max<DWORD>(sourceRate, 1);
        if (taken < bytes)
        {
            if (used == 0 && produced == 0 && sourceFill_ >= aed::kBufferBytes)
                return E_FAIL; // the converter takes nothing
            continue;
        }
        // Everything taken; at the end the converter is drained of what it still holds.
        if (!finishing || produced == 0)
            break;
    }
    return taken > 0 || end ? S_OK : E_FAIL;
}

HRESULT CACMExport::WriteSamples(int32_t kind, int64_t frame, const void* samples, int32_t frames, int32_t* consumed,
                                 CacheWriter* cache)
{
    if (consumed)
        *consumed = 0;
    if (kind != kWriterStreamAudio || !open_ || !samples || frames < 0 || frame < 0)
        return E_FAIL;
    const int32_t bytes = frames * input_.nBlockAlign;
    const HRESULT result = direct16To32_ ? WriteDirect(frame, samples, frames, cache)
                                         : (bytes > 0 ? WriteConverted(samples, bytes, false) : E_FAIL);
    if (result == S_OK && consumed)
        *consumed = bytes;
    return result;
}

// ---- closing -----------------------------------------------------------------------------------

bool CACMExport::FinishDirect(ProjektInfo* projekt)
{
    const auto* t = TargetFormat();
    int64_t end = GetFileSize64(direct_);
    const int64_t data = std::max<int64_t>(end - dataOffset_, 0);
    const BYTE pad = 0;
    bool ok = end >= 0;
    if (data & 1)
    {
        ok = WriteAt64(direct_, end, &pad, 1) && ok;
        ++end;
    }
    auto* track = projekt ? static_cast<SampleInfo*>(GetHead(&projekt->pi_Tracks)) : nullptr;
    if (track)
    {
        track->si_Flags |= SI_PLAIN_HANDLE;
        if (track->si_Extension)
        {
            track->si_Extension->ext_DataOffset = static_cast<LONG>(dataOffset_);
            std::memcpy(&track->si_Extension->ext_WaveFormat, t, 16);
        }
        if (data > 0)
        {
            ok = SeekFile64(direct_, end) && ExportRiffChunks64(projekt, direct_, path_, kRiffChunksAll) != 0 && ok;
            if (track->si_ProcFlags & kSampleHasBext)
                ok = WriteEbuCoreXml(projekt, track, nullptr, 0, 0, direct_) != 0
                     && WriteTrailingMetadataChunks(track, nullptr, direct_) != 0 && ok;
        }
    }
    return UpdateRf64Header(direct_, data / std::max<WORD>(t->nBlockAlign, 1), data, 0) != 0 && ok;
}

bool CACMExport::FinishMultimedia(ProjektInfo* projekt)
{
    bool ok = true;
    const auto* t = TargetFormat();
    if (!direct16To32_)
        partBytes_[0] = dataWritten_;
    auto* track = projekt ? static_cast<SampleInfo*>(GetHead(&projekt->pi_Tracks)) : nullptr;
    int32_t used = 0;
    for (int32_t part = 0; part < kMaxParts; ++part)
    {
        HMMIO file = parts_[part];
        if (!file)
            continue;
        used = part + 1;
        const int64_t data = partBytes_[part];
        LONG end = static_cast<LONG>(dataOffset_ + data);
        ok = mmioSeek(file, end, SEEK_SET) == end && ok;
        if (data & 1)
        {
            ok = MyWrite(file, "", 1, path_, 0) == 1 && ok;
            ++end;
        }
        if (part == 0 && track && data > 0)
        {
            ok = ExportRiffChunks(projekt, file, path_, 1) != 0 && ok;
            if (track->si_ProcFlags & kSampleHasBext)
                ok = WriteEbuCoreXml(projekt, track, file, 0, 0, nullptr) != 0
                     && WriteTrailingMetadataChunks(track, file, nullptr) != 0 && ok;
            const LONG after = mmioSeek(file, 0, SEEK_CUR);
            end = std::max(end, after);
        }
        // Sizes go in last: the header of every part describes what the part holds.
        mmioSeek(file, 0, SEEK_END);
        ok = WriteMultimediaHeader(part, data) && ok;
        ok = mmioFlush(file, 0) == MMSYSERR_NOERROR && ok;
    }
    if (track && track->si_Extension)
    {
        SiExtension* ext = track->si_Extension;
        std::memcpy(&ext->ext_WaveFormat, t, 16);
        ext->ext_PartCount = std::max(used, 1);
        for (int32_t i = 0; i < used && i < MAX_WAVE_PARTS; ++i)
        {
            ext->ext_Parts[i].wp_Start = static_cast<int64_t>(i) * kPartBytes;
            ext->ext_Parts[i].wp_End = ext->ext_Parts[i].wp_Start + partBytes_[i];
            char name[MAX_PATH];
            MakeSplitWaveName(path_, i, name, ext->ext_Parts[i].wp_Extension);
        }
        if (used > 1)
            track->si_Flags |= SI_SPLIT_WAVE;
        else
            track->si_Flags &= ~SI_SPLIT_WAVE;
    }
    return ok;
}

HRESULT CACMExport::Close(ProjektInfo* projekt)
{
    if (!open_)
        return S_OK;
    // Every step runs (a file with a failed step still gets its sizes where they can go); the
    // first failure is what the caller hears of.
    bool ok = !main_ || WriteConverted(nullptr, 0, true) == S_OK;
    ok = (direct_ ? FinishDirect(projekt) : FinishMultimedia(projekt)) && ok;
    ReleaseAll(false);
    return ok ? S_OK : E_FAIL;
}

HRESULT CACMExport::OpenResult()
{
    if (path_[0])
        ShellExecuteOpen(path_, nullptr, 1);
    return S_OK;
}

HRESULT CACMExport::SetSettingsBlob(const void* data, int32_t size)
{
    if (!data)
        return E_POINTER;
    if (open_)
        Close(nullptr);
    alignas(8) BYTE blob[kSettingsBytes] = {};
    std::memcpy(blob, data, static_cast<size_t>(std::clamp(size, 0, kSettingsBytes)));
    SetTargetFormat(reinterpret_cast<const WAVEFORMATEX*>(blob));
    uint64_t codec = 0, pcm = 0;
    std::memcpy(&codec, blob + aed::kBlobCodec, 8);
    std::memcpy(&pcm, blob + aed::kBlobPcm, 8);
    // A blob of another run may name a driver that no longer exists: then there is no codec.
    ACMDRIVERDETAILSA details{};
    details.cbStruct = sizeof details;
    const auto codecId = reinterpret_cast<HACMDRIVERID>(static_cast<uintptr_t>(codec));
    SetCodecDriver(codec && acmDriverDetailsA(codecId, &details, 0) == MMSYSERR_NOERROR ? codecId : nullptr);
    std::memcpy(&aed::g_lastCodecSelection, blob + aed::kBlobCodecSelection, 4);
    std::memcpy(&aed::g_lastFormatSelection, blob + aed::kBlobFormatSelection, 4);
    const auto pcmId = reinterpret_cast<HACMDRIVERID>(static_cast<uintptr_t>(pcm));
    if (!pcm_ && pcm && acmDriverOpen(&pcm_, pcmId, 0) == MMSYSERR_NOERROR)
        pcmId_ = pcmId;
    return S_OK;
}

HRESULT CACMExport::GetSettingsBlob(const void** data, int32_t* size)
{
    if (!data || !size)
        return E_POINTER;
    std::memset(blob_, 0, sizeof blob_);
    std::memcpy(blob_, target_, kFormatBytes);
    const auto codec = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(codecId_));
    const auto pcm = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pcmId_));
    std::memcpy(blob_ + aed::kBlobCodec, &codec, 8);
    std::memcpy(blob_ + aed::kBlobPcm, &pcm, 8);
    std::memcpy(blob_ + aed::kBlobCodecSelection, &aed::g_lastCodecSelection, 4);
    std::memcpy(blob_ + aed::kBlobFormatSelection, &aed::g_lastFormatSelection, 4);
    *data = blob_;
    *size = kSettingsBytes;
    return S_OK;
}
