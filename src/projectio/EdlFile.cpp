// The EDL text form: writer and reader.
#include "projectio/EdlFile.h"

#include "model/store/SafeSave.h"
#include "model/base/ExecListOps.h"
#include "model/base/Prompts.h"
#include "model/base/SettingsTable.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ObjectVolume.h"
#include "model/records/ProjectStore.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "model/projects/ProjektClose.h"
#include "osal/ProgramText.h"
#include "platform/files/FileApi.h"
#include "projectio/ProjectFileUtils.h"
#include "projectio/ProjectLookup.h"
#include "projectio/ZezChannels.h"
#include "projectio/ZezCurves.h"
#include "projectio/ZezKeptChunks.h"
#include "projectio/ZezProjektRecords.h"
#include "projectio/ZezSourceFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <strings.h>
#include <vector>

namespace
{
constexpr int32_t kEdlSettingEdlSaveVersion = 123;
constexpr int64_t kEdlMaxFileBytes = 64ll << 20;
constexpr LONG kEdlMaxRate = 1536000;
constexpr DWORD kEdlMuteBits = PLE_F_MUTE_RIGHT | PLE_F_MUTE_LEFT;
constexpr DWORD kEdlCdCopyPermitted = 0x800000; // marker flag bit 23
constexpr DWORD kEdlCdEmphasis = 0x1000000;     // marker flag bit 24

std::string g_edlmessage;

void EdlTell(const std::string& text)
{
    g_edlmessage = text;
    MessageBoxText(text.c_str(), 0);
}

// ---- writing ------------------------------------------------------------------------------
class EdlLineWriter
{
public:
    explicit EdlLineWriter(HANDLE file) : file_(file) {}
    bool ok() const { return ok_; }
    void Line(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        if (!ok_)
            return;
        char line[1024];
        va_list args;
        va_start(args, format);
        const int n = std::vsnprintf(line, sizeof line - 2, format, args);
        va_end(args);
        size_t length = n < 0 ? 0 : std::min<size_t>(static_cast<size_t>(n), sizeof line - 3);
        line[length++] = '\r';
        line[length++] = '\n';
        DWORD put = 0;
        ok_ = WriteFile(file_, line, static_cast<DWORD>(length), &put, nullptr) && put == length;
    }

private:
    HANDLE file_;
    bool ok_ = true;
};

std::string EdlSourcePathOf(ProjektInfo* wave)
{
    auto* track = static_cast<SampleInfo*>(GetHead(&wave->pi_Tracks));
    if (track && track->si_Extension && track->si_Extension->ext_FileName[0])
        return track->si_Extension->ext_FileName;
    std::string path = wave->pi_Folder;
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path + wave->pi_Name;
}

bool EdlIsMasterTrack(ProjektInfo* p, SampleInfo* t) { return IsZezMasterTrack(p, t); }

// Sources the writer leaves out: MIDI and RAM projects.
bool EdlWritableSource(ProjektInfo* source)
{
    return source && source->pi_Kind == PI_KIND_WAVE && !(source->pi_Flags & PI_F_RAM);
}

// A curve value in dB. A value of 0 is half the gain (-6.02 dB) like every other value of the
// scale: it is not written as 0 dB, which the reader would turn into full gain.
double EdlVolumeDb(double x)
{
    if (x <= -32768.0)
        return -90.0;
    return -20.0 * std::log10(65536.0 / (x + 32768.0));
}

double EdlPanValue(double p)
{
    return p < 1.0 ? std::max(0.0, (p + 32768.0) / 32768.0) : std::min(2.0, (p + 32768.0) / 32767.0);
}

void EdlWriteCurveLines(EdlLineWriter& w, int64_t length, double staticValue, const ZezTrackCurve* curve, bool pan)
{
    auto value = [pan](double v) { return pan ? EdlPanValue(v) : EdlVolumeDb(v); };
    const char* format = pan ? "%12lld %9.5f" : "%12lld %9.3f";
    const bool points = curve && !curve->points.empty();
    if (!points || curve->points.front().position != 0)
        w.Line(format, 0ll, value(staticValue));
    if (!points)
        return;
    for (const ZezCurvePoint& point : curve->points)
        w.Line(format, static_cast<long long>(point.position), value(point.value));
    w.Line(format, static_cast<long long>(length), value(staticValue));
}

const ZezTrackCurve* EdlCurveOf(const std::vector<ZezTrackCurve>& curves, LONG id)
{
    for (const ZezTrackCurve& c : curves)
        if (c.id == id)
            return &c;
    return nullptr;
}

// ---- reading ------------------------------------------------------------------------------
// The tokens of a line: numbers and words up to a blank, quoted texts up to their closing quote.
struct EdlToken
{
    std::string text;
    bool quoted = false;
};

std::vector<EdlToken> EdlTokens(const std::string& line, size_t from = 0)
{
    std::vector<EdlToken> tokens;
    size_t i = from;
    while (i < line.size())
    {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i >= line.size())
            break;
        EdlToken t;
        if (line[i] == '"')
        {
            const size_t end = line.find('"', i + 1);
            t.quoted = true;
            t.text = line.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
            i = end == std::string::npos ? line.size() : end + 1;
        }
        else
        {
            const size_t end = line.find_first_of(" \t", i);
            t.text = line.substr(i, end == std::string::npos ? std::string::npos : end - i);
            i = end == std::string::npos ? line.size() : end;
        }
        tokens.push_back(std::move(t));
    }
    return tokens;
}

bool EdlParseInt(const std::string& s, int64_t lo, int64_t hi, int64_t* out)
{
    if (s.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(s.c_str(), &end, 10);
    if (errno || !end || *end || v < lo || v > hi)
        return false;
    *out = v;
    return true;
}

bool EdlParseReal(const std::string& s, double* out)
{
    if (s.empty())
        return false;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (!end || *end || !std::isfinite(v))
        return false;
    *out = v;
    return true;
}

bool EdlStartsWith(const std::string& line, const char* prefix, bool anyCase = false)
{
    const size_t n = std::strlen(prefix);
    return line.size() >= n && (anyCase ? strncasecmp(line.c_str(), prefix, n) : std::strncmp(line.c_str(), prefix, n)) == 0;
}

// The lines of the file up to the first one longer than the limit (which the caller reports).
struct EdlLines
{
    std::vector<std::string> lines;
    int32_t tooLongAt = 0; // 1-based line number, 0 none
};

EdlLines EdlSplitLines(const std::string& text)
{
    EdlLines out;
    size_t at = 0;
    int32_t number = 0;
    while (at < text.size())
    {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
        ++number;
        if (line.size() > static_cast<size_t>(kEdlMaxLine))
        {
            out.tooLongAt = number;
            break;
        }
        out.lines.push_back(std::move(line));
        at = end + 1;
    }
    return out;
}

bool EdlIsComment(const std::string& line) { return line.empty() || line[0] == '#'; }

LONG EdlVersionOf(const std::string& line)
{
    static const char* const headers[] = {"D-Vision Audio Project File Format Version", "QOLF EDL File Format Version",
                                          "Corvelane EDL File Format Version"};
    for (const char* h : headers)
        if (EdlStartsWith(line, h))
        {
            double v = 0.0;
            const std::vector<EdlToken> t = EdlTokens(line, std::strlen(h));
            if (t.empty() || !EdlParseReal(t[0].text, &v) || v < 0.0 || v > 1000.0)
                return 0;
            return static_cast<LONG>(100.0 * v + 0.5);
        }
    return -1;
}

std::string EdlFolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string EdlNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool EdlExists(const std::string& path)
{
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// A source file: as stored, by its name beside the EDL, or chosen by the user.
ProjektInfo* EdlOpenEdlSource(const std::string& stored, const std::string& edlFolder)
{
    std::string path = stored;
    if (!EdlExists(path) && EdlExists(edlFolder + EdlNameOf(stored)))
        path = edlFolder + EdlNameOf(stored);
    if (!EdlExists(path))
    {
        char text[MAX_PATH + 160];
        std::snprintf(text, sizeof text,
                      "A file \"%s\" of the ZEZ can't be opened. Do you want to search in another directory or skip "
                      "this file?",
                      stored.c_str());
        if (!ShowMessageDialogText(text, GetProgramText(301, "Search"), GetProgramText(21368, "&Cancel"), nullptr, 0,
                                   nullptr))
            return nullptr;
        char folder[MAX_PATH];
        char name[MAX_PATH];
        char result[MAX_PATH] = {};
        std::snprintf(folder, sizeof folder, "%s", edlFolder.c_str());
        std::snprintf(name, sizeof name, "%s", EdlNameOf(stored).c_str());
        if (!FileRequester(38, folder, name, reinterpret_cast<const char*>(static_cast<uintptr_t>(1481)), 0, nullptr,
                           result, nullptr, nullptr) ||
            !*result)
            return nullptr;
        path = result;
    }
    if (ProjektInfo* open = FindProjektByName(path.c_str()))
        return open;
    return OpenWaveFileAsProjekt(path.c_str(), nullptr);
}

enum class EdlSection
{
    Header,
    Sources,
    Track,
    Gain,
    Volume,
    Pan,
    Markers
};

struct EdlTrackCurves
{
    std::vector<ZezCurvePoint> volume;
    std::vector<ZezCurvePoint> pan;
};

struct EdlImport
{
    LONG version = 0;
    LONG rate = 0;
    LONG tracks = 0;
    LONG channels = 2;
    bool sawTrack = false;
    std::map<LONG, ProjektInfo*> sources;
};

// The first pass: version, sample rate, track count and the source table.
bool EdlReadEdlHeader(const EdlLines& text, const std::string& path, EdlImport& in)
{
    EdlSection section = EdlSection::Header;
    LONG ordinal = 0;
    const std::string folder = EdlFolderOf(path);
    for (const std::string& line : text.lines)
    {
        if (EdlIsComment(line))
            continue;
        if (in.version == 0)
        {
            const LONG v = EdlVersionOf(line);
            if (v < 0)
            {
                EdlTell("Unknown EDL-Format");
                return false;
            }
            if (v < 100)
            {
                EdlTell("Unknown EDL-Version");
                break;
            }
            in.version = v;
            continue;
        }
        int64_t n = 0;
        if (EdlStartsWith(line, "Sample Rate:", true))
        {
            const std::vector<EdlToken> t = EdlTokens(line, 12);
            if (t.empty() || !EdlParseInt(t[0].text, 1, kEdlMaxRate, &n))
            {
                EdlTell("EDL: the sample rate \"" + line.substr(12) + "\" is not usable.");
                return false;
            }
            in.rate = static_cast<LONG>(n);
        }
        else if (EdlStartsWith(line, "Output Channels:"))
        {
            const std::vector<EdlToken> t = EdlTokens(line, 16);
            if (!t.empty() && EdlParseInt(t[0].text, 3, 64, &n))
                in.channels = static_cast<LONG>(n);
        }
        else if (EdlStartsWith(line, "Track"))
        {
            section = EdlSection::Track;
            in.sawTrack = true;
            const std::vector<EdlToken> t = EdlTokens(line.substr(0, line.find('"')), 5);
            std::string number = t.empty() ? "" : t[0].text;
            if (!number.empty() && number.back() == ':')
                number.pop_back();
            if (!EdlParseInt(number, 1, kEdlMaxTracks, &n))
            {
                char text2[128];
                std::snprintf(text2, sizeof text2, "EDL: track number \"%.40s\" is outside 1 to %d.", number.c_str(),
                              kEdlMaxTracks);
                EdlTell(text2);
                return false;
            }
            in.tracks = static_cast<LONG>(n);
        }
        else if (EdlStartsWith(line, "Source Table Entries:"))
            section = EdlSection::Sources;
        else if (section == EdlSection::Sources)
        {
            const size_t quote = line.find('"');
            const size_t close = quote == std::string::npos ? quote : line.find('"', quote + 1);
            if (quote == std::string::npos || close == std::string::npos)
                continue;
            LONG number = 0;
            if (in.version < 160)
                number = ++ordinal;
            else
            {
                number = ParseEdlSourceNumber(line.c_str());
                if (line.find("VIDEO", close) != std::string::npos)
                    continue; // video sources need the video subsystem
            }
            if (number < 1 || number > kEdlMaxSources)
                continue;
            if (ProjektInfo* source = EdlOpenEdlSource(line.substr(quote + 1, close - quote - 1), folder))
                in.sources[number] = source;
        }
    }
    if (!in.sawTrack || in.rate <= 0)
        return false;
    return true;
}

SampleInfo* EdlTrackAt(const std::vector<SampleInfo*>& tracks, int64_t number)
{
    return number >= 1 && number <= static_cast<int64_t>(tracks.size()) ? tracks[static_cast<size_t>(number - 1)]
                                                                          : nullptr;
}

void EdlReadObjectLine(SampleInfo* track, const std::vector<EdlToken>& t, EdlImport& in, int64_t* end)
{
    int64_t source = 0, playIn = 0, playOut = 0, recIn = 0, recOut = 0;
    if (t.size() < 6 || !EdlParseInt(t[0].text, 0, kEdlMaxSources, &source) ||
        !EdlParseInt(t[2].text, 0, MAX_PROJEKT_LENGTH, &playIn) || !EdlParseInt(t[3].text, 0, MAX_PROJEKT_LENGTH, &playOut) ||
        !EdlParseInt(t[4].text, 0, INT64_MAX / 2, &recIn) || !EdlParseInt(t[5].text, 0, INT64_MAX / 2, &recOut) ||
        playOut <= playIn || recOut <= recIn)
        return;
    const auto found = in.sources.find(static_cast<LONG>(source));
    if (found == in.sources.end())
        return;
    auto* sourceTrack = static_cast<SampleInfo*>(GetHead(&found->second->pi_Tracks));
    if (!sourceTrack)
        return;
    PlayListEntry* object = AddZezObject(track, playIn, playOut, recIn, nullptr);
    if (!object)
        return;
    SetZezObjectSource(object, sourceTrack);
    object->ple_SourceEnd = recOut;
    if (recOut - recIn != playOut - playIn)
        object->ple_StretchFactor = static_cast<float>(static_cast<double>(recOut - recIn) / (playOut - playIn));
    object->ple_Colour = 0xC0C0C0;
    halmora::model::SetObjectVolumeWord(*object, halmora::model::kObjectVolumeUnity);
    double db = 0.0;
    if (t.size() >= 7 && EdlParseReal(t[6].text, &db))
        halmora::model::SetObjectVolumeWord(
            *object, db < -95.0 ? 0
                                : halmora::model::VolumeWordOfGain(std::pow(10.0, std::min(db, 100.0) / 20.0),
                                                                   1, halmora::model::kObjectVolumeMax));
    int64_t v = 0;
    if (t.size() >= 8 && EdlParseInt(t[7].text, 0, 1, &v) && v)
        object->ple_Flags |= kEdlMuteBits;
    if (t.size() >= 9 && EdlParseInt(t[8].text, 0, 1, &v) && v)
        object->ple_Flags |= PLE_F_LOCKED;
    if (t.size() >= 15)
    {
        int64_t fadeIn = 0, fadeInShape = 0, fadeOut = 0, fadeOutShape = 0;
        EdlParseInt(t[9].text, INT32_MIN, INT32_MAX, &fadeIn);
        EdlParseInt(t[10].text, INT32_MIN, INT32_MAX, &fadeInShape);
        EdlParseInt(t[12].text, INT32_MIN, INT32_MAX, &fadeOut);
        EdlParseInt(t[13].text, INT32_MIN, INT32_MAX, &fadeOutShape);
        fadeIn = std::max<int64_t>(0, fadeIn);
        fadeOut = std::max<int64_t>(0, fadeOut);
        const int64_t length = playOut - playIn;
        if (fadeIn + fadeOut > length)
            fadeIn = fadeOut = length / 2;
        object->ple_FadeInLen = object->ple_SavedFadeInLen = static_cast<LONG>(std::min<int64_t>(fadeIn, INT32_MAX));
        object->ple_FadeOutLen = object->ple_SavedFadeOutLen = static_cast<LONG>(std::min<int64_t>(fadeOut, INT32_MAX));
        object->ple_FadeInCurve = static_cast<SHORT>(std::clamp<int64_t>(fadeInShape, -200, 200));
        object->ple_FadeOutCurve = static_cast<SHORT>(std::clamp<int64_t>(fadeOutShape, -200, 200));
        if (t[11].text == "*default2")
            object->ple_Flags |= PLE_F_FADEIN_COSINE;
        if (t[14].text == "*default2")
            object->ple_Flags |= PLE_F_FADEOUT_COSINE;
    }
    if (t.size() >= 16)
        SetZezObjectName(object, t[15].text.substr(0, 255).c_str());
    *end = std::max(*end, playOut);
}

void EdlReadMarkerLine(ProjektInfo* p, const std::vector<EdlToken>& t)
{
    int64_t position = 0, type = 0;
    if (t.size() < 2 || !EdlParseInt(t[0].text, 0, MAX_PROJEKT_LENGTH, &position) || !EdlParseInt(t[1].text, 0, 106, &type) ||
        (type >= 100 && type != 106))
        return;
    std::vector<std::string> quoted;
    for (const EdlToken& token : t)
        if (token.quoted)
            quoted.push_back(token.text);
    std::string name;
    std::string isrc;
    int64_t cp = 0, em = 0;
    if (type == 1)
    {
        if (t.size() >= 4)
        {
            EdlParseInt(t[2].text, 0, 1, &cp);
            EdlParseInt(t[3].text, 0, 1, &em);
        }
        isrc = quoted.size() > 0 ? quoted[0].substr(0, 19) : "";
        name = quoted.size() > 1 ? quoted[1] : "";
    }
    else
        name = quoted.empty() ? "" : quoted[0];
    MarkerListEntry* m = AddZezMarker(p, 0, position, name.substr(0, 255).c_str());
    if (!m)
        return;
    switch (type)
    {
    case 1:
    case 106:
        m->mle_Flags |= MLE_FLAG_CD_TRACK | (cp ? kEdlCdCopyPermitted : 0) | (em ? kEdlCdEmphasis : 0);
        if (!isrc.empty())
        {
            std::vector<char> code(20, 0);
            std::memcpy(code.data(), isrc.data(), std::min<size_t>(isrc.size(), 19));
            ZezKeptChunksFor(p).isrc[m] = std::move(code);
        }
        break;
    case 2: m->mle_Flags |= MLE_FLAG_CD_SUBINDEX; break;
    case 3: m->mle_Flags |= MLE_FLAG_CD_PAUSE; break;
    case 4: m->mle_Flags |= MLE_FLAG_END; break;
    case 5: m->mle_TypeWord |= 0x8; break;
    case 6: m->mle_TypeWord |= 0x4; break;
    case 7: m->mle_TypeWord |= 0x2; break;
    case 8: m->mle_TypeWord |= 0x1; break;
    default: break;
    }
}

// Objects that overlap the one before them crossfade; unevenly when the fades do not match.
void EdlMarkCrossfades(SampleInfo* track)
{
    PlayListEntry* previous = nullptr;
    for (ListNode* n = GetHead(&track->si_Objects); n; n = GetSucc(n))
    {
        auto* object = static_cast<PlayListEntry*>(n);
        if (previous && previous->ple_EndZeit > object->ple_StartZeit)
        {
            object->ple_Flags |= PLE_F_CROSSFADE;
            previous->ple_Flags |= PLE_F_CROSSFADE;
            if (previous->ple_FadeOutLen != object->ple_FadeInLen ||
                previous->ple_EndZeit != object->ple_StartZeit + object->ple_FadeInLen)
            {
                object->ple_Flags |= PLE_F_ASYMMETRIC_XFADE;
                previous->ple_Flags |= PLE_F_ASYMMETRIC_XFADE;
            }
        }
        previous = object;
    }
}

void EdlFinishCurves(ProjektInfo* p, SampleInfo* track, EdlTrackCurves& c)
{
    ZezChannelFields& fields = ZezChannelFieldsOf(p, track);
    std::vector<ZezTrackCurve> curves = ZezTrackCurvesOf(track);
    curves.erase(std::remove_if(curves.begin(), curves.end(),
                                [](const ZezTrackCurve& k) { return k.id == ZEZ_CURVE_VOLUME || k.id == ZEZ_CURVE_PAN; }),
                 curves.end());
    if (c.volume.size() == 1)
        fields.volume = static_cast<float>(c.volume[0].value);
    else if (c.volume.size() > 1)
    {
        ZezTrackCurve k;
        k.id = ZEZ_CURVE_VOLUME;
        k.points = c.volume;
        curves.push_back(std::move(k));
    }
    if (c.pan.size() == 1)
        fields.pan = static_cast<float>(-c.pan[0].value);
    else if (c.pan.size() > 1)
    {
        ZezTrackCurve k;
        k.id = ZEZ_CURVE_PAN;
        k.points = c.pan;
        curves.push_back(std::move(k));
    }
    SetZezTrackCurves(track, curves);
}

ProjektInfo* EdlReadEdlBody(const EdlLines& text, const std::string& path, EdlImport& in)
{
    std::string zezPath = path;
    const size_t dot = zezPath.find_last_of('.');
    if (dot != std::string::npos && dot > zezPath.find_last_of('/') + 1)
        zezPath.resize(dot);
    zezPath += ".ZEZ";
    ProjektInfo* p = NewZezProjektWithTracks(10000, in.rate, in.tracks, 0, zezPath.c_str());
    if (!p)
        return nullptr;
    p->pi_Tempo = 120.0;
    std::vector<SampleInfo*> tracks;
    for (ListNode* n = GetHead(&p->pi_Tracks); n && static_cast<LONG>(tracks.size()) < in.tracks; n = GetSucc(n))
        tracks.push_back(static_cast<SampleInfo*>(n));
    std::map<SampleInfo*, EdlTrackCurves> curves;
    EdlSection section = EdlSection::Header;
    SampleInfo* current = nullptr;
    int64_t end = 0;
    for (const std::string& line : text.lines)
    {
        if (EdlIsComment(line))
            continue;
        int64_t n = 0;
        if (EdlStartsWith(line, "Track"))
        {
            section = EdlSection::Track;
            const std::vector<EdlToken> t = EdlTokens(line, 5);
            std::string number = t.empty() ? "" : t[0].text;
            if (!number.empty() && number.back() == ':')
                number.pop_back();
            current = EdlParseInt(number, 1, in.tracks, &n) ? EdlTrackAt(tracks, n) : nullptr;
            if (!current)
                continue;
            for (const EdlToken& token : t)
                if (token.quoted)
                {
                    std::string name = token.text;
                    if (in.version >= 170 && in.channels >= 3 && name.find("###") != std::string::npos)
                        name.resize(name.find("###")); // the surround channel behind it needs a surround bus
                    SetZezTrackName(current, name.substr(0, 255).c_str());
                    break;
                }
            if (in.version >= 130)
            {
                const size_t close = line.find('"', line.find('"') + 1);
                const std::vector<EdlToken> s = EdlTokens(line, close == std::string::npos ? line.size() : close + 1);
                if (s.size() >= 4 && EdlParseInt(s[1].text, 0, 1, &n))
                {
                    int64_t mute = 0;
                    current->si_TrackFlags = (current->si_TrackFlags & ~SIT_SOLO) | (n ? SIT_SOLO : 0);
                    if (EdlParseInt(s[3].text, 0, 1, &mute))
                        current->si_TrackFlags = (current->si_TrackFlags & ~SIT_MUTE) | (mute ? SIT_MUTE : 0);
                }
            }
            continue;
        }
        if (EdlStartsWith(line, "Gain"))
        {
            section = EdlSection::Gain;
            continue;
        }
        if (EdlStartsWith(line, "Volume for Track") || EdlStartsWith(line, "Pan for Track"))
        {
            const bool volume = line[0] == 'V';
            section = volume ? EdlSection::Volume : EdlSection::Pan;
            const std::vector<EdlToken> t = EdlTokens(line, volume ? 16 : 13);
            std::string number = t.empty() ? "" : t[0].text;
            if (!number.empty() && number.back() == ':')
                number.pop_back();
            current = EdlParseInt(number, 1, in.tracks, &n) ? EdlTrackAt(tracks, n) : nullptr;
            continue;
        }
        if (EdlStartsWith(line, "Markerlist"))
        {
            section = EdlSection::Markers;
            continue;
        }
        const std::vector<EdlToken> t = EdlTokens(line);
        if (section == EdlSection::Track && current)
            EdlReadObjectLine(current, t, in, &end);
        else if ((section == EdlSection::Volume || section == EdlSection::Pan) && current && t.size() >= 2)
        {
            int64_t position = 0;
            double value = 0.0;
            if (!EdlParseInt(t[0].text, 0, MAX_PROJEKT_LENGTH, &position) || !EdlParseReal(t[1].text, &value))
                continue;
            ZezCurvePoint point;
            point.position = position;
            if (section == EdlSection::Volume)
            {
                point.value = 65535.0 * std::pow(10.0, std::clamp(value, -200.0, 24.0) / 20.0) - 32768.0;
                curves[current].volume.push_back(point);
            }
            else
            {
                point.value = (std::clamp(value, 0.0, 2.0) - 1.0) * 32768.0;
                curves[current].pan.push_back(point);
            }
            end = std::max(end, position);
        }
        else if (section == EdlSection::Markers)
            EdlReadMarkerLine(p, t);
    }
    for (SampleInfo* track : tracks)
    {
        EdlMarkCrossfades(track);
        if (auto found = curves.find(track); found != curves.end())
            EdlFinishCurves(p, track, found->second);
    }
    p->pi_Length = std::clamp<int64_t>(end, 10000, MAX_PROJEKT_LENGTH);
    return p;
}
} // namespace

const std::string& LastEdlMessage() { return g_edlmessage; }

LONG EdlSaveVersion()
{
    const LONG v = IsSettingsTableLoaded() ? GetFactorSetting(kEdlSettingEdlSaveVersion) : 170;
    return v == 150 || v == 160 || v == 170 || v == 171 ? v : 171;
}

std::string FormatDecimalRight(int64_t value, int32_t width)
{
    std::string digits = std::to_string(value);
    if (width <= 0)
        return {};
    if (static_cast<int32_t>(digits.size()) > width)
        return digits.substr(digits.size() - static_cast<size_t>(width));
    return std::string(static_cast<size_t>(width) - digits.size(), ' ') + digits;
}

LONG ParseEdlSourceNumber(const char* line)
{
    if (!line)
        return -1;
    const char* quote = std::strchr(line, '"');
    const std::string head(line, quote ? static_cast<size_t>(quote - line) : std::strlen(line));
    const std::vector<EdlToken> t = EdlTokens(head);
    int64_t n = 0;
    return !t.empty() && EdlParseInt(t[0].text, 0, INT32_MAX, &n) ? static_cast<LONG>(n) : -1;
}

int32_t WriteEdlFile(ProjektInfo* p, HANDLE file, const char* /*path*/, int32_t videoOnly, int32_t leaveOutVideo,
                     int32_t rangeOnly, int32_t /*makeSourcesFixed*/, ProjektInfo* /*surroundProject*/, LONG version)
{
    if (!p || p->pi_Kind != PI_KIND_ZEZ)
        return 0;
    (void)leaveOutVideo; // no video sources exist without the video subsystem
    const LONG v = version ? version : EdlSaveVersion();
    EdlLineWriter w(file);
    w.Line("%s %.1f ", "Corvelane EDL File Format Version", v / 100.0);
    if (v >= 160)
    {
        w.Line("Software Halmora ");
        w.Line("Softversion %5d  ", static_cast<int32_t>(GetSoftwareVersion()));
    }
    w.Line("Title: \"%s\" ", p->pi_Name);
    w.Line("Sample Rate: %d ", p->pi_SampleRate);
    w.Line("Output Channels: 2 ");

    // Sources: the open wave projects the objects play, numbered in the order of the list.
    std::map<ProjektInfo*, LONG> numbers;
    std::vector<ProjektInfo*> sources;
    if (g_ProjectStore && !videoOnly)
        for (ListNode* n = g_ProjectStore->sb_Projekts.cl_List.lh_Head; n && n->ln_Succ; n = n->ln_Succ)
        {
            auto* wave = static_cast<ProjektInfo*>(n);
            if (EdlWritableSource(wave) && IsSampleUsedInProjekt(p, wave))
            {
                sources.push_back(wave);
                numbers[wave] = static_cast<LONG>(sources.size());
            }
        }
    w.Line("%s", "");
    w.Line("Source Table Entries: %d ", static_cast<int32_t>(sources.size()));
    for (ProjektInfo* s : sources)
        w.Line("   %d \"%s\" %s", numbers[s], EdlSourcePathOf(s).c_str(), v >= 160 ? "AUDIO" : "");

    const int64_t rangeStart = rangeOnly ? p->pi_RangeInfo.ri_Left : 0;
    const int64_t rangeEnd = rangeOnly ? p->pi_RangeInfo.ri_Right : INT64_MAX;
    LONG number = 0;
    std::vector<std::pair<LONG, SampleInfo*>> written;
    for (ListNode* tn = GetHead(&p->pi_Tracks); tn; tn = GetSucc(tn))
    {
        auto* track = static_cast<SampleInfo*>(tn);
        ++number;
        if (EdlIsMasterTrack(p, track) || (track->si_TrackFlags2 & 0x800) || (videoOnly && !(track->si_TrackFlags & SIT_VIDEO)))
            continue;
        written.emplace_back(number, track);
        w.Line("%s", "");
        w.Line("Track %d: \"%s\" Solo: %1d Mute: %1d ", number, track->si_Name ? track->si_Name : "",
               (track->si_TrackFlags & SIT_SOLO) ? 1 : 0, (track->si_TrackFlags & SIT_MUTE) ? 1 : 0);
        w.Line("#Source Track Play-In     Play-Out    Record-In   Record-Out  Vol(dB)  MT LK FadeIn       %%     "
               "CurveType                          FadeOut      %%     CurveType                          Name");
        w.Line("#------ ----- ----------- ----------- ----------- ----------- -------- -- -- ------------ ----- "
               "---------------------------------- ------------ ----- ---------------------------------- -----");
        for (ListNode* on = GetHead(&track->si_Objects); on; on = GetSucc(on))
        {
            auto* o = static_cast<PlayListEntry*>(on);
            ProjektInfo* source = o->ple_SI ? o->ple_SI->si_Projekt : o->ple_SourceProjekt;
            if (!source || !numbers.count(source))
                continue;
            int64_t start = o->ple_StartZeit, end = o->ple_EndZeit;
            int64_t recIn = o->ple_SourceStart, recOut = o->ple_SourceEnd;
            if (rangeOnly)
            {
                if (end <= rangeStart || start >= rangeEnd)
                    continue;
                const int64_t cutIn = std::max<int64_t>(0, rangeStart - start);
                const int64_t cutOut = std::max<int64_t>(0, end - rangeEnd);
                start += cutIn - rangeStart;
                end -= cutOut + rangeStart;
                recIn += cutIn;
                recOut -= cutOut;
            }
            const double db = halmora::model::ObjectVolumeWord(*o) <= 0
                                  ? -100.0
                                  : std::max(-90.0, 20.0 * std::log10(halmora::model::ObjectVolumeGain(*o)));
            const std::string fadeIn = (o->ple_Flags & PLE_F_FADEIN_COSINE) ? "\"*default2\"" : "\"*default\"";
            const std::string fadeOut = (o->ple_Flags & PLE_F_FADEOUT_COSINE) ? "\"*default2\"" : "\"*default\"";
            w.Line("%s%s%s%s%s%s %8.2f %2d %2d %12d %5d %-34s %12d %5d %-34s \"%s\"",
                   FormatDecimalRight(numbers[source], 7).c_str(), FormatDecimalRight(number, 6).c_str(),
                   FormatDecimalRight(start, 12).c_str(), FormatDecimalRight(end, 12).c_str(),
                   FormatDecimalRight(recIn, 12).c_str(), FormatDecimalRight(recOut, 12).c_str(), db,
                   (o->ple_Flags & kEdlMuteBits) == kEdlMuteBits ? 1 : 0, (o->ple_Flags & PLE_F_LOCKED) ? 1 : 0,
                   o->ple_FadeInLen, o->ple_FadeInCurve, fadeIn.c_str(), o->ple_FadeOutLen, o->ple_FadeOutCurve,
                   fadeOut.c_str(), o->ple_Name ? o->ple_Name : "");
        }
    }

    w.Line("%s", "");
    w.Line("%s", "");
    w.Line("#Volume/Pan curves");
    w.Line("%s", "");
    for (const auto& [n, track] : written)
    {
        const ZezChannelFields* fields = FindZezChannelFields(p, track);
        const double volume = fields ? fields->volume : 32767.0;
        const double pan = fields ? -fields->pan : 0.0;
        const std::vector<ZezTrackCurve> curves = ZezTrackCurvesOf(track);
        w.Line("%s", "");
        w.Line("Volume for Track %d:", n);
        w.Line("#Play-In       Vol(dB)");
        w.Line("#----------- ---------");
        EdlWriteCurveLines(w, p->pi_Length, volume, EdlCurveOf(curves, ZEZ_CURVE_VOLUME), false);
        w.Line("%s", "");
        w.Line("Pan for Track %d:", n);
        w.Line("#Play-In      Pan(0...2)");
        w.Line("#----------- ---------");
        EdlWriteCurveLines(w, p->pi_Length, pan, EdlCurveOf(curves, ZEZ_CURVE_PAN), true);
    }

    if (GetHead(&p->pi_Markers[0]))
    {
        w.Line("%s", "");
        w.Line("%s", "");
        w.Line("Markerlist:");
        w.Line("#Play-In     Type-ID CP EM ISRC           Name");
        w.Line("#----------- ------- -- -- -------------- ----");
        const ZezKeptState* kept = FindZezKeptChunks(p);
        for (ListNode* mn = GetHead(&p->pi_Markers[0]); mn; mn = GetSucc(mn))
        {
            auto* m = static_cast<MarkerListEntry*>(mn);
            const char* name = m->mle_Name ? m->mle_Name : "";
            if (m->mle_Flags & MLE_FLAG_CD_TRACK)
            {
                std::string isrc;
                if (kept)
                    if (auto it = kept->isrc.find(m); it != kept->isrc.end())
                        isrc.assign(it->second.data(), strnlen(it->second.data(), it->second.size()));
                w.Line("%12lld %7d %2d %2d \"%12s\" \"%s\"", static_cast<long long>(m->mle_Position), 1,
                       (m->mle_Flags & kEdlCdCopyPermitted) ? 1 : 0, (m->mle_Flags & kEdlCdEmphasis) ? 1 : 0, isrc.c_str(),
                       name);
                continue;
            }
            int type = 0;
            if (m->mle_Flags & MLE_FLAG_CD_SUBINDEX)
                type = 2;
            else if (m->mle_Flags & MLE_FLAG_CD_PAUSE)
                type = 3;
            else if (m->mle_Flags & MLE_FLAG_END)
                type = 4;
            else if (m->mle_TypeWord & 0x8)
                type = 5;
            else if (m->mle_TypeWord & 0x4)
                type = 6;
            else if (m->mle_TypeWord & 0x2)
                type = 7;
            else if (m->mle_TypeWord & 0x1)
                type = 8;
            w.Line("%12lld %7d                      \"%s\"", static_cast<long long>(m->mle_Position), type, name);
        }
    }
    return w.ok() ? 1 : 0;
}

ProjektInfo* ImportEdlFile(HANDLE file, const char* /*title*/, const char* path)
{
    g_edlmessage.clear();
    if (file == INVALID_HANDLE_VALUE || !file || !path)
        return nullptr;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size) || size.QuadPart > kEdlMaxFileBytes)
    {
        EdlTell("EDL: the file is too large to be an edit list.");
        return nullptr;
    }
    std::string text(static_cast<size_t>(size.QuadPart), '\0');
    DWORD got = 0;
    if (!text.empty() && (!ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &got, nullptr) || got != text.size()))
        return nullptr;
    const EdlLines lines = EdlSplitLines(text);
    if (lines.tooLongAt)
    {
        char message[MAX_PATH + 128];
        std::snprintf(message, sizeof message, "EDL: line %d of %s is longer than %d characters; the import stops there.",
                      lines.tooLongAt, path, kEdlMaxLine);
        EdlTell(message);
    }
    EdlImport in;
    for (ListNode* n = g_ProjectStore ? g_ProjectStore->sb_Projekts.cl_List.lh_Head : nullptr; n && n->ln_Succ;
         n = n->ln_Succ)
        static_cast<ProjektInfo*>(n)->pi_LoadIndex = -1;
    if (!EdlReadEdlHeader(lines, path, in))
        return nullptr;
    return EdlReadEdlBody(lines, path, in);
}

ProjektInfo* ImportEdlCommand(const char* path)
{
    std::string chosen = path ? path : "";
    if (chosen.empty())
    {
        char folder[MAX_PATH] = {};
        char name[MAX_PATH] = "*.edl";
        char result[MAX_PATH] = {};
        if (!FileRequester(0, folder, name, "EDL Files  (*.edl)|*.edl|All Files (*.*)|*.*||", 0, nullptr, result,
                           "Load Virtual Project ...", nullptr) ||
            !*result)
            return nullptr;
        chosen = result;
        if (EdlNameOf(chosen).find('.') == std::string::npos)
            chosen += ".EDL";
    }
    HANDLE file = CreateFileA(chosen.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
    {
        char text[MAX_PATH + 32];
        std::snprintf(text, sizeof text, "Can't open File\n %s\n", chosen.c_str());
        EdlTell(text);
        return nullptr;
    }
    ProjektInfo* p = ImportEdlFile(file, EdlNameOf(chosen).c_str(), chosen.c_str());
    CloseHandle(file);
    return p;
}

int32_t SaveProjektAsEdl(ProjektInfo* p)
{
    if (!p || p->pi_Kind != PI_KIND_ZEZ)
        return 0;
    char folder[MAX_PATH];
    char name[MAX_PATH];
    char result[MAX_PATH] = {};
    std::snprintf(folder, sizeof folder, "%s", p->pi_Folder);
    std::snprintf(name, sizeof name, "%s", p->pi_Name);
    if (!FileRequester(21293, folder, name, "EDL Files  (*.edl)|*.edl|All Files (*.*)|*.*||", kFileRequestSave,
                       nullptr, result, nullptr, nullptr) ||
        !*result)
        return 0;
    std::string path = result;
    const size_t dot = path.find_last_of('.');
    if (dot != std::string::npos && dot > path.find_last_of('/') + 1)
        path.resize(dot);
    path += ".EDL";
    if (EdlExists(path))
    {
        char text[MAX_PATH + 64];
        std::snprintf(text, sizeof text, "The project\n%s\nalready exists!", path.c_str());
        if (!ShowMessageDialogText(text, GetProgramText(333, "Overwrite"), GetProgramText(21368, "&Cancel"), nullptr, 0,
                                   nullptr))
            return 0;
    }
    SafeSaveSteps steps;
    steps.write = [&](const char* temporary)
    {
        HANDLE file = CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        const int32_t ok = WriteEdlFile(p, file, path.c_str(), 0, 0, 0, 0, nullptr);
        const DWORD error = GetLastError();
        const bool closed = CloseHandle(file) != FALSE;
        if (!ok && closed)
            SetLastError(error);
        return ok && closed;
    };
    return SaveFileSafely(path.c_str(), steps) ? 1 : 0;
}
