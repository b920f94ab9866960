#include "formats/ReaderDispatch.h"

#include "formats/AcmReader.h"
#include "formats/AiffReader.h"
#include "formats/FlacReader.h"
#include "formats/Mp3Reader.h"
#include "formats/MpegReader.h"
#include "formats/Sd2Reader.h"
#include "formats/OggVorbis.h"
#include "formats/Quillon32.h"
#include "formats/modules/CompanionProtocol.h"
#include "formats/FormatsPending.h"
#include "model/base/ExecListOps.h"
#include "model/base/ModelHooks.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "model/store/FileLayer.h"
#include "model/store/RiffAccess.h"
#include "model/store/SampleStoreSeams.h"
#include "model/store/seams/ProjectLength.h"
#include "osal/ProgramText.h"
#include "osal/seams/AppServices.h"
#include "platform/base/WinFormat.h"
#include "platform/files/FileApi.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <strings.h>

namespace readerdispatch_detail
{
const char* ExtensionOf(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    const char* dot = std::strrchr(path, '.');
    return dot && (!slash || dot > slash) ? dot : "";
}

bool Is(const char* ext, const char* wanted) { return strcasecmp(ext, wanted) == 0; }
// ".wav" and ".mp3" are compared as prefixes: ".wave" counts as ".wav".
bool Begins(const char* ext, const char* wanted) { return strncasecmp(ext, wanted, std::strlen(wanted)) == 0; }

DWORD SourceBitOfKind(int32_t kind, const char* path)
{
    switch (kind)
    {
    case kReaderMp3: return kSourceBitMp3;
    case kReaderMpeg: return Is(ExtensionOf(path), ".wav") ? 0 : kSourceBitMpeg;
    case kReaderAiff: return kSourceBitAiff;
    case kReaderOgg: return kSourceBitOgg;
    case kReaderFlac: return kSourceBitFlac;
    default: return 0;
    }
}

bool IsPcmWaveFile(const char* path)
{
    BYTE fmt[16];
    if (!ReadFmtAndDataPos(path, fmt, nullptr))
        return false;
    const WORD tag = static_cast<WORD>(fmt[0] | (fmt[1] << 8));
    return tag == WAVE_FORMAT_PCM || tag == WAVE_FORMAT_IEEE_FLOAT || tag == WAVE_FORMAT_EXTENSIBLE;
}

void FillRecord(CheckedFileFormat* record, const AudioFormatInfo& info, DWORD flags)
{
    if (!record)
        return;
    record->fileType = 52;
    record->bits = info.format.wBitsPerSample;
    record->channels = info.format.nChannels;
    record->bytesPerSample = info.format.nChannels ? info.format.nBlockAlign / info.format.nChannels : 0;
    record->sampleRate = static_cast<LONG>(info.format.nSamplesPerSec);
    record->formatFlags = flags;
    record->length = std::min(info.length, kMaxProjectFrames);
}

// The channel of a split-channel track file: "..._ch012" gives 11, "...3" gives 3.
int32_t SplitChannelOfName(const char* fileName)
{
    std::string name = fileName;
    const size_t slash = name.find_last_of('/');
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name.erase(dot);
    if (name.size() > 6 && name.compare(name.size() - 6, 3, "_ch") == 0)
        return std::atoi(name.c_str() + name.size() - 3) - 1;
    return name.empty() ? 0 : name.back() - '0';
}

SampleInfo* FirstTrack(ProjektInfo* projekt)
{
    return projekt ? static_cast<SampleInfo*>(GetHead(&projekt->pi_Tracks)) : nullptr;
}

bool ReaderFlags(AudioReader2* reader, uint32_t* flags, AudioFormatInfo* info = nullptr)
{
    AudioFormatInfo local{};
    AudioFormatInfo* f = info ? info : &local;
    if (!reader || reader->GetFormat(f, 0) != S_OK)
        return false;
    *flags = f->flags;
    return true;
}
} // namespace readerdispatch_detail

namespace rdd = readerdispatch_detail;

namespace readerdispatch_detail
{
// Sends a path-only request (no connection) to the shared companion; the answer's payload is
// copied into `answer` (`bytes` from offset 0). The answer code, or -1 without the companion.
int64_t AskCompanion(uint32_t request, const char* path, uint8_t* answer, int32_t bytes)
{
    namespace hc = halmora::companion;
    Quillon32Client client;
    if (!path || std::strlen(path) >= 260 || !client.Create(0))
        return -1;
    std::lock_guard<std::recursive_mutex> hold(*client.GetLock());
    uint8_t* payload = client.GetRequestBuffer(std::max(bytes, 284), nullptr);
    if (!payload)
        return -1;
    std::memset(payload, 0, 284);
    std::memcpy(payload, path, std::strlen(path));
    uint32_t result = 0;
    uint8_t* area = client.Call(request, &result);
    if (!area)
        return -1;
    std::memcpy(answer, area + hc::kHeaderBytes, static_cast<size_t>(bytes));
    return result;
}
} // namespace readerdispatch_detail

MediaStreamInfo ProbeMediaStreams(const char* path)
{
    namespace hc = halmora::companion;
    MediaStreamInfo info{};
    uint8_t answer[24] = {};
    if (rdd::AskCompanion(10, path, answer, sizeof answer) > 0)
    {
        info.valid = static_cast<int32_t>(hc::Get32(answer, 0));
        info.videoStreams = static_cast<int32_t>(hc::Get32(answer, 4));
        info.audioStreams = static_cast<int32_t>(hc::Get32(answer, 8));
        info.ticks90k = static_cast<int32_t>(hc::Get32(answer, 12));
        info.duration90k = static_cast<int64_t>(hc::Get32(answer, 16) | uint64_t{hc::Get32(answer, 20)} << 32);
    }
    return info;
}

int32_t ReadAdtsAudioInfo(const char* path, uint8_t format[16], int64_t* length)
{
    namespace hc = halmora::companion;
    uint8_t answer[284] = {};
    const int64_t code = rdd::AskCompanion(8, path, answer, sizeof answer);
    if (format)
        std::memcpy(format, answer + 260, 16);
    if (length)
        *length = code < 0 ? -1 : static_cast<int64_t>(hc::Get32(answer, 276) | uint64_t{hc::Get32(answer, 280)} << 32);
    return code < 0 ? 0 : static_cast<int32_t>(code);
}

AudioReader2* CreateAudioReader(const char* path, int32_t* kind, bool ownDecoders, bool alternative)
{
    if (kind)
        *kind = kReaderWave;
    if (!path || !path[0])
        return nullptr;
    const char* ext = rdd::ExtensionOf(path);
    if (rdd::Begins(ext, ".wav") || rdd::Is(ext, ".avi") || rdd::Is(ext, ".bwf") || rdd::Is(ext, ".rf64") || rdd::IsPcmWaveFile(path))
    {
        auto* reader = new CACMReader(ownDecoders);
        if (reader->Probe(path) == S_OK)
            return reader;
        delete reader;
    }
    if (rdd::Is(ext, ".yqv"))
    {
        if (kind)
            *kind = kReaderVideo;
        return halmora::formats::pending::NewVideoReader();
    }
    auto& seams = halmora::model::Seams();
    auto set = [kind](int32_t k) {
        if (kind)
            *kind = k;
    };
    // An MPEG program stream with video and sound is a video object's audio.
    if (!ownDecoders && (rdd::Is(ext, ".mpg") || rdd::Is(ext, ".mpeg") || rdd::Is(ext, ".vob") || rdd::Is(ext, ".m2v")))
        if (const MediaStreamInfo streams = ProbeMediaStreams(path); streams.valid && streams.videoStreams && streams.audioStreams)
        {
            set(kReaderVideo);
            if (AudioReader2* video = halmora::formats::pending::NewVideoReader())
                return video;
            // Until the video reader comes, the MPEG reader takes the sound where it can.
            set(kReaderWave);
        }
    if (rdd::Is(ext, ".mpg") || rdd::Is(ext, ".mpeg") || rdd::Is(ext, ".mp2") || rdd::Is(ext, ".m2a") || rdd::Is(ext, ".mpa") || rdd::Begins(ext, ".wav")
        || rdd::Is(ext, ".bwf") || rdd::Is(ext, ".mus"))
    {
        if (ownDecoders || seams.getSetting("UseWindowsMPEGDecoder", 0) == 0)
        {
            set(kReaderMpeg);
            return new CMPEGReader;
        }
        return nullptr;
    }
    if (rdd::Begins(ext, ".mp3"))
    {
        if (ownDecoders || seams.getSetting("UseWindowsMP3Decoder", 0) == 0)
        {
            set(kReaderMp3);
            return CreateMp3Reader(alternative || ownDecoders);
        }
        return nullptr;
    }
    if (rdd::Is(ext, ".aif") || rdd::Is(ext, ".mov") || rdd::Is(ext, ".qt") || rdd::Is(ext, ".aiff") || rdd::Is(ext, ".aifc"))
    {
        set(kReaderAiff);
        return new CAIFFReader;
    }
    if (rdd::Is(ext, ".ogg"))
    {
        set(kReaderOgg);
        return new COGGReader;
    }
    if (rdd::Is(ext, ".flac"))
    {
        set(kReaderFlac);
        return new CFlacReader;
    }
    if (!ext[0] || rdd::Is(ext, ".L") || rdd::Is(ext, ".R") || rdd::Is(ext, ".sd2"))
    {
        set(kReaderSd2);
        return new CSD2Reader;
    }
    if (halmora::seams::App().batchAnyFormat())
    {
        set(kReaderMpeg);
        return new CMPEGReader;
    }
    return nullptr;
}

AudioReader2* CreateAudioReader2(const char* path, bool ownDecoders)
{
    if (!path)
        return nullptr;
    const char* ext = rdd::ExtensionOf(path);
    for (const char* wave : {".wav", ".wa0", ".wa1", ".bwf", ".rf64", ".avi"})
        if (rdd::Is(ext, wave))
            return new CACMReader(ownDecoders);
    return nullptr;
}

HRESULT InitAudioReader(AudioReader2* reader, const char* path, const ReaderOpenOptions* options, uint32_t flags,
                        WorkSimpleCallback* callback)
{
    return reader ? reader->Open(path, options, flags, callback) : E_POINTER;
}

AudioReader2* TrackReader(SampleInfo* track)
{
    return track && track->si_Extension ? static_cast<AudioReader2*>(track->si_Extension->ext_Reader) : nullptr;
}

void CloseFormatReader(SampleInfo* track)
{
    AudioReader2* reader = TrackReader(track);
    if (!reader)
        return;
    reader->Deactivate();
    reader->Close();
    delete reader;
    track->si_Extension->ext_Reader = nullptr;
}

int32_t ReadFormatData(AudioReader2* reader, void* buffer, int64_t frame, int32_t bytes)
{
    if (!buffer || bytes <= 0)
        return 0;
    std::memset(buffer, 0, static_cast<size_t>(bytes));
    if (!reader || frame < 0)
        return 0;
    int32_t count = bytes;
    return reader->ReadSamples(frame, buffer, &count, 0) == S_OK ? count : 0;
}

int32_t AttachTrackReader(ProjektInfo* projekt, SampleInfo* track, const char* path, const ReaderOpenOptions* options,
                          int32_t adoptLength)
{
    if (!track || !track->si_Extension || !path)
        return 0;
    SiExtension* ext = track->si_Extension;
    if (ext->ext_Reader)
        CloseFormatReader(track);
    AudioReader2* reader = nullptr;
    int32_t kind = 0;
    for (int pass = 0; pass < 2 && !reader; ++pass)
    {
        reader = CreateAudioReader(path, &kind, false, pass == 1);
        if (!reader)
            return 0;
        ReaderOpenOptions channel{kReaderOptionChannel, 0, nullptr};
        const ReaderOpenOptions* use = options;
        if ((track->si_Flags & SI_SPLIT_CHANNELS) && kind == kReaderWave)
        {
            channel.value = rdd::SplitChannelOfName(ext->ext_FileName);
            use = &channel;
        }
        HRESULT opened = S_OK;
        if (kind == kReaderMp3 && pass == 0)
            opened = reader->Probe(path);
        // The progress callback belongs to the import dialogs; opens here report none.
        if (opened == S_OK)
            opened = InitAudioReader(reader, path, use, 0, nullptr);
        if (opened != S_OK)
        {
            delete reader;
            reader = nullptr;
            if (kind != kReaderMp3 || pass == 1)
                return 0;
        }
    }
    if (!projekt)
        projekt = track->si_Projekt;
    AudioFormatInfo info{};
    if (reader->GetFormat(&info, 0) == S_OK && (info.validMask & AFI_LENGTH_EXACT) && adoptLength && projekt
        && info.length != 0 && info.length != projekt->pi_Length)
        halmora::seams::SetProjectLength(projekt, info.length);
    reader->Activate(0);
    ext->ext_Reader = reader;
    ext->ext_ReaderType = static_cast<DWORD>(kind);
    // The model keeps another meaning in the project's bit 0x20000000: the project gets the
    // source bit only, as the sample store gives it to projects of decoded files.
    const DWORD source = rdd::SourceBitOfKind(kind, path);
    track->si_Flags = (track->si_Flags & 0x555FFFFFu) | kTrackReadThroughReader | source;
    if (projekt)
        projekt->pi_Flags = (projekt->pi_Flags & ~(kSourceBitMp3 | kSourceBitMpeg | kSourceBitAiff | kSourceBitOgg | kSourceBitFlac))
                            | source;
    return 1;
}

int32_t ReopenTrackReader(SampleInfo* track)
{
    return track && track->si_Extension ? AttachTrackReader(nullptr, track, track->si_Extension->ext_FileName, nullptr, 0)
                                        : 0;
}

bool OpenAudioReaderForFile(const char* path, AudioReader2** out, int32_t* outKind, int32_t channel,
                            CheckedFileFormat* record)
{
    if (!path || !FileExists(path))
        return false;
    int32_t kind = 0;
    AudioReader2* opened = nullptr;
    for (int pass = 0; pass < 2; ++pass)
    {
        AudioReader2* reader = CreateAudioReader(path, &kind, false, pass == 1);
        if (!reader)
            break;
        AudioFormatInfo info{};
        ReaderOpenOptions options{kReaderOptionChannel, channel, nullptr};
        if (reader->Probe(path) == S_OK
            && InitAudioReader(reader, path, kind == kReaderWave && channel >= 0 ? &options : nullptr, 0, nullptr) == S_OK
            && reader->GetFormat(&info, 0) == S_OK && info.format.nChannels != 0)
        {
            DWORD flags = 0x20000000u | 0x20u | (info.format.nChannels == 1 ? 0x40u : 0x80u) | rdd::SourceBitOfKind(kind, path);
            rdd::FillRecord(record, info, flags);
            opened = reader;
            break;
        }
        if (kind != kReaderMp3 && kind != kReaderVideo)
        {
            char text[MAX_PATH + 128];
            halmora::Format(text, sizeof text, "%s", GetProgramText(1093, "Open failed:\n\"%s\"\n\nCan't initialize media driver for this audio format."));
            std::string message = text;
            const size_t at = message.find("%s");
            if (at != std::string::npos)
                message.replace(at, 2, path);
            halmora::model::Hooks().messageBox(message.c_str());
            delete reader;
            break;
        }
        delete reader;
    }
    if (outKind)
        *outKind = kind;
    if (out)
        *out = opened;
    else
        delete opened;
    return opened != nullptr;
}

bool ProbeFileFormatByReader(const char* path, uint64_t flags, CheckedFileFormat* record)
{
    if (!path || !FileExists(path))
        return false;
    for (int pass = 0; pass < 2; ++pass)
    {
        int32_t kind = 0;
        AudioReader2* reader = CreateAudioReader(path, &kind, false, pass == 1);
        if (!reader)
            return false;
        AudioFormatInfo info{};
        // The wave family is probed when made; its format needs an open reader.
        const bool read = reader->Probe(path) == S_OK && InitAudioReader(reader, path, nullptr, 0, nullptr) == S_OK
                          && reader->GetFormat(&info, 0) == S_OK;
        delete reader;
        if (read && info.format.nChannels != 0)
        {
            DWORD formatFlags = 0x200000A0u;
            switch (kind)
            {
            case kReaderMp3: formatFlags = 0xA00000A0u; break;
            case kReaderAiff: formatFlags = 0x280000A0u; break;
            case kReaderOgg: formatFlags = 0x220000A0u; break;
            case kReaderFlac: formatFlags = 0x202000A0u; break;
            case kReaderMpeg:
                if (!rdd::Is(rdd::ExtensionOf(path), ".wav"))
                    formatFlags |= kSourceBitMpeg;
                break;
            default: break;
            }
            if (info.format.nChannels > 2)
                formatFlags |= 0x40000;
            rdd::FillRecord(record, info, formatFlags);
            if (record)
                record->length = 0;
            constexpr uint64_t kNeedLength = 1ull << 40;
            return !((flags & kNeedLength) && info.length == 0);
        }
        if (kind != kReaderMp3)
            return false;
    }
    return false;
}

void AttachObjectReader(PlayListEntry* object)
{
    if (!object || object->ple_Reader || !object->ple_SI || !object->ple_SI->si_Extension)
        return;
    SampleInfo* source = object->ple_SI;
    AudioReader2* shared = TrackReader(source);
    uint32_t flags = 0;
    if (!(source->si_Flags & kTrackReadThroughReader) || source->si_Extension->ext_ReaderType != kReaderWave
        || !rdd::ReaderFlags(shared, &flags) || (flags & (AFI_FLAG_DIRECT_PCM | AFI_FLAG_STEREO_PAIR)))
        return;
    AudioReader2* reader = CreateAudioReader(source->si_Extension->ext_FileName, nullptr, false, false);
    if (!reader)
        return;
    if (reader->Open(source->si_Extension->ext_FileName, nullptr, 0, nullptr) != S_OK)
    {
        delete reader;
        return;
    }
    reader->Activate(0);
    object->ple_Reader = reader;
}

void PrepareObjectReaders(ProjektInfo* projekt, PlayListEntry* object, int64_t rangeStart, int64_t rangeEnd)
{
    if (!projekt || !object || !object->ple_SI)
        return;
    SampleInfo* source = object->ple_SI;
    if (!TrackReader(source) || source->si_Extension->ext_ReaderType != kReaderWave || IsTrack24BitPcm(source)
        || IsReaderMemoryDecoded(source))
        return;
    for (ListNode* t = GetHead(&projekt->pi_Tracks); t; t = GetSucc(t))
        for (ListNode* o = GetHead(&static_cast<SampleInfo*>(t)->si_Objects); o; o = GetSucc(o))
        {
            auto* other = static_cast<PlayListEntry*>(o);
            if (other == object)
                continue;
            const bool inRange = other->ple_StartZeit < rangeEnd && other->ple_EndZeit > rangeStart;
            if (other->ple_Reader && !inRange)
            {
                auto* reader = static_cast<AudioReader2*>(other->ple_Reader);
                reader->Close();
                delete reader;
                other->ple_Reader = nullptr;
                continue;
            }
            const bool overlaps = other->ple_StartZeit < object->ple_EndZeit && other->ple_EndZeit > object->ple_StartZeit;
            if (other->ple_SI == source && overlaps && inRange && !other->ple_Reader && !object->ple_Reader)
            {
                AttachObjectReader(object);
                return;
            }
        }
}

int32_t CreateEmptyWaveFile(const char* path, int32_t bits, int32_t channels, int32_t rate, int32_t* rf64Reserve)
{
    if (rf64Reserve)
        *rf64Reserve = 0;
    HMMIO file = MyOpen(path, kMyOpenCreate | kMyOpenReadWrite, 0, 0);
    if (!file)
        return 0;
    MMCKINFO riff{};
    riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    if (mmioCreateChunk(file, &riff, MMIO_CREATERIFF) == MMSYSERR_NOERROR)
    {
        if (IsRf64CapableVolume(path) && WriteJunkPlaceholderMmio(file) && rf64Reserve)
            *rf64Reserve = 1;
        SampleFormatBlock format{};
        format.wFormatTag = bits == 32 ? WAVE_FORMAT_IEEE_FLOAT : WAVE_FORMAT_PCM;
        format.nChannels = static_cast<WORD>(channels);
        format.nSamplesPerSec = static_cast<DWORD>(rate);
        format.nBlockAlign = static_cast<WORD>(bits * channels / 8);
        format.nAvgBytesPerSec = static_cast<DWORD>(rate) * format.nBlockAlign;
        format.wBitsPerSample = static_cast<WORD>(bits);
        MMCKINFO fmt{};
        fmt.ckid = mmioFOURCC('f', 'm', 't', ' ');
        fmt.cksize = 16;
        MMCKINFO data{};
        data.ckid = mmioFOURCC('d', 'a', 't', 'a');
        if (mmioCreateChunk(file, &fmt, 0) == MMSYSERR_NOERROR
            && mmioWrite(file, reinterpret_cast<const char*>(&format), 16) == 16 && mmioAscend(file, &fmt, 0) == MMSYSERR_NOERROR
            && mmioCreateChunk(file, &data, 0) == MMSYSERR_NOERROR)
            mmioAscend(file, &data, 0);
        mmioAscend(file, &riff, 0);
    }
    MyClose(file);
    return 1;
}

int32_t HasAviAudioStream(const char* path)
{
    PAVIFILE file = nullptr;
    PAVISTREAM stream = nullptr;
    if (AVIFileOpenA(&file, path, OF_READ | OF_SHARE_DENY_WRITE, nullptr) != AVIERR_OK)
        return 0;
    const bool audio = AVIFileGetStream(file, &stream, streamtypeAUDIO, 0) == AVIERR_OK;
    if (stream)
        AVIStreamRelease(stream);
    AVIFileRelease(file);
    return audio ? 1 : 0;
}

// ---- queries -------------------------------------------------------------------------------

AudioReader2* GetFirstTrackAudioReader(ProjektInfo* projekt) { return TrackReader(rdd::FirstTrack(projekt)); }

int32_t GetFirstTrackExtensionWord(ProjektInfo* projekt)
{
    SampleInfo* track = rdd::FirstTrack(projekt);
    return TrackReader(track) ? static_cast<int32_t>(track->si_Extension->ext_ReaderType) : 0;
}

int32_t GetFirstTrackReaderBitrate(ProjektInfo* projekt)
{
    AudioFormatInfo info{};
    uint32_t flags = 0;
    AudioReader2* reader = GetFirstTrackAudioReader(projekt);
    if (!rdd::ReaderFlags(reader, &flags, &info) || !(info.validMask & AFI_BITRATE_VALID) || IsReaderDirectPcm(reader))
        return 0;
    return info.bitrate;
}

bool IsFirstTrackReaderReadOnly(ProjektInfo* projekt)
{
    AudioReader2* reader = GetFirstTrackAudioReader(projekt);
    return reader && IsReaderReadOnly(reader);
}

bool IsFirstTrackReaderUncompressed(ProjektInfo* projekt)
{
    uint32_t flags = 0;
    return rdd::ReaderFlags(GetFirstTrackAudioReader(projekt), &flags) && !(flags & AFI_FLAG_WRITABLE);
}

uint32_t GetReaderFormatFlags(const AudioReader* reader)
{
    AudioFormatInfo info{};
    auto* r = const_cast<AudioReader*>(reader);
    return r && r->GetFormat(&info, 0) == S_OK ? info.flags : 0;
}

bool IsReaderReadOnly(AudioReader2* reader)
{
    uint32_t flags = 0;
    return rdd::ReaderFlags(reader, &flags) && !(flags & AFI_FLAG_WRITABLE);
}

bool IsReaderDirectPcm(AudioReader2* reader)
{
    uint32_t flags = 0;
    return rdd::ReaderFlags(reader, &flags) && (flags & (AFI_FLAG_DIRECT_PCM | AFI_FLAG_STEREO_PAIR));
}

bool IsReaderStereoPair(AudioReader2* reader)
{
    uint32_t flags = 0;
    return rdd::ReaderFlags(reader, &flags) && (flags & AFI_FLAG_STEREO_PAIR);
}

bool IsReaderMemoryDecoded(SampleInfo* track)
{
    AudioFormatInfo info{};
    uint32_t flags = 0;
    return TrackReader(track) && track->si_Extension->ext_ReaderType == kReaderWave
           && rdd::ReaderFlags(TrackReader(track), &flags, &info) && info.codecId == 96;
}

bool IsTrack24BitPcm(SampleInfo* track)
{
    if (!track)
        return false;
    AudioReader2* reader = TrackReader(track);
    if (!reader)
        return (track->si_Flags & SI_PACKED_24) != 0;
    AudioFormatInfo info{};
    uint32_t flags = 0;
    if (track->si_Extension->ext_ReaderType != kReaderWave || !rdd::ReaderFlags(reader, &flags, &info)
        || !(flags & AFI_FLAG_DIRECT_PCM) || info.attachedKind != AFI_DATA_SOURCE_FORMAT || !info.attachedData)
        return false;
    return static_cast<const WAVEFORMATEX*>(info.attachedData)->wBitsPerSample == 24;
}

bool IsFirstTrack24BitPcm(ProjektInfo* projekt) { return IsTrack24BitPcm(rdd::FirstTrack(projekt)); }
