// Making a file that replaces another durable. The new file's data reaches the disk before it
// is renamed over the old one, and the folder's entry after the rename: a power loss then
// leaves the old or the new file, never an empty or partial one. MoveFileExA takes both
// steps when asked with MOVEFILE_WRITE_THROUGH; the ini and registry writer calls them
// itself around its own rename.
//
// The flushes go through one replaceable layer, so that a test can record their order or
// make one fail. Any thread; install a layer before other threads write files.
#pragma once

namespace halmora::files
{
struct DurableSyncLayer
{
    // Flushes an open file's data and size to the disk. 0 or an errno.
    int (*syncFile)(int fd, const char* path);
    // Flushes a folder's entries (a rename into it) to the disk. 0 or an errno.
    int (*syncFolder)(int fd, const char* path);
};

// Installs a layer (a null member keeps the real call) and returns the one installed before.
DurableSyncLayer InstallDurableSyncLayer(const DurableSyncLayer& layer);

// Flushes an open file. 0 or an errno.
int SyncOpenFile(int fd, const char* path);
// Opens the regular file at path and flushes it. 0 or an errno.
int SyncFileAt(const char* path);
// Flushes the folder that holds path. 0 or an errno; file systems that cannot flush a folder
// answer 0.
int SyncFolderOf(const char* path);
} // namespace halmora::files
