// Bringing a project's files into its own folder.
#include "projectio/CollectFiles.h"

#include "model/base/ExecListOps.h"
#include "model/base/Prompts.h"
#include "model/seams/EditServices.h"
#include "model/projects/ProjektClose.h"
#include "model/projects/UndoProjekt.h"
#include "model/records/ProjectStore.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "osal/ProgramText.h"
#include "osal/seams/AppServices.h"
#include "platform/files/DurableSync.h"
#include "platform/files/FileApi.h"
#include "projectio/ProjectLookup.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

namespace
{
constexpr DWORD kCfCopyChunk = 1u << 20;

std::string CfFolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string CfNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool CfExists(const std::string& path)
{
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string CfProjectFolder(const ProjektInfo* projekt)
{
    std::string folder = projekt->pi_Folder;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

// Inside the project folder: the file's folder begins with it (without regard to case).
bool CfInside(const std::string& path, const std::string& folder)
{
    const std::string own = CfFolderOf(path);
    return !folder.empty() && own.size() >= folder.size() && strncasecmp(own.c_str(), folder.c_str(), folder.size()) == 0;
}

std::string CfWaveFile(ProjektInfo* wave)
{
    auto* track = static_cast<SampleInfo*>(GetHead(&wave->pi_Tracks));
    return track && track->si_Extension ? track->si_Extension->ext_FileName : "";
}

bool CfSameBytes(const char* a, const char* b, int64_t size)
{
    HANDLE fa = CreateFileA(a, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE fb = CreateFileA(b, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    bool same = fa != INVALID_HANDLE_VALUE && fb != INVALID_HANDLE_VALUE;
    const DWORD chunk = static_cast<DWORD>(std::min<int64_t>(kCfCopyChunk, std::max<int64_t>(size, 1)));
    std::vector<char> ba(chunk), bb(chunk);
    for (int64_t done = 0; same && done < size;)
    {
        DWORD ga = 0, gb = 0;
        same = ReadFile(fa, ba.data(), chunk, &ga, nullptr) && ReadFile(fb, bb.data(), chunk, &gb, nullptr) &&
               ga == gb && ga > 0 && std::memcmp(ba.data(), bb.data(), ga) == 0;
        done += ga;
    }
    if (fa != INVALID_HANDLE_VALUE)
        CloseHandle(fa);
    if (fb != INVALID_HANDLE_VALUE)
        CloseHandle(fb);
    return same;
}

// The first target name that is free or holds the same file; empty when all are taken.
std::string CfFreeTarget(const std::string& source, const std::string& folder, bool* same)
{
    std::string target = folder + CfNameOf(source);
    *same = false;
    for (int32_t n = 0; CfExists(target); ++n)
    {
        if (IsSameFile(source.c_str(), target.c_str()))
        {
            *same = true;
            return target;
        }
        if (n >= kMaxNumberedNames)
            return {}; // every numbered name holds another file: refuse rather than overwrite one
        target = NumberedFileName(folder + CfNameOf(source), n);
    }
    return target;
}
} // namespace

std::string NumberedFileName(const std::string& path, int32_t n)
{
    const std::string folder = CfFolderOf(path);
    std::string name = CfNameOf(path);
    const size_t dot = name.find_last_of('.');
    const std::string ext = dot == std::string::npos ? "" : name.substr(dot);
    std::string title = name.substr(0, name.size() - ext.size());
    const size_t t = title.size();
    if (t >= 3 && title[t - 3] == '_' && std::isdigit(static_cast<unsigned char>(title[t - 2])) &&
        std::isdigit(static_cast<unsigned char>(title[t - 1])))
        title.resize(t - 3);
    char number[16];
    std::snprintf(number, sizeof number, "_%02d", n);
    return folder + title + number + ext;
}

int32_t GetFileTimes(const char* path, FILETIME* created, FILETIME* accessed, FILETIME* written)
{
    HANDLE f = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return 0;
    const BOOL ok = GetFileTime(f, created, accessed, written);
    CloseHandle(f);
    return ok ? 1 : 0;
}

int32_t IsSameFile(const char* pathA, const char* pathB)
{
    struct stat a{}, b{};
    if (!pathA || !pathB || ::stat(pathA, &a) != 0 || ::stat(pathB, &b) != 0)
        return 0;
    if (a.st_dev == b.st_dev && a.st_ino == b.st_ino)
        return 1;
    // Equal size and time do not make two files one (a copy made in the same second, or two
    // recordings of one length): their bytes must agree too.
    return a.st_size == b.st_size && CfSameBytes(pathA, pathB, a.st_size) ? 1 : 0;
}

int32_t CopyFileWithProgress(const char* source, const char* target)
{
    const auto& app = halmora::seams::App();
    HANDLE in = CreateFileA(source, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (in == INVALID_HANDLE_VALUE)
        return 0;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(in, &size) || size.QuadPart <= 0)
    {
        CloseHandle(in);
        return 0;
    }
    HANDLE out = CreateFileA(target, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE)
    {
        CloseHandle(in);
        return 0;
    }
    const char* text = GetProgramText(21371, "Copy project");
    app.beginStatusProgress(0, size.QuadPart, text);
    app.abortWindow(true);
    std::vector<char> buffer(kCfCopyChunk);
    int64_t done = 0;
    bool ok = true;
    while (ok && done < size.QuadPart)
    {
        DWORD got = 0, put = 0;
        ok = ReadFile(in, buffer.data(), kCfCopyChunk, &got, nullptr) && got > 0 &&
             WriteFile(out, buffer.data(), got, &put, nullptr) && put == got;
        done += got;
        app.setStatusProgress(done, true);
        app.abortProgress(text, static_cast<int32_t>(done * 1000 / size.QuadPart), 1000);
        if (app.abortButtonClicked())
            ok = false;
    }
    CloseHandle(in);
    CloseHandle(out);
    app.abortWindow(false);
    app.closeStatusProgress();
    if (ok)
        ok = halmora::files::SyncFileAt(target) == 0;
    if (!ok)
        DeleteFileA(target);
    return ok ? 1 : 0;
}

int32_t CopyFileIntoProjectFolder(ProjektInfo* projekt, std::string& path, uint64_t options)
{
    if (!projekt || path.empty())
        return 0;
    const std::string folder = CfProjectFolder(projekt);
    if (folder.empty() || CfInside(path, folder))
        return 0;
    bool same = false;
    const std::string target = CfFreeTarget(path, folder, &same);
    if (target.empty())
        return 0;
    if (!same)
    {
        if (!CopyFileWithProgress(path.c_str(), target.c_str()))
            return 0;
        (void)options; // companions of stereo pairs are named by the format layer, not here
    }
    path = target;
    return 1;
}

int32_t CollectProjectFiles(ProjektInfo* projekt, int32_t ask)
{
    if (!projekt || !g_ProjectStore)
        return 0;
    const std::string folder = CfProjectFolder(projekt);
    std::vector<ProjektInfo*> outside;
    for (ListNode* n = g_ProjectStore->sb_Projekts.cl_List.lh_Head; n && n->ln_Succ; n = n->ln_Succ)
    {
        auto* wave = static_cast<ProjektInfo*>(n);
        const std::string file = CfWaveFile(wave);
        if (wave->pi_Kind == PI_KIND_WAVE && !(wave->pi_Flags & PI_F_RAM) && !file.empty() &&
            IsSampleUsedInProjekt(projekt, wave) && !CfInside(file, folder))
            outside.push_back(wave);
    }
    if (outside.empty() || folder.empty())
        return 0;
    if (ask)
    {
        char text[256];
        if (outside.size() == 1)
            std::snprintf(text, sizeof text, "%s",
                          GetProgramText(435, "Warning\n\nOne audio file is outside of the project folder. Do you want "
                                              "to copy this file?"));
        else
            std::snprintf(text, sizeof text,
                          "Warning\n\n%d audio files are outside of the project folder. Do you want to copy these files?",
                          static_cast<int32_t>(outside.size()));
        if (!ShowMessageDialogText(text, "&Copy", "&No", nullptr, 0, nullptr))
            return 0;
    }
    DeleteUndoSteps(projekt, 0, 0);
    int32_t copied = 0;
    for (ProjektInfo* wave : outside)
    {
        bool same = false;
        const std::string target = CfFreeTarget(CfWaveFile(wave), folder, &same);
        if (target.empty() || same)
            continue;
        ProjektInfo* moved = halmora::seams::Edit().writeWaveProjektCopy(projekt, wave, target.c_str());
        if (!moved)
        {
            DeleteSampleFileWithCompanions(target.c_str(), 0, 0);
            break;
        }
        CloseProjekt(wave, 0);
        ++copied;
    }
    CreateUndoProjekt(projekt, 508, 0, 0, nullptr);
    return copied;
}
