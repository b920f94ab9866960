// Renaming a project and every file that carries its name: the project file, the channel
// files of a wave project with their continuation files, their overview files, a ".ASC"
// companion, the ".mcp" file of a multitrack project, and the open projects named after it;
// open handles stay valid. Also reopening a sample's file after its handle went stale, moving
// a track to another project, and creating a track with the format of another one.
//
// A failed rename leaves the old file open under its old name and stops the whole rename
// (what was renamed before stays renamed). Files are moved by rename, which replaces a target
// in one step, so a file is never lost between two names (see MyRenameFile).
//
// Threads: main thread. File handles are closed and reopened under PageAccess; track lists
// change under list-access lock 0.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;

// Nonzero when the sample's file is open again.
int32_t ReOpenSampleFile(SampleInfo* sample);
// Moves the first track of `from` to the end of `to` and names its files after `to`.
void MoveTrackToProject(ProjektInfo* from, ProjektInfo* to, int32_t index);
// Renames the track file (level 0) or overview file (level 1) of a multitrack project's track
// to the names of the project under a new name; 1 on success or nothing to do, else 0.
int32_t RenameTrackFileForProject(ProjektInfo* projekt, SampleInfo* track, int32_t index, const char* newName,
                                  int32_t level);
// The same for a wave project's channel (level 0) or overview file (level 1).
int32_t RenameTrackFile(SampleInfo* track, int32_t index, const char* newProjectPath, int32_t level,
                        int32_t channelCount);
// Renames all track and overview files of a project, then the project file; 1 on success.
int32_t RenameProjectTrackFiles(ProjektInfo* projekt, const char* newName);
// Renames the files of a wave project's channels to the names the project gives them under its
// own name; 1 or 0.
int32_t RenameProjectTrackFilesAsNamed(ProjektInfo* wave);
// Renames one track's file (level 0) or overview file (1) to the names of `toProjekt` at `index`
// under that project's own name; 1 or 0.
int32_t RenameTrackFileAsNamed(ProjektInfo* toProjekt, SampleInfo* track, int32_t index, int32_t level);
// Renames all files of a project to a new path; 1 on success, 0 when the user cancelled or a
// rename failed.
int32_t RenameProjectFiles(ProjektInfo* projekt, const char* newPath);
// The multitrack side: the ".mcp" file and the linked projects.
int32_t RenameZezFiles(ProjektInfo* projekt, const char* newName);
int32_t RenameLinkedProjects(ProjektInfo* projekt, const char* newName, int32_t doIt, int32_t deleteClashes,
                             char* oldOut, char* newOut);
// The command "R&ename Project...": asks for a new name and renames.
int32_t RenameProjectCommand(ProjektInfo* projekt);
// A new file-backed track with the length, resolution and flags of a template, with its two
// overview levels when the template has them; null when a creation fails.
SampleInfo* CreateSampleLike(ProjektInfo* projekt, SampleInfo* templateTrack, int32_t index);

// ---- clashes of new names with existing files ---------------------------------------------
// Checks the new channel and overview names of a wave project and its project file against
// existing files (CheckRenameTarget). 1 when none clashes; the first clash gives 0 with its
// paths (MAX_PATH each; may be null). With deleteClashes the clashing files are deleted.
int32_t CheckProjectRenameClashes(ProjektInfo* projekt, const char* newProjectPath, int32_t deleteClashes,
                                  char* oldOut, char* newOut);
// The same for one track of a multitrack save under a new project name.
int32_t CheckTrackRenameClashes(ProjektInfo* projekt, SampleInfo* track, const char* newName, int32_t index,
                                int32_t deleteClashes, char* oldOut, char* newOut);
// Makes `path` (MAX_PATH, in/out) unique among the file names of the open projects that use
// `projekt`, skipping `newProjekt`: 1 when it did not clash; 0 when it clashed (with onlyCheck
// unchanged, else given a two-digit number after its title).
int32_t ResolveProjectNameClash(ProjektInfo* projekt, ProjektInfo* newProjekt, char* path, int32_t onlyCheck);

// Text ids of the rename messages and the command.
constexpr UINT kTextRenameWaveExists = 334;
constexpr UINT kTextRenameZezWavesExist = 335;
constexpr UINT kTextRenameCantDelete = 336;
constexpr UINT kTextRenameProjectTitle = 21238;
// The record-name extension of multitrack tracks.
constexpr const char* kTrackRecordExtension = ".HDP";
