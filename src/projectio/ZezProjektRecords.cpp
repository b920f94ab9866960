#include "projectio/ZezProjektRecords.h"

#include "model/ExecListOps.h"
#include "projectio/ZezFormat.h"
#include "projectio/ZezKeptChunks.h"

#include <cstdlib>
#include <cstring>

namespace
{
// Cuts a UTF-8 text to at most max bytes without splitting a character.
size_t ZprCutLength(const char* text, size_t max)
{
    size_t n = std::strlen(text);
    if (n <= max)
        return n;
    while (max > 0 && (static_cast<unsigned char>(text[max]) & 0xC0) == 0x80)
        --max;
    return max;
}

void ZprFreeMarker(MarkerListEntry* marker)
{
    if (marker->mle_Name && marker->mle_Name != marker->mle_NameBuffer)
        delete[] marker->mle_Name;
    delete[] reinterpret_cast<BYTE*>(marker->mle_Extension);
    delete[] marker->mle_FilePath;
    delete marker;
}

void ZprFreeObject(PlayListEntry* object)
{
    if (object->ple_Name && object->ple_Name != object->ple_NameBuffer)
        delete[] object->ple_Name;
    delete object;
}

void ZprFreeTrack(SampleInfo* track)
{
    while (ListNode* node = RemHead_NoProtection(&track->si_Objects, &track->si_ObjectCount, -2))
        ZprFreeObject(static_cast<PlayListEntry*>(node));
    delete[] track->si_Name;
    std::free(track->si_Lanes); // the lane table lives on the C heap
    delete track;
}

// Sets a name that lives in an inline buffer when it fits, else in a LONG_NAME_SIZE buffer.
void ZprSetName(char*& field, char* inlineBuffer, const char* name)
{
    size_t n = ZprCutLength(name ? name : "", LONG_NAME_SIZE - 1);
    if (n >= static_cast<size_t>(INLINE_NAME_SIZE))
    {
        if (field == inlineBuffer || !field)
            field = new char[LONG_NAME_SIZE];
    }
    else if (field != inlineBuffer)
    {
        delete[] field;
        field = inlineBuffer;
    }
    std::memmove(field, name ? name : "", n);
    field[n] = 0;
}

void ZprFreeList(ListHeader* list, LONG* count)
{
    while (ListNode* node = RemHead_NoProtection(list, count, -2))
        ZprFreeMarker(static_cast<MarkerListEntry*>(node));
}

MarkerListEntry* ZprNewEntry(LONG kind, int64_t position, const char* name)
{
    auto* marker = new MarkerListEntry{};
    marker->mle_Kind = kind;
    marker->mle_Position = position;
    marker->mle_SegmentEnd = -1;
    marker->mle_OriginalTime = -1;
    marker->mle_Name = marker->mle_NameBuffer;
    SetZezMarkerName(marker, name ? name : "");
    return marker;
}
} // namespace

ProjektInfo* NewZezProjekt(int64_t length, LONG sampleRate)
{
    auto* projekt = new ProjektInfo{};
    projekt->pi_Kind = PI_KIND_ZEZ;
    projekt->pi_Flags = PI_F_ZEZ;
    projekt->pi_Length = length;
    projekt->pi_SampleRate = sampleRate;
    projekt->pi_Tempo = 120.0;
    projekt->pi_Numerator = 4;
    projekt->pi_Denominator = 4;
    projekt->pi_TicksPerBeat = 384;
    projekt->pi_StandardPitch = 440.0f;
    projekt->pi_Displays = 1;
    std::strcpy(projekt->pi_DataExtension, ".ZEZ");
    InitList(&projekt->pi_Tracks, &projekt->pi_Mode);
    InitList(&projekt->pi_BlockList, &projekt->pi_BlockCount);
    for (int i = 0; i < 2; ++i)
    {
        InitList(&projekt->pi_Markers[i], &projekt->pi_MarkerCount[i]);
        InitList(&projekt->pi_Undo[i], &projekt->pi_UndoCount[i]);
    }
    InitList(&projekt->pi_MidiList, nullptr);
    InitList(&projekt->pi_Children, &projekt->pi_ChildCount);
    InitList(&projekt->pi_MidiSources, &projekt->pi_MidiSourceCount);
    InitList(&projekt->pi_RangeList, &projekt->pi_RangeCount);
    projekt->pi_RangeInfo.ri_StartChannel = -1;
    projekt->pi_RestartPosition = -1;
    return projekt;
}

void FreeZezProjekt(ProjektInfo* projekt)
{
    if (!projekt)
        return;
    while (ListNode* node = RemHead_NoProtection(&projekt->pi_Tracks, &projekt->pi_Mode, -2))
        ZprFreeTrack(static_cast<SampleInfo*>(node));
    for (int i = 0; i < 2; ++i)
        ZprFreeList(&projekt->pi_Markers[i], &projekt->pi_MarkerCount[i]);
    ZprFreeList(&projekt->pi_RangeList, &projekt->pi_RangeCount);
    for (char*& text : projekt->pi_InfoTexts)
        delete[] text;
    delete[] static_cast<BYTE*>(projekt->pi_BroadcastExtension);
    while (ListNode* node = RemHead_NoProtection(&projekt->pi_MidiList, nullptr, -2))
        FreeZezProjekt(static_cast<ProjektInfo*>(node)); // embedded MIDI sequences
    ReleaseZezKeptChunks(projekt);
    delete projekt;
}

MarkerListEntry* AddZezMarker(ProjektInfo* projekt, int list, int64_t position, const char* name)
{
    MarkerListEntry* marker = ZprNewEntry(MLE_KIND_MARKER, position, name);
    AddTailLocked(&projekt->pi_Markers[list & 1], marker, &projekt->pi_MarkerCount[list & 1], -2);
    return marker;
}

MarkerListEntry* AddZezRange(ProjektInfo* projekt, int64_t start, int64_t end, const char* name)
{
    MarkerListEntry* range = ZprNewEntry(MLE_KIND_RANGE, start, name);
    range->mle_End = end;
    AddTailLocked(&projekt->pi_RangeList, range, &projekt->pi_RangeCount, -2);
    return range;
}

void SetZezMarkerName(MarkerListEntry* marker, const char* name)
{
    ZprSetName(marker->mle_Name, marker->mle_NameBuffer, name);
}

BYTE* ZezMarkerCdExtension(MarkerListEntry* marker)
{
    if (!marker->mle_Extension)
        marker->mle_Extension = reinterpret_cast<MarkerExtension*>(new BYTE[ZEZ_CD_EXTENSION_SIZE]{});
    return reinterpret_cast<BYTE*>(marker->mle_Extension);
}

char* ZezRangePath(MarkerListEntry* range)
{
    if (!range->mle_FilePath)
        range->mle_FilePath = new char[PROJEKT_PATH_SIZE]{};
    return range->mle_FilePath;
}

SampleInfo* AddZezTrack(ProjektInfo* projekt, const char* name)
{
    auto* track = new SampleInfo{};
    InitList(&track->si_BlockList, &track->si_Blocks);
    InitList(&track->si_Objects, &track->si_ObjectCount);
    InitList(&track->si_CurvePoints, &track->si_CurvePointCount);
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
    size_t n = ZprCutLength(name ? name : "", LONG_NAME_SIZE - 1);
    delete[] track->si_Name;
    track->si_Name = new char[n + 4]{};
    std::memcpy(track->si_Name, name ? name : "", n);
}

void SetZezMasterTrack(ProjektInfo* projekt, SampleInfo* track)
{
    ZezKeptChunksFor(projekt).masterTrack = track;
}

SampleInfo* GetZezMasterTrack(ProjektInfo* projekt)
{
    const ZezKeptState* kept = FindZezKeptChunks(projekt);
    return kept ? static_cast<SampleInfo*>(const_cast<void*>(kept->masterTrack)) : nullptr;
}

PlayListEntry* AddZezObject(SampleInfo* track, int64_t start, int64_t end, int64_t sourceStart, const char* name)
{
    auto* object = new PlayListEntry{};
    object->ple_Kind = PLE_KIND_OBJECT;
    object->ple_RefCount = 1;
    object->ple_StartZeit = start;
    object->ple_EndZeit = end;
    object->ple_SavedEnd = end;
    object->ple_SourceStart = sourceStart;
    object->ple_SourceEnd = sourceStart + (end - start);
    object->ple_LowerLimit = -30000;
    object->ple_UpperLimit = 30000;
    object->ple_Colour = 0xFFFFFF;
    object->ple_Volume = 65535;
    object->ple_Gain = 65535;
    object->ple_RecordTrack = -1;
    object->ple_StretchFactor = 1.0f;
    object->ple_Handles = PLE_H_DEFAULT;
    object->ple_CurrentCurveId = -1;
    object->ple_ShortSetting = 32767;
    object->ple_OriginalTime = -1;
    object->ple_RecordPos = -1;
    object->ple_Name = object->ple_NameBuffer;
    InitList(&object->ple_Curves, &object->ple_CurveCount);
    SetZezObjectName(object, name);
    AddTailLocked(&track->si_Objects, object, &track->si_ObjectCount, -2);
    return object;
}

void SetZezObjectName(PlayListEntry* object, const char* name)
{
    ZprSetName(object->ple_Name, object->ple_NameBuffer, name);
}
