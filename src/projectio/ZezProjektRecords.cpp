#include "projectio/ZezProjektRecords.h"

#include "model/ExecListOps.h"
#include "projectio/ZezFormat.h"
#include "projectio/ZezKeptChunks.h"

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
    for (int i = 0; i < 2; ++i)
        ZprFreeList(&projekt->pi_Markers[i], &projekt->pi_MarkerCount[i]);
    ZprFreeList(&projekt->pi_RangeList, &projekt->pi_RangeCount);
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
    size_t n = ZprCutLength(name, LONG_NAME_SIZE - 1);
    if (n >= static_cast<size_t>(INLINE_NAME_SIZE))
    {
        if (marker->mle_Name == marker->mle_NameBuffer || !marker->mle_Name)
            marker->mle_Name = new char[LONG_NAME_SIZE];
    }
    else if (marker->mle_Name != marker->mle_NameBuffer)
    {
        delete[] marker->mle_Name;
        marker->mle_Name = marker->mle_NameBuffer;
    }
    std::memmove(marker->mle_Name, name, n);
    marker->mle_Name[n] = 0;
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
