#include "tracks/DizivureTracks.h"
#include "model/projects/UndoProjekt.h"

#include "arranger/model/TrackWalk.h"
#include "edit/ObjectEditing.h"
#include "edit/ObjectOps.h"
#include "model/base/ChangeChannel.h"
#include "model/base/EngineLocks.h"
#include "model/base/ExecListOps.h"
#include "model/program/Notifications.h"
#include "model/projects/ProjektClose.h"
#include "model/projects/ProjektCreate.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/tempo/TempoMap.h"
#include "projectio/ZezFile.h"
#include "tracks/RedrawSuspension.h"
#include "tracks/TrackCurves.h"
#include "tracks/TrackFolders.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include <langinfo.h>
#include <system_error>

namespace halmora::tracks
{
namespace
{
constexpr NotifyType kNotifyName = NotifyType::Name;
constexpr int32_t kDeleteFlags = 4;
constexpr int32_t kTrackClipKind = 4;   // the virtual clip a track is extracted into
constexpr DWORD kClipCopyFlags = 5;     // the object copy of the clip commands

SampleInfo* NextTrack(SampleInfo* t)
{
    return t ? static_cast<SampleInfo*>(GetSucc(t)) : nullptr;
}

SampleInfo* PreviousTrack(SampleInfo* t)
{
    return t ? static_cast<SampleInfo*>(GetPred(t)) : nullptr;
}

// The sub tracks of a folder track: the tracks after it within its span.
std::vector<SampleInfo*> SubTracks(SampleInfo* folder)
{
    std::vector<SampleInfo*> out;
    SampleInfo* t = NextTrack(folder);
    for (int32_t i = 1; folder && i < folder->si_FolderSpan && t; ++i, t = NextTrack(t))
        out.push_back(t);
    return out;
}

// The date order of the time locale: true when the day comes before the month.
bool DateWritesDayFirst()
{
    const char* format = nl_langinfo(D_FMT);
    const char* day = format ? std::strpbrk(format, "de") : nullptr;
    const char* month = format ? std::strpbrk(format, "mbB") : nullptr;
    return day && month && day < month;
}

int64_t Now()
{
    return static_cast<int64_t>(std::time(nullptr));
}

void SetName(ProjektInfo* projekt, SampleInfo* track, const std::string& name)
{
    SetTrackName(track, name.c_str());
    NotifyTrackChanged(projekt, track, kNotifyName, 0);
}

void RedrawArranger(ProjektInfo* projekt, int32_t flags, int32_t force)
{
    halmora::model::PostChange(
        halmora::model::Change::OfView(projekt, halmora::model::kViewWindow, nullptr, flags, force));
}

void SwitchToSubTrack(ProjektInfo* projekt, SampleInfo* track, DizivureTrackInfo* info, SampleInfo* sub, int32_t id)
{
    // The playback engine leaves the object lists before they are swapped.
    { LockListAccess lock(true, 0); }
    const int64_t oldTime = info->time ? info->time : Now();
    // A grouped switch hands every outgoing version the one id it was given, so that the tracks
    // switch back together; a single switch keeps the version's own id.
    const int32_t newId = id ? id : NextDizivureTrackId(projekt, -1);
    const int32_t oldId = id ? id : (info->currentId ? info->currentId : newId);
    const int32_t subNumber = GetDizivureTrackNumber(sub);
    const int32_t trackNumber = GetDizivureTrackNumber(track);
    DizivureTrackInfo* subInfo = GetDizivureTrackInfo(sub, true);

    ListHeader aside;
    int32_t asideCount = 0;
    InitList(&aside, &asideCount);
    MoveObjectList(&aside, &asideCount, &track->si_Objects, &track->si_ObjectCount);
    MoveObjectList(&track->si_Objects, &track->si_ObjectCount, &sub->si_Objects, &sub->si_ObjectCount);
    info->time = subInfo->time;
    info->currentId = subInfo->currentId ? subInfo->currentId : newId;
    SetDizivureTrackNumber(projekt, track, subNumber);
    SampleInfo* receiver = sub;
    MoveDizivureStateIntoSubTrack(projekt, track, &receiver, oldTime, oldId, trackNumber);
    MoveObjectList(&receiver->si_Objects, &receiver->si_ObjectCount, &aside, &asideCount);
}

void SwitchToEntry(ProjektInfo* projekt, SampleInfo* track, DizivureTrackInfo* info, int32_t index, int32_t id)
{
    // The outgoing version is saved before the target is read: the target may be the file the
    // outgoing version is kept in (a step that wraps to the current entry), and reading it first
    // would bring back the version as it was before the edits on the track.
    DizivureTrackEntry* own = info->currentId ? FindDizivureTrackEntry(projekt, track, info->currentId) : nullptr;
    // Another version whose file is gone cannot be switched to: nothing is saved or changed.
    const DizivureTrackEntry& wanted = info->entries[static_cast<size_t>(index)];
    std::error_code missing;
    if (&wanted != own && (!wanted.path[0] || !std::filesystem::exists(wanted.path, missing)))
        return;
    if (own)
    {
        if (!SaveDizivureTrackFile(projekt, track, own, nullptr, 0))
            return;
    }
    else
    {
        DizivureTrackEntry blank;
        if (!SaveDizivureTrackFile(projekt, track, &blank, nullptr, 0))
            return;
        const int32_t nextNumber = NextDizivureTrackNumber(projekt, track);
        const int32_t fresh = id ? id : NextDizivureTrackId(projekt, -1);
        if (info->currentId == 0)
        {
            blank.id = fresh;
            blank.time = Now();
            blank.number = info->number;
        }
        else
        {
            blank.id = info->currentId;
            blank.time = info->time;
            blank.number = info->number;
            info->currentId = fresh;
        }
        info->entries.push_back(blank);
        SetDizivureTrackNumber(projekt, track, nextNumber);
    }
    // Read after the save, which may have given the target its file.
    const DizivureTrackEntry target = info->entries[static_cast<size_t>(index)];
    // A file that does not open leaves the track's objects as they are.
    if (!LoadDizivureTrackFile(projekt, track, &target))
        return;
    info->currentId = target.id;
    info->time = target.time;
    SetDizivureTrackNumber(projekt, track, target.number);
}

void Step(ProjektInfo* projekt, SampleInfo* track, DizivureTrackInfo* info, bool next)
{
    const int32_t c = info->currentId;
    if (IsDizivureFolder(track))
    {
        const std::vector<SampleInfo*> subs = SubTracks(track);
        if (!subs.empty())
        {
            SampleInfo* pick = nullptr;
            for (SampleInfo* s : subs)
            {
                const DizivureTrackInfo* si = GetDizivureTrackInfo(s, false);
                const int32_t sid = si ? si->currentId : 0;
                if (next && sid > c)
                {
                    pick = s;
                    break;
                }
                if (!next && sid < c)
                {
                    const DizivureTrackInfo* best = pick ? GetDizivureTrackInfo(pick, false) : nullptr;
                    if (!pick || (best ? best->currentId : 0) < sid)
                        pick = s;
                }
            }
            if (!pick)
                pick = next ? subs.front() : subs.back();
            SwitchDizivureTrack(projekt, track, pick, 0, -1);
        }
    }
    if (!info->entries.empty())
    {
        int32_t pick = -1;
        for (size_t i = 0; i < info->entries.size(); ++i)
        {
            const int32_t eid = info->entries[i].id;
            if (next && eid > c)
            {
                pick = static_cast<int32_t>(i);
                break;
            }
            if (!next && eid < c && (pick < 0 || info->entries[static_cast<size_t>(pick)].id < eid))
                pick = static_cast<int32_t>(i);
        }
        if (pick < 0)
            pick = next ? 0 : static_cast<int32_t>(info->entries.size()) - 1;
        SwitchDizivureTrack(projekt, track, nullptr, 0, pick);
    }
}
} // namespace

DizivureTrackEntry* FindDizivureTrackEntry(ProjektInfo*, SampleInfo* track, int32_t id)
{
    DizivureTrackInfo* info = GetDizivureTrackInfo(track, true);
    if (!info)
        return nullptr;
    for (DizivureTrackEntry& e : info->entries)
        if (e.id == id)
            return &e;
    return nullptr;
}

int32_t NextDizivureTrackId(ProjektInfo* projekt, int32_t start)
{
    int32_t value = std::max(start, 1);
    arranger::ForEachTrack(projekt, [&](SampleInfo* t, int32_t) {
        if (const DizivureTrackInfo* info = GetDizivureTrackInfo(t, false))
        {
            value = std::max(value, info->currentId + 1);
            for (const DizivureTrackEntry& e : info->entries)
                value = std::max(value, e.id + 1);
        }
    });
    return value;
}

int32_t ParseDizivureNumber(const char* name)
{
    const size_t n = name ? std::strlen(name) : 0;
    if (n <= 2 || name[n - 3] != '.' || !std::isdigit(static_cast<unsigned char>(name[n - 2])) ||
        !std::isdigit(static_cast<unsigned char>(name[n - 1])))
        return 0;
    return 10 * (name[n - 2] - '0') + (name[n - 1] - '0');
}

int32_t GetDizivureTrackNumber(SampleInfo* track)
{
    if (!track)
        return -1;
    const DizivureTrackInfo* info = GetDizivureTrackInfo(track, false);
    if (info && info->number != 0)
        return info->number;
    return ParseDizivureNumber(track->si_Name);
}

int32_t NextDizivureTrackNumber(ProjektInfo*, SampleInfo* track)
{
    int32_t value = 1;
    if (!track)
        return value;
    value = std::max(value, GetDizivureTrackNumber(track) + 1);
    for (SampleInfo* s : SubTracks(track))
        value = std::max(value, GetDizivureTrackNumber(s) + 1);
    if (const DizivureTrackInfo* info = GetDizivureTrackInfo(track, false))
    {
        value = std::max(value, info->number + 1);
        for (const DizivureTrackEntry& e : info->entries)
            value = std::max(value, e.number + 1);
    }
    return value;
}

std::string ApplyDizivureNumberSuffix(const std::string& name, int32_t number, int32_t oldNumber)
{
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%02d", number);
    if (oldNumber > 0 && name.size() > 2)
        return name.substr(0, name.size() - 3) + (number > 0 ? suffix : "");
    return number > 0 ? name + suffix : name;
}

void SetDizivureTrackNumber(ProjektInfo* projekt, SampleInfo* track, int32_t number)
{
    DizivureTrackInfo* info = GetDizivureTrackInfo(track, true);
    if (!info)
        return;
    const int32_t old = GetDizivureTrackNumber(track);
    info->number = number;
    SetName(projekt, track, ApplyDizivureNumberSuffix(track->si_Name ? track->si_Name : "", number, old));
}

bool IsDizivureFolder(const SampleInfo* track)
{
    return track && (track->si_TypeFlags & kTypeDizivureFolder) != 0;
}

int32_t CountDizivureTracks(SampleInfo* track)
{
    int32_t n = IsDizivureFolder(track) && track->si_FolderSpan > 1 ? track->si_FolderSpan - 1 : 0;
    if (const DizivureTrackInfo* info = GetDizivureTrackInfo(track, false))
        n += static_cast<int32_t>(info->entries.size());
    return n;
}

void MoveObjectList(ListHeader* destination, int32_t* destinationCount, ListHeader* source, int32_t* sourceCount)
{
    if (!destination || !source || !sourceCount || *sourceCount <= 0 || IsListEmpty(source))
        return;
    // Taken from the tail and put at the head, so the source's order is kept in front of what
    // the destination holds.
    int32_t moved = 0;
    while (ListNode* n = GetTail(source))
    {
        Remove_NoProtection(n, nullptr, -2);
        AddHeadLocked(destination, n, nullptr, -2);
        ++moved;
    }
    // Callers empty the destination first; whatever it still holds stays counted.
    if (destinationCount)
        *destinationCount += moved;
    *sourceCount = 0;
}

std::string NewDizivureFilePath(ProjektInfo* projekt, SampleInfo* track, int64_t now)
{
    std::string title = projekt ? projekt->pi_Name : "";
    if (const size_t dot = title.rfind('.'); dot != std::string::npos)
        title.resize(dot);
    int32_t index = 0;
    arranger::ForEachTrack(projekt, [&](SampleInfo* t, int32_t i) {
        if (t == track)
            index = i;
    });
    const std::time_t at = static_cast<std::time_t>(now);
    std::tm tm{};
    localtime_r(&at, &tm);
    char name[MAX_PATH];
    // Month and day in the order the user's locale writes dates.
    const bool dayFirst = DateWritesDayFirst();
    std::snprintf(name, sizeof name, "%s%02d_%02d-%02d-%04d_%02d-%02d-%02d", title.c_str(), index + 1,
                  dayFirst ? tm.tm_mday : tm.tm_mon + 1, dayFirst ? tm.tm_mon + 1 : tm.tm_mday, tm.tm_year + 1900,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    const std::string folder = std::string(projekt ? projekt->pi_Folder : "") + "TrackData/";
    // Two versions saved within one second would share the name: the later one takes a free one.
    std::string path = folder + name + ".ZEZ";
    for (int32_t n = 2; std::filesystem::exists(path); ++n)
        path = folder + name + "_" + std::to_string(n) + ".ZEZ";
    return path;
}

ProjektInfo* ExtractTrackToClipProject(ProjektInfo* projekt, SampleInfo* track, int32_t)
{
    if (!projekt || !track)
        return nullptr;
    // The whole project, and whatever of the track reaches beyond its length.
    int64_t length = std::max<int64_t>(projekt->pi_Length, 0);
    for (ListNode* n = GetHead(&track->si_Objects); n; n = GetSucc(n))
        length = std::max(length, static_cast<PlayListEntry*>(n)->ple_EndZeit);
    ProjektInfo* clip = edit::CreateVirtualClip(projekt, length, 1, kTrackClipKind);
    auto* clipTrack = clip ? static_cast<SampleInfo*>(GetHead(&clip->pi_Tracks)) : nullptr;
    if (!clipTrack)
    {
        if (clip)
            CloseProjekt(clip, 0);
        return nullptr;
    }
    // INT64_MIN: every object whole, none cut.
    if (!edit::CopyObjectsInRangeToTrack(clip, track, clipTrack, INT64_MIN, INT64_MAX, kClipCopyFlags, projekt))
    {
        clip->pi_Changes = 0;
        CloseProjekt(clip, 0);
        return nullptr;
    }
    SetTrackName(clipTrack, track->si_Name ? track->si_Name : "");
    CopyTrackCurvesInRange(track, clipTrack, 0, length, 0, 0);
    // The tempo map goes along, so that musical positions of the version mean the same.
    clip->pi_Tempo = projekt->pi_Tempo;
    clip->pi_SamplesPerBeat = projekt->pi_SamplesPerBeat;
    clip->pi_Numerator = projekt->pi_Numerator;
    clip->pi_Denominator = projekt->pi_Denominator;
    CopyTempoMarker(&clip->pi_BaseTempo, &projekt->pi_BaseTempo);
    halmora::model::CopyMarkersPlain(clip, projekt, 0, length);
    UpdateTempoMap(clip, 0, nullptr);
    clip->pi_Length = length;
    return clip;
}

int32_t SaveDizivureTrackFile(ProjektInfo* projekt, SampleInfo* track, DizivureTrackEntry* entry,
                              ProjektInfo* clipProject, int32_t flag)
{
    if (!projekt || !track || !entry)
        return 0;
    const bool made = clipProject == nullptr;
    if (made)
        clipProject = ExtractTrackToClipProject(projekt, track, flag);
    if (!clipProject)
        return 0;
    // The version's length is the marked range's, but never shorter than what the version holds:
    // with no range marked it would otherwise be saved empty of length.
    int64_t length = std::max<int64_t>(0, projekt->pi_RangeInfo.ri_Right - projekt->pi_RangeInfo.ri_Left);
    for (ListNode* t = GetHead(&clipProject->pi_Tracks); t; t = GetSucc(t))
        for (ListNode* o = GetHead(&static_cast<SampleInfo*>(t)->si_Objects); o; o = GetSucc(o))
            length = std::max(length, static_cast<PlayListEntry*>(o)->ple_EndZeit);
    clipProject->pi_Length = length;
    const bool fresh = entry->path[0] == '\0';
    const std::string path = fresh ? NewDizivureFilePath(projekt, track, Now()) : std::string(entry->path);
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    const bool saved = path.size() < sizeof entry->path && SaveZezFile(clipProject, path.c_str(), 0) != 0;
    clipProject->pi_Changes = 0;
    if (made)
        CloseProjekt(clipProject, 0);
    if (!saved)
        return 0;
    if (fresh)
        std::snprintf(entry->path, sizeof entry->path, "%s", path.c_str());
    return 1;
}

int32_t LoadDizivureTrackFile(ProjektInfo* projekt, SampleInfo* track, const DizivureTrackEntry* entry)
{
    if (!projekt || !track || !entry || !entry->path[0])
        return 0;
    ProjektInfo* loaded = LoadZez(entry->path, 0, nullptr);
    if (!loaded)
        return 0;
    edit::DeleteObjectsInRange(projekt, track, 0, projekt->pi_Length, 0, kDeleteFlags);
    if (auto* first = static_cast<SampleInfo*>(GetHead(&loaded->pi_Tracks)))
    {
        LockListAccess lock(true, 0);
        MoveObjectList(&track->si_Objects, &track->si_ObjectCount, &first->si_Objects, &first->si_ObjectCount);
    }
    DeleteProjekt(loaded);
    return 1;
}

void MoveDizivureStateIntoSubTrack(ProjektInfo* projekt, SampleInfo* track, SampleInfo** subTrack, int64_t time,
                                   int32_t id, int32_t number)
{
    if (!track || !subTrack || !*subTrack)
        return;
    SampleInfo* cursor = *subTrack;
    const std::vector<SampleInfo*> span = SubTracks(track);
    auto inSpan = [&](SampleInfo* t) { return std::find(span.begin(), span.end(), t) != span.end(); };
    const DizivureTrackInfo* trackInfo = GetDizivureTrackInfo(track, true);
    auto moveInto = [&](SampleInfo* from) {
        DizivureTrackInfo* into = GetDizivureTrackInfo(cursor, true);
        const DizivureTrackInfo* fi = GetDizivureTrackInfo(from, true);
        MoveObjectList(&cursor->si_Objects, &cursor->si_ObjectCount, &from->si_Objects, &from->si_ObjectCount);
        into->currentId = fi->currentId;
        into->time = fi->time;
        into->number = fi->number;
        SetName(projekt, cursor, from->si_Name ? from->si_Name : "");
        cursor = from;
    };
    if (time > trackInfo->time)
    {
        for (SampleInfo* t = NextTrack(cursor); t && inSpan(t); t = NextTrack(t))
        {
            if (GetDizivureTrackInfo(t, true)->time >= time)
                break;
            moveInto(t);
        }
    }
    else
    {
        for (SampleInfo* t = PreviousTrack(cursor); t && t != track && inSpan(t); t = PreviousTrack(t))
        {
            if (GetDizivureTrackInfo(t, true)->time <= time)
                break;
            moveInto(t);
        }
    }
    DizivureTrackInfo* last = GetDizivureTrackInfo(cursor, true);
    last->time = time;
    last->currentId = id;
    SetDizivureTrackNumber(projekt, cursor, number);
    *subTrack = cursor;
}

void SwitchDizivureTrack(ProjektInfo* projekt, SampleInfo* track, SampleInfo* subTrack, int32_t id, int32_t entryIndex)
{
    DizivureTrackInfo* info = GetDizivureTrackInfo(track, true);
    if (!projekt || !info || (!IsDizivureFolder(track) && info->entries.empty()))
        return;
    if (!subTrack && entryIndex < 0)
    {
        if (id == -1 || id == -2)
            Step(projekt, track, info, id == -1);
        return;
    }
    int32_t target = 0;
    if (subTrack)
    {
        const DizivureTrackInfo* si = GetDizivureTrackInfo(subTrack, true);
        target = si->currentId;
    }
    else
    {
        if (entryIndex >= static_cast<int32_t>(info->entries.size()))
            return;
        target = info->entries[static_cast<size_t>(entryIndex)].id;
    }
    if (id == 0 && (track->si_TrackFlags & SIT_SELECTED) && target != 0)
    {
        const int32_t fresh = NextDizivureTrackId(projekt, -1);
        arranger::ForEachTrack(projekt, [&](SampleInfo* t, int32_t) {
            if (!(t->si_TrackFlags & SIT_SELECTED))
                return;
            if (IsDizivureFolder(t))
                for (SampleInfo* s : SubTracks(t))
                    if (const DizivureTrackInfo* si = GetDizivureTrackInfo(s, false); si && si->currentId == target)
                    {
                        RedrawSuspensionGuard quiet(projekt);
                        SwitchDizivureTrack(projekt, t, s, fresh, -1);
                        return;
                    }
            if (DizivureTrackInfo* ti = GetDizivureTrackInfo(t, false))
                for (size_t i = 0; i < ti->entries.size(); ++i)
                    if (ti->entries[i].id == target)
                    {
                        RedrawSuspensionGuard quiet(projekt);
                        SwitchDizivureTrack(projekt, t, nullptr, fresh, static_cast<int32_t>(i));
                        return;
                    }
        });
        RedrawArranger(projekt, 0, 1);
        return;
    }
    if (subTrack)
        SwitchToSubTrack(projekt, track, info, subTrack, id);
    else
        SwitchToEntry(projekt, track, info, entryIndex, id);
    RedrawArranger(projekt, 1, 1);
}
} // namespace halmora::tracks
