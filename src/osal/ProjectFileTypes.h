// File types of projects (the file-dialog filter that fits a project), the target of a
// conversion to a wave project, and the wave projects opened from one file per channel
// (titles ending in _ch001, _ch002 ...).
//
// This layer does not know the project records: the data model describes a project with a
// ProjectFileInfo, and the conversion reaches the program paths, settings, requesters and
// open projects through a WaveConversionHost. Main thread.
#pragma once

#include "osal/YqString.h"

#include <cstddef>
#include <cstdint>

// What these services read of one project.
struct ProjectFileInfo
{
    bool isVirtual = false;                  // a virtual (multitrack) project, else a wave project
    uint32_t projectFlags = 0;               // bit 26: an auxiliary virtual project
    uint32_t sampleFlags = 0;                // bit 18: opened from split channel files
    const ProjectFileInfo* linked = nullptr; // an auxiliary project's linked project
    const char* filePath = nullptr;          // the project's file path
};

constexpr uint32_t kProjectFlagAuxiliary = 1u << 26;
constexpr uint32_t kSampleFlagSplitChannels = 1u << 18;

// The string id of the file-dialog filter for the project's file type (21265 wave files
// without a project).
int32_t GetProjectKindTextId(const ProjectFileInfo* project);

// The channel of a split-channel project: -1 for none or a project without the split flag.
int32_t GetSplitChannelIndex(const ProjectFileInfo* project);
// The channel named by a file name: "_chNNN" at the end of a title of 7 or more characters
// is channel NNN - 1; otherwise the digit value of the title's last character. -1 for null.
int32_t GetChannelIndexFromFileName(const char* fileName);
// The first of `openProjects` (in list order, the project itself included) of the same
// split set whose channel is `channel` (channel c + 200 also counts as c). Null when none or
// when the project has no split flag.
const ProjectFileInfo* FindSplitChannelSibling(const ProjectFileInfo* project, int32_t channel,
                                               const ProjectFileInfo* const* openProjects, size_t count);

// The neighbours the conversion target needs; implemented by the application.
class WaveConversionHost
{
public:
    virtual ~WaveConversionHost() = default;
    // The folder for converted projects (program path 19 with the project).
    virtual YqOSAL::YqString ConversionFolder() = 0;
    // The next free numbered ".wav" file name for `name` in `folder` (a name, no folder).
    virtual YqOSAL::YqString MakeNumberedFileName(const char* folder, const char* name) = 0;
    virtual YqOSAL::YqString ImportDirectory() = 0;
    virtual void SetImportDirectory(const char* folder) = 0;
    virtual void StoreLastUsedFolder(int32_t kind, const char* folder) = 0;
    // The save requester; `path` holds the proposal and receives the choice. 0 on cancel.
    virtual int32_t AskFileName(const char* title, const char* filter, YqOSAL::YqString& path) = 0;
    virtual bool IsProjectOpen(const char* path) = 0;
    virtual void ShowMessage(const char* text) = 0;
    // A question with two buttons; true for the first.
    virtual bool Ask(const char* text, const char* firstButton, const char* secondButton) = 0;
    virtual bool FileExists(const char* path) = 0;
    virtual void DeleteOverviewFiles(const char* path) = 0;
};

constexpr uint32_t kDrawLockBatch = 1u << 8;      // a batch of conversions runs
constexpr uint32_t kDrawLockBatchAsked = 1u << 9; // its first conversion has asked

// Asks where a project converted to a wave project is written. `drawLockFlags` are the
// project's draw-lock flags (the batch bits). Returns 1 (or the requester's non-zero
// answer) with the chosen ".wav" path in `target`, or 0 when cancelled or refused.
int32_t ChooseWaveConversionTarget(WaveConversionHost& host, uint32_t& drawLockFlags, const char* sourceName,
                                   YqOSAL::YqString& target);
