#include "model/tracks/SampleLife.h"

#include "model/base/CountedText.h"
#include "model/base/EngineLocks.h"
#include "model/base/ExecListOps.h"
#include "model/base/InternalFailure.h"
#include "model/base/Memory.h"
#include "model/effectchains/EffectChainRelease.h"
#include "model/projects/ProjektLists.h"
#include "model/records/CurveRecords.h"
#include "model/records/NewProjekt.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "model/seams/ArrangerServices.h"
#include "model/seams/MidiEditorServices.h"
#include "model/seams/MidiServices.h"
#include "model/seams/OfflineFxServices.h"
#include "model/seams/PluginsServices.h"
#include "model/seams/RoutingServices.h"
#include "model/seams/SurroundServices.h"
#include "model/seams/TracksServices.h"
#include "model/store/SampleFiles.h"
#include "model/store/SampleRecords.h"
#include "model/store/seams/DevicesServices.h"
#include "model/store/seams/ProjectioServices.h"
#include "model/tracks/DizivureTrackRecords.h"
#include "model/tracks/ObjectRecords.h"
#include "model/tracks/TrackObjectBlocks.h"
#include "platform/kernel/Threads.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

namespace
{
constexpr int32_t kSampleLifeLabelMemType = 8;
constexpr int32_t kSampleLifePlaceholderValues = 100;

void SampleLifeFailure(const char* text, int32_t line) { ReportInternalFailure(text, "Intern", line, 0); }

void SampleLifeInitRecord(SampleInfo* s)
{
    InitList(&s->si_BlockList, &s->si_Blocks);
    InitList(&s->si_Objects, &s->si_ObjectCount);
    InitList(&s->si_List1, &s->si_List1Count);
    InitList(&s->si_List2, &s->si_List2Count);
    InitList(&s->si_ExtraChannels, &s->si_ExtraChannelCount);
    InitList(&s->si_MovedList, &s->si_MovedCount);
    InitList(&s->si_CacheSegs, &s->si_CacheSegCount);
    InitListLocked(&s->si_Pointers, &s->si_PointerCount, 2);
    InitListLocked(&s->si_CurvePoints, &s->si_CurvePointCount, 0);
    s->si_State = SIS_INITIAL;
    s->si_Length = 0;
    s->si_Linked = nullptr;
    s->si_Label = static_cast<TrackLabelRecord*>(MyGlobalAllocMemPtr(sizeof(TrackLabelRecord), kSampleLifeLabelMemType));
    if (s->si_Label)
        std::strcpy(s->si_Label->tlr_Text, "--");
    s->si_CreationTime = static_cast<DWORD>(static_cast<uint64_t>(std::time(nullptr)));
    for (LONG& value : s->si_MixerStart)
        value = -1;
    for (int64_t& value : s->si_MixerStart64)
        value = -1;
    s->si_MixerStart16 = -1;
    s->si_MixerStart4 = 4;
    s->si_MixerStart1 = 1;
    s->si_MidiRecObj = -1;
    s->si_CurrentCurveId = -1;
    s->si_Colour = 0xFFFFFFFFu;
    // Four values of a program-wide table of four integers, each plus one; the table is all
    // zeros while no owner has given it other values.
    for (LONG& value : s->si_TableValues)
        value = 1;
    halmora::seams::Midi().initTrackMidiDevices(s);
    halmora::seams::Surround().initTrackPanner(s);
}
} // namespace

// ---- creation -----------------------------------------------------------------------------
SampleInfo* CreateSample(ProjektInfo* projekt, NewSample* request, char* fileName, int32_t flag)
{
    if (!request)
        return nullptr;
    auto* s = static_cast<SampleInfo*>(MyGlobalAllocMemPtr(sizeof(SampleInfo), SAMPLE_RECORD_MEM_TYPE));
    if (!s)
    {
        SampleLifeFailure("No SI in CreateSample", __LINE__);
        return nullptr;
    }
    std::memset(static_cast<void*>(s), 0, sizeof(SampleInfo));
    SampleLifeInitRecord(s);

    const DWORD flags = request->ns_Flags;
    int64_t length = request->ns_Length;
    if (flags & SI_STEREO)
        length *= 2;
    const int32_t bits = request->ns_Bits;
    int32_t ok = 0;
    switch (flags & SI_KIND_MASK)
    {
    case SI_KIND_MEMORY:
        ok = AllocSampleMem(s, length, bits, fileName, flags);
        break;
    case SI_KIND_NEW_FILE:
        ok = AllocSampleMemFile(projekt, s, length, bits, fileName, flags, request);
        break;
    case SI_KIND_EXISTING_FILE:
        ok = OpenSampleMemFile(projekt, s, length, bits, fileName, flags, flag, request);
        break;
    case SI_KIND_PLACEHOLDER:
        ok = AllocSampleMem(s, kSampleLifePlaceholderValues, bits, fileName, flags);
        if (ok)
            s->si_Length = request->ns_Length;
        break;
    default:
        ok = AllocSampleMem(s, kSampleLifePlaceholderValues, bits, fileName, flags);
        if (ok)
            s->si_Length = length;
        break;
    }
    if (ok)
        return s;
    // Nothing of a failed sample survives: its label, its data and the record.
    FreeSampleData(s, nullptr);
    if (s->si_Label)
        MyGlobalFreeMemPtr(s->si_Label, sizeof(TrackLabelRecord), kSampleLifeLabelMemType);
    MyGlobalFreeMemPtr(s, sizeof(SampleInfo), SAMPLE_RECORD_MEM_TYPE);
    return nullptr;
}

// ---- release ---------------------------------------------------------------------------------
void FreeTrackObjects(ListHeader* objects, int32_t* counter, DWORD flags)
{
    if (!objects)
        return;
    for (;;)
    {
        ListNode* node = RemHeadLocked(objects, counter, 0);
        if (!node)
            break;
        auto* object = static_cast<PlayListEntry*>(node);
        // Only an ordinary object has a use counter; proxies and marker entries are not claimed.
        const bool ordinary = object->ple_Kind == PLE_KIND_OBJECT;
        if (ordinary)
        {
            // Wait until no other thread works on the object; the last attempt keeps the claim.
            for (int32_t attempt = 1; attempt <= 30; ++attempt)
            {
                const uint32_t keep = attempt == 30 ? kCountedKeepOnGiveUp : 0;
                if (TryEnterCounted(&object->ple_Access, 999999, keep) || attempt == 30)
                    break;
                Sleep(10);
            }
            if (object->ple_SI && IsOpenProjektTrack(object->ple_SI))
                UnLockSample(object->ple_SI);
        }
        // An object shared with an undo step lives on: give its claim back.
        const bool survives = ordinary && object->ple_RefCount > 1;
        FreePlayListEntry(object, flags);
        if (survives)
            LeaveCounted(&object->ple_Access);
    }
    if (counter)
        *counter = 0;
}

void DeleteSample(ProjektInfo* projekt, SampleInfo* sample, DWORD objectFlags)
{
    if (!sample)
    {
        SampleLifeFailure("No SampleInfo in DeleteSample", __LINE__);
        return;
    }
    if (!IsSampleInMemory(sample) && sample->si_Extension)
        FlushSamplePages(projekt, sample);

    // What the track holds for other subsystems. The project file's kept state goes first: it is
    // keyed by the addresses of the track and its objects.
    // The track's effect chains go before its mixer channel (the chains' inserts point into it).
    halmora::seams::Projectio().forgetTrackRecords(projekt, sample);
    FreeTrackChannelChains(sample, 0);
    halmora::seams::Midi().releaseTrackMidi(sample);
    halmora::seams::Routing().releaseTrackChannel(projekt, sample);
    halmora::seams::Devices().releaseSampleCache(sample);
    halmora::seams::MidiEditor().releaseTrackScore(sample);
    halmora::seams::Plugins().releaseTrackAraData(sample);
    halmora::seams::Tracks().releaseTrackCurves(sample);
    halmora::tracks::FreeDizivureTrackInfo(sample);
    ClearCurveList(&sample->si_CurvePoints, &sample->si_CurvePointCount);
    halmora::seams::OfflineFx().freeTrackPeakBuffer(sample);
    halmora::seams::Arranger().releaseSpectralCache(sample);
    FreeTrackBlocks(sample);
    if (sample->si_Label)
    {
        MyGlobalFreeMemPtr(sample->si_Label, sizeof(TrackLabelRecord), kSampleLifeLabelMemType);
        sample->si_Label = nullptr;
    }
    FreeTrackObjects(&sample->si_Objects, &sample->si_ObjectCount, objectFlags);
    if (sample->si_Name)
    {
        MyGlobalFreeMemPtr(sample->si_Name, static_cast<int32_t>(std::strlen(sample->si_Name)) + 4,
                           SAMPLE_RECORD_MEM_TYPE);
        sample->si_Name = nullptr;
    }
    if (sample->si_Lanes)
    {
        std::free(sample->si_Lanes);
        sample->si_Lanes = nullptr;
        sample->si_LaneCount = 0;
    }
    FreeCountedText(&sample->si_Description);
    FreeSampleData(sample, projekt);
    MyGlobalFreeMemPtr(sample, sizeof(SampleInfo), SAMPLE_RECORD_MEM_TYPE);
}
