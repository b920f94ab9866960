// Automatic backups of changed multitrack projects, written by the main frame's timer every
// "AutoSaveTime" minutes (section "Factors", default 10; 0 switches them off): a copy named after
// the project's title with "_BAK" and a number (0 up to "AutoSaveMaxFiles" - 1, default 10; the
// oldest goes and the others move one number down when all are taken) or, with at most one file,
// "_BAK" alone, and the extension ".ZEZ", in the project's folder or, with bit 10 of "Flags9", in
// its sub-folder "Backup". The project's own file is never written here. A project is backed up
// again only after a further change. A backup that cannot be written is tried in the temporary
// files folder and then logged ("Save Backup failed  <path>"). Wave views are left out.
// Thread: the user-interface thread.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>

struct ProjektInfo;

namespace halmora::app
{
// The main frame's timer: runs the backups when the interval has passed since the last run.
void AutoSaveTick(DWORD nowMs);
// Backs up every changed project now; the number of backups written.
int32_t RunAutoSave();
// Where the next backup of the project goes (the numbered names move on disk first).
std::string NextBackupPath(const ProjektInfo* projekt);
// Forgets a project (closed).
void ForgetAutoSave(const ProjektInfo* projekt);
} // namespace halmora::app
