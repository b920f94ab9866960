// Range edits through a wave view: which wave project and which part of it a range of the
// view stands for, writing the view's data back into its wave project, and object levels.
#include "model/waveviews/WaveView.h"
#include "model/projects/UndoProjekt.h"

#include "model/projects/WaveProjektCommit.h"
#include "model/projects/OpenProjektLookup.h"
#include "model/base/ExecListOps.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ObjectVolume.h"
#include "model/store/FileLayer.h"
#include "model/store/PagedMemory.h"
#include "model/store/SampleStoreSeams.h"
#include "model/waveviews/WaveViewDetail.h"
#include "model/seams/ArrangerServices.h"
#include "model/store/seams/DiscServices.h"
#include "model/seams/EditServices.h"
#include "formats/RiffMetadata.h"
#include "model/seams/ProjectRoutinesServices.h"
#include "osal/seams/CommandsServices.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
using namespace halmora::model;
using namespace halmora::model::waveview;

bool LinkedRangeNeedsCopy(ProjektInfo* zez, PlayListEntry* object, DWORD flags, int32_t overlapping)
{
    ProjektInfo* source = object->ple_SourceProjekt;
    SampleInfo* channel = object->ple_SI;
    if (overlapping > 1 || (flags & (kLinkedCopyFirstTrack | kLinkedCopyAlways)))
        return true;
    if ((flags & kLinkedCopyIfProtected) &&
        ((source->pi_Flags & PI_F_READ_ONLY) ||
         (FirstTrack(source) && FirstTrack(source)->si_Extension && FirstTrack(source)->si_Extension->ext_Reader)))
        return true;
    if ((flags & kLinkedCopyIf8Bit) && channel && channel->si_Bits <= 8)
        return true;
    if ((flags & kLinkedCopyUnlessWhole) && (object->ple_SourceStart > 0 || object->ple_SourceEnd < source->pi_Length))
        return true;
    return (flags & kLinkedCopyIfChanged) && zez->pi_Changes != 0;
}

// A name for the edited copy that no open project has yet.
void LinkedRangeUniqueName(ProjektInfo* wave, char* name)
{
    BuildEffectResultFileName(wave, name);
    if (!*name)
        return;
    char base[MAX_PATH];
    std::snprintf(base, sizeof base, "%s", name);
    char* dot = std::strrchr(base, '.');
    const std::string extension = dot ? dot : "";
    if (dot)
        *dot = '\0';
    for (int32_t number = 1; FindProjektByName(name) && number < 1000; ++number)
        std::snprintf(name, MAX_PATH, "%s%d%s", base, static_cast<int>(number), extension.c_str());
}
} // namespace

int32_t ApplyToLinkedProjektRange(ProjektInfo* zez, DWORD flags, ProjektInfo** outWave, int64_t* outSourceStart,
                                  int64_t* outSourceEnd, PlayListEntry** outObject, int64_t from, int64_t to)
{
    ProjektInfo* wave = LinkedWave(zez);
    if (!wave)
        return 0;
    if (from < 0 || to < 0)
    {
        from = zez->pi_RangeInfo.ri_Left;
        to = zez->pi_RangeInfo.ri_Right;
    }
    if (from == to)
    {
        from = 0;
        to = zez->pi_Length;
    }
    SampleInfo* track = FirstTrack(zez);
    PlayListEntry* object = nullptr;
    int32_t overlapping = 0;
    for (PlayListEntry* o = FirstObject(track); o; o = NextObject(o))
        if (o->ple_StartZeit < to && o->ple_EndZeit > from)
        {
            ++overlapping;
            object = o;
        }
    if (!object || !object->ple_SourceProjekt)
        return 0;
    for (ListNode* t = zez->pi_Tracks.lh_Head; t && t->ln_Succ; t = t->ln_Succ)
        for (PlayListEntry* o = FirstObject(static_cast<SampleInfo*>(t)); o; o = NextObject(o))
            o->ple_Flags &= ~PLE_F_SELECTED;

    if (!LinkedRangeNeedsCopy(zez, object, flags, overlapping))
    {
        if (!(flags & kLinkedNoSplit))
        {
            if (from > 0 && from > object->ple_StartZeit)
                if (PlayListEntry* right = halmora::seams::Edit().splitObjectAtPosition(zez, track, object, from))
                {
                    object = right;
                    object->ple_FadeInAnchorRatio = 0.0;
                }
            if (to < object->ple_EndZeit)
                halmora::seams::Edit().splitObjectAtPosition(zez, track, object, to);
        }
    }
    else
    {
        char name[MAX_PATH] = "";
        if (flags & kLinkedCopyUnlessWhole)
            LinkedRangeUniqueName(object->ple_SourceProjekt, name);
        else
            BuildEffectResultFileName(object->ple_SourceProjekt, name);
        const RangeInfo saved = zez->pi_RangeInfo;
        zez->pi_RangeInfo.ri_Left = from;
        zez->pi_RangeInfo.ri_Right = to;
        zez->pi_RangeInfo.ri_StartChannel = -1;
        zez->pi_RangeInfo.ri_EndChannel = -1;
        SampleInfo* channel = object->ple_SI;
        const int32_t bits24 = channel && channel->si_Bits > 16 ? 1 : 0;
        const int32_t channelMode =
            (object->ple_SourceProjekt->pi_Mode == 1 && !(flags & kLinkedCopyFirstTrack)) ? 3 : 0;
        // The copy of the first track alone (0x40) and the display mark (0x08) choose the profile.
        int32_t profile = (flags & kLinkedCopyFirstTrack) ? 656 : 4624;
        if (flags & kLinkedMarkDisplay)
            profile = (flags & kLinkedCopyFirstTrack) ? 2704 : 6672;
        PlayListEntry* copy =
            halmora::seams::Disc().bounceRangeIntoObject(zez, object->ple_SourceProjekt, name, bits24, channelMode, profile);
        zez->pi_RangeInfo = saved;
        if (!copy || !copy->ple_SourceProjekt)
            return 0;
        object = copy;
        object->ple_SourceProjekt->pi_PathFlags |= PI_P_TEMP_SOURCE;
        object->ple_FadeInAnchorRatio = 0.0;
    }
    object->ple_Flags |= PLE_F_SELECTED;
    if (flags & kLinkedMarkDisplay)
        object->ple_Handles |= PLE_H_BIT23;
    ProjektInfo* source = object->ple_SourceProjekt;
    const int64_t sourceStart = object->ple_SourceStart - object->ple_StartZeit + from;
    const int64_t sourceEnd = object->ple_SourceStart - object->ple_StartZeit + to;
    source->pi_RangeInfo.ri_Left = std::max<int64_t>(sourceStart, 0);
    source->pi_RangeInfo.ri_Right = std::min(sourceEnd, source->pi_Length);
    if (outWave)
        *outWave = source;
    if (outSourceStart)
        *outSourceStart = sourceStart;
    if (outSourceEnd)
        *outSourceEnd = sourceEnd;
    if (outObject)
        *outObject = object;
    return 1;
}

void SyncWaveViewProjekt(ProjektInfo* zez)
{
    ProjektInfo* wave = LinkedWave(zez);
    if (!wave)
        return;
    halmora::seams::Disc().deleteMarkersInRange(wave, 0, wave->pi_Length);
    halmora::model::CopyMarkersPlain(wave, zez, 0, zez->pi_Length);
    halmora::seams::Arranger().copyRangesBetweenProjects(zez, wave, 0, INT64_MAX);
    CopyProjectMetadata(zez, wave);
    wave->pi_RangeInfo = zez->pi_RangeInfo;
    CommitWaveProjektEdit(wave);

    SampleInfo* track = FirstTrack(wave);
    if (!track || !(track->si_Flags & SI_WAVE_FILE) || !track->si_Extension || track->si_Extension->ext_Reader ||
        wave->pi_Mode != 1)
        return;
    SiExtension* ext = track->si_Extension;
    // The metadata goes behind the audio: the pages must be on the disk first.
    WriteAllPagesForSI(wave, track, 1);
    HMMIO file = MyOpen(ext->ext_FileName, kMyOpenReadWrite, 1, 0);
    if (!file)
        return;
    MMCKINFO riff{};
    riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    MMCKINFO data{};
    data.ckid = mmioFOURCC('d', 'a', 't', 'a');
    if (mmioDescend(file, &riff, nullptr, MMIO_FINDRIFF) != 0 || mmioDescend(file, &data, &riff, MMIO_FINDCHUNK) != 0 ||
        mmioAscend(file, &data, 0) != 0)
    {
        MyClose(file);
        return;
    }
    ExportRiffChunks(wave, file, ext->ext_FileName, 1);
    if (ext->ext_KeptChunks && ext->ext_KeptChunksSize)
    {
        const LONG at = mmioSeek(file, 0, SEEK_CUR);
        if (static_cast<int64_t>(at) + ext->ext_KeptChunksSize < 0x7FFFFFC0)
            MyWrite(file, ext->ext_KeptChunks, static_cast<LONG>(ext->ext_KeptChunksSize), ext->ext_FileName, 1);
    }
    riff.dwFlags |= MMIO_DIRTY;
    mmioAscend(file, &riff, 0);
    const LONG end = mmioSeek(file, 0, SEEK_CUR);
    MyClose(file);
    if (end > 0)
        MySetFileSize(nullptr, end, ext->ext_FileName, 1);
}

void ScaleObjectLevelsInRange(ProjektInfo* zez, int32_t from, int32_t to, float factor)
{
    SampleInfo* track = FirstTrack(zez);
    for (PlayListEntry* object = FirstObject(track); object; object = NextObject(object))
    {
        if (from > object->ple_StartZeit + object->ple_FadeInLen && from < object->ple_EndZeit)
            if (PlayListEntry* right = halmora::seams::Edit().splitObjectAtPosition(zez, track, object, from))
                object = right;
        if (to > object->ple_StartZeit && to < object->ple_EndZeit - object->ple_FadeOutLen)
            halmora::seams::Edit().splitObjectAtPosition(zez, track, object, to);
        if (object->ple_StartZeit + object->ple_FadeInLen >= from && object->ple_EndZeit - object->ple_FadeOutLen <= to)
            halmora::model::SetObjectVolumeWord(*object, halmora::model::ScaledObjectVolume(*object, factor));
    }
}
