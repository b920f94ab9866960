#include "edit/ChannelOps.h"

#include "model/projects/DiskSpace.h"
#include "model/projects/WaveTracks.h"
#include "model/base/Prompts.h"
#include "model/projects/ProjektClose.h"
#include "model/projects/ProjektCreate.h"
#include "model/projects/UndoProjekt.h"
#include "model/records/NewProjekt.h"
#include "model/records/ProjectStore.h"
#include "model/store/SampleMoves.h"
#include "model/store/VPointer.h"
#include "osal/ProgramPaths.h"
#include "model/projects/WaveProjektCommit.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <sys/stat.h>

namespace halmora::edit
{
namespace
{
constexpr UINT kChannelOpsBoxOk = 0;

// Two pointers walked value by value; freed with the scope.
struct ChannelOpsPointer
{
    VPointer* vp = nullptr;
    ChannelOpsPointer(SampleInfo* si, int64_t position, DWORD access)
        : vp(si ? CreateSamplePointer(si, position, access, __FILE__, __LINE__, 0) : nullptr)
    {
    }
    ~ChannelOpsPointer()
    {
        if (vp)
            FreeVPointer(vp, __FILE__, __LINE__);
    }
};

void ChannelOpsMove(VPointer* from, VPointer* to)
{
    std::memcpy(to->vp_Current, from->vp_Current, static_cast<size_t>(from->vp_Format));
    AdvanceVPointer(from);
    AdvanceVPointer(to);
}

bool ChannelOpsFileExists(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0;
}

bool ChannelOpsNameOpen(const std::string& folder, const std::string& name)
{
    if (!g_ProjectStore)
        return false;
    for (ListNode* n = GetHead(&g_ProjectStore->sb_Projekts.cl_List); n; n = GetSucc(n))
    {
        const auto* p = static_cast<ProjektInfo*>(n);
        if (strcasecmp(p->pi_Name, name.c_str()) == 0 && folder == p->pi_Folder)
            return true;
    }
    return false;
}

// "<title><suffix>.<ext>", numbered from 1 while an open project or a file has the name: a new
// project never takes over a file it did not make.
std::string ChannelOpsFreeName(const std::string& folder, const std::string& title, const char* suffix, const char* ext)
{
    std::string name = title + suffix + "." + ext;
    for (int32_t n = 1; n < 100000 && (ChannelOpsNameOpen(folder, name) || ChannelOpsFileExists(folder + name)); ++n)
        name = title + suffix + std::to_string(n) + "." + ext;
    return name;
}

std::string ChannelOpsTitle(const ProjektInfo* p)
{
    std::string title = p->pi_Name;
    const size_t dot = title.find_last_of('.');
    if (dot != std::string::npos)
        title.erase(dot);
    return title;
}

// The chosen file as folder and name with the project extension; false when cancelled.
bool ChannelOpsAsk(UINT titleId, std::string& folder, std::string& name, bool ram)
{
    char dir[MAX_PATH];
    char file[MAX_PATH];
    char chosen[MAX_PATH] = "";
    std::snprintf(dir, sizeof dir, "%s", folder.c_str());
    std::snprintf(file, sizeof file, "%s", name.c_str());
    const char* filter = ram ? "RAM-Wave-Projects (*.rap)|*.rap|All Files (*.*)|*.*||"
                             : "Wave files (*.wav)|*.wav|All Files (*.*)|*.*||";
    if (!FileRequester(titleId, dir, file, filter, kFileRequestSave | kFileRequestAskOverwrite, nullptr, chosen,
                       nullptr, ram ? ".rap" : ".wav")
        || !chosen[0])
        return false;
    std::string path = chosen;
    const size_t slash = path.find_last_of('/');
    folder = slash == std::string::npos ? folder : path.substr(0, slash + 1);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    name = (dot == std::string::npos ? name : name.substr(0, dot)) + (ram ? ".rap" : ".HDP");
    return true;
}

// The folder and name of a new channel project: the given path, or a free name in the project
// folder setting (asked for when askNames is set). False when the user cancelled.
bool ChannelOpsTargetName(ProjektInfo* projekt, const char* path, const std::string& title, const char* suffix,
                          bool ram, int32_t askNames, UINT askId, std::string& folder, std::string& name)
{
    folder = GetProgramPathStatic(28, projekt);
    if (folder.empty())
        folder = projekt->pi_Folder;
    if (folder.back() != '/')
        folder += '/';
    if (path && path[0])
    {
        const std::string given = path;
        const size_t slash = given.find_last_of('/');
        folder = slash == std::string::npos ? folder : given.substr(0, slash + 1);
        name = slash == std::string::npos ? given : given.substr(slash + 1);
        return true;
    }
    name = ChannelOpsFreeName(folder, title, suffix, ram ? "rap" : "HDP");
    return !askNames || ChannelOpsAsk(askId, folder, name, ram);
}

ProjektInfo* ChannelOpsCreate(ProjektInfo* source, const std::string& folder, const std::string& name, int64_t length,
                              DWORD flags)
{
    auto* first = static_cast<SampleInfo*>(GetHead(&source->pi_Tracks));
    NewProjekt request{};
    request.np_Kind = PI_KIND_WAVE;
    request.np_Tracks = 1;
    request.np_Length = length;
    request.np_Bits = first ? first->si_Bits : 16;
    request.np_SampleFlags = flags | 0x10000;
    request.np_SampleRate = source->pi_SampleRate;
    request.np_Tempo = source->pi_Tempo;
    request.np_Options = NPO_NEVER_REUSE;
    char dir[MAX_PATH];
    char file[MAX_PATH];
    std::snprintf(dir, sizeof dir, "%s", folder.c_str());
    std::snprintf(file, sizeof file, "%s", name.c_str());
    request.np_Name = file;
    request.np_ProjektDir = dir;
    if (model::CheckDiskSpaceForLength(source, &request, 1, 1) == 0)
        return nullptr;
    return CreateNewProject(&request);
}

void ChannelOpsDiscard(ProjektInfo* p)
{
    if (!p)
        return;
    p->pi_DrawLock |= PI_DL_UNDO_STEP;
    CloseProjekt(p, 1);
}
} // namespace

void SwapInterleavedChannels(SampleInfo* track, int64_t frameStart, int64_t frames)
{
    if (!track || frames < 1)
        return;
    ChannelOpsPointer p(track, frameStart * 2, VP_READ | VP_WRITE | VP_DERIVED);
    if (!p.vp)
        return;
    const size_t size = static_cast<size_t>(p.vp->vp_Format);
    for (int64_t i = 0; i < frames && model::EditNotCancelled(); ++i)
    {
        BYTE* a = p.vp->vp_Current;
        BYTE keep[4];
        std::memcpy(keep, a, size);
        AdvanceVPointer(p.vp);
        BYTE* b = p.vp->vp_Current;
        std::memcpy(a, b, size);
        std::memcpy(b, keep, size);
        if (i + 1 < frames)
            AdvanceVPointer(p.vp);
    }
}

void SwapTrackPair(SampleInfo* first, SampleInfo* second, int64_t start, int64_t count)
{
    model::SwapSampleData(first, second, start, start, count);
}

void SplitStereoSamples(SampleInfo* stereo, SampleInfo* left, SampleInfo* right, int64_t frameStart, int64_t frames)
{
    if (frames < 1)
        return;
    ChannelOpsPointer in(stereo, frameStart * 2, VP_READ);
    ChannelOpsPointer l(left, 0, VP_WRITE | VP_DERIVED);
    ChannelOpsPointer r(right, 0, VP_WRITE | VP_DERIVED);
    if (!in.vp || !l.vp || !r.vp || in.vp->vp_Format != l.vp->vp_Format || in.vp->vp_Format != r.vp->vp_Format)
        return;
    for (int64_t i = 0; i < frames && model::EditNotCancelled(); ++i)
    {
        ChannelOpsMove(in.vp, l.vp);
        ChannelOpsMove(in.vp, r.vp);
    }
}

void InterleaveMonoSamples(SampleInfo* left, SampleInfo* right, SampleInfo* stereo, int64_t leftStart,
                           int64_t rightStart, int64_t leftCount, int64_t rightCount)
{
    if (leftCount < 1 && rightCount < 1)
        return;
    ChannelOpsPointer l(leftCount > 0 ? left : nullptr, leftStart, VP_READ);
    ChannelOpsPointer r(rightCount > 0 ? right : nullptr, rightStart, VP_READ);
    ChannelOpsPointer out(stereo, 0, VP_WRITE | VP_DERIVED);
    if (!out.vp)
        return;
    const size_t size = static_cast<size_t>(out.vp->vp_Format);
    const int64_t frames = std::max(leftCount, rightCount);
    for (int64_t i = 0; i < frames && model::EditNotCancelled(); ++i)
    {
        if (i < leftCount && l.vp)
            ChannelOpsMove(l.vp, out.vp);
        else
        {
            std::memset(out.vp->vp_Current, 0, size);
            AdvanceVPointer(out.vp);
        }
        if (i < rightCount && r.vp)
            ChannelOpsMove(r.vp, out.vp);
        else
        {
            std::memset(out.vp->vp_Current, 0, size);
            AdvanceVPointer(out.vp);
        }
    }
}

int32_t SwitchChannels(ProjektInfo* projekt, int64_t start, int64_t end)
{
    if (!projekt || start >= end)
    {
        MessageBoxText("No range marked!", kChannelOpsBoxOk);
        return 0;
    }
    const std::vector<SampleInfo*> tracks = model::WaveTracks(projekt);
    model::SetEditNotCancelled(true);
    if (!tracks.empty() && tracks[0]->si_Channels == 2)
        SwapInterleavedChannels(tracks[0], start, end - start);
    else if (tracks.size() == 2)
        SwapTrackPair(tracks[0], tracks[1], start, end - start);
    else
        MessageBoxText("This function is not available for mono audio material.", kChannelOpsBoxOk);
    model::SetEditNotCancelled(true);
    ++projekt->pi_Changes;
    CommitWaveProjektEdit(projekt);
    return 1;
}

int32_t SplitChannelsToMonoProjects(ProjektInfo* projekt, int64_t start, int64_t end, int32_t askNames, int32_t ram,
                                    ProjektInfo** leftOut, ProjektInfo** rightOut)
{
    if (projekt && projekt->pi_Kind == PI_KIND_ZEZ)
        return SplitSelectedStereoObjects(projekt);
    if (!projekt || projekt->pi_Kind != PI_KIND_WAVE || end <= start)
        return 0;
    const std::vector<SampleInfo*> tracks = model::WaveTracks(projekt);
    if (tracks.empty() || tracks[0]->si_Channels != 2)
    {
        MessageBoxText("Cannot split Channels in a mono project!", kChannelOpsBoxOk);
        return 0;
    }
    std::string folder = GetProgramPathStatic(27, projekt);
    if (folder.empty())
        folder = projekt->pi_Folder;
    if (folder.back() != '/')
        folder += '/';
    const std::string title = ChannelOpsTitle(projekt);
    const char* ext = ram ? "rap" : "HDP";
    std::string leftName = ChannelOpsFreeName(folder, title, "_Left", ext);
    std::string rightName = ChannelOpsFreeName(folder, title, "_Right", ext);
    std::string leftFolder = folder;
    std::string rightFolder = folder;
    if (askNames)
    {
        if (!ChannelOpsAsk(632, leftFolder, leftName, ram != 0))
            return 0;
        rightFolder = leftFolder;
        if (!ChannelOpsAsk(633, rightFolder, rightName, ram != 0))
            return 0;
    }
    const DWORD flags = (tracks[0]->si_Flags & 0x3f3c) + (ram ? 65 : 66);
    ProjektInfo* left = ChannelOpsCreate(projekt, leftFolder, leftName, end - start, flags);
    if (!left)
        return 0;
    ProjektInfo* right = ChannelOpsCreate(projekt, rightFolder, rightName, end - start, flags);
    if (!right)
    {
        ChannelOpsDiscard(left);
        return 0;
    }
    model::SetEditNotCancelled(true);
    SplitStereoSamples(tracks[0], model::WaveTracks(left)[0], model::WaveTracks(right)[0], start, end - start);
    if (!model::EditNotCancelled())
    {
        model::SetEditNotCancelled(true);
        ChannelOpsDiscard(left);
        ChannelOpsDiscard(right);
        return 0;
    }
    for (ProjektInfo* p : {left, right})
    {
        ++p->pi_Changes;
        // The new project starts at the range's start: so do the markers it takes along.
        model::CopyMarkersPlain(p, projekt, start, end, -start);
        CommitWaveProjektEdit(p);
    }
    if (leftOut)
        *leftOut = left;
    if (rightOut)
        *rightOut = right;
    return 1;
}

int32_t ExpandMonoToStereo(ProjektInfo* projekt, int64_t start, int64_t end, int32_t askNames, ProjektInfo** result,
                           const char* path)
{
    if (projekt && projekt->pi_Kind == PI_KIND_ZEZ)
        return ExpandFirstSelectedMonoObject(projekt, askNames, path);
    if (!projekt || projekt->pi_Kind != PI_KIND_WAVE || end <= start)
        return 0;
    const std::vector<SampleInfo*> tracks = model::WaveTracks(projekt);
    if (tracks.empty() || tracks[0]->si_Channels != 1)
        return 0;
    const bool ram = (tracks[0]->si_Flags & SI_MEM_RAM) != 0;
    std::string folder;
    std::string name;
    if (!ChannelOpsTargetName(projekt, path, ChannelOpsTitle(projekt), "_Stereo", ram, askNames, 671, folder, name))
        return 0;
    const DWORD flags = (tracks[0]->si_Flags & 0x3f78) + (ram ? 129 : 130);
    ProjektInfo* stereo = ChannelOpsCreate(projekt, folder, name, end - start, flags);
    if (!stereo)
        return 0;
    model::SetEditNotCancelled(true);
    InterleaveMonoSamples(tracks[0], tracks[0], model::WaveTracks(stereo)[0], start, start, end - start, end - start);
    if (!model::EditNotCancelled())
    {
        model::SetEditNotCancelled(true);
        ChannelOpsDiscard(stereo);
        return 0;
    }
    ++stereo->pi_Changes;
    CommitWaveProjektEdit(stereo);
    if (result)
        *result = stereo;
    return 1;
}

int32_t JoinMonoProjectsToStereo(ProjektInfo* left, ProjektInfo* right, int64_t leftStart, int64_t rightStart,
                                 int64_t length, int32_t ram, int32_t askNames, ProjektInfo** result,
                                 const char* path)
{
    if (!left || !right || left->pi_Kind != PI_KIND_WAVE || right->pi_Kind != PI_KIND_WAVE)
        return 0;
    const std::vector<SampleInfo*> l = model::WaveTracks(left);
    const std::vector<SampleInfo*> r = model::WaveTracks(right);
    if (l.empty() || r.empty() || l[0]->si_Bits != r[0]->si_Bits)
    {
        MessageBoxText("Only projects with the same bit resolution can be linked", kChannelOpsBoxOk);
        return 0;
    }
    std::string title = ChannelOpsTitle(left);
    for (const char* cut : {"_Left", "_Right"})
        if (const size_t at = title.find(cut); at != std::string::npos)
            title.erase(at);
    std::string folder;
    std::string name;
    if (!ChannelOpsTargetName(left, path, title, "", ram != 0, askNames, 21293, folder, name))
        return 0;
    const DWORD flags = (l[0]->si_Flags & 0x3f78) + (ram ? 129 : 130);
    ProjektInfo* joined = ChannelOpsCreate(left, folder, name, length, flags);
    if (!joined)
        return 0;
    model::SetEditNotCancelled(true);
    const int64_t leftCount = std::min(length, l[0]->si_Length - leftStart);
    const int64_t rightCount = std::min(length, r[0]->si_Length - rightStart);
    // Frames behind both inputs are silent, whatever the new memory held.
    SampleInfo* target = model::WaveTracks(joined)[0];
    model::WriteSilence(target, 0, target->si_Length, 0, 1, 0);
    InterleaveMonoSamples(l[0], r[0], target, leftStart, rightStart, leftCount, rightCount);
    if (!model::EditNotCancelled())
    {
        model::SetEditNotCancelled(true);
        ChannelOpsDiscard(joined);
        return 0;
    }
    // New audio: a RAM project holds it only until it is saved.
    ++joined->pi_Changes;
    CommitWaveProjektEdit(joined);
    for (ProjektInfo* mono : {left, right})
        if (!IsWaveProjektInUse(mono) && mono != joined)
            CloseProjekt(mono, 1);
    if (result)
        *result = joined;
    return 1;
}
} // namespace halmora::edit
