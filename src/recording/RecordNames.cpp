#include "recording/RecordNames.h"
#include "recording/RecordBlockInternal.h"
#include "recording/RecordEngine.h"
#include "recording/RecordInputs.h"

#include "devices/DeviceOptions.h"
#include "devices/DeviceServices.h"
#include "model/base/ExecList.h"
#include "model/base/ExecListOps.h"
#include "model/base/Prompts.h"
#include "model/tracks/TrackRecordNames.h"
#include "model/base/SettingsTable.h"
#include "model/program/CurrentProject.h"
#include "model/projects/ProjektCreate.h"
#include "model/records/MarkerListEntry.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/records/RecordNames.h"
#include "model/records/SampleInfo.h"
#include "osal/LogWriter.h"
#include "osal/ProgramPaths.h"
#include "platform/base/Pending.h"
#include "platform/profile/PrivateProfile.h"
#include "projectio/ZezSourceFiles.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr uint32_t kFlags7ThreeDigitTakes = 1u << 22;

char g_recordFileName[MAX_PATH] = "NEW1.HDP";
char g_takeName[256] = "";

template <class Visit> void NamesEachTrack(ProjektInfo* project, Visit visit)
{
    if (!project)
        return;
    int32_t index = 0;
    for (ListNode* n = GetHead(&project->pi_Tracks); n; n = GetSucc(n), ++index)
        if (!visit(static_cast<SampleInfo*>(n), index))
            return;
}

std::string NamesTitle(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string NamesFolder(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool NamesFileExists(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0;
}

const char* NamesTakeExtension(uint32_t mode)
{
    if (mode & 0x80000000u)
        return ".HMP";
    if (mode & 0x8000000u)
        return ".HAP";
    if (mode & 0x2000000u)
        return ".HGP";
    if (mode & 0x800000u)
        return ".HPP";
    if (mode & 0x200000u)
        return ".HFP";
    if (mode & 0x1u)
        return ".rap";
    if (mode & 0x8u)
        return ".MID";
    return ".HDP";
}

// The open project whose file name (no folder) is this one; a folder limits it to that folder.
bool NamesOpenIn(const char* name, const char* folder)
{
    if (!g_ProjectStore || !name || !*name)
        return false;
    for (ListNode* n = GetHead(&g_ProjectStore->sb_Projekts.cl_List); n; n = GetSucc(n))
    {
        const auto* p = static_cast<const ProjektInfo*>(n);
        // A wave project is named by its project file (".HDP") and by its data file.
        const std::string dataName = NamesTitle(p->pi_Name) + p->pi_DataExtension;
        if ((strcasecmp(p->pi_Name, name) == 0 || strcasecmp(dataName.c_str(), name) == 0) &&
            (!folder || strcasecmp(p->pi_Folder, folder) == 0))
            return true;
    }
    return false;
}
} // namespace

// ---- take numbers ---------------------------------------------------------------------------------
void AppendTakeNumber(char* text, int32_t size, int32_t n)
{
    if (!text || size <= 0)
        return;
    const size_t used = std::strlen(text);
    if (used + 1 >= static_cast<size_t>(size))
        return;
    std::snprintf(text + used, static_cast<size_t>(size) - used,
                  halmora::OptionBit(7, kFlags7ThreeDigitTakes) ? "%03d" : "%02d", n);
}

int32_t ReplaceNumberInName(char* text, int32_t size, int32_t number, int32_t format, int32_t where)
{
    if (!text || size <= 0)
        return -1;
    const auto length = static_cast<int32_t>(std::strlen(text));
    int32_t end = -1; // one past the number's last digit
    if (where == 1)
    {
        for (int32_t i = length - 1; i >= 0; --i)
            if (std::isdigit(static_cast<unsigned char>(text[i])))
            {
                end = i + 1;
                break;
            }
    }
    else
    {
        int32_t i = 0;
        while (i < length && !std::isdigit(static_cast<unsigned char>(text[i])))
            ++i;
        if (i == length)
            return -1;
        if (where == 2)
        {
            text[i] = 0;
            return -1;
        }
        while (i < length && std::isdigit(static_cast<unsigned char>(text[i])))
            ++i;
        if (where == 4)
        {
            text[i] = 0;
            return -1;
        }
        end = i;
    }
    if (end < 0)
        return -1;
    int32_t start = end;
    while (start > 0 && std::isdigit(static_cast<unsigned char>(text[start - 1])))
        --start;
    const int64_t value = std::strtoll(std::string(text + start, text + end).c_str(), nullptr, 10);
    if (number == -1)
        return static_cast<int32_t>(value);
    if (number == -2)
        number = static_cast<int32_t>(value + 1);
    const std::string tail(text + end);
    char digits[24];
    std::snprintf(digits, sizeof digits, format == 2 ? "%02d" : format == 3 ? "%03d" : "%d", number);
    const std::string result = std::string(text, text + start) + digits + tail;
    std::snprintf(text, static_cast<size_t>(size), "%s", result.c_str());
    return number;
}

int32_t GetTakeNumberOfName(const char* name)
{
    if (!name || strncasecmp(name, "Take", 4) != 0)
        return 0;
    return static_cast<int32_t>(std::atol(name + 4));
}

int32_t GetTakeNumberOfMarker(const MarkerListEntry* marker) { return marker ? GetTakeNumberOfName(marker->mle_Name) : 0; }

int32_t GetTakeNumberOfObject(const PlayListEntry* object)
{
    return object ? GetTakeNumberOfName(GetPlayListEntryName(object, 0)) : 0;
}

int32_t GetHighestTakeNumber(ProjektInfo* project, int32_t withSources)
{
    if (!project)
        return 0;
    int32_t highest = 0;
    for (ListNode* n = GetHead(&project->pi_RangeList); n; n = GetSucc(n))
        highest = std::max(highest, GetTakeNumberOfMarker(static_cast<MarkerListEntry*>(n)));
    for (ListNode* n = GetHead(&project->pi_Markers[0]); n; n = GetSucc(n))
        highest = std::max(highest, GetTakeNumberOfMarker(static_cast<MarkerListEntry*>(n)));
    NamesEachTrack(project, [&](SampleInfo* track, int32_t) {
        for (ListNode* o = GetHead(&track->si_Objects); o; o = GetSucc(o))
        {
            auto* object = static_cast<PlayListEntry*>(o);
            highest = std::max(highest, GetTakeNumberOfObject(object));
            if (withSources && project->pi_Kind == PI_KIND_ZEZ && object->ple_SI && object->ple_SI->si_Projekt &&
                object->ple_SI->si_Projekt != project)
                highest = std::max(highest, GetHighestTakeNumber(object->ple_SI->si_Projekt, 0));
        }
        return true;
    });
    return highest;
}

void BuildHdpFileName(ProjektInfo* project, const char* path, char* outPath, int32_t number, uint32_t flags,
                      int32_t plainName, SampleInfo* track)
{
    if (!project || !path || !outPath)
        return;
    number = std::max(number, 0);
    const auto* first = static_cast<const SampleInfo*>(GetHead(&project->pi_Tracks));
    const bool stereo = first && (first->si_Flags & SI_STEREO);
    char name[MAX_PATH];
    if (plainName || stereo)
    {
        if (track)
        {
            HALMORA_PENDING("BuildTrackFileName"); // the record name template of the track dialogs
            return;
        }
        std::snprintf(name, sizeof name, "%s_%02d", NamesTitle(path).c_str(), number);
    }
    else
        std::snprintf(name, sizeof name, "%s_%02dM", NamesTitle(path).c_str(), number);
    std::snprintf(outPath, MAX_PATH, "%s%s%s", NamesFolder(path).c_str(), name, (flags & 0x2) ? ".HDP" : ".RAP");
    if (track)
        std::snprintf(track->si_RecordName, sizeof track->si_RecordName, "%s", outPath);
}

// ---- the record file name ------------------------------------------------------------------------
const char* GetRecordFileName() { return g_recordFileName; }
void SetRecordFileName(const char* name) { std::snprintf(g_recordFileName, sizeof g_recordFileName, "%s", name ? name : ""); }
bool IsRecordNameOpen(const char* name) { return NamesOpenIn(name, nullptr); }

void MakeUniqueRecordName(int32_t force)
{
    if (!force && !RecordsThroughExportWriter() && !IsRecordNameOpen(g_recordFileName))
        return;
    std::string name = g_recordFileName;
    const size_t dot = name.find_last_of('.');
    std::string title = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    if (title.size() > 2 && std::isdigit(static_cast<unsigned char>(title[title.size() - 1])) &&
        std::isdigit(static_cast<unsigned char>(title[title.size() - 2])))
        title.resize(title.size() - 2);
    for (int32_t count = 0; IsRecordNameOpen(name.c_str()); ++count)
    {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%02d", count);
        name = title + digits + extension;
    }
    SetRecordFileName(name.c_str());
}

// ---- what a recording writes -----------------------------------------------------------------------
int32_t IsRamRecordTarget(ProjektInfo* project)
{
    if (!project)
        return GetPrivateProfileIntA("Record", "HD", 1, halmora::model::SettingsProgramProfile()) == 0 ? 1 : 0;
    if (project->pi_Kind == PI_KIND_ZEZ)
    {
        SampleInfo* track = nullptr;
        return FirstRecordTrack(project, &track) >= 0 && (track->si_TrackFlags & (1u << 29)) ? 1 : 0;
    }
    const auto* first = static_cast<const SampleInfo*>(GetHead(&project->pi_Tracks));
    return first && (first->si_Flags & SI_MEM_RAM) ? 1 : 0;
}

int32_t GetRecordChannelMode(ProjektInfo* project, SampleInfo* track)
{
    if (!project)
        return 0;
    if (project->pi_Kind == PI_KIND_ZEZ)
    {
        if (track)
            return track->si_RecChannelMode == SI_REC_STEREO ? 2 : 0;
        int32_t mode = 0;
        NamesEachTrack(project, [&](SampleInfo* t, int32_t) {
            if (!(t->si_TrackFlags & SIT_RECORD_ARMED))
                return true;
            if (t->si_RecChannelMode == SI_REC_MONO_MIX || t->si_RecChannelMode == SI_REC_STEREO)
            {
                mode = t->si_RecChannelMode == SI_REC_STEREO ? 2 : 0;
                return false;
            }
            return true;
        });
        return mode;
    }
    const auto* first = static_cast<const SampleInfo*>(GetHead(&project->pi_Tracks));
    return first && (first->si_Flags & SI_STEREO) ? 2 : 0;
}

int32_t FirstRecordTrack(ProjektInfo* project, SampleInfo** outTrack)
{
    const int32_t index = FirstRecordTrackIndex(project);
    if (outTrack)
        *outTrack = index >= 0 ? GetTrackByIndex(project, index) : nullptr;
    return index;
}

void GetRecordFrameBytes(ProjektInfo* project, int32_t* outDisk, int32_t* outRam, int32_t* outTrack)
{
    const uint32_t format = GetRecordFormatFlags();
    const int32_t bytes = (format & kRecordFormat24) ? 3 : (format & kRecordFormat32) ? 4 : 2;
    int32_t disk = 0, ram = 0;
    bool stereo = false;
    if (project && project->pi_Kind == PI_KIND_ZEZ)
        NamesEachTrack(project, [&](SampleInfo* t, int32_t) {
            if (!(t->si_TrackFlags & SIT_RECORD_ARMED))
                return true;
            const bool s = t->si_RecChannelMode == SI_REC_STEREO;
            stereo = stereo || s;
            ((t->si_TrackFlags & (1u << 29)) ? ram : disk) += s ? 2 * bytes : bytes;
            return true;
        });
    int32_t track = 0;
    if (disk > 0)
        track = stereo ? 2 * bytes : bytes;
    else
    {
        // The record dialog's channel mode ("Mono" of section "Record" while it is closed): mono
        // mix, mono left and mono right keep one channel.
        const int32_t mode = GetPrivateProfileIntA("Record", "Mono", 0, halmora::model::SettingsProgramProfile());
        disk = ram = track = (mode == 0 || mode == 3 || mode == 4) ? bytes : 2 * bytes;
    }
    if (outDisk)
        *outDisk = disk;
    if (outRam)
        *outRam = ram;
    if (outTrack)
        *outTrack = track;
}

void ParseIntPairAndFlags(IntPairAndFlags* record, const char* text)
{
    if (!record || !text)
        return;
    std::string parts[3];
    int32_t part = 0;
    for (const char* c = text; *c && part < 3; ++c)
    {
        if (*c == ',')
            ++part;
        else if (part < 3)
            parts[part] += *c;
    }
    record->first = static_cast<int32_t>(std::strtol(parts[0].c_str(), nullptr, 10));
    record->second = static_cast<int32_t>(std::strtol(parts[1].c_str(), nullptr, 10));
    record->flags = static_cast<uint32_t>(std::strtoul(parts[2].c_str(), nullptr, 16));
}

// ---- take files --------------------------------------------------------------------------------------
void GetRecordFolder(ProjektInfo* project, char* folder)
{
    GetProgramPath(43, folder, MAX_PATH, project);
    const size_t n = std::strlen(folder);
    if (n > 0 && n + 1 < MAX_PATH && folder[n - 1] != '/')
        std::strcat(folder, "/");
}

char* GetTakeNameBuffer(ProjektInfo* project)
{
    if (project && project->pi_Kind == PI_KIND_ZEZ && !(project->pi_Flags & (1u << 26)))
        return project->pi_TakeName;
    return g_takeName;
}

void MakeTakeFileName(ProjektInfo* project, char* nameOut, int32_t trackIndex, uint32_t modeWord, int32_t stereo,
                      int32_t takeKind)
{
    if (!project || !nameOut || trackIndex < 0 || trackIndex >= project->pi_Mode)
        return;
    SampleInfo* track = GetTrackByIndex(project, trackIndex);
    if (!track)
        return;
    // The track's name without dots in its title (they would end the title of the take file).
    std::string base = GetTrackDisplayName(project, track).substr(0, MAX_PATH - 1);
    const size_t slash = base.find_last_of('/');
    const size_t from = slash == std::string::npos ? 0 : slash + 1;
    base = base.substr(0, from) + [&] {
        std::string t = base.substr(from);
        t.erase(std::remove(t.begin(), t.end(), '.'), t.end());
        return t;
    }();
    SetTrackName(track, base.c_str());
    const std::string title = NamesTitle(base);
    const uint32_t format = GetRecordFormatFlags();
    const char* suffix = (format & kRecordFormat32)   ? (stereo ? "_32" : "_M32")
                         : (format & kRecordFormat24) ? (stereo ? "_24" : "_M24")
                                                      : (stereo ? "" : "_M");
    if (RecordsThroughExportWriter())
        modeWord |= 0x20000000u;
    const bool codec = (modeWord & 0x20000000u) != 0;
    const std::string name = codec ? title : title + suffix;
    const char* extension = NamesTakeExtension(modeWord);
    std::snprintf(nameOut, MAX_PATH, "%s%s", name.c_str(), extension);
    const bool eachTakeNew = halmora::OptionBit(4, kRecordFlags4EachTakeNewFile);
    if (takeKind == 0 && !codec && !IsRecordNameOpen(nameOut) && !eachTakeNew && GetRecordMode() == 0)
        return;
    if (project->pi_TakeNumber == 0)
        project->pi_TakeNumber = GetHighestTakeNumber(project, 1) + 1;
    const int32_t takeNo = project->pi_TakeNumber;
    int32_t counter = trackIndex + 1;
    char folder[MAX_PATH];
    GetRecordFolder(project, folder);
    auto isFree = [&](const char* candidate) {
        const std::string wav = std::string(folder) + NamesTitle(candidate) + ".wav";
        return !NamesFileExists(wav) && !NamesOpenIn(candidate, takeKind == 0 && !codec ? nullptr : folder);
    };
    auto counted = [&] {
        char digits[16];
        std::snprintf(digits, sizeof digits, counter < 100 ? "_%02d" : "_%03d", counter);
        ++counter;
        return title + suffix + digits;
    };
    if (eachTakeNew || GetRecordMode() != 0)
    {
        std::snprintf(nameOut, MAX_PATH, "%s_T%03d%s", name.c_str(), takeNo, extension);
        while (!isFree(nameOut))
            std::snprintf(nameOut, MAX_PATH, "%s_T%03d%s", counted().c_str(), takeNo, extension);
    }
    else
        while (!isFree(nameOut))
            std::snprintf(nameOut, MAX_PATH, "%s%s", counted().c_str(), extension);
    SetTakeNumber(project, -1);
}

ProjektInfo* FindPhysicalProjectForThisMultiTrack(ProjektInfo* project, int32_t /*channelKind*/, int32_t trackIndex,
                                                 ProjektInfo* previousTake, uint32_t modeWord, int32_t stereo,
                                                 int32_t load)
{
    char name[MAX_PATH] = "";
    MakeTakeFileName(project, name, trackIndex, modeWord, stereo, 0);
    if (!name[0])
        return nullptr;
    const std::string title = NamesTitle(name);
    if (previousTake && !halmora::OptionBit(4, kRecordFlags4EachTakeNewFile))
    {
        const std::string previous = previousTake->pi_Name;
        if (previous.size() > title.size() + 1 && strncasecmp(previous.c_str(), title.c_str(), title.size()) == 0 &&
            previous[title.size()] == '_' && std::isdigit(static_cast<unsigned char>(previous[title.size() + 1])))
            return previousTake;
    }
    if (g_ProjectStore)
        for (ListNode* n = GetHead(&g_ProjectStore->sb_Projekts.cl_List); n; n = GetSucc(n))
            if (strcasecmp(static_cast<ProjektInfo*>(n)->pi_Name, name) == 0)
                return static_cast<ProjektInfo*>(n);
    if (!load)
        return nullptr;
    char folder[MAX_PATH];
    GetRecordFolder(project, folder);
    std::string path = std::string(folder) + name;
    if (!NamesFileExists(path))
        path = std::string(folder) + title + ".wav";
    if (!NamesFileExists(path))
        return nullptr;
    GetRecordSession().sessionFlags.fetch_or(1u << 29);
    ProjektInfo* loaded = OpenWaveFileAsProjekt(path.c_str(), nullptr);
    GetRecordSession().sessionFlags.fetch_and(~(1u << 29));
    if (!loaded)
    {
        // Only a file that is no RIFF file at all is taken for the remains of a failed take:
        // a short wave file that this program cannot read is still someone's audio.
        struct stat st{};
        char head[4] = {};
        FILE* f = std::fopen(path.c_str(), "rb");
        const bool riff = f && std::fread(head, 1, 4, f) == 4 && std::memcmp(head, "RIFF", 4) == 0;
        if (f)
            std::fclose(f);
        if (::stat(path.c_str(), &st) == 0 && st.st_size <= 2000 && !riff)
        {
            char line[MAX_PATH + 80];
            std::snprintf(line, sizeof line, "FindPhysicalProjectForThisMultiTrack: Delete corrupt wave file %s",
                          path.c_str());
            WriteLogFile(line, 1);
            ::unlink(path.c_str());
        }
    }
    return loaded;
}

int32_t CheckTakeProjectMode(ProjektInfo* takeProject, uint32_t modeWord)
{
    if (!takeProject)
        return 0;
    const uint32_t difference = (modeWord & 0x555fffffu) ^ (takeProject->pi_RecordFlags & 0x555fffffu);
    // The question the user is asked; the answer is the record start's (a new take project).
    const char* question = (difference & 0xC0) ? "Project '%s' and the \nmarked Record-Tracks are not in the \nsame "
                                                 "Mono-/Stereo-Mode.\nCreate new Project?"
                           : (difference & 0x3) ? "Project '%s' and the \nmarked Record-Tracks are not in the \nsame "
                                                  "RAM-/HD-Mode.\nCreate new Project?"
                                                : nullptr;
    if (question)
    {
        char text[MAX_PATH + 200];
        std::snprintf(text, sizeof text, question, takeProject->pi_Name);
        MessageBoxText(text, 0);
        return 0;
    }
    if (difference & 0x20)
        MessageBoxText("Warnung Modus geaendert, anderes Wave", 0);
    return 1;
}
