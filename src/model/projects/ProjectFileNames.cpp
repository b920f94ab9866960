#include "model/projects/ProjectFileNames.h"

#include "model/base/ExecListOps.h"
#include "model/records/NewProjekt.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/store/FileNames.h"
#include "model/store/SampleStoreSeams.h"
#include "platform/base/WinFormat.h"
#include "platform/files/FileApi.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <string>

namespace
{
bool ProjectFirstFamily(const ProjektInfo* pi)
{
    if (!pi)
        return false;
    const auto* first = static_cast<const SampleInfo*>(GetHead(&pi->pi_Tracks));
    return first && !(first->si_ProcFlags & SIP_MINMAX_PAIRS);
}

template <typename F>
ProjektInfo* ProjectFind(F&& match)
{
    if (!g_ProjectStore)
        return nullptr;
    for (CountedList* list : {&g_ProjectStore->sb_Projekts, &g_ProjectStore->sb_PLProjekts})
        for (ListNode* n = GetHead(&list->cl_List); n; n = GetSucc(n))
            if (match(static_cast<ProjektInfo*>(n)))
                return static_cast<ProjektInfo*>(n);
    return nullptr;
}

bool ProjectNameInUse(const std::string& name)
{
    return ProjectFind([&](ProjektInfo* p) { return strcasecmp(p->pi_Name, name.c_str()) == 0; }) != nullptr;
}

int64_t ProjectFileSize(const char* path)
{
    WIN32_FILE_ATTRIBUTE_DATA d{};
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &d))
        return -1;
    return (static_cast<int64_t>(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
}
} // namespace

void SetOverviewFileExtension(char* path, uint32_t flags, const ProjektInfo* pi)
{
    SetOverviewFileExtensionFamily(path, flags, ProjectFirstFamily(pi));
}

void SetOverviewFileExtensionByType(char* path, int32_t formatType, const ProjektInfo* pi)
{
    SetOverviewFileExtensionByTypeFamily(path, formatType, ProjectFirstFamily(pi));
}

ProjektInfo* FindProjektOfTrack(const SampleInfo* track)
{
    if (!track)
        return nullptr;
    return ProjectFind([&](ProjektInfo* p) {
        for (ListNode* n = GetHead(&p->pi_Tracks); n; n = GetSucc(n))
            if (n == track)
                return true;
        return false;
    });
}

namespace
{
// The folder without its trailing separators: "/a", "/a/" and "/a\" name one folder.
std::string ProjectOpenFolderKey(const char* folder)
{
    std::string text = folder ? folder : "";
    while (text.size() > 1 && (text.back() == '/' || text.back() == '\\'))
        text.pop_back();
    return text;
}
} // namespace

ProjektInfo* FindOpenWaveProjekt(const NewProjekt* request)
{
    if (!request || !request->np_Name || !g_ProjectStore)
        return nullptr;
    char name[MAX_PATH];
    halmora::Format(name, sizeof name, "%s", request->np_Name);
    const char* dot = std::strrchr(request->np_SourcePath, '.');
    static const struct
    {
        const char* source;
        const char* name;
    } kOpenSourceExtensions[] = {{".wav", ".HDP"}, {".mp3", ".mp3"}, {".ogg", ".ogg"},
                                 {".aif", ".aif"}, {".flac", ".flac"}, {".mus", ".MPG"}};
    for (const auto& e : kOpenSourceExtensions)
        if (dot && strcasecmp(dot, e.source) == 0)
            SetFileExtension(name, e.name, 1);
    // "clip.hdp" also stands for a project named "clip".
    std::string bare = name;
    const size_t nameDot = bare.rfind('.');
    const bool hdp = nameDot != std::string::npos && strcasecmp(bare.c_str() + nameDot, ".hdp") == 0;
    if (hdp)
        bare.resize(nameDot);
    const std::string folder = ProjectOpenFolderKey(request->np_ProjektDir);
    // Only wave projects: a virtual project never stands for a source file.
    const CountedList& waves = g_ProjectStore->sb_Projekts;
    const ListNode* node = waves.cl_List.lh_Head;
    for (int32_t i = 0; i < waves.cl_Count && node && node->ln_Succ; ++i, node = node->ln_Succ)
    {
        auto* p = static_cast<ProjektInfo*>(const_cast<ListNode*>(node));
        const bool sameName = strcasecmp(p->pi_Name, name) == 0 || (hdp && strcasecmp(p->pi_Name, bare.c_str()) == 0);
        if (sameName && strcasecmp(ProjectOpenFolderKey(p->pi_Folder).c_str(), folder.c_str()) == 0)
            return p;
    }
    return nullptr;
}

int32_t OverviewFileFits(const SampleInfo* track, const char* overviewPath)
{
    if (!track || !overviewPath)
        return 0;
    const int64_t size = ProjectFileSize(overviewPath);
    if (size < 0)
        return 0;
    const int64_t channels = track->si_Channels > 0 ? track->si_Channels : 1;
    int64_t expected = track->si_Length / channels / 128;
    if (track->si_ProcFlags & SIP_MINMAX_PAIRS)
        expected *= 2;
    int64_t valueBytes = track->si_FileValueSize > 0 ? track->si_FileValueSize : 2;
    if (!halmora::model::Seams().getSetting("FloatPeakData", 1) && track->si_Bits > 16)
        valueBytes = 2;
    const int64_t have = size / valueBytes / channels;
    return expected <= have && have < 2 * expected ? 1 : 0;
}

void MakeNumberedFileName(const ProjektInfo* pi, char* name, const char* folder, const char* extension,
                          int32_t inFolder)
{
    if (!name)
        return;
    if (pi)
        halmora::Format(name, MAX_PATH, "%s", pi->pi_Name);
    char title[MAX_PATH];
    RemoveFileExtension(title, name);
    char* slash = std::strrchr(title, '/');
    std::string t = slash ? slash + 1 : title;
    // Take12 and Take1 both become Take.
    const size_t len = t.size();
    const bool lastDigit = len > 1 && std::isdigit(static_cast<unsigned char>(t[len - 1]));
    const bool secondDigit = len > 2 && std::isdigit(static_cast<unsigned char>(t[len - 2]));
    if (secondDigit)
        t.erase(len - 2);
    else if (lastDigit)
        t.erase(len - 1);
    const std::string ext = extension ? extension : ".wav";
    SetFileExtension(name, ext.c_str(), 1);
    if (!name[0])
        return;
    const char* dot = std::strrchr(name, '.');
    const std::string usedExt = dot ? dot : "";
    char joined[MAX_PATH];
    if (inFolder)
    {
        JoinPath(folder, name, joined);
        for (int32_t n = 1; n <= 999 && joined[0] && GetFileAttributesA(joined) != INVALID_FILE_ATTRIBUTES; ++n)
        {
            halmora::Format(name, MAX_PATH, "%s%02ld%s", t.c_str(), n, usedExt.c_str());
            JoinPath(folder, name, joined);
        }
        return;
    }
    for (int32_t n = 1; n <= 99 && ProjectNameInUse(name); ++n)
        halmora::Format(name, MAX_PATH, "%s%02ld%s", t.c_str(), n, usedExt.c_str());
}
