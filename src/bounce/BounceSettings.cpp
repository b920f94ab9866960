#include "bounce/BounceSettings.h"

#include "formats/VideoExport.h"
#include "formats/WriterDispatch.h"
#include "model/base/Settings.h"
#include "model/base/SettingsTable.h"
#include "model/records/ProjektInfo.h"
#include "model/store/SafeSave.h"
#include "osal/ProgramPaths.h"
#include "platform/base/WinFormat.h"
#include "platform/files/FileApi.h"
#include "platform/profile/PrivateProfile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace halmora::bounce
{
namespace
{
int32_t g_BounceFormatOptions = 0;
int32_t g_BounceOggMono = 0;
int32_t g_BounceSurroundBus = 0;

constexpr uint32_t kLinkedProjectFlag = 0x4000000;

// One ini file written key by key; remembers a failure.
struct IniWriter
{
    const char* path;
    std::string section;
    bool ok = true;
    void Int(const char* key, int32_t value)
    {
        char text[16];
        Format(text, sizeof text, "%ld", value);
        Text(key, text);
    }
    void Text(const char* key, const char* value)
    {
        if (!WritePrivateProfileStringA(section.c_str(), key, value, path))
            ok = false;
    }
};

int32_t ReadInt(const char* section, const char* key, int32_t def, const char* path)
{
    return static_cast<int32_t>(GetPrivateProfileIntA(section, key, def, path));
}

std::string WithExtension(const char* path, const char* extension)
{
    std::string s(path);
    const size_t slash = s.find_last_of('/');
    const size_t dot = s.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        s.resize(dot);
    return s + extension;
}

void WriteSettingsKeys(IniWriter& w, BouncingHandler& h)
{
    w.Int("Range", h.Range);
    w.Int("Generate", h.Generate);
    w.Int("CloseWaveAfterBouncing", h.CloseWaveAfterBouncing);
    w.Int("RealtimeBouncing", h.RealtimeBouncing);
    w.Int("Stereo", h.Stereo);
    w.Int("CalcDB", h.CalcDB);
    w.Int("ExcludeMasterEffects", h.ExcludeMasterEffects);
    w.Int("ExcludeTrackEffects", h.ExcludeTrackEffects);
    w.Int("OnlySelectedTracks", h.OnlySelectedTracks);
    w.Int("MultiTrackBounce", h.MultiTrackBounce);
    w.Int("FormatOptions", g_BounceFormatOptions);
    w.Int("SurroundTracks", h.SurroundTracks);
    w.Int("AC3Encoder", h.AC3Encoder);
    w.Int("SurroundMode", h.SurroundMode);
    w.Int("Routing", h.Routing);
    w.Int("SurroundMasterIdx", h.SurroundMasterIdx);
    w.Int("SampleRate", std::atoi(h.SampleRateBox.substr(0, 460).c_str()));
    w.Int("ObjectAddSamples", h.ObjectAddSamples);
    w.Int("DitherAlgo", h.DitherAlgo);
    w.Int("Bitresolution", BitResolutionOf(h));
}

void ReadSettingsKeys(BouncingHandler& h, const char* s, const char* path)
{
    h.Range = ReadInt(s, "Range", h.Range, path);
    h.Generate = ReadInt(s, "Generate", h.Generate, path);
    h.CloseWaveAfterBouncing = ReadInt(s, "CloseWaveAfterBouncing", 0, path);
    h.RealtimeBouncing = ReadInt(s, "RealtimeBouncing", 0, path);
    h.Stereo = ReadInt(s, "Stereo", h.Stereo, path);
    h.CalcDB = ReadInt(s, "CalcDB", h.CalcDB, path);
    h.ExcludeMasterEffects = ReadInt(s, "ExcludeMasterEffects", h.ExcludeMasterEffects, path);
    h.ExcludeTrackEffects = ReadInt(s, "ExcludeTrackEffects", h.ExcludeTrackEffects, path);
    h.OnlySelectedTracks = ReadInt(s, "OnlySelectedTracks", h.OnlySelectedTracks, path);
    h.MultiTrackBounce = ReadInt(s, "MultiTrackBounce", h.MultiTrackBounce, path);
    g_BounceFormatOptions = ReadInt(s, "FormatOptions", g_BounceFormatOptions, path);
    h.SurroundTracks = ReadInt(s, "SurroundTracks", h.SurroundTracks, path);
    h.AC3Encoder = ReadInt(s, "AC3Encoder", h.AC3Encoder, path);
    if (IsSurroundAllowed(h))
        h.SurroundMode = ReadInt(s, "SurroundMode", h.SurroundMode, path);
    h.Routing = ReadInt(s, "Routing", h.Routing, path);
    h.SurroundMasterIdx = ReadInt(s, "SurroundMasterIdx", 0, path);
    const int32_t rate = ReadInt(s, "SampleRate", h.SampleRate, path);
    if (rate > 0)
    {
        h.SampleRate = rate;
        h.SampleRateBox = std::to_string(rate);
    }
    h.ObjectAddSamples = ReadInt(s, "ObjectAddSamples", h.ObjectAddSamples, path);
    h.ObjectAddSamplesBox = std::to_string(h.ObjectAddSamples);
    h.DitherAlgo = ReadInt(s, "DitherAlgo", -1, path);
    const int32_t bits = ReadInt(s, "Bitresolution", BitResolutionOf(h), path);
    h.Bits8 = bits == 8;
    h.Bits24 = bits == 24;
    h.Bits32Float = bits == 32;
}
} // namespace

BouncingHandler::BouncingHandler()
{
    ObjectAddSamples = model::ReadSettingsInt(nullptr, "Factors", "ObjectAddSamples", 0);
    ObjectAddSamplesBox = std::to_string(ObjectAddSamples);
    RF64 = model::Settings().rf64();
    DitherAlgo = model::Settings().ditherAlgo();
}

BouncingHandler::~BouncingHandler() = default;

int32_t BouncingHandler::GetFormatKind() { return FormatType; }
int32_t BouncingHandler::IsOggFormatMono() { return g_BounceOggMono; }
bool BouncingHandler::GetAllTracksMono() { return AllTracksMono != 0; }
void BouncingHandler::SetAllTracksMono(bool value) { AllTracksMono = value ? 1 : 0; }

int32_t& BounceFormatOptions() { return g_BounceFormatOptions; }
int32_t& BounceOggMono() { return g_BounceOggMono; }
int32_t& BounceRememberedSurroundBus() { return g_BounceSurroundBus; }

int32_t FormatKindOfOption(int32_t formatOptions, bool mxfExport)
{
    switch (formatOptions)
    {
    case 1: return kExportMp3;
    case 2: return kExportAiff;
    case 3: return kExportOgg;
    case 4: return kExportFlac;
    case 5: return mxfExport ? kExportMxf : kExportWave;
    default: return kExportWave;
    }
}

int32_t BitResolutionOf(const BouncingHandler& h)
{
    return h.Bits32Float ? 32 : h.Bits24 ? 24 : h.Bits8 ? 8 : 16;
}

bool IsSurroundAllowed(const BouncingHandler& h)
{
    return h.Project && h.Project->pi_Kind == PI_KIND_ZEZ && !(h.Project->pi_Flags & kLinkedProjectFlag);
}

// The records of SaveBounceSettings, written into `file` (the copy that replaces the settings
// file); the writer's block goes beside `target` (the settings file's own name) as ".bof".
static bool WriteBounceSettingsRecords(BouncingHandler& h, const char* file, const char* target, int32_t index,
                                       const char* name, bool report)
{
    const char* path = file;
    h.ObjectAddSamples = std::atoi(h.ObjectAddSamplesBox.substr(0, 460).c_str());
    IniWriter w{path, "Bounce"};
    w.Int("Version", kBounceSettingsVersion);
    if (index >= 0)
    {
        w.Int("lastBounceIndex", h.LastBounceIndex);
        char section[32];
        Format(section, sizeof section, "Bounce%ld", index);
        w.section = section;
        w.Int("deleted", 0);
        if (name)
            w.Text("Name", name);
    }
    WriteSettingsKeys(w, h);
    const int32_t kind = h.GetFormatKind();
    const void* blob = nullptr;
    int32_t length = 0;
    if (!h.Writer || h.WriterKind != kind || h.Writer->GetSettingsBlob(&blob, &length) != S_OK || !blob)
        length = 0;
    if (length > kMaxWriterSettingsBytes)
        length = 0;
    if (index < 0)
        w.section = "FormatPersist";
    w.Int("FormatPersistLen", length);
    w.Int("FormatType", kind);
    if (length > 0)
    {
        if (index < 0)
        {
            // The companion goes through the safe save too, so a failed write never leaves a
            // short block that the next load would refuse silently.
            const std::string bof = WithExtension(target, ".bof");
            if (!SaveBytesSafely(bof.c_str(), blob, static_cast<size_t>(length), report))
                w.ok = false;
        }
        else
        {
            std::vector<char> text(2 * static_cast<size_t>(length) + 2);
            HexEncode(static_cast<const uint8_t*>(blob), text.data(), length);
            w.Text("FormatBinary", text.data());
        }
    }
    return w.ok;
}

bool SaveBounceSettings(BouncingHandler& h, const char* path, int32_t index, const char* name)
{
    if (!path || !path[0])
        return false;
    // A preset is many records: they go into a copy of the file that then replaces it in one safe
    // save, so a crash or a failure never leaves settings half old and half new. The remembered
    // settings of the last bounce (index < 0) fail quietly; a preset or job the user saves says why.
    const std::string target = halmora::profile::ResolveProfilePath(path);
    const bool report = index >= 0;
    bool ok = true;
    SafeSaveSteps steps;
    steps.write = [&](const char* temporary)
    {
        if (GetFileAttributesA(target.c_str()) != INVALID_FILE_ATTRIBUTES && !CopyFileA(target.c_str(), temporary, FALSE))
            return false;
        ok = WriteBounceSettingsRecords(h, temporary, target.c_str(), index, name, report);
        return ok;
    };
    return SaveFileSafely(target.c_str(), steps, report) != 0 && ok;
}

bool LoadBounceSettings(BouncingHandler& h, const char* path, int32_t index, char* name)
{
    if (!path || !path[0])
        return false;
    const int32_t version = ReadInt("Bounce", "Version", 0, path);
    if (version < 1)
        return false;
    std::string section = "Bounce";
    if (index >= 0)
    {
        char s[32];
        Format(s, sizeof s, "Bounce%ld", index);
        section = s;
        if (ReadInt(s, "deleted", 0, path) != 0)
            return false;
        if (name)
            GetPrivateProfileStringA(s, "Name", "", name, 128, path);
    }
    ReadSettingsKeys(h, section.c_str(), path);
    if (version < 10012 && (h.Range == 3 || h.Range == 4))
        h.Generate = 2;
    if (index < 0)
        section = "FormatPersist";
    const int32_t length = ReadInt(section.c_str(), "FormatPersistLen", 0, path);
    const int32_t type = ReadInt(section.c_str(), "FormatType", 0, path);
    if (h.Writer && h.WriterKind != type)
        h.Writer.reset();
    h.FormatType = h.WriterKind = type;
    // A length no writer uses is refused before anything is allocated for it.
    if (length <= 0 || length > kMaxWriterSettingsBytes)
        return true;
    std::vector<uint8_t> block(static_cast<size_t>(length));
    bool good = false;
    if (index < 0)
    {
        const std::string bof = WithExtension(path, ".bof");
        if (FILE* f = std::fopen(bof.c_str(), "rb"))
        {
            good = std::fread(block.data(), 1, block.size(), f) == block.size();
            std::fclose(f);
        }
    }
    else
    {
        std::vector<char> text(2 * static_cast<size_t>(length) + 2);
        const DWORD got = GetPrivateProfileStringA(section.c_str(), "FormatBinary", "", text.data(),
                                                   static_cast<DWORD>(text.size()), path);
        const int32_t available = static_cast<int32_t>(got / 2);
        HexDecode(text.data(), block.data(), std::min(length, available));
        good = available >= length;
    }
    if (!good)
        return true;
    if (!h.Writer)
        h.Writer.reset(CreateVideoExport(type, 0));
    if (h.Writer)
    {
        h.Writer->SetSettingsBlob(block.data(), length);
        if (type == kExportOgg && IsSurroundAllowed(h))
        {
            ExportFormatDescription description{};
            WAVEFORMATEX format{};
            format.wFormatTag = WAVE_FORMAT_PCM;
            if (h.Writer->GetFormatDescription(&description, &format) >= 0)
                g_BounceOggMono = format.nChannels == 1;
        }
    }
    return true;
}

bool DeleteBounceJob(const char* path, int32_t index)
{
    char section[32];
    Format(section, sizeof section, "Bounce%ld", index);
    return WritePrivateProfileStringA(section, "deleted", "1", path) != 0;
}

std::string GetBouncePresetFolder()
{
    char buffer[MAX_PATH] = "";
    GetUserContentPath("fx-preset", buffer, CONTENT_FXPRESETS);
    std::string s = buffer;
    if (s.empty() || s.back() != '/')
        s += '/';
    return s;
}

std::string GetJobListPath(const BouncingHandler& h) { return GetBouncePresetFolder() + h.MultiFormatFile; }

void HexEncode(const uint8_t* bytes, char* text, int32_t length)
{
    static const char kDigits[] = "0123456789ABCDEF";
    for (int32_t i = 0; i < length; ++i)
    {
        text[2 * i] = kDigits[bytes[i] >> 4];
        text[2 * i + 1] = kDigits[bytes[i] & 15];
    }
    text[2 * std::max(0, length)] = 0;
}

int32_t HexDecode(const char* text, uint8_t* bytes, int32_t length)
{
    auto digit = [](char c) -> int
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    int32_t i = 0;
    for (; i < length && text[2 * i] && text[2 * i + 1]; ++i)
    {
        const int hi = digit(text[2 * i]), lo = digit(text[2 * i + 1]);
        if (hi < 0 || lo < 0)
            break;
        bytes[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return i;
}

std::string GetFolderAndFileName(const char* path)
{
    if (!path)
        return {};
    std::string s(path);
    const size_t slash = s.find_last_of('/');
    if (slash == std::string::npos)
        return s;
    const std::string file = s.substr(slash + 1);
    const std::string folder = s.substr(0, slash);
    const size_t up = folder.find_last_of('/');
    const std::string last = up == std::string::npos ? folder : folder.substr(up + 1);
    return last.empty() ? file : last + "/" + file;
}
} // namespace halmora::bounce
