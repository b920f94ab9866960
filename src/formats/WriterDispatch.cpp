#include "formats/WriterDispatch.h"
#include "model/base/Settings.h"

#include "formats/AacExport.h"
#include "formats/AcmExport.h"
#include "formats/AiffExport.h"
#include "formats/BitResolution.h"
#include "formats/FlacExport.h"
#include "formats/Mp2Export.h"
#include "formats/Mp3Export.h"
#include "formats/OggVorbis.h"
#include "formats/FormatsPending.h"
#include "model/base/ExecListOps.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "model/store/FileNames.h"
#include "model/store/SampleStoreSeams.h"
#include "osal/ProgramText.h"
#include "platform/base/WinFormat.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace writerdispatch_detail
{
const char* ExtensionOf(const char* path)
{
    if (!path)
        return "";
    const char* slash = std::strrchr(path, '/');
    const char* dot = std::strrchr(path, '.');
    return dot && (!slash || dot > slash) ? dot : "";
}

bool Is(const char* ext, const char* wanted) { return strcasecmp(ext, wanted) == 0; }

// The title of a path (without folder and extension).
std::string TitleOf(const char* path)
{
    std::string s = path ? path : "";
    const size_t slash = s.find_last_of('/');
    if (slash != std::string::npos)
        s.erase(0, slash + 1);
    const size_t dot = s.find_last_of('.');
    if (dot != std::string::npos)
        s.erase(dot);
    return s;
}

bool EndsWith(const std::string& s, const char* tail)
{
    const size_t n = std::strlen(tail);
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, tail) == 0;
}
} // namespace writerdispatch_detail

namespace wdd = writerdispatch_detail;

VideoExport2* CreateVideoExport(int32_t kind, uint32_t /*flags: bit 1 asks for a codec-preview instance; the preview is not part of the program yet*/)
{
    using namespace halmora::formats::pending;
    switch (kind)
    {
    case kExportWave: return new CACMExport;
    case kExportMp3: return new CMP3Export;
    case kExportMpeg: return new CMP2Export;
    case kExportWindowsMedia: return NewWindowsMediaWriter();
    case kExportAiff: return new CAIFFExport;
    case kExportOgg: return new COGGExport;
    case kExportMp3Surround: return new CMP3sExport;
    case kExportAac: return new CHEAACExport;
    case kExportFlac: return new CFlacExport;
    case kExportMxf: return NewMxfWriter();
    default: return nullptr;
    }
}

HRESULT InitFormatWriter(VideoExport* writer, const char* path, const WAVEFORMATEX* format, int32_t kind, bool buffered)
{
    if (!writer || !path || !format)
        return E_POINTER;
    if (kind == kExportDvdStream)
    {
        char vob[MAX_PATH];
        halmora::Format(vob, sizeof vob, "%s", path);
        SetFileExtension(vob, ".VOB", 1);
        return writer->Open(vob, 0, 0, format, 0);
    }
    std::memcpy(&writer->inputFormat, format, 16);
    writer->inputFormat.cbSize = format->cbSize;
    return writer->Open(path, 0, 0, format, buffered ? kWriterOpenBuffered : 0);
}

const char* GetFormatKindName(int32_t kind)
{
    switch (kind)
    {
    case kExportMp3: return "MP3";
    case kExportMpeg: return "MPEG";
    case kExportWindowsMedia: return "Windows Media";
    case kExportRealAudio: return "Real Audio";
    case kExportAiff: return "AIFF";
    case kExportOgg: return "OGG Vorbis";
    case kExportMp3Surround: return "MP3 Surround";
    case kExportAac: return "AAC";
    case kExportFlac: return "FLAC";
    case kExportMxf: return "MXF";
    default: return "Wave";
    }
}

uint32_t GetFormatKindTextId(int32_t kind)
{
    switch (kind)
    {
    case kExportMp3:
    case kExportMp3Surround: return 672;
    case kExportMpeg: return 21432;
    case kExportWindowsMedia: return 19402;
    case kExportRealAudio: return 19406;
    case kExportAiff: return 19403;
    case kExportOgg: return 19410;
    case kExportAac: return 19416;
    case kExportFlac: return 19417;
    case kExportMxf: return 19449;
    default: return 21265;
    }
}

const char* GetFormatFileExtension(int32_t kind, const char* path)
{
    const char* ext = wdd::ExtensionOf(path);
    switch (kind)
    {
    case kExportMp3:
    case kExportMp3Surround: return ".mp3";
    case kExportMpeg:
    {
        // The MPEG file type of the bitrate dialog, kept in the option words.
        auto& seams = halmora::model::Seams();
        const int32_t flags8 = seams.getSetting("Flags8", 0);
        const int32_t flags11 = seams.getSetting("Flags11", 0);
        if ((flags8 & 0x100000) || wdd::Is(ext, ".mp2"))
            return ".mp2";
        if ((flags11 & 0x800000) || wdd::Is(ext, ".wav"))
            return ".wav";
        if ((flags11 & 0x4000000) || wdd::Is(ext, ".mus"))
            return ".mus";
        if (wdd::Is(ext, ".mpeg"))
            return ".mpeg";
        return wdd::Is(ext, ".mpa") ? ".mpa" : ".mpg";
    }
    case kExportWindowsMedia: return ".wma";
    case kExportRealAudio: return ".ra";
    case kExportAiff: return wdd::Is(ext, ".aiff") ? ".aiff" : ".aif";
    case kExportOgg: return ".ogg";
    case kExportDvdStream: return ".vob";
    case kExportAac: return wdd::Is(ext, ".aac") ? ".aac" : wdd::Is(ext, ".mp4") ? ".mp4" : ".m4a";
    case kExportFlac: return ".flac";
    case kExportMxf: return ".mxf";
    default: return ".wav";
    }
}

bool IsRateSupportedByFormat(int32_t kind, int32_t rate)
{
    auto in = [rate](std::initializer_list<int32_t> rates) {
        return std::find(rates.begin(), rates.end(), rate) != rates.end();
    };
    switch (kind)
    {
    case kExportWave6:
    case kExportDvdStream:
    case kExportWave11: return false;
    case kExportMp3:
    case kExportMpeg: return in({16000, 22050, 24000, 32000, 44100, 48000});
    case kExportWindowsMedia:
    case kExportRealAudio: return in({8000, 11025, 16000, 22050, 32000, 44100, 48000});
    case kExportMp3Surround: return in({44100, 48000});
    default: return kind >= 0 && kind <= kExportMxf;
    }
}

bool IsEditableFormatKind(int32_t kind)
{
    return kind == kExportWave || kind == kExportMp3 || kind == kExportMpeg || kind == kExportAiff || kind == kExportOgg
           || kind == kExportFlac || kind == kExportMxf;
}

void GetProjectWaveFormat(ProjektInfo* projekt, WAVEFORMATEX* format, bool forceMono)
{
    if (!projekt || !format)
        return;
    auto* first = static_cast<SampleInfo*>(GetHead(&projekt->pi_Tracks));
    WORD tag = WAVE_FORMAT_PCM;
    int32_t channels = 2;
    int32_t rate = projekt->pi_SampleRate;
    int32_t bits = 16;
    if (projekt->pi_Kind == PI_KIND_WAVE)
    {
        channels = projekt->pi_Mode == 2 ? 2 : first ? std::max<LONG>(first->si_Channels, 1) : 1;
        rate = first ? first->si_SampleRate : rate;
        bool isFloat = false;
        bits = GetProjectBitResolution(projekt, &isFloat);
    }
    else if ((projekt->pi_Flags & PI_F_WAVE_VIEW) && projekt->pi_Linked)
    {
        ProjektInfo* linked = projekt->pi_Linked;
        auto* track = static_cast<SampleInfo*>(GetHead(&linked->pi_Tracks));
        if (track)
        {
            channels = std::max<LONG>(track->si_Channels, 1);
            rate = track->si_SampleRate;
            bool isFloat = false;
            bits = GetSampleBitResolution(track, &isFloat);
            if (isFloat)
                tag = WAVE_FORMAT_IEEE_FLOAT;
        }
    }
    if (forceMono)
        channels = 1;
    format->wFormatTag = tag;
    format->nChannels = static_cast<WORD>(channels);
    format->nSamplesPerSec = static_cast<DWORD>(rate);
    format->wBitsPerSample = static_cast<WORD>(bits);
    format->nBlockAlign = static_cast<WORD>(bits * channels / 8);
    format->nAvgBytesPerSec = format->nBlockAlign * format->nSamplesPerSec;
    format->cbSize = 0;
}

bool IsRf64ExportEnabled() { return halmora::model::Settings().rf64(); }

bool BuildFilterString(std::string& out, const uint32_t* ids)
{
    out.clear();
    if (!ids)
        return false;
    bool complete = true;
    int32_t count = 0;
    for (; *ids; ++ids)
    {
        if (count == 20)
            return complete; // a longer list stops after its 20th text, without the last "|"
        ++count;
        const char* text = GetProgramText(*ids, "");
        if (!text[0])
        {
            complete = false;
            continue;
        }
        out += text;
        if (out.back() != '|')
            out += '|';
        if (out.size() >= 2 && out.compare(out.size() - 2, 2, "||") == 0)
            out.pop_back();
    }
    out += '|';
    return complete;
}

void BuildExportFilterString(std::string& out)
{
    static constexpr uint32_t kIds[] = {19426, 19428, 19433, 19429, 19430, 19431, 19435, 19432, 0};
    if (!BuildFilterString(out, kIds))
        out = GetProgramText(19407, "");
}

bool IsKnownAudioExtension(const char* path)
{
    const char* ext = wdd::ExtensionOf(path);
    for (const char* known : {".wav", ".aif", ".aiff", ".mpg", ".mp3", ".ogg", ".mp4", ".m4a", ".flac", ".wma"})
        if (wdd::Is(ext, known))
            return true;
    return false;
}

bool IsMidiFileName(const char* path) { return wdd::Is(wdd::ExtensionOf(path), ".mid"); }

bool IsStereoPairFileName(const char* path)
{
    const std::string title = wdd::TitleOf(path);
    if (title.size() >= 2 && (wdd::EndsWith(title, ".L") || wdd::EndsWith(title, "_L") || wdd::EndsWith(title, ".R") || wdd::EndsWith(title, "_R")))
        return true;
    return (title.size() >= 4 && wdd::EndsWith(title, "Left")) || (title.size() >= 5 && wdd::EndsWith(title, "Right"));
}

bool GetRightChannelFileName(const char* path, char* rightPath)
{
    if (!path || !rightPath)
        return false;
    std::string title = wdd::TitleOf(path);
    if (wdd::EndsWith(title, ".L") || wdd::EndsWith(title, "_L"))
        title.back() = 'R';
    else if (wdd::EndsWith(title, "Left"))
        title = title.substr(0, title.size() - 4) + "Right";
    else
        return false;
    const std::string full = path;
    const size_t slash = full.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : full.substr(0, slash + 1);
    halmora::Format(rightPath, MAX_PATH, "%s%s%s", folder.c_str(), title.c_str(), wdd::ExtensionOf(path));
    return true;
}

bool HasCompressedSourceFlag(DWORD flags) { return (flags & 0x8AB00000u) != 0; }

int32_t GetDvdCapacity(int32_t code, int32_t rate)
{
    const double s = rate > 0 ? 44100.0 / rate : 1.0;
    auto scaled = [s](double base) { return static_cast<int32_t>(base * s); };
    switch (code)
    {
    case 0: return 4800;
    case 1: return 5400;
    case 2: return 4440;
    case 3: return scaled(23589);
    case 4: return scaled(15785);
    case 5: return scaled(12954);
    case 6:
    case 11: return scaled(8636);
    case 7: return 44800;
    case 8: return 29866;
    case 9: return scaled(25909);
    case 10: return scaled(17272);
    case 12: return scaled(5757);
    case 13: return scaled(10363);
    case 14: return scaled(6908);
    case 15: return 286912;
    case 16: return 191274;
    default: return 0;
    }
}
