
#include "model/projects/DiskSpace.h"
#include "model/projects/ViewRanges.h"
#include "model/projects/WaveTracks.h"
#include "model/base/ExecListOps.h"
#include "model/base/Prompts.h"
#include "model/base/Settings.h"
#include "model/base/SettingsTable.h"
#include "model/program/TempFolder.h"
#include "model/projects/ProjektClose.h"
#include "model/projects/ProjektCreate.h"
#include "model/projects/ProjektLists.h"
#include "model/projects/ProjektNames.h"
#include "model/projects/UndoProjekt.h"
#include "model/projects/WaveUndo.h"
#include "model/records/MarkerListEntry.h"
#include "model/records/NewProjekt.h"
#include "model/records/PlayListEntry.h"
#include "model/records/PoolRecords.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/store/FileNames.h"
#include "model/store/SampleMoves.h"
#include "model/store/SampleRecords.h"
#include "model/tracks/ObjectRecords.h"
#include "platform/kernel/Time.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

namespace halmora::model
{
namespace
{
constexpr UINT kWaveUndoBoxOk = 0; // MB_OK

// The operation-continue word of the undo copies: cleared when the user broke the operation
// off (Escape during the copy, "&Cancel" of the space question).
bool g_waveUndoContinue = true;

// Codes of the processing operations whose undo the user can switch off one by one.
struct WaveUndoFunctionBit
{
    int32_t code;
    uint32_t bit;
};
constexpr WaveUndoFunctionBit kWaveUndoFunctionBits[] = {
    {2, 0x2},         {3, 0x4},         {4, 0x20},        {10, 0x100},      {25, 0x10000000}, {28, 0x1},
    {30, 0x4000},     {31, 0x8000},     {32, 0x10000},    {34, 0x2000},     {35, 0x40000},    {36, 0x80000},
    {37, 0x100000},   {39, 0x400000},   {69, 0x800000},   {76, 0x2000000},  {83, 0x4000000},  {84, 0x8000000},
    {91, 0x8},        {93, 0x80000000}, {96, 0x40},
};

const char* WaveUndoActionText(const ProjektInfo* projekt, int32_t kind)
{
    switch (kind)
    {
    case kUndoKindEffect: return "Effect";
    case kUndoKindDelete: return "Delete";
    case kUndoKindPaste: return "Paste";
    case kUndoKindDeclick:
        if (projekt->pi_StateWord & 0x800)
            return "Declick Left";
        if (projekt->pi_StateWord & 0x1000)
            return "Declick Right";
        return "Declicker";
    case kUndoKindDrawWave: return "Draw Wave";
    case kUndoKindNova: return "Nova";
    default: return "Undo Action";
    }
}

// The history list; a record made outside the project creation starts it here.
ListHeader* WaveUndoList(ProjektInfo* projekt)
{
    if (!projekt->pi_WaveUndo.lh_Head)
        InitList(&projekt->pi_WaveUndo, &projekt->pi_WaveUndoCount);
    return &projekt->pi_WaveUndo;
}

// Closes an undo project without saving; its files go with it.
void WaveUndoCloseProjekt(ProjektInfo* undo)
{
    if (!undo || !IsProjekt(undo))
        return;
    undo->pi_DrawLock |= PI_DL_UNDO_STEP;
    CloseProjekt(undo, 1);
}

void WaveUndoFreeEntry(PlayListEntry* entry)
{
    ProjektInfo* undo = entry->ple_SourceProjekt;
    entry->ple_SourceProjekt = nullptr;
    entry->ple_SI = nullptr;
    FreePlayListEntry(entry, 0);
    WaveUndoCloseProjekt(undo);
}

void WaveUndoDropRedoEntries(ProjektInfo* projekt)
{
    int32_t drop = projekt->pi_WaveUndoPosition + (projekt->pi_WaveUndoAction == kWaveUndoActionUndo ? 1 : 0);
    drop = std::min(drop, projekt->pi_WaveUndoCount);
    for (int32_t i = 0; i < drop; ++i)
        if (auto* entry = static_cast<PlayListEntry*>(RemHeadLocked(WaveUndoList(projekt), &projekt->pi_WaveUndoCount, 0)))
            WaveUndoFreeEntry(entry);
    projekt->pi_WaveUndoPosition = 0;
}

// 1 when a folder for the undo file was found (the request points at it), 0 when the operation
// goes on without undo or stops (g_waveUndoContinue says which).
int32_t WaveUndoSpaceFor(NewProjekt& request, char* folder)
{
    for (;;)
    {
        const int32_t check = model::CheckDiskSpaceForLength(nullptr, &request, 1, 0);
        if (check == 1)
            return 1;
        if (check == 0)
        {
            g_waveUndoContinue = false;
            return 0;
        }
        const int32_t answer = ShowTextDialog(
            "Not enough free disk space to build the Undo file for your Wave Project.\nShould I build the Undo "
            "file on an other hard disk partition ?",
            "C&ontinue", "&Cancel", "Other &Directory", 0, 0, nullptr);
        if (answer == 1)
        {
            g_waveUndoContinue = true;
            return 0;
        }
        if (answer != 5)
        {
            g_waveUndoContinue = false;
            return 0;
        }
        char chosenFolder[MAX_PATH] = "";
        char chosenName[MAX_PATH] = "";
        char chosen[MAX_PATH] = "";
        if (!FileRequesterDialog(1101, chosenFolder, chosenName, "", 0, nullptr, chosen, "Path for temporary files...")
            || !chosen[0])
        {
            g_waveUndoContinue = false;
            return 0;
        }
        char chosenDir[MAX_PATH];
        std::snprintf(chosenDir, sizeof chosenDir, "%s", chosen);
        if (char* slash = std::strrchr(chosenDir, '/'))
            slash[1] = '\0';
        SetTempFolderRoot(chosenDir);
        const char* temp = GetTempFolder();
        if (!temp[0])
        {
            g_waveUndoContinue = false;
            return 0;
        }
        std::snprintf(folder, MAX_PATH, "%s", temp);
        request.np_ProjektDir = folder;
    }
}

void WaveUndoMoveList(ListHeader* from, LONG* fromCount, std::vector<ListNode*>& out)
{
    while (ListNode* node = RemHeadLocked(from, fromCount, 0))
        out.push_back(node);
}

// Both projects' track lengths follow `frames` (new values are silent).
int32_t WaveUndoResize(ProjektInfo* projekt, int64_t frames)
{
    const int64_t old = projekt->pi_Length;
    for (SampleInfo* track : WaveTracks(projekt))
    {
        if (!SetSampleSize(track, frames * track->si_Channels, 1, 0, 0))
            return 0;
        if (frames > old)
            model::WriteSilence(track, old * track->si_Channels, (frames - old) * track->si_Channels, 0, 0, 0);
    }
    projekt->pi_Length = frames;
    return 1;
}

// Moves every track's frames [from, from + count) to `to` (both directions), never cancelled:
// a half-moved tail could not be repaired.
void WaveUndoMoveTail(ProjektInfo* projekt, int64_t from, int64_t to, int64_t count)
{
    if (count <= 0 || from == to)
        return;
    for (SampleInfo* track : WaveTracks(projekt))
    {
        const int64_t f = track->si_Channels;
        if (to < from)
            model::CopySampleData(track, track, from * f, to * f, count * f, 32968, 0);
        else
            model::MoveSampleDataBackward(track, track, from * f, to * f, count * f, 32968, 0);
    }
}
} // namespace

int32_t PhysicalUndoLevels()
{
    return model::Settings().physicalUndoLevels();
}

int32_t UndoFlags() { return static_cast<int32_t>(model::Settings().undoFlags()); }

bool UndoStepCancelled() { return !g_waveUndoContinue; }

int32_t IsUndoEnabledFor(const ProjektInfo*, int32_t operation)
{
    if (operation == 15 || operation == 16 || operation == 17 || operation == 24)
        return 1;
    if (!(UndoFlags() & kUndoFlagWave))
        return 0;
    const auto functions = model::Settings().undoFunctionFlags();
    for (const auto& f : kWaveUndoFunctionBits)
        if (f.code == operation)
            return (functions & f.bit) ? 1 : 0;
    return 1;
}

void MakeUndoFileName(const ProjektInfo* projekt, char* output)
{
    char title[MAX_PATH];
    std::snprintf(title, sizeof title, "%s", projekt ? projekt->pi_Name : "");
    RemoveFileExtension(title, nullptr);
    if (char* slash = std::strrchr(title, '/'))
        std::memmove(title, slash + 1, std::strlen(slash + 1) + 1);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::snprintf(output, MAX_PATH, "%.200s_%02d_%02d_%02d_%02d_%02d_%02d_%03d", title, local.tm_mon + 1,
                  local.tm_mday, local.tm_year % 100, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(GetTickCount() % 1000));
}

namespace
{
bool g_waveUndoOfLinked = false;
}

ProjektInfo* CreateUndoStepOfLinked(ProjektInfo* projekt, int64_t saveStart, int64_t saveEnd, int32_t kind,
                                    int32_t operation)
{
    g_waveUndoOfLinked = true;
    ProjektInfo* undo = CreateUndoStep(projekt, saveStart, saveEnd, saveStart, saveEnd, kind, operation, 1);
    g_waveUndoOfLinked = false;
    return undo;
}

ProjektInfo* CreateUndoStep(ProjektInfo* projekt, int64_t saveStart, int64_t saveEnd, int64_t entryStart,
                            int64_t entryEnd, int32_t kind, int32_t operation, int32_t progress)
{
    g_waveUndoContinue = true;
    if (!projekt || projekt->pi_Kind != PI_KIND_WAVE || !IsUndoEnabledFor(projekt, operation))
        return nullptr;
    if (kind != kUndoKindDeclick && !g_waveUndoOfLinked && FindProjektByLinked(projekt))
        return nullptr;
    auto* first = static_cast<SampleInfo*>(GetHead(&projekt->pi_Tracks));
    WaveUndoDropRedoEntries(projekt);
    if (!first)
        return nullptr;

    saveStart = std::clamp<int64_t>(saveStart, 0, projekt->pi_Length);
    saveEnd = std::clamp<int64_t>(saveEnd, saveStart, projekt->pi_Length);
    DWORD flags = first->si_Flags & 0x3FFF;
    if ((flags & SI_MEM_RAM) && (UndoFlags() & kUndoFlagRamAsDisk))
        flags = (flags & ~DWORD{0x3}) | SI_FILE;
    const bool disk = (flags & SI_FILE) != 0;
    // The undo file is always new: never a kind that opens an existing file.
    flags = (flags & ~SI_KIND_MASK) | (disk ? (SI_KIND_NEW_FILE | SI_WAVE_FILE) : SI_KIND_MEMORY);

    char name[MAX_PATH];
    MakeUndoFileName(projekt, name);
    std::strncat(name, disk ? ".HDP" : ".rap", sizeof name - std::strlen(name) - 1);
    char folder[MAX_PATH];
    std::snprintf(folder, sizeof folder, "%s", GetTempFolder());
    if (!folder[0])
        return nullptr;

    NewProjekt request{};
    request.np_Kind = PI_KIND_WAVE;
    request.np_Length = saveEnd - saveStart;
    request.np_Tracks = projekt->pi_Mode;
    request.np_Bits = first->si_Bits;
    request.np_SampleFlags = flags;
    request.np_SampleRate = projekt->pi_SampleRate;
    request.np_Tempo = projekt->pi_Tempo;
    request.np_TicksPerBeat = projekt->pi_TicksPerBeat;
    request.np_Options = NPO_NEVER_REUSE | NPO_NO_SPACE_CHECK | NPO_NO_OVERVIEW;
    request.np_Name = name;
    request.np_ProjektDir = folder;
    if (!WaveUndoSpaceFor(request, folder))
        return nullptr;

    ProjektInfo* undo = CreateProjekt(&request);
    if (!undo)
        return nullptr;
    undo->pi_DrawLock |= PI_DL_UNDO_STEP;
    undo->pi_WaveUndoKind = kind;
    undo->pi_Displays = 1;
    undo->pi_ActivePane = 0;
    undo->pi_DrawMode = projekt->pi_DrawMode;
    undo->pi_ViewWord = projekt->pi_ViewWord;
    undo->pi_SampleRate = projekt->pi_SampleRate;

    const std::vector<SampleInfo*> source = WaveTracks(projekt);
    const std::vector<SampleInfo*> target = WaveTracks(undo);
    bool ok = source.size() == target.size();
    for (size_t i = 0; ok && i < source.size(); ++i)
    {
        const int64_t f = source[i]->si_Channels;
        ok = model::CopySampleData(source[i], target[i], f * saveStart, 0, f * (saveEnd - saveStart), 176, progress) != 0;
    }
    if (!ok || !model::EditNotCancelled())
    {
        g_waveUndoContinue = false;
        WaveUndoCloseProjekt(undo);
        return nullptr;
    }

    if (projekt->pi_WaveUndoCount >= PhysicalUndoLevels())
        if (auto* oldest = static_cast<PlayListEntry*>(RemTailLocked(WaveUndoList(projekt), &projekt->pi_WaveUndoCount, 0)))
            WaveUndoFreeEntry(oldest);

    if (PlayListEntry* entry = CreatePlayListEntry(__FILE__, __LINE__, 0))
    {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char label[64];
        std::snprintf(label, sizeof label, "%s\t%02d:%02d:%02d", WaveUndoActionText(projekt, kind), local.tm_hour,
                      local.tm_min, local.tm_sec);
        SetPlayListEntryName(entry, label);
        entry->ple_StartZeit = entryStart;
        entry->ple_EndZeit = entryEnd;
        // The entry names its undo project, not a track: it holds no use count of the audio.
        entry->ple_SI = nullptr;
        entry->ple_SourceProjekt = undo;
        entry->ple_SourceStart = 0;
        entry->ple_SourceEnd = saveEnd - saveStart;
        AddHeadLocked(WaveUndoList(projekt), entry, &projekt->pi_WaveUndoCount, 0);
    }

    undo->pi_RangeInfo = projekt->pi_RangeInfo;
    model::CopyMarkersPlain(undo, projekt, 0, projekt->pi_Length);
    projekt->pi_WaveUndoAction = kWaveUndoActionRecorded;
    return undo;
}

PlayListEntry* GetWaveUndoEntry(ProjektInfo* projekt, int32_t index)
{
    if (!projekt || index < 0)
        return nullptr;
    ListNode* node = GetHead(WaveUndoList(projekt));
    for (int32_t i = 0; node && i < index; ++i)
        node = GetSucc(node);
    return static_cast<PlayListEntry*>(node);
}

ProjektInfo* GetWaveUndoProjekt(const PlayListEntry* entry) { return entry ? entry->ple_SourceProjekt : nullptr; }

int32_t UndoLastStep(ProjektInfo* projekt, int32_t silent)
{
    if (!projekt || projekt->pi_WaveUndoCount == 0)
    {
        if (!silent)
            MessageBoxId(21284, kWaveUndoBoxOk);
        return 0;
    }
    int32_t position = projekt->pi_WaveUndoPosition;
    if (projekt->pi_WaveUndoAction != kWaveUndoActionRedo && projekt->pi_WaveUndoAction != kWaveUndoActionRecorded)
        ++position;
    if (position >= projekt->pi_WaveUndoCount)
    {
        if (!silent)
            MessageBoxId(21284, kWaveUndoBoxOk);
        return 0;
    }
    projekt->pi_WaveUndoPosition = position;
    RestoreUndoStep(projekt, GetWaveUndoEntry(projekt, position), 1);
    projekt->pi_WaveUndoAction = kWaveUndoActionUndo;
    return 1;
}

int32_t RedoLastStep(ProjektInfo* projekt, int32_t silent)
{
    if (!projekt || projekt->pi_WaveUndoCount == 0)
    {
        if (!silent)
            MessageBoxId(21283, kWaveUndoBoxOk);
        return 0;
    }
    int32_t position = projekt->pi_WaveUndoPosition;
    if (projekt->pi_WaveUndoAction != kWaveUndoActionUndo)
    {
        if (position == 0)
        {
            if (!silent)
                MessageBoxId(21283, kWaveUndoBoxOk);
            return 0;
        }
        --position;
    }
    projekt->pi_WaveUndoPosition = position;
    RestoreUndoStep(projekt, GetWaveUndoEntry(projekt, position), 2);
    projekt->pi_WaveUndoAction = kWaveUndoActionRedo;
    return 1;
}

void RestoreUndoStep(ProjektInfo* projekt, PlayListEntry* entry, int32_t direction)
{
    ProjektInfo* undo = GetWaveUndoProjekt(entry);
    if (!projekt || !entry || !undo || !IsProjekt(undo))
        return;
    // A restore always runs to its end: a tail moved half-way could not be repaired.
    model::SetEditNotCancelled(true);
    const int64_t L = projekt->pi_Length;
    const int64_t S = entry->ple_StartZeit;
    const int64_t E = entry->ple_EndZeit - entry->ple_StartZeit;
    const int64_t U = entry->ple_SourceEnd - entry->ple_SourceStart;
    const int32_t kind = undo->pi_WaveUndoKind;
    const bool remove = (kind == kUndoKindPaste && direction == 1) || (kind == kUndoKindDelete && direction == 2);
    const bool reinsert = (kind == kUndoKindDelete && direction == 1) || (kind == kUndoKindPaste && direction == 2);
    projekt->pi_PathFlags &= ~PI_P_UNDO_CLEARED;

    if (remove)
    {
        WaveUndoMoveTail(projekt, S + U, S, L - S - U);
        for (SampleInfo* track : WaveTracks(projekt))
            if (!SetSampleSize(track, (L - U) * track->si_Channels, 1, 0, 0))
                return;
        projekt->pi_Length = L - U;
    }
    else if (reinsert)
    {
        for (SampleInfo* track : WaveTracks(projekt))
            if (!SetSampleSize(track, (L + U) * track->si_Channels, 1, 0, 0))
                return;
        projekt->pi_Length = L + U;
        WaveUndoMoveTail(projekt, S, S + U, L - S);
        const std::vector<SampleInfo*> from = WaveTracks(undo);
        const std::vector<SampleInfo*> to = WaveTracks(projekt);
        for (size_t i = 0; i < from.size() && i < to.size(); ++i)
            model::CopySampleData(from[i], to[i], 0, S * to[i]->si_Channels, undo->pi_Length * from[i]->si_Channels,
                           32968, 0);
    }
    else if (kind != kUndoKindEffect || U == E)
    {
        if (undo->pi_Length > 0)
            SwapProjectRange(undo, projekt, 0, S, undo->pi_Length, E);
    }
    else if (direction == 1 && U < E)
    {
        if (!WaveUndoResize(undo, E))
            return;
        SwapProjectRange(undo, projekt, 0, S, U, E);
        WaveUndoMoveTail(projekt, S + E, S + U, L - S - E);
        WaveUndoResize(projekt, L + U - E);
    }
    else if (direction == 1)
    {
        if (!WaveUndoResize(projekt, L + U - E))
            return;
        WaveUndoMoveTail(projekt, S + E, S + U, L - S - E);
        SwapProjectRange(undo, projekt, 0, S, U, E);
        WaveUndoResize(undo, E);
    }
    else if (U < E)
    {
        if (!WaveUndoResize(projekt, L + E - U))
            return;
        WaveUndoMoveTail(projekt, S + U, S + E, L - S - U);
        SwapProjectRange(undo, projekt, 0, S, E, U);
        WaveUndoResize(undo, U);
    }
    else
    {
        if (!WaveUndoResize(undo, U))
            return;
        SwapProjectRange(undo, projekt, 0, S, E, U);
        WaveUndoMoveTail(projekt, S + U, S + E, L - S - U);
        WaveUndoResize(projekt, L + E - U);
    }
    ExchangeUndoState(projekt, undo);
    ClampViewStatesToLength(projekt);
}

void FreeUndoList(ProjektInfo* projekt)
{
    if (!projekt)
        return;
    while (auto* entry = static_cast<PlayListEntry*>(RemHeadLocked(WaveUndoList(projekt), &projekt->pi_WaveUndoCount, 0)))
        WaveUndoFreeEntry(entry);
    projekt->pi_WaveUndoCount = 0;
    projekt->pi_WaveUndoPosition = 0;
}

void RollBackUndoStep(ProjektInfo* projekt)
{
    auto* entry = projekt ? static_cast<PlayListEntry*>(GetHead(WaveUndoList(projekt))) : nullptr;
    if (!entry)
        return;
    RestoreUndoStep(projekt, entry, 1);
    RemoveLocked(entry, &projekt->pi_WaveUndoCount, 0);
    WaveUndoFreeEntry(entry);
    projekt->pi_WaveUndoPosition = 0;
    projekt->pi_WaveUndoAction = projekt->pi_WaveUndoCount ? kWaveUndoActionRecorded : kWaveUndoActionNone;
}

int32_t ClearWaveUndo(ProjektInfo* projekt)
{
    FreeUndoList(projekt);
    return 1;
}

void ExchangeUndoState(ProjektInfo* projekt, ProjektInfo* undo)
{
    std::swap(projekt->pi_RangeInfo, undo->pi_RangeInfo);
    for (int32_t list = 0; list < 2; ++list)
    {
        std::vector<ListNode*> mine;
        std::vector<ListNode*> theirs;
        WaveUndoMoveList(&projekt->pi_Markers[list], &projekt->pi_MarkerCount[list], mine);
        WaveUndoMoveList(&undo->pi_Markers[list], &undo->pi_MarkerCount[list], theirs);
        for (ListNode* node : theirs)
            AddTailLocked(&projekt->pi_Markers[list], node, &projekt->pi_MarkerCount[list], 0);
        for (ListNode* node : mine)
            AddTailLocked(&undo->pi_Markers[list], node, &undo->pi_MarkerCount[list], 0);
    }
    std::swap(projekt->pi_SampleRate, undo->pi_SampleRate);
    for (SampleInfo* track : WaveTracks(projekt))
        track->si_SampleRate = projekt->pi_SampleRate;
    for (SampleInfo* track : WaveTracks(undo))
        track->si_SampleRate = undo->pi_SampleRate;
}

void SwapProjectRange(ProjektInfo* first, ProjektInfo* second, int64_t firstStart, int64_t secondStart,
                      int64_t firstLength, int64_t secondLength)
{
    const std::vector<SampleInfo*> a = WaveTracks(first);
    const std::vector<SampleInfo*> b = WaveTracks(second);
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    {
        const int64_t fa = a[i]->si_Channels;
        const int64_t fb = b[i]->si_Channels;
        const int64_t lengthA = firstLength * fa;
        const int64_t lengthB = secondLength * fb;
        const int64_t common = std::min(lengthA, lengthB);
        model::SwapSampleData(a[i], b[i], firstStart * fa, secondStart * fb, common);
        if (lengthA > lengthB)
            model::CopySampleData(a[i], b[i], firstStart * fa + common, secondStart * fb + common, lengthA - common, 21303, 0);
        else if (lengthB > lengthA)
            model::CopySampleData(b[i], a[i], secondStart * fb + common, firstStart * fa + common, lengthB - common, 21303, 0);
        std::swap(a[i]->si_Bits, b[i]->si_Bits);
    }
}
} // namespace halmora::model
