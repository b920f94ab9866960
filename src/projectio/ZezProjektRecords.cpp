#include "projectio/ZezProjektRecords.h"

#include "model/base/EngineLocks.h"
#include "model/base/ExecListOps.h"
#include "model/base/Memory.h"
#include "model/projects/ProjektClose.h"
#include "model/projects/ProjektCreate.h"
#include "model/records/NewProjekt.h"
#include "model/records/PoolRecords.h"
#include "model/store/FileNames.h"
#include "model/store/SampleRecords.h"
#include "model/tracks/ObjectRecords.h"
#include "model/tracks/SampleLife.h"
#include "projectio/ZezFormat.h"
#include "projectio/ZezKeptChunks.h"

#include <cstring>

namespace
{
// The memory types the model frees these records with.
constexpr int32_t kZprProjektMemType = 7;
constexpr int32_t kZprMarkerMemType = 1;
// What a track of a virtual project holds itself: a few placeholder values, 32-bit.
constexpr int64_t kZprTrackValues = 10;
constexpr LONG kZprTrackBits = 32;

// Blocks of the model's allocator that are not zero-filled by it are cleared here.
void* ZprAllocCleared(int32_t size, int32_t type)
{
    void* block = MyGlobalAllocMemPtr(size, type);
    if (block)
        std::memset(block, 0, static_cast<size_t>(size));
    return block;
}

MarkerListEntry* ZprNewEntry(LONG kind, int64_t position, const char* name)
{
    MarkerListEntry* marker = CreateMarkerListEntry();
    if (!marker)
        return nullptr;
    marker->mle_Kind = kind;
    marker->mle_Position = position;
    marker->mle_SegmentEnd = -1;
    marker->mle_OriginalTime = -1;
    SetZezMarkerName(marker, name ? name : "");
    return marker;
}

// Appends an entry the pool could hand out; null (no memory) stays null for the caller.
MarkerListEntry* ZprAppend(MarkerListEntry* entry, ListHeader* list, LONG* count)
{
    if (entry)
        AddTailLocked(list, entry, count, -2);
    return entry;
}
} // namespace

namespace
{
ProjektInfo* ZprNewProjekt(int64_t length, LONG sampleRate, LONG kind, LONG tracks, LONG masterTrack, const char* path)
{
    char name[MAX_PATH] = "";
    char folder[MAX_PATH] = "";
    if (path)
        SplitPath(path, folder, name);
    NewProjekt request{};
    request.np_Kind = kind == PI_KIND_WAVE ? PI_KIND_WAVE : PI_KIND_ZEZ;
    request.np_Length = length;
    request.np_SampleRate = sampleRate;
    request.np_Bits = kZprTrackBits;
    request.np_Tracks = tracks < 0 ? 0 : tracks;
    request.np_MasterTrack = masterTrack;
    request.np_Tempo = 120.0;
    request.np_Name = name;
    request.np_ProjektDir = folder;
    // The file brings its own routing; the files it names exist already, and deleting the
    // project never takes them along.
    request.np_Options = NPO_NO_SPACE_CHECK | NPO_NEVER_REUSE | NPO_NO_DEFAULT_ROUTING;
    // Without a track count the caller adds the tracks one by one, its master track among them.
    if (tracks < 0)
        request.np_Options |= NPO_NO_MASTER_TRACK;
    request.np_SampleFlags = NPS_FILES_EXIST;
    request.np_ExtraFlags = NS_OPT_NO_CODING_HISTORY | NS_OPT_NO_CREATE_MESSAGE;
    if (request.np_Kind == PI_KIND_WAVE)
        request.np_Options |= NPO_NOT_LISTED; // the sample store lists it once it has tracks
    ProjektInfo* projekt = CreateProjekt(&request);
    if (!projekt)
        return nullptr;
    if (projekt->pi_Kind == PI_KIND_ZEZ)
    {
        projekt->pi_Length = length;
        // The creation gives the tracks of the request's layout the marks of left and right
        // channels of linked pairs; a file keeps no such marks, and its tracks are made like
        // the tracks added one by one (AddZezTrack): without them.
        for (ListNode* n = GetHead(&projekt->pi_Tracks); n; n = GetSucc(n))
            static_cast<SampleInfo*>(n)->si_Flags &= ~(SI_EVEN_TRACK | SI_ODD_TRACK);
    }
    projekt->pi_RangeInfo.ri_StartChannel = -1;
    return projekt;
}
} // namespace

ProjektInfo* NewZezProjekt(int64_t length, LONG sampleRate, LONG kind)
{
    return ZprNewProjekt(length, sampleRate, kind, -1, 0, nullptr);
}

ProjektInfo* NewZezProjektWithTracks(int64_t length, LONG sampleRate, LONG tracks, LONG masterTrack, const char* path)
{
    return ZprNewProjekt(length, sampleRate, PI_KIND_ZEZ, tracks, masterTrack, path);
}

ProjektInfo* NewZezSequenceRecord(int64_t length, LONG sampleRate)
{
    auto* seq = static_cast<ProjektInfo*>(ZprAllocCleared(sizeof(ProjektInfo), kZprProjektMemType));
    if (!seq)
        return nullptr;
    seq->pi_Kind = PI_KIND_ZEZ;
    seq->pi_Flags = PI_F_ZEZ;
    seq->pi_Length = length;
    seq->pi_SampleRate = sampleRate;
    seq->pi_Tempo = 120.0;
    seq->pi_Numerator = 4;
    seq->pi_Denominator = 4;
    seq->pi_TicksPerBeat = 384;
    seq->pi_StandardPitch = 440.0f;
    seq->pi_Displays = 1;
    std::strcpy(seq->pi_DataExtension, ".ZEZ");
    InitList(&seq->pi_Tracks, &seq->pi_Mode);
    InitList(&seq->pi_BlockList, &seq->pi_BlockCount);
    for (int i = 0; i < 2; ++i)
    {
        InitList(&seq->pi_Markers[i], &seq->pi_MarkerCount[i]);
        InitList(&seq->pi_Undo[i], &seq->pi_UndoCount[i]);
    }
    InitList(&seq->pi_MidiList, nullptr);
    InitList(&seq->pi_Children, &seq->pi_ChildCount);
    InitList(&seq->pi_MidiSources, &seq->pi_MidiSourceCount);
    InitList(&seq->pi_RangeList, &seq->pi_RangeCount);
    InitList(&seq->pi_DrumMaps, &seq->pi_DrumMapCount);
    seq->pi_RangeInfo.ri_StartChannel = -1;
    seq->pi_RestartPosition = -1;
    return seq;
}

void FreeZezSequenceRecord(ProjektInfo* sequence)
{
    if (!sequence)
        return;
    FreeZezOwnedRecords(sequence);
    FreeMarkerList(&sequence->pi_Markers[0], &sequence->pi_MarkerCount[0]);
    FreeMarkerList(&sequence->pi_Markers[1], &sequence->pi_MarkerCount[1]);
    ReleaseZezKeptChunks(sequence);
    MyGlobalFreeMemPtr(sequence, sizeof(ProjektInfo), kZprProjektMemType);
}

void FreeZezOwnedRecords(ProjektInfo* projekt)
{
    if (!projekt)
        return;
    FreeMarkerList(&projekt->pi_RangeList, &projekt->pi_RangeCount);
    for (char*& text : projekt->pi_InfoTexts)
    {
        if (text)
            MyFree(text, halmora::model::kMemTypeGeneral);
        text = nullptr;
    }
    if (projekt->pi_BroadcastExtension)
        MyFree(projekt->pi_BroadcastExtension, halmora::model::kMemTypeGeneral);
    projekt->pi_BroadcastExtension = nullptr;
    while (ListNode* node = RemHead_NoProtection(&projekt->pi_MidiList, nullptr, -2))
        FreeZezSequenceRecord(static_cast<ProjektInfo*>(node));
}

MarkerListEntry* AddZezMarker(ProjektInfo* projekt, int list, int64_t position, const char* name)
{
    return ZprAppend(ZprNewEntry(MLE_KIND_MARKER, position, name), &projekt->pi_Markers[list & 1],
                         &projekt->pi_MarkerCount[list & 1]);
}

MarkerListEntry* AddZezRange(ProjektInfo* projekt, int64_t start, int64_t end, const char* name)
{
    MarkerListEntry* range = ZprNewEntry(MLE_KIND_RANGE, start, name);
    if (range)
        range->mle_End = end;
    return ZprAppend(range, &projekt->pi_RangeList, &projekt->pi_RangeCount);
}

void SetZezMarkerName(MarkerListEntry* marker, const char* name)
{
    SetMarkerName(marker, name ? name : "");
}

BYTE* ZezMarkerCdExtension(MarkerListEntry* marker)
{
    if (!marker->mle_Extension)
        marker->mle_Extension =
            static_cast<MarkerExtension*>(ZprAllocCleared(ZEZ_CD_EXTENSION_SIZE, kZprMarkerMemType));
    return reinterpret_cast<BYTE*>(marker->mle_Extension);
}

char* ZezRangePath(MarkerListEntry* range)
{
    if (!range->mle_FilePath)
        range->mle_FilePath = static_cast<char*>(ZprAllocCleared(PROJEKT_PATH_SIZE, kZprMarkerMemType));
    return range->mle_FilePath;
}

SampleInfo* AddZezTrack(ProjektInfo* projekt, const char* name)
{
    NewSample request{};
    request.ns_Length = kZprTrackValues;
    request.ns_Bits = kZprTrackBits;
    request.ns_Flags = SI_KIND_MEMORY | NPS_ZEZ_TRACK;
    char fileName[MAX_PATH] = "";
    SampleInfo* track = CreateSample(projekt, &request, fileName, 1);
    if (!track)
        return nullptr;
    track->si_Projekt = projekt;
    track->si_Index = projekt->pi_Mode;
    track->si_Number = projekt->pi_Mode + 1;
    track->si_SampleRate = projekt->pi_SampleRate;
    track->si_Colour = 0xFFFFFFFF;
    SetZezTrackName(track, name);
    AddTailLocked(&projekt->pi_Tracks, track, &projekt->pi_Mode, -2);
    return track;
}

void SetZezTrackName(SampleInfo* track, const char* name)
{
    SetTrackName(track, name ? name : "");
}

void SetZezMasterTrack(ProjektInfo* projekt, SampleInfo* track)
{
    for (ListNode* n = GetHead(&projekt->pi_Tracks); n; n = GetSucc(n))
        if (ZezChannelFields* fields = FindZezChannelFields(projekt, static_cast<SampleInfo*>(n)))
            fields->flags &= ~ZEZ_CHANNEL_MASTER;
    if (track)
        ZezChannelFieldsOf(projekt, track).flags |= ZEZ_CHANNEL_MASTER;
}

bool IsZezMasterTrack(const ProjektInfo* projekt, const SampleInfo* track)
{
    if (const ZezChannelFields* fields = FindZezChannelFields(projekt, track))
        return (fields->flags & ZEZ_CHANNEL_MASTER) != 0;
    return track->si_MixerChannel && track->si_MixerChannel == projekt->pi_MasterChannel;
}

SampleInfo* GetZezMasterTrack(ProjektInfo* projekt)
{
    for (ListNode* n = GetHead(&projekt->pi_Tracks); n; n = GetSucc(n))
        if (IsZezMasterTrack(projekt, static_cast<SampleInfo*>(n)))
            return static_cast<SampleInfo*>(n);
    return nullptr;
}

PlayListEntry* AddZezObject(SampleInfo* track, int64_t start, int64_t end, int64_t sourceStart, const char* name)
{
    PlayListEntry* object = CreatePlayListEntry(__FILE__, __LINE__, PLE_KIND_OBJECT);
    if (!object)
        return nullptr;
    object->ple_Kind = PLE_KIND_OBJECT;
    object->ple_StartZeit = start;
    object->ple_EndZeit = end;
    object->ple_SavedEnd = end;
    object->ple_SourceStart = sourceStart;
    object->ple_SourceEnd = sourceStart + (end - start);
    object->ple_OriginalTime = -1;
    object->ple_RecordPos = -1;
    SetZezObjectName(object, name);
    AddTailLocked(&track->si_Objects, object, &track->si_ObjectCount, -2);
    return object;
}

void SetZezObjectName(PlayListEntry* object, const char* name)
{
    SetPlayListEntryName(object, name ? name : "");
}

void SetZezObjectSource(PlayListEntry* object, SampleInfo* sourceTrack)
{
    object->ple_SI = sourceTrack;
    object->ple_SourceProjekt = sourceTrack->si_Projekt;
    LockListAccess lock(true, 0);
    ++sourceTrack->si_Users;
}
