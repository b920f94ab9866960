// Volumes without drive letters: the root list, a volume's kind and its description, all
// for the file system that holds a given folder.
// Threads: any thread.
#pragma once

#include "platform/base/WinTypes.h"

constexpr UINT DRIVE_UNKNOWN = 0;
constexpr UINT DRIVE_NO_ROOT_DIR = 1;
constexpr UINT DRIVE_REMOVABLE = 2;
constexpr UINT DRIVE_FIXED = 3;
constexpr UINT DRIVE_REMOTE = 4;
constexpr UINT DRIVE_CDROM = 5;
constexpr UINT DRIVE_RAMDISK = 6;

// The kind of the file system that holds the folder (null: the root): network file systems
// are remote, disc file systems CD-ROM, a block device the system calls removable is
// removable, memory file systems a RAM disk; DRIVE_NO_ROOT_DIR for a folder that does not exist.
UINT GetDriveTypeA(LPCSTR lpRootPathName);
inline UINT GetDriveType(LPCSTR p) { return GetDriveTypeA(p); }

// The "drives": "/" and then the mount points of removable, disc and network volumes and of
// the user's media folders (/media, /run/media, /mnt), each ending in "/", separated by NULs
// and ended by a second NUL. Returns the length without the final NUL, or the size needed
// (with it) when the buffer is too small.
DWORD GetLogicalDriveStringsA(DWORD nBufferLength, LPSTR lpBuffer);
inline DWORD GetLogicalDriveStrings(DWORD n, LPSTR b) { return GetLogicalDriveStringsA(n, b); }

constexpr DWORD FILE_CASE_SENSITIVE_SEARCH = 0x00000001;
constexpr DWORD FILE_CASE_PRESERVED_NAMES = 0x00000002;
constexpr DWORD FILE_UNICODE_ON_DISK = 0x00000004;
constexpr DWORD FILE_READ_ONLY_VOLUME = 0x00080000;
// The volume that holds the folder: its label (from the system's label links; empty when it
// has none), a serial number from the file system's id, the longest name, flags and the file
// system's type ("ext4", "nfs"...). Outputs may be null; texts are cut on a character
// boundary. FALSE with ERROR_PATH_NOT_FOUND for a folder that does not exist.
BOOL GetVolumeInformationA(LPCSTR lpRootPathName, LPSTR lpVolumeNameBuffer, DWORD nVolumeNameSize,
                           LPDWORD lpVolumeSerialNumber, LPDWORD lpMaximumComponentLength,
                           LPDWORD lpFileSystemFlags, LPSTR lpFileSystemNameBuffer, DWORD nFileSystemNameSize);
inline BOOL GetVolumeInformation(LPCSTR r, LPSTR n, DWORD ns, LPDWORD s, LPDWORD m, LPDWORD f, LPSTR fs, DWORD fss)
{
    return GetVolumeInformationA(r, n, ns, s, m, f, fs, fss);
}
