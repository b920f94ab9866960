#include "osal/ProjectFileTypes.h"

#include "osal/YqFile.h"
#include "osal/YqMultiByte.h"
#include "osal/YqPath.h"

#include <cstdlib>
#include <cstring>

using YqOSAL::YqPath;
using YqOSAL::YqString;

namespace
{
const char* ProjectTypeResText(unsigned id)
{
    return reinterpret_cast<const char*>(static_cast<uintptr_t>(id));
}

// An auxiliary project's linked projects form a chain; a broken record must not loop.
constexpr int kProjectMaxLinkedDepth = 16;

int32_t ProjectKindTextIdAt(const ProjectFileInfo* project, int depth)
{
    if (!project) return 21265;
    if (project->isVirtual)
    {
        if (!(project->projectFlags & kProjectFlagAuxiliary)) return 21264;
        return depth < kProjectMaxLinkedDepth && project->linked
                   ? ProjectKindTextIdAt(project->linked, depth + 1)
                   : 21265;
    }
    uint32_t f = project->sampleFlags;
    if (f & (1u << 3)) return 361;
    if (f & (1u << 31)) return 672;
    if (f & (1u << 27)) return 19403;
    if (f & (1u << 25)) return 19410;
    if (f & (1u << 23)) return 21432;
    if (f & (1u << 21)) return 19417;
    if ((f & 1u) && !(f & 2u)) return 21263;
    return 21265;
}

// The title of a name (file name without folder and extension).
YqString ProjectTitleOf(const char* name)
{
    YqPath path(name);
    return path.GetFileTitle();
}

bool ProjectHasChannelSuffix(const YqString& title)
{
    return title.GetLength() >= 7 && YqOSAL::MbCompareNoCase(title.Right(6).Left(3), "_ch") == 0;
}

// Channel of a title: "_chNNN" is NNN - 1, otherwise the last character's digit value.
int32_t ProjectChannelOfTitle(const YqString& title)
{
    if (ProjectHasChannelSuffix(title)) return std::atoi(title.Right(3)) - 1;
    if (title.IsEmpty()) return -'0';
    return title.GetAt(title.GetLength() - 1) - '0';
}

// The full path without extension and without a channel suffix.
YqString ProjectSetPathOf(const char* filePath)
{
    YqPath path(filePath);
    YqString title = path.GetFileTitle();
    if (ProjectHasChannelSuffix(title)) title = title.Left(title.GetLength() - 6);
    return path.GetFolder() + title;
}
} // namespace

int32_t GetProjectKindTextId(const ProjectFileInfo* project)
{
    return ProjectKindTextIdAt(project, 0);
}

int32_t GetChannelIndexFromFileName(const char* fileName)
{
    if (!fileName) return -1;
    return ProjectChannelOfTitle(ProjectTitleOf(fileName));
}

int32_t GetSplitChannelIndex(const ProjectFileInfo* project)
{
    if (!project || !(project->sampleFlags & kSampleFlagSplitChannels)) return -1;
    YqPath path(project->filePath);
    return GetChannelIndexFromFileName(path.GetFileName());
}

const ProjectFileInfo* FindSplitChannelSibling(const ProjectFileInfo* project, int32_t channel,
                                               const ProjectFileInfo* const* openProjects, size_t count)
{
    if (!project || !(project->sampleFlags & kSampleFlagSplitChannels) || !openProjects) return nullptr;
    YqString set = ProjectSetPathOf(project->filePath);
    for (size_t i = 0; i < count; ++i)
    {
        const ProjectFileInfo* other = openProjects[i];
        if (!other || !other->filePath) continue;
        if (YqOSAL::MbCompareNoCase(ProjectSetPathOf(other->filePath), set) != 0) continue;
        int32_t c = ProjectChannelOfTitle(ProjectTitleOf(other->filePath));
        if (c == channel || (c >= 200 && c - 200 == channel)) return other;
    }
    return nullptr;
}

int32_t ChooseWaveConversionTarget(WaveConversionHost& host, uint32_t& drawLockFlags, const char* sourceName,
                                   YqString& target)
{
    target.Empty();
    YqString folder = host.ConversionFolder();
    bool ask = true;
    if (drawLockFlags & kDrawLockBatch)
    {
        if (drawLockFlags & kDrawLockBatchAsked)
        {
            ask = false; // later conversions of a batch go where the first one went
            folder = host.ImportDirectory();
        }
        else
        {
            drawLockFlags |= kDrawLockBatchAsked;
        }
    }
    // The free numbered name is made in the folder that is really used, so a batch never
    // writes over a file without asking.
    YqString name = host.MakeNumberedFileName(folder, YqPath(sourceName).GetFileName());
    YqPath proposal(folder);
    if (!proposal.IsFolderPath() && !proposal.IsEmpty())
    {
        YqString text = folder;
        YqOSAL::AddTrailingBackslash(text);
        proposal = text;
    }
    proposal.SetFileName(name);

    YqString chosen = proposal.GetPathString();
    int32_t answer = 1;
    if (ask)
    {
        answer =
            host.AskFileName(YqString(ProjectTypeResText(1089)), YqString(ProjectTypeResText(21265)), chosen);
        if (answer == 0) return 0;
    }
    YqPath chosenPath(chosen);
    YqString chosenFolder = chosenPath.GetFolder();
    host.StoreLastUsedFolder(19, chosenFolder);
    host.SetImportDirectory(chosenFolder);
    chosenPath.SetExtension(".wav");

    if (host.IsProjectOpen(chosenPath.GetPathText()))
    {
        host.ShowMessage(YqString(ProjectTypeResText(21235)));
        return 0;
    }
    if (ask && host.FileExists(chosenPath.GetPathText()))
    {
        YqString question;
        question.FormatResource(607, chosenPath.GetPathText());
        if (!host.Ask(question, YqString(ProjectTypeResText(333)), YqString(ProjectTypeResText(21368))))
            return 0;
    }
    host.DeleteOverviewFiles(chosenPath.GetPathText());
    target = chosenPath.GetPathString();
    return answer;
}
