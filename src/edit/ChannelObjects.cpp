// The channel operations on the selected objects of a virtual project: a stereo object becomes
// two grouped mono objects (hard left, hard right), a mono object one stereo object, each
// playing new files made from the old object's source span.
#include "edit/ChannelOps.h"
#include "edit/ObjectEditing.h"
#include "edit/ObjectOps.h"
#include "edit/ObjectSupport.h"

#include "model/program/Notifications.h"
#include "model/projects/ProjektCreate.h"
#include "model/projects/UndoProjekt.h"
#include "model/records/RecordNames.h"
#include "model/tracks/ObjectRecords.h"
#include "model/waveviews/WaveView.h"

#include <cstring>
#include <string>
#include <strings.h>

namespace halmora::edit
{
namespace
{
constexpr DWORD kSourceLocked = 0xa018;
constexpr DWORD kChannelObjectSettings = 0x8204004;
constexpr DWORD kChannelObjectBody = 0xC0C0C0;
constexpr int32_t kPropAll = 51;

bool Fits(const PlayListEntry* o, int32_t channels)
{
    return (o->ple_Flags & kObjSelected) && o->ple_SI && o->ple_SI->si_Channels == channels &&
           o->ple_SourceProjekt && o->ple_SourceProjekt->pi_Kind == PI_KIND_WAVE &&
           !(o->ple_SourceProjekt->pi_DrawLock & kSourceLocked);
}

bool IsRamSource(const PlayListEntry* o) { return (o->ple_SI->si_Flags & SI_MEM_RAM) != 0; }

// The old object's name without folder and extension.
std::string TitleOf(const PlayListEntry* o)
{
    std::string name = GetPlayListEntryName(o, 0) ? GetPlayListEntryName(o, 0) : "";
    if (const size_t slash = name.find_last_of('/'); slash != std::string::npos)
        name.erase(0, slash + 1);
    if (const size_t dot = name.find_last_of('.'); dot != std::string::npos)
        name.erase(dot);
    return name;
}

// A new object of the whole of `wave` on the track at the old object's start, with the old
// object's settings but its own source span. mayAddTrack: the track is added when it is missing
// or taken there.
PlayListEntry* PlaceChannelObject(ProjektInfo* zez, ProjektInfo* wave, PlayListEntry* old, int32_t track,
                                  bool mayAddTrack)
{
    wave->pi_RangeInfo.ri_Left = 0;
    wave->pi_RangeInfo.ri_Right = wave->pi_Length;
    SetInsertSourceProjekt(wave);
    PlayListEntry* o = mayAddTrack ? InsertObjectOnTrack(zez, old->ple_StartZeit, track, kChannelObjectBody,
                                                         kPlaceholderColourA, 0, "", 0, 1, nullptr)
                                   : InsertObjectFromWaveProjekt(zez, old->ple_StartZeit, track, kChannelObjectBody,
                                                                 kPlaceholderColourA, 0, "", 0, nullptr, 0, 0, 0);
    SetInsertSourceProjekt(nullptr);
    if (!o)
        return nullptr;
    // The settings are the old object's; what it plays and where stay the new object's own.
    const int64_t start = o->ple_StartZeit, end = o->ple_EndZeit, sourceStart = o->ple_SourceStart,
                  sourceEnd = o->ple_SourceEnd;
    SampleInfo* source = o->ple_SI;
    ProjektInfo* sourceProjekt = o->ple_SourceProjekt;
    AssignPlayListEntry(zez, o, old, kChannelObjectSettings, zez, nullptr, nullptr);
    o->ple_StartZeit = start;
    o->ple_EndZeit = o->ple_SavedEnd = end;
    o->ple_SourceStart = sourceStart;
    o->ple_SourceEnd = sourceEnd;
    o->ple_SI = source;
    o->ple_SourceProjekt = sourceProjekt;
    RecalcObjectProperty(zez, o, kPropAll, 0);
    ClearObjectFlags(o->ple_Flags, kObjSelected | kObjSelected2);
    return o;
}

void AppendSideToTrackName(SampleInfo* track, const char* side)
{
    std::string name = track && track->si_Name ? track->si_Name : "";
    const size_t n = std::strlen(side);
    if (name.size() >= n && strcasecmp(name.c_str() + name.size() - n, side) == 0)
        return;
    name += " ";
    name += side;
    if (name.size() > 256)
        name.resize(256);
    SetTrackName(track, name.c_str());
}

void FinishChannelObjects(ProjektInfo* zez)
{
    CreateUndoProjekt(zez, 552, 0, 0, nullptr);
    RepaintProject(zez);
    NotifyPlayListEntryChanged(zez, nullptr, NotifyType::Contents);
}
} // namespace

int32_t SplitSelectedStereoObjects(ProjektInfo* zez)
{
    if (!IsVirtualProject(zez))
        return 0;
    bool changed = false;
    int32_t result = 1;
    int32_t index = 0;
    for (SampleInfo* t = FirstTrack(zez); t && result; t = NextTrack(t), ++index)
        for (PlayListEntry* o = FirstObject(t); o && result;)
        {
            PlayListEntry* next = NextObject(o);
            if (!Fits(o, 2))
            {
                o = next;
                continue;
            }
            ProjektInfo* leftWave = nullptr;
            ProjektInfo* rightWave = nullptr;
            if (!SplitChannelsToMonoProjects(o->ple_SourceProjekt, o->ple_SourceStart, o->ple_SourceEnd, 0,
                                             IsRamSource(o) ? 1 : 0, &leftWave, &rightWave))
            {
                result = 0;
                break;
            }
            const int32_t tracksBefore = zez->pi_Mode;
            PlayListEntry* left = PlaceChannelObject(zez, leftWave, o, index, false);
            PlayListEntry* right = left ? PlaceChannelObject(zez, rightWave, o, index + 1, true) : nullptr;
            if (!right)
            {
                // The old object stays as it was.
                if (left)
                    DeleteObject(zez, t, left);
                result = 0;
                break;
            }
            if (zez->pi_Mode > tracksBefore)
            {
                AppendSideToTrackName(t, "Left");
                AppendSideToTrackName(TrackAt(zez, index + 1), "Right");
            }
            const std::string title = TitleOf(o);
            SetPlayListEntryName(left, (title + "_Left").c_str());
            SetPlayListEntryName(right, (title + "_Right").c_str());
            left->ple_Pan = -32768.0f;
            right->ple_Pan = 32768.0f;
            const SHORT group = static_cast<SHORT>(FindFreeGroupNumber());
            for (PlayListEntry* piece : {left, right})
            {
                piece->ple_SavedGroupNumber = o->ple_GroupNumber;
                piece->ple_GroupNumber = group;
            }
            DeleteObject(zez, t, o);
            changed = true;
            o = next;
        }
    if (changed)
        FinishChannelObjects(zez);
    return result;
}

int32_t ExpandFirstSelectedMonoObject(ProjektInfo* zez, int32_t askNames, const char* path)
{
    if (!IsVirtualProject(zez))
        return 0;
    int32_t index = 0;
    for (SampleInfo* t = FirstTrack(zez); t; t = NextTrack(t), ++index)
        for (PlayListEntry* o = FirstObject(t); o; o = NextObject(o))
        {
            if (!Fits(o, 1))
                continue;
            ProjektInfo* stereo = nullptr;
            if (!ExpandMonoToStereo(o->ple_SourceProjekt, o->ple_SourceStart, o->ple_SourceEnd, askNames, &stereo, path))
                return 0;
            if (!PlaceChannelObject(zez, stereo, o, index, false))
                return 0;
            DeleteObject(zez, t, o);
            FinishChannelObjects(zez);
            return 1;
        }
    return 1;
}
} // namespace halmora::edit
