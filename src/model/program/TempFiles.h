// The instance's temporary files (undo projects, clips) and folder removal. Threads: the
// user-interface thread.
#pragma once

#include <cstdint>

namespace halmora::model
{
// Deletes every file of this instance's temporary-files folder (and creates the folder when
// missing), and the folders left by instances that no longer run. Folders of running instances
// are left alone. Called at start and at exit.
void DeleteTempFolderFiles();
// Removes a folder with everything in it; symbolic links are removed, never followed. recycle
// moves the files to the desktop trash instead of deleting them. 1 when the folder is gone, 0 for
// an empty path or a failure.
int32_t DeleteFolderTree(const char* folder, int32_t recycle);
} // namespace halmora::model
