// The project reader's import parts: a RAM wave project file (".rap") as a project, the records
// of a hidden wave-project file (".HDP") carried onto the wave project opened over its audio, an
// objects file into a multitrack project, and a legacy sample file as a wave project.
#include "projectio/WaveFileLoadSteps.h"

#include "model/base/ChangeChannel.h"
#include "model/base/ExecListOps.h"
#include "model/base/Prompts.h"
#include "model/projects/ProjektClose.h"
#include "model/projects/ProjektCreate.h"
#include "model/records/NewProjekt.h"
#include "model/records/PlayListEntry.h"
#include "model/records/PoolRecords.h"
#include "model/records/ProjectStore.h"
#include "model/records/SampleInfo.h"
#include "model/store/FileLayer.h"
#include "model/store/VPointer.h"
#include "model/store/seams/ProjectLength.h"
#include "osal/ProgramText.h"
#include "projectio/FileTypeCheck.h"
#include "projectio/WaveFileLoad.h"
#include "projectio/WaveProjectFile.h"
#include "projectio/ZezFile.h"
#include "projectio/ZezKeptChunks.h"
#include "projectio/ZezSettings.h"
#include "projectio/ZezSourceFiles.h"
#include "model/tracks/ObjectOrder.h"
#include "model/tempo/ObjectGeometry.h"
#include "arranger/model/ObjectLookup.h"
#include "arranger/model/TrackQueries.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Named, not anonymous: the unity build joins this file with others of the library.
namespace wave_project_import
{
constexpr uint64_t kObjectsFileLoadFlags = 0x40000020;
constexpr DWORD kRapRequestFlagsMask = 0xE0;

std::string WithExtension(const std::string& path, const char* extension)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    const std::string base = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(0, dot) : path;
    return base + extension;
}

void SplitPath(const std::string& path, std::string* folder, std::string* name)
{
    const size_t slash = path.rfind('/');
    *folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    *name = path.substr(folder->size());
}

int64_t FileSize(const char* path)
{
    struct stat st;
    return path && stat(path, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : -1;
}

template <typename Count> void MoveEntries(ListHeader* from, Count* fromCount, ListHeader* into, Count* intoCount)
{
    while (ListNode* node = RemHeadLocked(from, fromCount, -2))
        AddTailLocked(into, node, intoCount, -2);
}

SampleInfo* TrackAt(ProjektInfo* projekt, int32_t index)
{
    ListNode* n = projekt ? GetHead(&projekt->pi_Tracks) : nullptr;
    for (int32_t i = 0; n && i < index; ++i)
        n = GetSucc(n);
    return static_cast<SampleInfo*>(n);
}

// The mono sample-format code in which a RAM project's memory keeps values of these bits (8-bit
// memory is signed, as the file's "data" chunk holds it).
int32_t MemoryCodeOfBits(LONG bits)
{
    switch (bits)
    {
    case 8: return SFC_S8_MONO;
    case 16: return SFC_PCM16_MONO;
    case 32: return SFC_FLOAT_MONO;
    default: return 0;
    }
}
} // namespace wave_project_import

namespace halmora::projectio::detail
{
void ReplaceWaveProjectRecords(ProjektInfo* into, ProjektInfo* from)
{
    using namespace wave_project_import;
    if (!into || !from || into == from)
        return;
    // The project file is what the user saved last: its markers and ranges replace what the
    // audio file's own chunks gave, so that a save and a reopen give back the same lists.
    FreeMarkerList(&into->pi_RangeList, &into->pi_RangeCount);
    MoveEntries(&from->pi_RangeList, &from->pi_RangeCount, &into->pi_RangeList, &into->pi_RangeCount);
    for (int list = 0; list < 2; ++list)
    {
        FreeMarkerList(&into->pi_Markers[list], &into->pi_MarkerCount[list]);
        MoveEntries(&from->pi_Markers[list], &from->pi_MarkerCount[list], &into->pi_Markers[list],
                    &into->pi_MarkerCount[list]);
    }
    for (int field = 0; field < ZEZ_INFO_FIELDS; ++field)
        if (const char* text = GetZezProjectText(from, field); text && *text)
            SetZezProjectText(into, field, text);
    // The chunks kept for the next save (settings, views, broadcast and the rest) go along.
    // What the target keeps of its own tracks stays.
    if (ZezKeptState* kept = FindZezKeptChunks(from))
    {
        ZezKeptState& target = ZezKeptChunksFor(into);
        target.haveHeader = kept->haveHeader;
        target.header = kept->header;
        target.chunks = std::move(kept->chunks);
        target.isrc = std::move(kept->isrc); // by marker, and the markers moved
        target.tocTexts[0] = std::move(kept->tocTexts[0]);
        target.tocTexts[1] = std::move(kept->tocTexts[1]);
        if (kept->views)
            target.views = std::move(kept->views);
        ReleaseZezKeptChunks(from);
    }
}

bool ReadHiddenWaveProjectRecords(ProjektInfo* projekt, const char* hiddenPath)
{
    if (!projekt || !hiddenPath)
        return false;
    WaveProjectFileContent content;
    ProjektInfo* read = LoadWaveProjectFile(hiddenPath, &content);
    if (!read)
        return false;
    const bool hidden = content.type == FT_HIDDEN_WAVE_PROJECT;
    if (hidden)
        ReplaceWaveProjectRecords(projekt, read);
    DeleteProjekt(read);
    return hidden;
}

ProjektInfo* ReadRamWaveProjectFile(const char* path)
{
    using namespace wave_project_import;
    AssertImportThread();
    if (!path || !*path)
        return nullptr;
    WaveProjectFileContent content;
    ProjektInfo* read = LoadWaveProjectFile(path, &content);
    if (!read)
        return nullptr;
    const WaveProjectHeader& h = content.header;
    LONG bits = h.wh_RealBits > 0 ? h.wh_RealBits : h.wh_Bits;
    if (bits == 24)
        bits = 32; // 24-bit material is kept as float
    const int32_t code = MemoryCodeOfBits(bits);
    const bool stereo = h.wh_Tracks == 2;
    // The audio of every channel must be in the file before any memory is taken for it.
    int64_t have = 0;
    for (const std::vector<BYTE>& audio : content.audio)
        have += static_cast<int64_t>(audio.size());
    const int64_t frameBytes = (bits / 8) * (stereo ? 2 : 1);
    const bool complete = content.type == FT_RAM_WAVE_PROJECT && code != 0 && h.wh_SampleRate > 0 && h.wh_Length > 0
                          && h.wh_Tracks >= 1 && h.wh_Tracks <= 2
                          && static_cast<int32_t>(content.audio.size()) == h.wh_Tracks && h.wh_Length <= have / frameBytes;
    if (!complete)
    {
        DeleteProjekt(read);
        return nullptr;
    }

    std::string folder, name;
    SplitPath(path, &folder, &name);
    std::vector<char> nameBuffer(name.begin(), name.end());
    nameBuffer.push_back(0);
    std::vector<char> folderBuffer(folder.begin(), folder.end());
    folderBuffer.push_back(0);
    NewProjekt request{};
    request.np_Length = h.wh_Length;
    request.np_Bits = bits;
    request.np_Tracks = 1;
    request.np_Kind = PI_KIND_WAVE;
    request.np_SampleRate = h.wh_SampleRate;
    request.np_Tempo = 120.0;
    request.np_TicksPerBeat = 384;
    request.np_Options = NPO_NEVER_REUSE;
    request.np_SampleFlags = (h.wh_StorageFlags & kRapRequestFlagsMask) | LFP_FLAGS_RAM | (stereo ? LFP_FLAGS_STEREO : 0);
    request.np_Name = nameBuffer.data();
    request.np_ProjektDir = folderBuffer.data();
    ProjektInfo* projekt = CreateNewProject(&request);
    if (!projekt)
    {
        DeleteProjekt(read);
        return nullptr;
    }
    // The file's tracks follow each other in the "data" chunk, each as the project keeps it.
    bool ok = projekt->pi_Mode == h.wh_Tracks;
    int32_t index = 0;
    for (ListNode* n = GetHead(&projekt->pi_Tracks); ok && n; n = GetSucc(n), ++index)
    {
        auto* track = static_cast<SampleInfo*>(n);
        const std::vector<BYTE>& audio = content.audio[static_cast<size_t>(index)];
        const int64_t values = track->si_Length;
        ok = track->si_Bits == bits && values >= 0 && values <= static_cast<int64_t>(audio.size()) / (bits / 8);
        VPointer* vp = ok && values > 0 ? CreateSamplePointer(track, 0, VP_WRITE, __FILE__, __LINE__, 1) : nullptr;
        if (ok && values > 0 && !vp)
            ok = false;
        if (vp)
        {
            WriteConvertedValues(vp, code, audio.data(), values);
            FreeVPointer(vp, __FILE__, __LINE__);
        }
    }
    if (!ok)
    {
        DeleteProjekt(projekt);
        DeleteProjekt(read);
        return nullptr;
    }
    ReplaceWaveProjectRecords(projekt, read);
    DeleteProjekt(read);
    projekt->pi_Displays = 1;
    projekt->pi_ActivePane = 0;
    projekt->pi_Changes = 0;
    BuildProjektOverviews(projekt);
    return projekt;
}

ProjektInfo* LoadObjectsFileIntoZez(ProjektInfo* zez, const char* path, int64_t position)
{
    using namespace wave_project_import;
    AssertImportThread();
    if (!zez || zez->pi_Kind != PI_KIND_ZEZ || (zez->pi_Flags & PI_F_WAVE_VIEW) || !path)
        return nullptr;
    // The object-file mark of every open project starts over: the file table of this file
    // numbers its own sources.
    if (g_ProjectStore)
        for (ListNode* n = g_ProjectStore->sb_Projekts.cl_List.lh_Head; n && n->ln_Succ; n = n->ln_Succ)
            static_cast<ProjektInfo*>(n)->pi_LoadIndex = -1;
    ProjektInfo* read = LoadZez(path, kObjectsFileLoadFlags, nullptr);
    if (!read)
        return nullptr;
    int32_t trackIndex = ::GetCurrentTrackIndex(zez);
    if (position < 0)
    {
        // Without a position: the range start, on the track where the range starts.
        const RangeInfo& range = zez->pi_RangeInfo;
        position = std::max<int64_t>(0, std::min(range.ri_Left, range.ri_Right));
        if (range.ri_StartChannel >= 0)
            trackIndex = range.ri_StartChannel;
    }
    trackIndex = std::clamp<int32_t>(trackIndex, 0, std::max<LONG>(zez->pi_Mode - 1, 0));
    SampleInfo* target = TrackAt(zez, trackIndex);
    if (!target)
    {
        DeleteProjekt(read);
        return nullptr;
    }
    ZezKeptState* kept = FindZezKeptChunks(read);
    int64_t end = 0;
    for (ListNode* t = GetHead(&read->pi_Tracks); t; t = GetSucc(t))
    {
        auto* from = static_cast<SampleInfo*>(t);
        while (ListNode* node = GetHead(&from->si_Objects))
        {
            auto* object = static_cast<PlayListEntry*>(node);
            RemoveLocked(node, &from->si_ObjectCount, -2);
            // Each object starts at the position, keeping its length; it comes deselected and
            // out of any group.
            object->ple_Flags &= ~(PLE_F_SELECTED | PLE_F_SELECTION_SHOWN);
            object->ple_GroupNumber = 0;
            ::InsertObjectSorted(object, target);
            ::ShiftObject(object, position - object->ple_StartZeit, 0, zez);
            end = std::max(end, object->ple_EndZeit);
            if (kept)
                if (auto it = kept->records.find(node); it != kept->records.end())
                {
                    ZezKeptChunksFor(zez).records[node] = std::move(it->second);
                    kept->records.erase(it);
                }
        }
    }
    ::SortTrackObjects(target);
    DeleteProjekt(read);
    // An object past the end lengthens the project to it and one second more.
    if (end > zez->pi_Length)
        halmora::seams::SetProjectLength(zez, end + zez->pi_SampleRate);
    halmora::model::PostChange(halmora::model::Change::OfView(zez, halmora::model::kViewArrangement));
    return zez;
}

ProjektInfo* OpenLegacySampleFileAsProjekt(const char* path, int32_t readOnly)
{
    using namespace wave_project_import;
    AssertImportThread();
    if (!path || !*path)
        return nullptr;
    // The legacy file describes the audio of the wave of the same title beside it.
    const std::string wave = WithExtension(path, ".wav");
    if (ProjektInfo* open = FindProjektByName(wave.c_str()))
        return open; // taken as it stands: it may hold changes not saved yet
    const int64_t legacySize = FileSize(path);
    std::string why;
    ProjektInfo* projekt = FileSize(wave.c_str()) > 0 && IsRiffWave(wave.c_str()) ? ::OpenWaveFileAsProjekt(wave.c_str(), &why)
                                                                                 : nullptr;
    if (!projekt)
    {
        if (!(GetProgramState() & kStateSilent))
            MessageBoxText(GetProgramText(21270, "Wrong file format!"), 0);
        return nullptr;
    }
    // The legacy ranges and markers replace what the wave's own chunks gave.
    FreeMarkerList(&projekt->pi_RangeList, &projekt->pi_RangeCount);
    for (int list = 0; list < 2; ++list)
        FreeMarkerList(&projekt->pi_Markers[list], &projekt->pi_MarkerCount[list]);
    ReadLegacySampleChunks(projekt, path, legacySize);
    // Write access is tested without writing into the user's files.
    if (readOnly || access(path, W_OK) != 0 || access(wave.c_str(), W_OK) != 0)
        projekt->pi_Flags |= PI_F_READ_ONLY | PI_F_READ_ONLY2;
    projekt->pi_Changes = 0;
    return projekt;
}
} // namespace halmora::projectio::detail
