// Rendering a wave view into its wave file. An in-place render writes a complete new file
// beside the old one and only then renames it over the old one (one rename(2) in the same
// folder), so at every moment at least one whole file exists: a failed render leaves the old
// file as it was, a failed rename leaves both.
#include "model/projects/ProjektUsers.h"
#include "model/projects/OpenProjektLookup.h"
#include "model/waveviews/WaveView.h"
#include "model/projects/UndoProjekt.h"

#include "model/base/ChangeChannel.h"
#include "model/base/EngineLocks.h"
#include "model/records/AutomationCurve.h"
#include "model/records/PlayListEntry.h"
#include "model/seams/TracksServices.h"
#include "model/store/FileLayer.h"
#include "model/store/FileNames.h"
#include "model/store/PagedMemory.h"
#include "model/store/SampleRecords.h"
#include "model/tracks/ObjectRecords.h"
#include "model/tracks/TrackObjectBlocks.h"
#include "model/waveviews/WaveViewDetail.h"

#include "model/seams/ArrangerServices.h"
#include "platform/files/FileApi.h"
#include "platform/kernel/Handles.h"
#include "model/seams/BounceServices.h"
#include "model/store/seams/DiscServices.h"
#include "model/seams/EditServices.h"
#include "formats/RiffMetadata.h"
#include "model/store/seams/ProjectioServices.h"
#include "model/seams/ProjectRoutinesServices.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <utility>

namespace
{
using namespace halmora::model;
using namespace halmora::model::waveview;

bool WaveRenderExists(const char* path)
{
    DWORD attributes = 0;
    return GetFileAttributesChecked(path, &attributes) == 0;
}

// The temporary file of an in-place render: the title with "~" (then a number) appended, the
// same extension and folder, and a name no file has yet, so nothing of the user's is overwritten.
std::string WaveRenderTemporaryPath(const std::string& target)
{
    const size_t slash = target.find_last_of('/');
    const size_t dot = target.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string stem = hasExtension ? target.substr(0, dot) : target;
    const std::string extension = hasExtension ? target.substr(dot) : std::string();
    std::string candidate = stem + "~" + extension;
    for (int32_t n = 1; WaveRenderExists(candidate.c_str()) && n < 1000; ++n)
        candidate = stem + "~" + std::to_string(n) + extension;
    return candidate;
}

// The overview files that belong to a wave file (both families).
std::string WaveRenderOverview(const std::string& path, bool family)
{
    char overview[MAX_PATH];
    std::snprintf(overview, sizeof overview, "%s", path.c_str());
    SetOverviewFileExtensionFamily(overview, 0, family);
    return overview;
}

// Deletes a rendered file that was ours: the file itself, its split parts and its overviews.
void WaveRenderDeleteRendered(const std::string& path)
{
    if (WaveRenderExists(path.c_str()))
        DeleteFileChecked(path.c_str(), 0, 0);
    for (int32_t part = 1; part < MAX_WAVE_PARTS; ++part)
    {
        char name[MAX_PATH];
        char extension[16];
        MakeSplitWaveName(path.c_str(), part, name, extension);
        if (!WaveRenderExists(name))
            break;
        DeleteFileChecked(name, 0, 0);
    }
    for (bool family : {true, false})
    {
        const std::string overview = WaveRenderOverview(path, family);
        if (WaveRenderExists(overview.c_str()))
            DeleteFileChecked(overview.c_str(), 0, 0);
    }
}

// Replaces `target` by `from` in one step; false leaves both as they were.
bool WaveRenderReplace(const std::string& from, const std::string& target)
{
    return MoveFileExA(from.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

// Companions follow the renewed file: the temporary file's overviews take the place of the
// old ones; an old overview without a successor is deleted (it describes the old audio).
void WaveRenderReplaceCompanions(const std::string& temporary, const std::string& target, int32_t parts)
{
    for (bool family : {true, false})
    {
        const std::string from = WaveRenderOverview(temporary, family);
        const std::string to = WaveRenderOverview(target, family);
        if (WaveRenderExists(from.c_str()))
            WaveRenderReplace(from, to);
        else if (WaveRenderExists(to.c_str()))
            DeleteFileChecked(to.c_str(), 0, 0);
    }
    for (int32_t part = 1; part < parts; ++part)
    {
        char from[MAX_PATH];
        char to[MAX_PATH];
        char extension[16];
        MakeSplitWaveName(temporary.c_str(), part, from, extension);
        MakeSplitWaveName(target.c_str(), part, to, extension);
        WaveRenderReplace(from, to);
    }
}

// Lets an open project let go of its files before they are replaced.
void WaveRenderCloseFiles(ProjektInfo* open)
{
    WriteAllPagesForProjekt(open);
    LockPageAccess lock(true);
    for (ListNode* n = open->pi_Tracks.lh_Head; n && n->ln_Succ; n = n->ln_Succ)
    {
        SiExtension* ext = static_cast<SampleInfo*>(n)->si_Extension;
        if (!ext)
            continue;
        LargeWave_CloseParts(static_cast<SampleInfo*>(n));
        if (ext->ext_Handle)
        {
            MyClose(ext->ext_Handle);
            ext->ext_Handle = nullptr;
        }
        if (ext->ext_FileHandle && ext->ext_FileHandle != INVALID_HANDLE_VALUE)
        {
            CloseHandle(ext->ext_FileHandle);
            ext->ext_FileHandle = nullptr;
        }
    }
}

// Opens the renewed file again for the project that had it open, re-reads its pages and cuts
// objects that now play beyond its end. A channel whose file cannot be read gets length 0.
int64_t WaveRenderReopenChannel(SampleInfo* track)
{
    SiExtension* ext = track->si_Extension;
    HMMIO file = MyOpen(ext->ext_FileName, kMyOpenReadWrite, 1, 0);
    if (!file)
        return 0;
    if (!ReadWaveFormatHeader(track, file, ext->ext_FileName, 0))
    {
        MyClose(file);
        return 0;
    }
    const LONG end = mmioSeek(file, 0, SEEK_END);
    const int64_t available = end > ext->ext_DataOffset ? end - ext->ext_DataOffset : 0;
    const int64_t bytes = std::min<int64_t>(ext->ext_Data.cksize, available);
    if (track->si_Flags & SI_PLAIN_HANDLE)
    {
        // Large-capable files are read through the system handle.
        MyClose(file);
        ext->ext_FileHandle = CreateFileA(ext->ext_FileName, GENERIC_READ | GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (ext->ext_FileHandle == INVALID_HANDLE_VALUE)
        {
            ext->ext_FileHandle = nullptr;
            return 0;
        }
    }
    else
        ext->ext_Handle = file;
    return bytes / (track->si_ValueSize > 0 ? track->si_ValueSize : 1);
}

void WaveRenderReopen(ProjektInfo* open)
{
    int64_t length = 0;
    for (ListNode* n = open->pi_Tracks.lh_Head; n && n->ln_Succ; n = n->ln_Succ)
    {
        auto* track = static_cast<SampleInfo*>(n);
        if (!track->si_Extension)
            continue;
        const int64_t values = WaveRenderReopenChannel(track);
        if (values != track->si_Length)
            SetSampleSize(track, values, 1, 1, 0);
        ReReadAllPagesForSI(track, values);
        if (n == open->pi_Tracks.lh_Head)
            length = track->si_Channels > 1 ? values / track->si_Channels : values;
    }
    open->pi_Length = length;
    ClipObjectsToSourceLength(open, 0);
}

ProjektInfo* WaveRenderRun(ProjektInfo* zez, ProjektInfo* wave, const std::string& path, int32_t asCopy)
{
    SampleInfo* first = FirstTrack(wave);
    halmora::seams::WaveViewRenderRequest request{};
    request.targetPath = path.c_str();
    request.replaceSource = asCopy ? 0 : 1;
    request.asCopy = asCopy;
    request.floatOutput = first && first->si_Bits == 32 ? 1 : 0;
    request.monoMode = first && first->si_Extension && first->si_Extension->ext_WaveFormat.nChannels == 1 ? 3 : 0;
    request.flags = (first && first->si_Bits == 8 ? 0x1u : 0u) | (asCopy ? 0x10u : 0u);
    return halmora::seams::Bounce().bounceZezToWaveFile(zez, request);
}

// The view's objects go; wave projects that were made only for this view's edits go with
// them. Wave projects of the user's that the view played stay: only files a temporary edit
// copy owns are deleted.
void WaveRenderClearView(ProjektInfo* zez, ProjektInfo* oldWave)
{
    SampleInfo* track = FirstTrack(zez);
    while (PlayListEntry* object = FirstObject(track))
    {
        ProjektInfo* source = object->ple_SourceProjekt;
        halmora::seams::Edit().deleteObject(zez, track, object);
        if (!source || source == oldWave || !IsListedProjekt(source) || !(source->pi_PathFlags & PI_P_TEMP_SOURCE) ||
            IsSampleUsedInProjekt(zez, source) || IsWaveProjektInUse(source))
            continue;
        const std::string path = FirstChannelFile(source);
        if (halmora::seams::ProjectRoutines().closeProjekt(source, 0) && !path.empty())
            halmora::seams::Projectio().deleteSampleFileWithCompanions(path.c_str());
    }
}
// The saved view of the old file: reopened, it would apply the view's edits a second time to
// the rendered audio. Its name always ends in ".ZEZ", so it is never the audio itself.
void WaveRenderDeleteViewFile(ProjektInfo* zez)
{
    char path[MAX_PATH] = "";
    if (GetLinkedViewFilePath(zez, path) && *path && WaveRenderExists(path))
        DeleteFileChecked(path, 0, 0);
}

// The rendered file already carries the view's volume and pan curves: left on the view's track
// they would act a second time on the new file.
void WaveRenderFlattenCurves(ProjektInfo* zez)
{
    SampleInfo* track = FirstTrack(zez);
    if (!track)
        return;
    for (const auto& [id, value] : {std::pair{kCurveIdVolume, 0x7FFF}, std::pair{kCurveIdPan, 0}})
    {
        const AutomationCurve* curve = halmora::seams::Tracks().findTrackCurve(track, id, 0);
        if (curve && curve->ac_PointCount > 0)
            SetCurveRangeToValue(zez, track, 0, zez->pi_Length, id, value);
    }
}
} // namespace

int32_t ApplyWaveView(ProjektInfo* zez, const char* target, int32_t asCopy)
{
    ProjektInfo* wave = LinkedWave(zez);
    if (!wave)
        return 0;
    const std::string wavePath = FirstChannelFile(wave);
    std::string targetPath = target && *target ? target : std::string(zez->pi_Folder) + zez->pi_Name;
    const bool inPlace = strcasecmp(targetPath.c_str(), wavePath.c_str()) == 0;
    std::string renderPath = targetPath;
    if (inPlace)
    {
        DWORD attributes = 0;
        if (GetFileAttributesChecked(wavePath.c_str(), &attributes) == 0 && (attributes & FILE_ATTRIBUTE_READONLY))
        {
            Message(21369, "This project is read-only!");
            return 0;
        }
        renderPath = WaveRenderTemporaryPath(targetPath);
    }

    ProjektInfo* rendered = WaveRenderRun(zez, wave, renderPath, asCopy);
    if (!rendered)
    {
        if (inPlace)
            WaveRenderDeleteRendered(renderPath);
        return 0;
    }
    if (asCopy)
    {
        // A copy onto the wave's own file still replaces it whole; the temporary file never
        // stays behind under its temporary name.
        if (inPlace)
        {
            SampleInfo* first = FirstTrack(rendered);
            const int32_t copyParts = first && first->si_Extension ? first->si_Extension->ext_PartCount : 1;
            halmora::seams::ProjectRoutines().closeProjekt(rendered, 0);
            WaveRenderCloseFiles(wave);
            const bool replaced = WaveRenderReplace(renderPath, targetPath);
            if (replaced)
                WaveRenderReplaceCompanions(renderPath, targetPath, copyParts);
            WaveRenderReopen(wave);
            if (!replaced)
            {
                WaveRenderDeleteRendered(renderPath);
                return 0;
            }
        }
        return 1;
    }
    // The rendered file is ours: neither its channels' read-only state nor the write-protect
    // flags that state gave the project at its creation stay.
    for (ListNode* n = rendered->pi_Tracks.lh_Head; n && n->ln_Succ; n = n->ln_Succ)
        static_cast<SampleInfo*>(n)->si_State &= ~SIS_READ_ONLY;
    rendered->pi_Flags &= ~(PI_F_READ_ONLY | PI_F_READ_ONLY2);
    if (!IsListedZez(zez))
        return 0;

    CopyProjectMetadata(zez, rendered);
    halmora::seams::Disc().deleteMarkersInRange(rendered, 0, rendered->pi_Length);
    halmora::model::CopyMarkersPlain(rendered, zez, 0, zez->pi_Length);
    halmora::seams::Arranger().copyRangesBetweenProjects(zez, rendered, 0, INT64_MAX);
    rendered->pi_RangeInfo = zez->pi_RangeInfo;
    ++rendered->pi_Changes; // the view's records are the new file's: its close writes them
    DeleteUndoSteps(zez, 1, 0);
    WaveRenderDeleteViewFile(zez);
    WaveRenderClearView(zez, wave);

    DWORD rememberedLock = 0;
    if (!IsWaveProjektInUse(wave) && !wave->pi_Doc && wave != rendered)
    {
        rememberedLock = wave->pi_DrawLock & 0x1;
        wave->pi_DrawLock &= ~0x1u;
        if (halmora::seams::ProjectRoutines().closeProjekt(wave, 0))
            zez->pi_Linked = nullptr; // the record is gone; the view links to the new file below
    }
    SampleInfo* renderedFirst = FirstTrack(rendered);
    const int32_t parts = renderedFirst && renderedFirst->si_Extension ? renderedFirst->si_Extension->ext_PartCount : 1;
    if (renderedFirst && renderedFirst->si_Extension)
        renderedFirst->si_Extension->ext_SavedTimeValid = 0;
    rendered->pi_DrawLock |= 0x4000;
    halmora::seams::ProjectRoutines().closeProjekt(rendered, 0);
    WaveRenderFlattenCurves(zez);

    std::string newFile = renderPath;
    if (inPlace)
    {
        ProjektInfo* open = FindProjektByName(targetPath.c_str());
        if (open)
            WaveRenderCloseFiles(open);
        if (WaveRenderReplace(renderPath, targetPath))
        {
            WaveRenderReplaceCompanions(renderPath, targetPath, parts);
            newFile = targetPath;
        }
        if (open)
            WaveRenderReopen(open);
    }

    if (ProjektInfo* opened = halmora::seams::Projectio().importFileIntoZez(newFile.c_str(), 32))
    {
        char folder[MAX_PATH];
        char name[MAX_PATH];
        SplitPath(newFile.c_str(), folder, name);
        std::snprintf(zez->pi_Folder, sizeof zez->pi_Folder, "%s", folder);
        std::snprintf(zez->pi_Name, sizeof zez->pi_Name, "%s", name);
        halmora::model::CopyMarkersPlain(opened, zez, 0, zez->pi_Length);
        halmora::seams::Arranger().copyRangesBetweenProjects(zez, opened, 0, INT64_MAX);
        ProjektInfo* savedSource = GetInsertSourceProjekt();
        SetInsertSourceProjekt(opened);
        opened->pi_InsertTemplate = nullptr;
        opened->pi_RangeInfo.ri_Left = 0;
        opened->pi_RangeInfo.ri_Right = zez->pi_Length;
        PlayListEntry* object = InsertObjectFromWaveProjekt(zez, 0, 0, kPlaceholderColourB, kPlaceholderColourA, 0,
                                                            nullptr, 0, nullptr, 1, 0, 0);
        if (object)
            SetPlayListEntryName(object, "");
        SetInsertSourceProjekt(savedSource);
        zez->pi_Linked = opened;
        opened->pi_Flags |= PI_F_WAVE_VIEW;
        opened->pi_DrawLock |= rememberedLock;
    }
    ActivateProjekt(zez, 0);
    zez->pi_Changes = 0;
    halmora::model::PostChange(halmora::model::Change::OfView(zez, halmora::model::kViewTitle));
    halmora::seams::ProjectRoutines().createUndoProjekt(zez, kUndoLabelNewProject, 0x08);
    halmora::model::PostChange(
        halmora::model::Change::OfView(zez, halmora::model::kViewWindow, nullptr, 0, 1));
    return 1;
}
