#include "formats/AcmReader.h"

#include "formats/Broadcast.h"
#include "formats/RiffMetadata.h"
#include "model/base/EngineLocks.h"
#include "dsp/DitherConvert.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "model/store/FileLayer.h"
#include "model/store/RiffAccess.h"
#include "model/store/SampleStoreSeams.h"
#include "model/store/WaveHeader.h"
#include "platform/base/WinFormat.h"
#include "platform/files/FileApi.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <strings.h>

namespace acmreader_detail
{
constexpr DWORD kIdFmt = mmioFOURCC('f', 'm', 't', ' ');
constexpr DWORD kIdData = mmioFOURCC('d', 'a', 't', 'a');
constexpr DWORD kIdFact = mmioFOURCC('f', 'a', 'c', 't');
constexpr DWORD kIdBext = mmioFOURCC('b', 'e', 'x', 't');
constexpr DWORD kIdRiff = mmioFOURCC('R', 'I', 'F', 'F');
constexpr DWORD kIdRf64 = mmioFOURCC('R', 'F', '6', '4');
constexpr DWORD kIdWave = mmioFOURCC('W', 'A', 'V', 'E');
constexpr WORD kTagMpegAudio = 0x0050;
constexpr int32_t kMaxChannels = 256;
constexpr int32_t kScratchBytes = 256 * 1024;
constexpr DWORD kSharedSourceBytes = 256 * 1024;
constexpr DWORD kSharedDestinationBytes = 512 * 1024;
constexpr DWORD kHeaderBytes = 0x40000;
constexpr DWORD kDestinationPiece = 261120;
constexpr int32_t kConvertRepeats = 200;
constexpr DWORD kMinReadLimit = 0x4000;
constexpr int64_t kAviSizeLimit = 0x3FFF0000;
constexpr int64_t kPartSizeLarge = 0x7FFF0000;
constexpr int64_t kPartSizeCompleteLimit = 0x7FFF0008;
constexpr int64_t kPartSizeSettingLimit = 0x7FFEFFFF;

std::atomic<bool> g_pairOpenMode{false};

// The buffers of compressed reads, shared by every reader and guarded by one lock.
std::mutex g_decodeMutex;
std::unique_ptr<BYTE[]> g_decodeSource;
std::unique_ptr<BYTE[]> g_decodeDestination;

bool MakeSharedBuffers()
{
    std::lock_guard<std::mutex> lock(g_decodeMutex);
    if (!g_decodeSource)
        g_decodeSource.reset(new (std::nothrow) BYTE[kSharedSourceBytes]);
    if (!g_decodeDestination)
        g_decodeDestination.reset(new (std::nothrow) BYTE[kSharedDestinationBytes]);
    return g_decodeSource && g_decodeDestination;
}

WORD Le16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }

HANDLE OpenPlain(const char* path, bool write)
{
    HANDLE h = CreateFileA(path, GENERIC_READ | (write ? GENERIC_WRITE : 0), FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

void ClosePlain(HANDLE& h)
{
    if (h)
        CloseHandle(h);
    h = nullptr;
}

// The fixed part of the file's bext chunk into `image` (zero-filled first); false without one.
bool ReadBextImage(HANDLE file, BYTE* image, size_t capacity)
{
    int64_t size = 0;
    if (!FindRiffChunk(file, kIdBext, &size, 0, nullptr))
        return false;
    std::memset(image, 0, capacity);
    DWORD got = 0;
    ReadFile(file, image, static_cast<DWORD>(std::min<int64_t>(size, static_cast<int64_t>(capacity))), &got, nullptr);
    return true;
}

float Scale24(const BYTE* p)
{
    const int32_t v = static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16
                                           | static_cast<uint32_t>(p[2]) << 24);
    return static_cast<float>(v) * (1.0f / 2147483648.0f);
}
} // namespace acmreader_detail

namespace ard = acmreader_detail;

CACMReader::CACMReader(bool ownDecoders) : ownDecoders_(ownDecoders) {}

CACMReader::~CACMReader() { DoClose(); }

void CACMReader::SetPairOpenMode(bool on) { ard::g_pairOpenMode.store(on); }
bool CACMReader::PairOpenMode() { return ard::g_pairOpenMode.load(); }

// ---- analysis --------------------------------------------------------------------------------

bool CACMReader::TakeFormat(const BYTE* format, DWORD size)
{
    if (size < 16)
        return false;
    sourceFormatSize_ = std::min<DWORD>(size, kSourceFormatBytes);
    std::memset(sourceFormat_, 0, sizeof sourceFormat_);
    std::memcpy(sourceFormat_, format, sourceFormatSize_);
    auto* f = reinterpret_cast<WAVEFORMATEX*>(sourceFormat_);
    if (sourceFormatSize_ < 18)
        f->cbSize = 0;
    else
        f->cbSize = static_cast<WORD>(std::min<DWORD>(f->cbSize, sourceFormatSize_ - 18));
    // The file's values are checked before any of them divides or sizes something.
    if (f->nChannels < 1 || f->nChannels > ard::kMaxChannels || f->nSamplesPerSec < 1 || f->nBlockAlign < 1)
        return false;
    WORD tag = f->wFormatTag;
    if (tag == WAVE_FORMAT_EXTENSIBLE && f->cbSize >= 22)
        tag = ard::Le16(sourceFormat_ + 24);
    floatSource_ = tag == WAVE_FORMAT_IEEE_FLOAT;
    const int32_t bits = f->wBitsPerSample;
    directPcm_ = (tag == WAVE_FORMAT_PCM && bits >= 16 && bits <= 32) || (floatSource_ && (bits == 32 || bits == 64));
    if (!directPcm_)
        return true;
    if (floatSource_)
        f->wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
    valueBytes_ = f->nBlockAlign / f->nChannels;
    const bool sizes = f->nBlockAlign == f->nChannels * valueBytes_ && bits <= valueBytes_ * 8
                       && (floatSource_ ? valueBytes_ == bits / 8 : valueBytes_ >= 2 && valueBytes_ <= 4);
    return sizes;
}

bool CACMReader::SuggestPcm()
{
    std::memset(outFormatBytes_, 0, sizeof outFormatBytes_);
    auto* out = reinterpret_cast<WAVEFORMATEX*>(outFormatBytes_);
    out->wFormatTag = WAVE_FORMAT_PCM;
    out->wBitsPerSample = 16;
    const auto* src = reinterpret_cast<const WAVEFORMATEX*>(sourceFormat_);
    if (acmFormatSuggest(nullptr, src, out, sizeof outFormatBytes_,
                         ACM_FORMATSUGGESTF_WFORMATTAG | ACM_FORMATSUGGESTF_WBITSPERSAMPLE)
        != MMSYSERR_NOERROR)
        return false;
    outFormat_ = *out;
    return true;
}

bool CACMReader::Analyse(const char* path, bool forOpen)
{
    halmora::Format(path_, sizeof path_, "%s", path);
    if (HasRf64Reserve(path, 0) || IsRf64File(path) || PairOpenMode())
        return AnalyseDirect(path, forOpen);
    BYTE head[12] = {};
    HANDLE h = ard::OpenPlain(path, false);
    const bool riff = h && ReadAt64(h, 0, head, 12) && (std::memcmp(head, "RIFF", 4) == 0) && std::memcmp(head + 8, "WAVE", 4) == 0;
    ard::ClosePlain(h);
    if (riff)
        return AnalyseMultimedia(path, forOpen);
    return AnalyseAvi(path);
}

bool CACMReader::AnalyseDirect(const char* path, bool forOpen)
{
    Part& main = parts_[0];
    main.file = forOpen ? ard::OpenPlain(path, true) : nullptr;
    writable_ = main.file != nullptr;
    if (!main.file)
        main.file = ard::OpenPlain(path, false);
    if (!main.file)
        return false;
    partCount_ = 1;
    partSize_ = INT64_MAX;
    BYTE format[kSourceFormatBytes] = {};
    int64_t fmtSize = 0, dataSize = 0, dataPos = 0;
    DWORD got = 0;
    if (!FindRiffChunk(main.file, ard::kIdFmt, &fmtSize, 0, nullptr)
        || !ReadFile(main.file, format, static_cast<DWORD>(std::min<int64_t>(fmtSize, kSourceFormatBytes)), &got, nullptr)
        || !TakeFormat(format, std::min<DWORD>(got, static_cast<DWORD>(fmtSize)))
        || !FindRiffChunk(main.file, ard::kIdData, &dataSize, 0, &dataPos))
        return false;
    rf64_ = IsRf64File(path) != 0;
    const int64_t fileSize = GetFileSize64(main.file);
    dataOffset_ = dataPos;
    // A size the file does not hold is cut to what it holds; a plain RIFF file past 4 GiB
    // (its 32-bit sizes no longer tell) is read to its end, and never written.
    dataSize_ = std::clamp<int64_t>(dataSize, 0, fileSize - dataPos);
    if (!rf64_ && fileSize > 0xFFFFFFFFll)
    {
        dataSize_ = fileSize - dataPos;
        writable_ = false;
    }
    main.dataOffset = dataOffset_;
    main.bytes = dataSize_;
    if (ard::ReadBextImage(main.file, bext_, sizeof bext_))
        hasBext_ = true;
    const auto* f = reinterpret_cast<const WAVEFORMATEX*>(sourceFormat_);
    if (directPcm_)
    {
        length_ = dataSize_ / f->nBlockAlign;
        if (f->nChannels > 2 || HasAdmChunks(path))
        {
            channelSelect_ = true; // one channel at a time
            writable_ = false;
        }
        else if (f->nChannels == 1 && PairOpenMode())
            OpenPartner(path);
        return true;
    }
    if (!SuggestPcm())
        return false;
    length_ = static_cast<int64_t>(static_cast<double>(dataSize_) / std::max<DWORD>(f->nAvgBytesPerSec, 1)
                                   * outFormat_.nSamplesPerSec);
    writable_ = false;
    return true;
}

bool CACMReader::OpenPartner(const char* path)
{
    char partner[MAX_PATH];
    halmora::Format(partner, sizeof partner, "%s", path);
    char* slash = std::strrchr(partner, '/');
    char* dot = std::strrchr(partner, '.');
    char* titleEnd = dot && (!slash || dot > slash) ? dot : partner + std::strlen(partner);
    const std::string extension = titleEnd;
    const size_t title = static_cast<size_t>(titleEnd - (slash ? slash + 1 : partner));
    std::string base(partner, titleEnd);
    if (title >= 4 && base.compare(base.size() - 4, 4, "Left") == 0)
        base = base.substr(0, base.size() - 4) + "Right";
    else if (title >= 1 && base.back() == 'L')
        base.back() = 'R';
    else
        return false;
    halmora::Format(partner, sizeof partner, "%s%s", base.c_str(), extension.c_str());
    BYTE fmt[16];
    int64_t dataPos = -1;
    const auto* mine = reinterpret_cast<const WAVEFORMATEX*>(sourceFormat_);
    if (!ReadFmtAndDataPos(partner, fmt, &dataPos) || dataPos < 0)
        return false;
    const WORD tag = ard::Le16(fmt);
    const WORD channels = ard::Le16(fmt + 2);
    DWORD rate = 0;
    std::memcpy(&rate, fmt + 4, 4);
    const WORD align = ard::Le16(fmt + 12);
    const WORD bits = ard::Le16(fmt + 14);
    // A partner of another kind (float, stereo, other rate or bits) leaves the track mono.
    if ((tag != WAVE_FORMAT_PCM && tag != WAVE_FORMAT_EXTENSIBLE) || floatSource_ || channels != 1
        || rate != mine->nSamplesPerSec || bits != mine->wBitsPerSample || align != mine->nBlockAlign)
        return false;
    right_.file = writable_ ? ard::OpenPlain(partner, true) : ard::OpenPlain(partner, false);
    if (!right_.file)
        return false;
    int64_t size = 0;
    if (!FindRiffChunk(right_.file, ard::kIdData, &size, 0, &dataPos))
    {
        ard::ClosePlain(right_.file);
        return false;
    }
    right_.dataOffset = dataPos;
    right_.bytes = std::clamp<int64_t>(size, 0, GetFileSize64(right_.file) - dataPos);
    stereoPair_ = true;
    length_ = std::min(length_, right_.bytes / mine->nBlockAlign);
    return true;
}

void CACMReader::WalkContinuationParts(const char* path, int64_t dataSize, int64_t fileSize)
{
    auto& seams = halmora::model::Seams();
    partSize_ = kPartSize;
    if (seams.getSetting("Old24BitLargeWaveLoading", 0) && dataSize > ard::kPartSizeSettingLimit)
        partSize_ = ard::kPartSizeLarge;
    if (fileSize >= dataOffset_ + dataSize && dataSize < ard::kPartSizeCompleteLimit)
        partSize_ = dataSize;
    // The first part holds what the file holds, whatever its "data" chunk claims: only a full
    // first part has continuations.
    parts_[0].bytes = std::min({dataSize, partSize_, std::max<int64_t>(fileSize - dataOffset_, 0)});
    int64_t total = parts_[0].bytes;
    for (int32_t i = 1; i < kMaxParts && parts_[i - 1].bytes == partSize_; ++i)
    {
        char name[MAX_PATH];
        MakeSplitWaveName(path, i, name, nullptr);
        HANDLE h = name[0] ? ard::OpenPlain(name, writable_) : nullptr;
        if (!h && writable_ && name[0])
            h = ard::OpenPlain(name, false);
        if (!h)
            break;
        Part& part = parts_[i];
        part.file = h;
        BYTE head[12] = {};
        int64_t size = 0, pos = 0;
        const bool riff = ReadAt64(h, 0, head, 12) && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
        if (riff && FindRiffChunk(h, ard::kIdData, &size, 0, &pos))
        {
            part.dataOffset = pos;
            part.bytes = std::min(std::clamp<int64_t>(size, 0, GetFileSize64(h) - pos), partSize_);
        }
        else
        {
            part.dataOffset = dataOffset_;
            part.bytes = std::clamp<int64_t>(GetFileSize64(h) - dataOffset_, 0, partSize_);
        }
        total += part.bytes;
        partCount_ = i + 1;
    }
    dataSize_ = total;
}

bool CACMReader::AnalyseMultimedia(const char* path, bool forOpen)
{
    Part& main = parts_[0];
    main.file = ard::OpenPlain(path, false);
    if (!main.file)
        return false;
    partCount_ = 1;
    partSize_ = INT64_MAX;
    BYTE format[kSourceFormatBytes] = {};
    int64_t fmtSize = 0, dataSize = 0, dataPos = 0, factSize = 0;
    DWORD got = 0;
    if (!FindRiffChunk(main.file, ard::kIdFmt, &fmtSize, 0, nullptr)
        || !ReadFile(main.file, format, static_cast<DWORD>(std::min<int64_t>(fmtSize, kSourceFormatBytes)), &got, nullptr)
        || !TakeFormat(format, std::min<DWORD>(got, static_cast<DWORD>(fmtSize))))
        return false;
    DWORD factFrames = 0;
    const bool hasFact = FindRiffChunk(main.file, ard::kIdFact, &factSize, 0, nullptr) && factSize >= 4
                         && ReadFile(main.file, &factFrames, 4, &got, nullptr) && got == 4;
    if (!FindRiffChunk(main.file, ard::kIdData, &dataSize, 0, &dataPos))
        return false;
    const int64_t fileSize = GetFileSize64(main.file);
    dataOffset_ = dataPos;
    main.dataOffset = dataPos;
    if (dataSize == 0)
        dataSize = ownDecoders_ ? 0 : fileSize - dataPos; // an unfinished file
    dataSize = std::clamp<int64_t>(dataSize, 0, std::max<int64_t>(fileSize - dataPos, 0));
    if (ard::ReadBextImage(main.file, bext_, sizeof bext_))
        hasBext_ = true;
    const auto* f = reinterpret_cast<const WAVEFORMATEX*>(sourceFormat_);
    if (directPcm_)
    {
        int64_t fullDataSize = dataSize;
        FindRiffChunk(main.file, ard::kIdData, &fullDataSize, 0, nullptr);
        if (fullDataSize < kPartSize)
        {
            if (halmora::model::Seams().getSetting("IgnoreDataChunkSize", 0))
                dataSize = fileSize - dataPos;
            dataSize_ = dataSize;
            main.bytes = dataSize;
        }
        else
        {
            // Written in parts: the data continues in ".W01" and on.
            writable_ = forOpen;
            WalkContinuationParts(path, fullDataSize, fileSize);
        }
        length_ = dataSize_ / f->nBlockAlign;
        if (f->nChannels > 2)
        {
            channelSelect_ = true;
            writable_ = false;
        }
        else if (forOpen)
        {
            HANDLE rw = ard::OpenPlain(path, true);
            if (rw)
            {
                ard::ClosePlain(main.file);
                main.file = rw;
                writable_ = true;
            }
        }
        if (!forOpen)
            writable_ = false;
        return true;
    }
    dataSize_ = dataSize;
    main.bytes = dataSize;
    writable_ = false;
    if (!SuggestPcm())
    {
        length_ = hasFact ? factFrames
                          : static_cast<int64_t>(static_cast<double>(dataSize_) / std::max<DWORD>(f->nAvgBytesPerSec, 1)
                                                 * f->nSamplesPerSec);
        return false;
    }
    length_ = static_cast<int64_t>(static_cast<double>(dataSize_) / std::max<DWORD>(f->nAvgBytesPerSec, 1)
                                   * outFormat_.nSamplesPerSec);
    if (hasFact && std::llabs(static_cast<long long>(factFrames) - length_) <= outFormat_.nSamplesPerSec)
        length_ = factFrames;
    return true;
}

bool CACMReader::AnalyseAvi(const char* path)
{
    if (!ownDecoders_)
    {
        HANDLE h = ard::OpenPlain(path, false);
        const int64_t size = h ? GetFileSize64(h) : -1;
        ard::ClosePlain(h);
        if (size < 0 || size >= ard::kAviSizeLimit)
            return false;
    }
    if (AVIFileOpenA(&aviFile_, path, OF_READ | OF_SHARE_DENY_WRITE, nullptr) != AVIERR_OK)
        return false;
    LONG size = 0;
    if (AVIFileGetStream(aviFile_, &aviStream_, streamtypeAUDIO, 0) != AVIERR_OK
        || AVIStreamReadFormat(aviStream_, 0, nullptr, &size) != AVIERR_OK || size < 16)
        return false;
    std::vector<BYTE> format(static_cast<size_t>(size));
    if (AVIStreamReadFormat(aviStream_, 0, format.data(), &size) != AVIERR_OK
        || !TakeFormat(format.data(), static_cast<DWORD>(size)))
        return false;
    directPcm_ = false; // AVI audio always goes through the converter
    if (!SuggestPcm())
        return false;
    avi_ = true;
    writable_ = false;
    const auto* f = reinterpret_cast<const WAVEFORMATEX*>(sourceFormat_);
    const double blocksPerSecond = static_cast<double>(f->nAvgBytesPerSec) / f->nBlockAlign;
    const double seconds = AVIStreamLength(aviStream_) / std::max(blocksPerSecond, 1e-9);
    length_ = static_cast<int64_t>(seconds * outFormat_.nSamplesPerSec);
    aviRatio_ = blocksPerSecond / outFormat_.nSamplesPerSec;
    dataSize_ = static_cast<int64_t>(AVIStreamLength(aviStream_)) * f->nBlockAlign;
    return true;
}

// ---- probe, open, close ------------------------------------------------------------------------

HRESULT CACMReader::DoProbe(const char* path)
{
    DoClose();
    bool ok = Analyse(path, false);
    if (ok && !directPcm_)
    {
        const auto* src = reinterpret_cast<const WAVEFORMATEX*>(sourceFormat_);
        const bool query = acmStreamOpen(nullptr, nullptr, src, &outFormat_, nullptr, 0, 0, ACM_STREAMOPENF_QUERY)
                           == MMSYSERR_NOERROR;
        ok = query && (ownDecoders_ || src->wFormatTag != ard::kTagMpegAudio);
    }
    DoClose();
    return ok ? S_OK : E_FAIL;
}

bool CACMReader::PrepareCompressed()
{
    if (!ard::MakeSharedBuffers())
        return false;
    const auto* src = reinterpret_cast<const WAVEFORMATEX*>(sourceFormat_);
    if (acmStreamOpen(&acm_, nullptr, src, &outFormat_, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME) != MMSYSERR_NOERROR)
    {
        auto* out = reinterpret_cast<WAVEFORMATEX*>(outFormatBytes_);
        out->nSamplesPerSec = 44100;
        out->nAvgBytesPerSec = 44100u * out->nBlockAlign;
        outFormat_ = *out;
        if (acmStreamOpen(&acm_, nullptr, src, &outFormat_, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME)
            != MMSYSERR_NOERROR)
            return false;
    }
    header_ = ACMSTREAMHEADER{};
    header_.cbStruct = sizeof header_;
    header_.pbSrc = ard::g_decodeSource.get();
    header_.cbSrcLength = ard::kHeaderBytes;
    header_.pbDst = ard::g_decodeDestination.get();
    header_.cbDstLength = ard::kHeaderBytes;
    if (acmStreamPrepareHeader(acm_, &header_, 0) != MMSYSERR_NOERROR)
        return false;
    minRead_ = std::max<DWORD>(256, src->nBlockAlign);
    DWORD size = 0;
    if (acmStreamSize(acm_, minRead_, &size, ACM_STREAMSIZEF_SOURCE) != MMSYSERR_NOERROR || size == 0)
        if (acmStreamSize(acm_, minRead_ + 16, &size, ACM_STREAMSIZEF_SOURCE) != MMSYSERR_NOERROR || size == 0)
            size = 0x4000;
    decodedBlock_ = std::max<DWORD>(size, 1024);
    // Block codecs name their samples per block: a seek can then start on the frame asked for.
    samplesPerBlock_ = 0;
    if (src->wFormatTag == WAVE_FORMAT_ALAW || src->wFormatTag == WAVE_FORMAT_MULAW)
        samplesPerBlock_ = 1;
    else if ((src->wFormatTag == WAVE_FORMAT_IMA_ADPCM || src->wFormatTag == 0x0002 || src->wFormatTag == WAVE_FORMAT_GSM610)
             && src->cbSize >= 2)
        samplesPerBlock_ = ard::Le16(sourceFormat_ + 18);
    // The cache entries get their room now: reads allocate nothing.
    const uint32_t capacity = ard::kDestinationPiece + ard::kHeaderBytes;
    for (CacheEntry& e : cache_)
    {
        e.data.reset(new (std::nothrow) BYTE[capacity]);
        if (!e.data)
            return false;
        e.capacity = capacity;
        e.used = false;
    }
    return true;
}

HRESULT CACMReader::DoOpen(const char* path, const ReaderOpenOptions* options, uint32_t, WorkSimpleCallback*)
{
    DoClose();
    if (!Analyse(path, true))
    {
        DoClose();
        return E_FAIL;
    }
    const auto* src = reinterpret_cast<const WAVEFORMATEX*>(sourceFormat_);
    if (directPcm_)
    {
        int32_t outChannels = stereoPair_ ? 2 : src->nChannels;
        if (options && options->kind == kReaderOptionChannel)
        {
            const int32_t value = options->value;
            const bool pair = value >= kReaderChannelPairBase;
            const int32_t first = pair ? value - kReaderChannelPairBase : value;
            // A channel the file does not have (a pair needs its second one too) is refused.
            if (first < 0 || first + (pair ? 1 : 0) >= src->nChannels || stereoPair_)
            {
                DoClose();
                return E_INVALIDARG;
            }
            channelSelect_ = true;
            channel_ = first;
            selectPair_ = pair;
        }
        if (channelSelect_)
            outChannels = selectPair_ ? 2 : 1;
        outFormat_ = WAVEFORMATEX{};
        outFormat_.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
        outFormat_.nChannels = static_cast<WORD>(outChannels);
        outFormat_.nSamplesPerSec = src->nSamplesPerSec;
        outFormat_.wBitsPerSample = 32;
        outFormat_.nBlockAlign = static_cast<WORD>(outChannels * 4);
        outFormat_.nAvgBytesPerSec = outFormat_.nSamplesPerSec * outFormat_.nBlockAlign;
        scratchBytes_ = std::max<int32_t>(ard::kScratchBytes, 2 * src->nBlockAlign);
        scratch_.reset(new (std::nothrow) BYTE[static_cast<size_t>(scratchBytes_)]);
        if (!scratch_)
        {
            DoClose();
            return E_OUTOFMEMORY;
        }
        if (writable_)
            dither_ = halmora::MakeFileDither(src->wBitsPerSample, static_cast<int32_t>(src->nSamplesPerSec),
                                              stereoPair_ ? 2 : src->nChannels);
    }
    else if (!PrepareCompressed())
    {
        const bool memory = !ard::g_decodeSource || !ard::g_decodeDestination;
        DoClose();
        return memory ? E_OUTOFMEMORY : E_FAIL;
    }
    open_ = true;
    return S_OK;
}

void CACMReader::FreeCache()
{
    for (CacheEntry& e : cache_)
    {
        e.data.reset();
        e.capacity = 0;
        e.used = false;
        e.leftBytes = 0;
    }
}

HRESULT CACMReader::DoClose()
{
    for (Part& p : parts_)
    {
        ard::ClosePlain(p.file);
        p = Part{};
    }
    ard::ClosePlain(right_.file);
    right_ = Part{};
    if (aviStream_)
        AVIStreamRelease(aviStream_);
    if (aviFile_)
        AVIFileRelease(aviFile_);
    aviStream_ = nullptr;
    aviFile_ = nullptr;
    if (acm_)
    {
        if (header_.fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED)
            acmStreamUnprepareHeader(acm_, &header_, 0);
        acmStreamClose(acm_, 0);
    }
    acm_ = nullptr;
    header_ = ACMSTREAMHEADER{};
    FreeCache();
    scratch_.reset();
    dither_.reset();
    partCount_ = 0;
    partSize_ = kPartSize;
    directPcm_ = floatSource_ = writable_ = channelSelect_ = selectPair_ = stereoPair_ = false;
    hasBext_ = rf64_ = avi_ = headerDirty_ = open_ = false;
    channel_ = 0;
    dataOffset_ = dataSize_ = length_ = 0;
    valueBytes_ = 0;
    samplesPerBlock_ = 0;
    std::memset(bext_, 0, sizeof bext_);
    return S_OK;
}

// ---- format queries ----------------------------------------------------------------------------

HRESULT CACMReader::DoGetFormat(AudioFormatInfo* info, uint32_t)
{
    if (!open_)
        return E_FAIL;
    const auto* src = reinterpret_cast<const WAVEFORMATEX*>(sourceFormat_);
    info->validMask = 0xBF;
    info->codecId = 3;
    info->length = length_;
    info->format = outFormat_;
    info->bitrate = static_cast<int32_t>(static_cast<int64_t>(src->nAvgBytesPerSec) * 8 / 1000);
    info->attachedKind = AFI_DATA_SOURCE_FORMAT;
    info->attachedSize = kSourceFormatBytes;
    info->attachedData = sourceFormat_;
    if (directPcm_)
        info->flags = stereoPair_ ? AFI_FLAG_STEREO_PAIR : AFI_FLAG_DIRECT_PCM;
    if (writable_)
        info->flags |= AFI_FLAG_WRITABLE;
    char name[64];
    if (directPcm_)
    {
        AcmTagDisplayName(src->wFormatTag == WAVE_FORMAT_IEEE_FLOAT ? WAVE_FORMAT_PCM : src->wFormatTag, name, sizeof name);
        halmora::Format(info->description, sizeof info->description, "%s %dBit%s", name,
                        static_cast<int>(src->wBitsPerSample), channelSelect_ ? " interleaved" : "");
    }
    else
    {
        AcmTagDisplayName(src->wFormatTag, name, sizeof name);
        halmora::Format(info->description, sizeof info->description, "%s  %dkbs", name, info->bitrate);
    }
    return S_OK;
}

HRESULT CACMReader::DoGetFileTypeInfo(AudioFileTypeInfo* info)
{
    if (!open_)
        return E_FAIL;
    AudioFileTypeInfo full{};
    const auto* src = reinterpret_cast<const WAVEFORMATEX*>(sourceFormat_);
    full.size = sizeof full;
    full.dataOffset = static_cast<int32_t>(std::min<int64_t>(dataOffset_, INT32_MAX));
    full.length = length_;
    full.dataEnd = dataOffset_ + dataSize_;
    halmora::Format(full.typeName, sizeof full.typeName, "%s",
                    rf64_ ? "RIFF64" : avi_ ? "Audio && Video  (AVI)" : "Microsoft Wave");
    AcmTagDisplayName(src->wFormatTag, full.codecName, sizeof full.codecName);
    full.fileFormat = {src->wFormatTag, src->nChannels, src->nSamplesPerSec, src->nAvgBytesPerSec, src->nBlockAlign,
                       src->wBitsPerSample};
    full.extraFormatSize = src->cbSize;
    if (hasBext_)
        std::memcpy(full.broadcast, bext_, kBextFixedBytes);
    const size_t n = std::min<size_t>(static_cast<size_t>(info->size), sizeof full);
    std::memcpy(info, &full, n);
    if (n >= sizeof(int32_t))
        info->size = static_cast<int32_t>(n);
    return S_OK;
}

HRESULT CACMReader::DoGetDataOffset(int32_t* offset)
{
    *offset = static_cast<int32_t>(std::min<int64_t>(dataOffset_, INT32_MAX));
    return S_OK;
}

// ---- reading ----------------------------------------------------------------------------------

int64_t CACMReader::ReadBytes(int64_t position, void* buffer, int64_t count, int partner)
{
    auto* out = static_cast<BYTE*>(buffer);
    int64_t done = 0;
    while (done < count)
    {
        const Part* part = nullptr;
        int64_t inPart = 0;
        if (partner)
        {
            part = &right_;
            inPart = position + done;
        }
        else
        {
            const int64_t at = position + done;
            const int32_t index = partCount_ > 1 ? static_cast<int32_t>(std::min<int64_t>(at / partSize_, partCount_ - 1)) : 0;
            part = &parts_[index];
            inPart = at - static_cast<int64_t>(index) * (partCount_ > 1 ? partSize_ : 0);
        }
        const int64_t n = std::min(count - done, part->bytes - inPart);
        if (!part->file || inPart < 0 || n <= 0)
            break;
        // Reads are cut into pieces a 32-bit count holds.
        const auto piece = static_cast<DWORD>(std::min<int64_t>(n, 0x40000000));
        DWORD got = 0;
        if (!SeekFile64(part->file, part->dataOffset + inPart) || !ReadFile(part->file, out + done, piece, &got, nullptr))
            break;
        done += got;
        if (got < piece)
            break;
    }
    return done;
}

int64_t CACMReader::WriteBytes(int64_t position, const void* buffer, int64_t count, int partner)
{
    const auto* in = static_cast<const BYTE*>(buffer);
    int64_t done = 0;
    while (done < count)
    {
        Part* part = partner ? &right_ : nullptr;
        int64_t inPart = position + done;
        int64_t room = INT64_MAX;
        if (!partner)
        {
            const int32_t index = partCount_ > 1 ? static_cast<int32_t>(std::min<int64_t>(inPart / partSize_, partCount_ - 1)) : 0;
            part = &parts_[index];
            if (partCount_ > 1)
            {
                inPart -= static_cast<int64_t>(index) * partSize_;
                if (index < partCount_ - 1)
                    room = partSize_ - inPart;
            }
        }
        const auto piece = static_cast<DWORD>(std::min<int64_t>({count - done, room, 0x40000000}));
        DWORD written = 0;
        if (!part->file || piece == 0 || !SeekFile64(part->file, part->dataOffset + inPart)
            || !WriteFile(part->file, in + done, piece, &written, nullptr))
            break;
        done += written;
        part->bytes = std::max(part->bytes, inPart + written);
        if (written < piece)
            break;
    }
    return done;
}

void CACMReader::ConvertToFloat(const BYTE* raw, float* out, int64_t values) const
{
    switch (floatSource_ ? -valueBytes_ : valueBytes_)
    {
    case 2:
        for (int64_t i = 0; i < values; ++i)
        {
            int16_t v;
            std::memcpy(&v, raw + 2 * i, 2);
            out[i] = static_cast<float>(v) * (1.0f / 32768.0f);
        }
        break;
    case 3:
        for (int64_t i = 0; i < values; ++i)
            out[i] = ard::Scale24(raw + 3 * i);
        break;
    case 4:
        for (int64_t i = 0; i < values; ++i)
        {
            int32_t v;
            std::memcpy(&v, raw + 4 * i, 4);
            out[i] = static_cast<float>(v) * (1.0f / 2147483648.0f);
        }
        break;
    case -4:
        if (reinterpret_cast<const BYTE*>(out) != raw)
            std::memmove(out, raw, static_cast<size_t>(values) * 4);
        break;
    case -8:
        for (int64_t i = 0; i < values; ++i)
        {
            double v;
            std::memcpy(&v, raw + 8 * i, 8);
            out[i] = static_cast<float>(v);
        }
        break;
    default:
        std::memset(out, 0, static_cast<size_t>(values) * 4);
    }
}

int32_t CACMReader::ReadDirect(int64_t frame, float* out, int32_t frames)
{
    const auto* src = reinterpret_cast<const WAVEFORMATEX*>(sourceFormat_);
    const int32_t align = src->nBlockAlign;
    const int32_t outChannels = outFormat_.nChannels;
    frames = static_cast<int32_t>(std::min<int64_t>(frames, length_ - frame));
    if (frames <= 0)
        return 0;
    if (!channelSelect_ && !stereoPair_ && valueBytes_ <= 4)
    {
        // Read behind the output and widen forward, in place: a value never grows past the
        // raw bytes still to be read.
        const int64_t outBytes = static_cast<int64_t>(frames) * outChannels * 4;
        const int64_t rawBytes = static_cast<int64_t>(frames) * align;
        BYTE* raw = reinterpret_cast<BYTE*>(out) + (outBytes - rawBytes);
        const int64_t got = ReadBytes(frame * align, raw, rawBytes, 0);
        const int32_t whole = static_cast<int32_t>(got / align);
        ConvertToFloat(raw, out, static_cast<int64_t>(whole) * src->nChannels);
        return whole;
    }
    int32_t done = 0;
    const int32_t pieceFrames = std::max(1, (stereoPair_ ? scratchBytes_ / 2 : scratchBytes_) / align);
    float convert[256];
    while (done < frames)
    {
        const int32_t n = std::min(pieceFrames, frames - done);
        BYTE* left = scratch_.get();
        const int64_t got = ReadBytes((frame + done) * align, left, static_cast<int64_t>(n) * align, 0);
        int32_t whole = static_cast<int32_t>(got / align);
        float* dst = out + static_cast<int64_t>(done) * outChannels;
        if (stereoPair_)
        {
            BYTE* right = scratch_.get() + scratchBytes_ / 2;
            const int64_t gotRight = ReadBytes((frame + done) * align, right, static_cast<int64_t>(whole) * align, 1);
            whole = std::min(whole, static_cast<int32_t>(gotRight / align));
            for (int32_t i = 0; i < whole; ++i)
            {
                ConvertToFloat(left + static_cast<int64_t>(i) * align, dst + 2 * i, 1);
                ConvertToFloat(right + static_cast<int64_t>(i) * align, dst + 2 * i + 1, 1);
            }
        }
        else if (channelSelect_)
        {
            const int32_t take = selectPair_ ? 2 : 1;
            for (int32_t i = 0; i < whole; ++i)
                ConvertToFloat(left + static_cast<int64_t>(i) * align + static_cast<int64_t>(channel_) * valueBytes_,
                               dst + static_cast<int64_t>(i) * take, take);
        }
        else
        {
            // 64-bit floats narrow in pieces.
            const int64_t values = static_cast<int64_t>(whole) * src->nChannels;
            for (int64_t v = 0; v < values; v += 256)
            {
                const int64_t m = std::min<int64_t>(256, values - v);
                ConvertToFloat(left + v * valueBytes_, convert, m);
                std::memcpy(dst + v, convert, static_cast<size_t>(m) * 4);
            }
        }
        done += whole;
        if (whole < n)
            break;
    }
    return done;
}

int64_t CACMReader::ReadSource(int64_t position, BYTE* buffer, int64_t count)
{
    if (avi_)
    {
        const auto* src = reinterpret_cast<const WAVEFORMATEX*>(sourceFormat_);
        const LONG block = static_cast<LONG>(position / src->nBlockAlign);
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            const LONG blocks = static_cast<LONG>(std::max<int64_t>(count / src->nBlockAlign, 1)) * (attempt + 1);
            LONG bytes = 0;
            const LONG room = static_cast<LONG>(std::min<int64_t>(ard::kSharedSourceBytes, static_cast<int64_t>(blocks) * src->nBlockAlign));
            if (AVIStreamRead(aviStream_, block, blocks, buffer, room, &bytes, nullptr) == AVIERR_OK && bytes > 0)
                return bytes;
        }
        return 0;
    }
    count = std::min(count, dataSize_ - position);
    return count > 0 ? ReadBytes(position, buffer, count, 0) : 0;
}

int32_t CACMReader::ReadCompressed(int64_t frame, BYTE* out, int32_t bytes)
{
    const auto* src = reinterpret_cast<const WAVEFORMATEX*>(sourceFormat_);
    const int32_t outAlign = outFormat_.nBlockAlign;
    std::lock_guard<std::mutex> lock(ard::g_decodeMutex);
    for (CacheEntry& e : cache_)
        if (e.used && --e.age < 0)
            e.used = false;
    CacheEntry* entry = nullptr;
    for (CacheEntry& e : cache_)
        if (e.used && e.nextFrame == frame)
            entry = &e;
    int32_t delivered = 0;
    int64_t position = 0;
    int64_t skip = 0; // decoded bytes before the frame asked for
    if (entry)
    {
        const uint32_t take = std::min<uint32_t>(entry->leftBytes, static_cast<uint32_t>(bytes));
        std::memcpy(out, entry->data.get(), take);
        std::memmove(entry->data.get(), entry->data.get() + take, entry->leftBytes - take);
        entry->leftBytes -= take;
        delivered = static_cast<int32_t>(take);
        position = entry->filePosition;
    }
    else
    {
        for (CacheEntry& e : cache_)
            if (!e.used && (!entry || e.age < entry->age))
                entry = &e;
        if (!entry)
        {
            entry = &cache_[0];
            for (CacheEntry& e : cache_)
                if (e.age < entry->age)
                    entry = &e;
        }
        entry->used = true;
        entry->leftBytes = 0;
        acmStreamReset(acm_, 0);
        const DWORD align = src->nBlockAlign;
        if (avi_)
            position = static_cast<int64_t>(frame * aviRatio_) * align;
        else if (samplesPerBlock_ > 0 && outFormat_.nSamplesPerSec == src->nSamplesPerSec)
        {
            // Block codecs: the block that holds the frame, and the frames before it skipped.
            const int64_t block = frame / samplesPerBlock_;
            position = block * align;
            skip = (frame - block * samplesPerBlock_) * outAlign;
        }
        else
            position = static_cast<int64_t>(static_cast<double>(frame) * src->nAvgBytesPerSec / src->nSamplesPerSec)
                       / align * align;
    }
    entry->age = kCacheEntries * 4;
    BYTE* source = ard::g_decodeSource.get();
    BYTE* decoded = ard::g_decodeDestination.get();
    int32_t repeats = 0;
    while (delivered < bytes)
    {
        const DWORD piece = static_cast<DWORD>(std::min<int64_t>(bytes - delivered + skip, ard::kDestinationPiece));
        DWORD need = 0;
        if (acmStreamSize(acm_, piece, &need, ACM_STREAMSIZEF_DESTINATION) != MMSYSERR_NOERROR || need == 0)
            need = minRead_;
        need = std::min<DWORD>(need, ard::kHeaderBytes);
        if (bytes - delivered + skip <= ard::kDestinationPiece)
            need = std::min<DWORD>(need + 2 * minRead_, ard::kHeaderBytes);
        const int64_t got = ReadSource(position, source, need);
        header_.cbSrcLength = static_cast<DWORD>(got);
        header_.cbDstLength = ard::kHeaderBytes;
        header_.cbSrcLengthUsed = header_.cbDstLengthUsed = 0;
        const DWORD flags = ACM_STREAMCONVERTF_BLOCKALIGN | (got == 0 ? ACM_STREAMCONVERTF_END : 0);
        if (acmStreamConvert(acm_, &header_, flags) != MMSYSERR_NOERROR)
            break;
        const DWORD used = header_.cbSrcLengthUsed;
        DWORD produced = header_.cbDstLengthUsed;
        BYTE* at = decoded;
        if (skip > 0)
        {
            const auto cut = static_cast<DWORD>(std::min<int64_t>(skip, produced));
            at += cut;
            produced -= cut;
            skip -= cut;
        }
        if (produced == 0)
        {
            if (got == 0)
                break; // the end of the data: nothing more comes
            if (used > 0)
            {
                position += used;
                if (++repeats > ard::kConvertRepeats)
                    break;
                continue;
            }
            // Nothing taken: the converter wants a longer read.
            minRead_ += 256;
            if (minRead_ > ard::kMinReadLimit)
                break; // a stalled decoder: the caller gets what came, not silence
            continue;
        }
        repeats = 0;
        const auto take = static_cast<int32_t>(std::min<int64_t>(produced, bytes - delivered));
        std::memcpy(out + delivered, at, static_cast<size_t>(take));
        delivered += take;
        const uint32_t rest = produced - static_cast<uint32_t>(take);
        if (rest > 0)
        {
            const uint32_t keep = std::min(rest, entry->capacity);
            std::memcpy(entry->data.get(), at + take, keep);
            entry->leftBytes = keep;
        }
        position += used;
    }
    delivered -= delivered % outAlign;
    entry->filePosition = position;
    entry->nextFrame = frame + delivered / outAlign;
    if (delivered == 0)
        entry->used = false;
    return delivered;
}

HRESULT CACMReader::DoReadSamples(int64_t frame, void* buffer, int32_t* bytes, int32_t)
{
    if (!open_ || frame >= length_)
        return E_FAIL;
    const int32_t align = outFormat_.nBlockAlign;
    if (align <= 0)
        return E_FAIL;
    if (directPcm_)
    {
        const int32_t frames = ReadDirect(frame, static_cast<float*>(buffer), *bytes / align);
        *bytes = frames * align;
        return frames > 0 ? S_OK : E_FAIL;
    }
    const int64_t wanted = std::min<int64_t>(*bytes / align, length_ - frame) * align;
    const int32_t got = ReadCompressed(frame, static_cast<BYTE*>(buffer), static_cast<int32_t>(wanted));
    *bytes = got;
    return got > 0 ? S_OK : E_FAIL;
}

// ---- writing ------------------------------------------------------------------------------------

HRESULT CACMReader::DoWriteBack(int64_t frame, const void* buffer, int32_t frames, int32_t* bytes,
                                uint32_t ditherFlags, int32_t raw)
{
    // The file's dither is the selected one (with its POW-r pair): the converters take no
    // caller flags.
    (void)ditherFlags;
    if (!open_ || !writable_ || !directPcm_)
    {
        if (bytes)
            *bytes = 0;
        return E_FAIL;
    }
    const auto* src = reinterpret_cast<const WAVEFORMATEX*>(sourceFormat_);
    const int32_t align = src->nBlockAlign;
    int64_t consumed = 0;
    bool whole = true;
    if (raw)
    {
        const int64_t count = bytes && *bytes > 0 ? *bytes : static_cast<int64_t>(frames) * align * (stereoPair_ ? 2 : 1);
        if (stereoPair_)
        {
            // Interleaved pairs of stored values go to the left and right files.
            const auto* in = static_cast<const BYTE*>(buffer);
            const int64_t pairFrames = count / (2 * align);
            for (int64_t done = 0; done < pairFrames && whole;)
            {
                const int64_t n = std::min<int64_t>(pairFrames - done, scratchBytes_ / (2 * align));
                BYTE* l = scratch_.get();
                BYTE* r = scratch_.get() + scratchBytes_ / 2;
                for (int64_t i = 0; i < n; ++i)
                {
                    std::memcpy(l + i * align, in + (done + i) * 2 * align, static_cast<size_t>(align));
                    std::memcpy(r + i * align, in + (done + i) * 2 * align + align, static_cast<size_t>(align));
                }
                whole = WriteBytes((frame + done) * align, l, n * align, 0) == n * align
                        && WriteBytes((frame + done) * align, r, n * align, 1) == n * align;
                done += n;
            }
            consumed = whole ? pairFrames * 2 * align : 0;
        }
        else
        {
            consumed = WriteBytes(frame * align, buffer, count, 0);
            whole = consumed == count;
        }
    }
    else
    {
        const int32_t channels = outFormat_.nChannels;
        const auto* in = static_cast<const float*>(buffer);
        const int32_t files = stereoPair_ ? 2 : 1;
        const int32_t fileChannels = channels / files;
        const int32_t pieceFrames = std::max(1, scratchBytes_ / (align * files) / 2);
        std::vector<float> side; // the pair's channels apart (only for pairs)
        for (int64_t done = 0; done < frames && whole;)
        {
            const int32_t n = static_cast<int32_t>(std::min<int64_t>(pieceFrames, frames - done));
            for (int32_t file = 0; file < files && whole; ++file)
            {
                const float* values = in + done * channels;
                float* picked = reinterpret_cast<float*>(scratch_.get() + scratchBytes_ / 2);
                if (stereoPair_)
                {
                    for (int32_t i = 0; i < n; ++i)
                        picked[i] = values[2 * i + file];
                    values = picked;
                }
                BYTE* out = scratch_.get();
                const int32_t count = n * fileChannels;
                switch (floatSource_ ? -valueBytes_ : valueBytes_)
                {
                case 2: halmora::FileFloatTo16(dither_.get(), reinterpret_cast<int16_t*>(out), values, count); break;
                case 3: halmora::FileFloatTo24(dither_.get(), out, values, count); break;
                case 4: halmora::FileFloatTo32(dither_.get(), reinterpret_cast<int32_t*>(out), values, count); break;
                case -4: std::memcpy(out, values, static_cast<size_t>(count) * 4); break;
                case -8:
                    for (int32_t i = 0; i < count; ++i)
                    {
                        const double v = values[i];
                        std::memcpy(out + 8 * i, &v, 8);
                    }
                    break;
                default: whole = false; break;
                }
                const int64_t n64 = static_cast<int64_t>(n) * align;
                whole = whole && WriteBytes((frame + done) * align, out, n64, file) == n64;
            }
            done += n;
        }
        consumed = whole ? static_cast<int64_t>(frames) * outFormat_.nBlockAlign : 0;
    }
    if (bytes)
        *bytes = whole ? static_cast<int32_t>(std::min<int64_t>(consumed, INT32_MAX)) : 0;
    const int64_t end = frame + (raw ? consumed / (align * (stereoPair_ ? 2 : 1)) : frames);
    if (whole && end > length_)
    {
        length_ = end;
        dataSize_ = length_ * align;
        headerDirty_ = true;
    }
    return whole ? S_OK : E_FAIL;
}

HRESULT CACMReader::DoUpdateFileHeader(ProjektInfo* projekt, SampleInfo* track)
{
    if (!open_ || !stereoPair_ || !writable_)
    {
        headerDirty_ = false;
        return S_OK;
    }
    const auto* src = reinterpret_cast<const WAVEFORMATEX*>(sourceFormat_);
    const int64_t bytes = length_ * src->nBlockAlign;
    HRESULT result = S_OK;
    for (Part* part : {&parts_[0], &right_})
    {
        HANDLE h = part->file;
        int64_t fmtPos = 0, fmtSize = 0;
        if (!FindRiffChunk(h, ard::kIdFmt, &fmtSize, 0, &fmtPos) || fmtSize < 16)
        {
            result = E_FAIL;
            continue;
        }
        SampleFormatBlock block{};
        if (track)
        {
            block = WaveFormatOfSample(track);
            block.nChannels = 1;
            block.nBlockAlign = static_cast<WORD>(block.nBlockAlign / std::max<WORD>(track->si_Channels > 1 ? 2 : 1, 1));
            block.nAvgBytesPerSec = block.nSamplesPerSec * block.nBlockAlign;
        }
        else
            std::memcpy(&block, src, 16);
        int64_t end = part->dataOffset + bytes;
        const BYTE pad = 0;
        if (!WriteAt64(h, fmtPos, &block, 16) || ((bytes & 1) && !WriteAt64(h, end++, &pad, 1)))
        {
            result = E_FAIL;
            continue;
        }
        if (projekt && (projekt->pi_DrawLock & PI_DL_WRITE_CHUNKS))
        {
            SeekFile64(h, end);
            ExportRiffChunks64(projekt, h, path_, kRiffChunksAll);
            if (track && (track->si_ProcFlags & SIP_BROADCAST))
                WriteEbuCoreXml(projekt, track, nullptr, 0, 0, h);
            end = GetFilePosition64(h);
            if (track && track->si_Extension && track->si_Extension->ext_KeptChunks)
            {
                const SiExtension* ext = track->si_Extension;
                if (WriteAt64(h, end, ext->ext_KeptChunks, ext->ext_KeptChunksSize))
                    end += ext->ext_KeptChunksSize;
                if ((end & 1) && WriteAt64(h, end, &pad, 1))
                    ++end;
            }
            SetFileEnd(h, end);
        }
        if (!UpdateRf64Header(h, length_, bytes, 0))
            result = E_FAIL;
    }
    headerDirty_ = false;
    return result;
}

HRESULT CACMReader::DoSetLength(SampleInfo* track, int64_t frames)
{
    if (!open_ || !writable_ || !directPcm_)
        return E_FAIL;
    const auto* src = reinterpret_cast<const WAVEFORMATEX*>(sourceFormat_);
    const int64_t bytes = frames * src->nBlockAlign;
    bool ok = true;
    if (partCount_ > 1)
    {
        // The parts are walked for the new length: each keeps its share, parts no longer
        // needed go, and the track's file record lists what remains.
        SiExtension* ext = track ? track->si_Extension : nullptr;
        int32_t needed = static_cast<int32_t>(std::min<int64_t>((bytes + partSize_ - 1) / partSize_, partCount_));
        needed = std::max(needed, 1);
        for (int32_t i = 0; i < partCount_; ++i)
        {
            Part& part = parts_[i];
            if (i < needed)
            {
                const int64_t share = std::min(partSize_, bytes - static_cast<int64_t>(i) * partSize_);
                ok = SetFileEnd(part.file, part.dataOffset + std::max<int64_t>(share, 0)) && ok;
                part.bytes = std::max<int64_t>(share, 0);
                if (ext && i < MAX_WAVE_PARTS)
                {
                    WavePart& record = ext->ext_Parts[i];
                    record.wp_Start = static_cast<int64_t>(i) * partSize_;
                    record.wp_End = record.wp_Start + part.bytes;
                    char name[MAX_PATH];
                    MakeSplitWaveName(path_, i, name, record.wp_Extension);
                }
            }
            else
            {
                char name[MAX_PATH];
                MakeSplitWaveName(path_, i, name, nullptr);
                ard::ClosePlain(part.file);
                part = Part{};
                DeleteFileA(name);
            }
        }
        partCount_ = needed;
        if (track)
        {
            if (ext)
                ext->ext_PartCount = needed;
            if (needed > 1)
                track->si_Flags |= SI_SPLIT_WAVE;
            else
                track->si_Flags &= ~SI_SPLIT_WAVE;
        }
    }
    else
    {
        ok = SetFileEnd(parts_[0].file, dataOffset_ + bytes) != 0;
        parts_[0].bytes = bytes;
        if (stereoPair_)
        {
            ok = SetFileEnd(right_.file, right_.dataOffset + bytes) && ok;
            right_.bytes = bytes;
        }
    }
    length_ = frames;
    dataSize_ = bytes;
    headerDirty_ = true;
    return ok ? S_OK : E_FAIL;
}

void AcmTagDisplayName(WORD tag, char* out, size_t size)
{
    ACMFORMATTAGDETAILSA details{};
    details.cbStruct = sizeof details;
    details.dwFormatTag = tag;
    if (acmFormatTagDetailsA(nullptr, &details, ACM_FORMATTAGDETAILSF_FORMATTAG) != MMSYSERR_NOERROR)
        halmora::Format(details.szFormatTag, sizeof details.szFormatTag, "0x%04X", static_cast<unsigned>(tag));
    if (strncasecmp(details.szFormatTag, "Lernout & H", 11) == 0)
        halmora::Format(details.szFormatTag + 11, sizeof details.szFormatTag - 11, ".");
    halmora::Format(out, size, "%s", details.szFormatTag);
}
