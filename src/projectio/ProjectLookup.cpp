#include "projectio/ProjectLookup.h"

#include "model/base/ExecListOps.h"
#include "model/base/Prompts.h"
#include "model/program/TempFolder.h"
#include "model/projects/ProjektClose.h"
#include "model/projects/ProjektCreate.h"
#include "model/projects/ProjektLists.h"
#include "model/records/NewProjekt.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "model/seams/ArrangerServices.h"
#include "model/store/FileLayer.h"
#include "model/store/FileNames.h"
#include "platform/files/Mmio.h"
#include "projectio/FileTypeCheck.h"
#include "projectio/ProjectFileUtils.h"

#include <cstdio>
#include <cstring>

namespace
{
// A file of a track (or of its overview levels) of an open project.
bool LookupFileInUse(const std::string& path)
{
    if (!g_ProjectStore)
        return false;
    for (const CountedList* list : {&g_ProjectStore->sb_Projekts, &g_ProjectStore->sb_PLProjekts})
        for (ListNode* p = GetHead(&list->cl_List); p; p = GetSucc(p))
            for (ListNode* t = GetHead(&static_cast<ProjektInfo*>(p)->pi_Tracks); t; t = GetSucc(t))
                for (auto* s = static_cast<SampleInfo*>(t); s; s = s->si_Linked)
                    if (s->si_Extension && path == s->si_Extension->ext_FileName)
                        return true;
    return false;
}

bool LookupExists(const std::string& path)
{
    DWORD attributes = 0;
    return !path.empty() && GetFileAttributesChecked(path.c_str(), &attributes) == 0;
}

// 1 deleted or not there; 0 when it exists and could not go (or an open project uses it).
int32_t LookupDelete(const std::string& path, int32_t recycle)
{
    if (!LookupExists(path))
        return 1;
    if (LookupFileInUse(path))
        return 0;
    return DeleteFileChecked(path.c_str(), 0, recycle) ? 1 : 0;
}

// The split parts of a long wave (".W01" on) while they exist, then both overview files.
void LookupDeletePartsAndOverviews(const std::string& file, int32_t recycle, uint32_t flags)
{
    for (int32_t part = 1; part <= 16; ++part)
    {
        char partName[MAX_PATH];
        char extension[16];
        MakeSplitWaveName(file.c_str(), part, partName, extension);
        if (!LookupExists(partName))
            break;
        LookupDelete(partName, recycle);
    }
    for (bool family : {true, false})
    {
        char overview[MAX_PATH];
        std::snprintf(overview, sizeof overview, "%s", file.c_str());
        SetOverviewFileExtensionFamily(overview, flags, family);
        if (overview[0] && file != overview)
            LookupDelete(overview, recycle);
    }
}

// The tracks and the first channel's file a hidden wave project names; 0 tracks when it is none.
int32_t LookupHiddenProject(const std::string& path, std::string* firstChannel)
{
    char name[MAX_PATH];
    std::snprintf(name, sizeof name, "%s", path.c_str());
    HMMIO file = mmioOpenA(name, nullptr, MMIO_READ);
    if (!file)
        return 0;
    const int64_t tracks = ReadProjectFileHeader(name, file, PFH_TRACKS, nullptr);
    mmioClose(file, 0);
    *firstChannel = GetRememberedSearchPath();
    return tracks > 0 && tracks <= 64 ? static_cast<int32_t>(tracks) : 0;
}
} // namespace

ProjektInfo* CreateClipProjekt(ProjektInfo* source, int64_t length, int32_t trackCount, int32_t clipKind)
{
    if (!source || source->pi_Kind != PI_KIND_WAVE)
        return nullptr;
    if (ProjektInfo* old = FindClipProjekt(PI_KIND_WAVE, clipKind))
    {
        CloseProjektAndDeleteTemp(old);
        if (FindClipProjekt(PI_KIND_WAVE, clipKind) == old && IsProjekt(old))
        {
            MessageBoxText("Old clip can't be closed!", 0);
            return nullptr;
        }
    }
    auto* first = static_cast<SampleInfo*>(GetHead(&source->pi_Tracks));
    char folder[MAX_PATH];
    std::snprintf(folder, sizeof folder, "%s", GetTempFolder());
    if (!first || !folder[0])
        return nullptr;
    DWORD flags = first->si_Flags & 0x3FFF;
    const bool disk = (flags & SI_FILE) != 0;
    // Always a file of its own, never one opened in place.
    flags = (flags & ~SI_KIND_MASK) | (disk ? (SI_KIND_NEW_FILE | SI_WAVE_FILE) : SI_KIND_MEMORY);
    char name[MAX_PATH];
    std::snprintf(name, sizeof name, "%s%s", kWaveClipName, disk ? ".HDP" : ".rap");
    NewProjekt request{};
    request.np_Kind = PI_KIND_WAVE;
    request.np_Length = length;
    request.np_Tracks = trackCount > 0 ? trackCount : source->pi_Mode;
    request.np_Bits = first->si_Bits;
    request.np_SampleFlags = flags;
    request.np_SampleRate = source->pi_SampleRate;
    request.np_Tempo = source->pi_Tempo;
    request.np_Options = NPO_NEVER_REUSE | NPO_NO_OVERVIEW;
    request.np_Name = name;
    request.np_ProjektDir = folder;
    ProjektInfo* clip = CreateProjekt(&request);
    if (!clip)
        return nullptr;
    clip->pi_Displays = 1;
    clip->pi_ActivePane = 0;
    clip->pi_DrawMode = source->pi_DrawMode;
    clip->pi_SampleRate = source->pi_SampleRate;
    // A clip is never saved as a project of the user's: its files go when it closes.
    clip->pi_DrawLock |= PI_DL_UNDO_STEP;
    clip->pi_RangeInfo = RangeInfo{};
    clip->pi_RangeInfo.ri_StartChannel = -1;
    return clip;
}

int32_t DeleteSampleFileWithCompanions(const char* path, int32_t recycle, int32_t channelFiles)
{
    if (!path || !path[0] || !LookupExists(path))
        return 0;
    const std::string file = path;
    const size_t slash = file.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
    const uint32_t kindFlags = GetFormatFlagsByExtension(path);
    std::string stored;
    const int32_t tracks = IsHiddenSampleExtension(path) ? LookupHiddenProject(file, &stored) : 0;
    if (tracks > 0)
    {
        for (int32_t channel = 0; channel < tracks; ++channel)
        {
            std::string channelFile;
            if (channel == 0 && !stored.empty())
            {
                // A stored name is taken by its last component only: a project file never steers a
                // deletion out of its own folder.
                const size_t cut = stored.find_last_of("/\\");
                const std::string base = cut == std::string::npos ? stored : stored.substr(cut + 1);
                if (!base.empty() && base != "." && base != "..")
                    channelFile = folder + base;
            }
            if (channelFile.empty())
            {
                char built[MAX_PATH];
                BuildChannelFileName(path, channel, built, 0x20, tracks);
                channelFile = built;
            }
            if (channelFile.empty() || channelFile == file)
                continue;
            if (!LookupDelete(channelFile, recycle))
                return 0;
            LookupDeletePartsAndOverviews(channelFile, recycle, kindFlags);
        }
        LookupDeletePartsAndOverviews(file, recycle, kindFlags);
        return LookupDelete(file, recycle);
    }
    if (!LookupDelete(file, recycle))
        return 0;
    char hidden[MAX_PATH];
    std::snprintf(hidden, sizeof hidden, "%s", path);
    SetFileExtensionHxP(hidden, kindFlags);
    if (hidden[0] && file != hidden)
        LookupDelete(hidden, recycle);
    LookupDeletePartsAndOverviews(file, recycle, kindFlags);
    if (channelFiles)
    {
        char title[MAX_PATH];
        RemoveFileExtension(title, path);
        for (int32_t n = 1; n <= 9; ++n)
        {
            char channel[MAX_PATH];
            std::snprintf(channel, sizeof channel, "%.240s_ch%03d.wav", title, n);
            char hiddenChannel[MAX_PATH];
            std::snprintf(hiddenChannel, sizeof hiddenChannel, "%s", channel);
            SetFileExtensionHxP(hiddenChannel, kindFlags);
            LookupDelete(hiddenChannel, recycle);
            LookupDeletePartsAndOverviews(channel, recycle, kindFlags);
        }
    }
    return 1;
}
