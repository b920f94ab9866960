#include "model/projects/ProjektNames.h"
#include "model/projects/MixerSlots.h"

#include "model/base/ExecListOps.h"
#include "model/base/Memory.h"
#include "model/base/seams/PlaybackServices.h"
#include "model/program/CurrentProject.h"
#include "model/projects/ProjektLists.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "model/records/StorePools.h"
#include "model/seams/ArrangerServices.h"
#include "model/seams/DockingServices.h"
#include "model/store/FileNames.h"
#include "model/store/SampleStoreSeams.h"
#include "formats/BitResolution.h"
#include "formats/ReaderDispatch.h"
#include "model/store/seams/RecordingServices.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <strings.h>

namespace
{
char g_ProjektNameBuffer[MAX_PATH];
DWORD g_ObjectMouseMode = 0;
DWORD g_WaveMouseMode = 0;

constexpr int32_t kProjektCurveMemType = 7;
constexpr DWORD kReaderRightFromSecondFile = 0x40;

SampleInfo* NamesFirstTrack(const ProjektInfo* projekt)
{
    if (projekt->pi_Mode <= 0)
        return nullptr;
    const ListNode* head = projekt->pi_Tracks.lh_Head;
    return head && head->ln_Succ ? static_cast<SampleInfo*>(const_cast<ListNode*>(head)) : nullptr;
}

// Splits at the last separator and the last dot of the name part.
void NamesSplit(const std::string& path, std::string* folder, std::string* title, std::string* extension)
{
    const size_t sep = path.find_last_of("/\\");
    const size_t nameStart = sep == std::string::npos ? (path.size() > 1 && path[1] == ':' ? 2 : 0) : sep + 1;
    const std::string name = path.substr(nameStart);
    const size_t dot = name.find_last_of('.');
    if (folder)
        *folder = path.substr(0, nameStart);
    if (title)
        *title = dot == std::string::npos ? name : name.substr(0, dot);
    if (extension)
        *extension = dot == std::string::npos ? std::string() : name.substr(dot);
}

// A split-channel project names itself after its first channel file without "_chNNN".
std::string NamesStripChannel(const std::string& path)
{
    std::string folder, title, extension;
    NamesSplit(path, &folder, &title, &extension);
    const std::string withoutExtension = folder + title;
    if (withoutExtension.size() > 6 && title.size() >= 6 &&
        strncasecmp(title.c_str() + title.size() - 6, "_ch", 3) == 0)
        return withoutExtension.substr(0, withoutExtension.size() - 6) + extension;
    return path;
}

std::string NamesPairSuffix(const std::string& path)
{
    std::string folder, title, extension;
    NamesSplit(path, &folder, &title, &extension);
    const bool left = !title.empty() && (title.back() == 'L' || title.back() == 'l');
    return folder + title + (left ? " + R" : " + Right") + extension;
}

std::string NamesFilePath(ProjektInfo* projekt, bool stripChannel, bool pairSuffix)
{
    if (!projekt)
        return {};
    if (projekt->pi_Flags & PI_F_WAVE_VIEW)
        if (ProjektInfo* linked = GetLinkedProjekt(projekt))
            projekt = linked;
    if (projekt->pi_Kind == PI_KIND_WAVE)
    {
        const SampleInfo* first = NamesFirstTrack(projekt);
        if (first && first->si_Extension)
        {
            const SiExtension* ext = first->si_Extension;
            const std::string path = ext->ext_FileName;
            if (stripChannel && (first->si_Flags & SI_SPLIT_CHANNELS))
                return NamesStripChannel(path);
            if (pairSuffix && ext->ext_Reader && ext->ext_ReaderType == 0 &&
                (GetReaderFormatFlags(ext->ext_Reader) & kReaderRightFromSecondFile))
                return NamesPairSuffix(path);
            return path;
        }
    }
    char joined[MAX_PATH];
    JoinPath(projekt->pi_Folder, projekt->pi_Name, joined);
    return joined;
}

const char* NamesToShared(const std::string& text)
{
    std::snprintf(g_ProjektNameBuffer, sizeof g_ProjektNameBuffer, "%s", text.c_str());
    return g_ProjektNameBuffer;
}

int32_t NamesCopyOut(const std::string& text, char* buffer, int32_t size)
{
    if (!buffer || size <= 0)
        return 0;
    std::snprintf(buffer, static_cast<size_t>(size), "%s", text.c_str());
    return *buffer ? 1 : 0;
}

int32_t NamesHeaderIndex(int32_t index, uint32_t kind, int32_t subIndex)
{
    switch (kind & 0xFF)
    {
    case 1: return index >= 0 && index < 4 ? index : -1;
    case 2: return index >= 0 && index < 4 ? 4 + index : -1;
    case 5: return index >= 0 && index < 6 && subIndex >= 0 && subIndex < 3 ? 8 + 3 * index + subIndex : -1;
    case 0: return index >= 0 && index < 20 ? 26 + index : -1;
    default: return -1;
    }
}
} // namespace

const char* GetProjektFileName(ProjektInfo* projekt, int32_t stripChannel, int32_t pairSuffix)
{
    return NamesToShared(NamesFilePath(projekt, stripChannel != 0, pairSuffix != 0));
}

int32_t GetProjektFilePath(ProjektInfo* projekt, char* buffer, int32_t size, int32_t stripChannel)
{
    return NamesCopyOut(NamesFilePath(projekt, stripChannel != 0, false), buffer, size);
}

const char* GetProjektDisplayName(ProjektInfo* projekt, int32_t stripChannel, int32_t pairSuffix)
{
    std::string title, extension;
    NamesSplit(NamesFilePath(projekt, stripChannel != 0, pairSuffix != 0), nullptr, &title, &extension);
    return NamesToShared(title + extension);
}

int32_t CopyProjektShortName(ProjektInfo* projekt, char* buffer, int32_t size)
{
    std::string title, extension;
    NamesSplit(NamesFilePath(projekt, false, false), nullptr, &title, &extension);
    return NamesCopyOut(title + extension, buffer, size);
}

int32_t CopyProjektFolder(ProjektInfo* projekt, char* buffer, int32_t size)
{
    std::string folder;
    NamesSplit(NamesFilePath(projekt, false, false), &folder, nullptr, nullptr);
    return NamesCopyOut(folder, buffer, size);
}

ProjektInfo* GetLinkedProjekt(const ProjektInfo* projekt)
{
    if (!projekt || !IsProjekt(projekt->pi_Linked))
        return nullptr;
    return projekt->pi_Linked;
}

int32_t GetLinkedViewFilePath(const ProjektInfo* zez, char* buffer)
{
    ProjektInfo* linked = GetLinkedProjekt(zez);
    if (!linked || !buffer)
        return 0;
    std::string title;
    NamesSplit(NamesFilePath(linked, false, false), nullptr, &title, nullptr);
    auto folderFn = halmora::model::Seams().projectFilesFolder;
    const char* folder = folderFn ? folderFn() : "";
    char path[MAX_PATH];
    JoinPath(folder, (title + ".ZEZ").c_str(), path);
    std::snprintf(buffer, MAX_PATH, "%s", path);
    return *buffer ? 1 : 0;
}

ProjektInfo* FindProjektByLinked(const ProjektInfo* projekt)
{
    if (!g_ProjectStore || !IsProjekt(projekt))
        return nullptr;
    const CountedList& zezs = g_ProjectStore->sb_PLProjekts;
    const ListNode* node = zezs.cl_List.lh_Head;
    for (int32_t i = 0; node && node->ln_Succ && i < zezs.cl_Count; ++i, node = node->ln_Succ)
    {
        auto* zez = static_cast<ProjektInfo*>(const_cast<ListNode*>(node));
        if (zez->pi_Linked == projekt)
            return zez;
    }
    return nullptr;
}

int32_t GetLinkedProjektWaveFormat(const ProjektInfo* zez, SampleFormatBlock* format)
{
    const ProjektInfo* linked = GetLinkedProjekt(zez);
    if (!linked || !format)
        return 0;
    const SampleInfo* first = NamesFirstTrack(linked);
    if (!first)
        return 0;
    const int32_t bits = GetSampleBitResolution(const_cast<SampleInfo*>(first), nullptr);
    // 32-bit values in 4-byte slots are the floating-point samples of the store.
    const bool isFloat = first->si_ValueSize == 4 && bits == 32;
    format->wFormatTag = static_cast<WORD>(isFloat ? 3 : 1);
    format->nChannels = static_cast<WORD>(linked->pi_Mode);
    format->nSamplesPerSec = static_cast<DWORD>(first->si_SampleRate ? first->si_SampleRate : linked->pi_SampleRate);
    format->wBitsPerSample = static_cast<WORD>(bits);
    return 1;
}

ProjektInfo* GetFirstChildProjekt(const ProjektInfo* zez)
{
    if (!zez || zez->pi_ChildCount <= 0)
        return nullptr;
    const ListNode* head = zez->pi_Children.lh_Head;
    return head && head->ln_Succ ? static_cast<ProjektInfo*>(const_cast<ListNode*>(head)) : nullptr;
}

ProjektInfo* GetNewestUndoStep(const ProjektInfo* projekt, int32_t listIndex)
{
    if (!projekt || listIndex < 0 || listIndex > 1 || projekt->pi_UndoCount[listIndex] <= 0)
        return nullptr;
    const ListNode* head = projekt->pi_Undo[listIndex].lh_Head;
    return head && head->ln_Succ ? static_cast<ProjektInfo*>(const_cast<ListNode*>(head)) : nullptr;
}

ProjektCurveBlock* GetProjektCurveBlock(ProjektInfo* projekt, int32_t create)
{
    if (!projekt)
        return nullptr;
    if (projekt->pi_CurveBlock || !create)
        return projekt->pi_CurveBlock;
    void* memory = MyGlobalAllocMemPtr(static_cast<int32_t>(sizeof(ProjektCurveBlock)), kProjektCurveMemType);
    if (!memory)
        return nullptr;
    std::memset(memory, 0, sizeof(ProjektCurveBlock));
    auto* block = static_cast<ProjektCurveBlock*>(memory);
    for (AutomationCurve& header : block->pcb_Headers)
    {
        InitList(&header.ac_Points, &header.ac_PointCount);
        header.ac_LinkCount = 1;
    }
    block->pcb_Position = -1;
    InitList(&block->pcb_List, nullptr);
    projekt->pi_CurveBlock = block;
    return block;
}

AutomationCurve* GetProjektCurve(ProjektInfo* projekt, int32_t index, uint32_t kind, int32_t subIndex)
{
    const int32_t at = NamesHeaderIndex(index, kind, subIndex);
    if (at < 0)
        return nullptr;
    ProjektCurveBlock* block = GetProjektCurveBlock(projekt, (kind & kCurveKindCreate) ? 1 : 0);
    return block ? &block->pcb_Headers[at] : nullptr;
}

void FreeProjektCurveBlock(ProjektInfo* projekt)
{
    if (!projekt || !projekt->pi_CurveBlock)
        return;
    ProjektCurveBlock* block = projekt->pi_CurveBlock;
    for (AutomationCurve& header : block->pcb_Headers)
        if (header.ac_PointCount > 0)
            ReleaseCurvePoints(&header, 0);
    delete block->pcb_Mixer;
    block->pcb_Mixer = nullptr;
    MyGlobalFreeMemPtr(block, static_cast<int32_t>(sizeof(ProjektCurveBlock)), kProjektCurveMemType);
    projekt->pi_CurveBlock = nullptr;
}

DWORD GetObjectMouseMode() { return g_ObjectMouseMode; }
DWORD GetWaveMouseMode() { return g_WaveMouseMode; }
void SetObjectMouseMode(DWORD mode) { g_ObjectMouseMode = mode; }
void SetWaveMouseMode(DWORD mode) { g_WaveMouseMode = mode; }

DWORD GetProjektFlags(const ProjektInfo* projekt)
{
    const DWORD objectMode = g_ObjectMouseMode;
    const DWORD waveMode = g_WaveMouseMode;
    if (!projekt)
        return objectMode;
    if (halmora::seams::Arranger().zoomKeyHeldInArranger())
        return 512;
    if (halmora::seams::IsRecording())
        return 128;
    const auto waveRule = [&] { return objectMode == 512 ? DWORD{512} : (objectMode & 0x80) | waveMode; };
    if (projekt->pi_Kind != PI_KIND_ZEZ)
        return waveRule();
    if (projekt->pi_Flags & PI_F_WAVE_VIEW)
        return objectMode == 32 || objectMode == 64 || objectMode == 512 ? objectMode : waveRule();
    if ((waveMode == 8 || waveMode == 0x10000) && !(objectMode & 0x280))
        return waveMode;
    return objectMode;
}

void ActivateProjekt(ProjektInfo* projekt, int32_t flags)
{
    if (!IsProjektOrPLProjekt(projekt))
        return;
    if (projekt->pi_Doc)
        halmora::seams::Docking().bringDocumentToFront(projekt, (flags & kActivateFocus) != 0);
    if (flags & kActivateCurrent)
        SetCurrentProject(projekt);
    if (flags & kActivateMixer)
        halmora::seams::Playback().refreshMixer(projekt);
}

ProjektMixerSlots* GetProjektMixerSlots(ProjektInfo* projekt, bool create)
{
    ProjektCurveBlock* block = GetProjektCurveBlock(projekt, create ? 1 : 0);
    if (!block)
        return nullptr;
    if (!block->pcb_Mixer && create)
        block->pcb_Mixer = new (std::nothrow) ProjektMixerSlots;
    return block->pcb_Mixer;
}
