// The lock of an open project file: an advisory write lock on the project file itself (an
// fcntl lock of one open file description, so a second open in this process sees it as well as
// another process does) and the lock file beside it (the project path with ".ze~"), whose
// 200-byte record names the computer that holds the project for users of other machines.
//
// A project keeps its lock in pi_LockHandle (a handle of the kernel table that owns the
// locked descriptor, the lock file's path and the bytes this program wrote) and the lock
// file's path in pi_LockFileName. Only lock files this program wrote are ever deleted, and only
// while they still hold the record it wrote.
//
// Threads: main thread.
#pragma once

#include "model/records/ProjektInfo.h"
#include "platform/base/WinTypes.h"

#include <array>
#include <cstdint>
#include <string>

constexpr size_t kProjectLockRecordSize = 200;
using ProjectLockBytes = std::array<BYTE, kProjectLockRecordSize>;

// Load option bits the lock step reads.
constexpr uint64_t LOAD_OFFER_AUTOSAVE_ALWAYS = 0x100000000ull; // bit 32

// "MVAI", size 200, the computer name (at most 63 characters) and the product name (at most
// 127), zero-filled.
ProjectLockBytes MakeProjectLockRecord(const char* computerName, const char* productName);
// What a lock file says: true when at least one byte was read and its size field is above 0;
// the computer name is then taken from its 64-byte field only (never beyond it).
bool ReadProjectLockRecord(const BYTE* bytes, size_t count, std::string* computerName);
// The lock file of a project path: its extension replaced by ".ze~".
std::string ProjectLockPath(const char* projectPath);
// The record this machine writes.
ProjectLockBytes OwnProjectLockRecord();

// Takes the lock of the project file at projectPath. Returns a lock handle (this program
// holds the file lock, or wrote the lock file, or both), INVALID_HANDLE_VALUE (nothing of
// ours: the file is held elsewhere and the user chose to continue, or no lock could be made),
// or null when the user cancelled (cancelledOut receives 1). lockPathOut receives the lock
// file's path. askUser 0: never asks and never counts a stale lock for the auto-save offer.
HANDLE LockProjectFile(const char* projectPath, std::string* lockPathOut, int askUser, int* cancelledOut,
                       uint64_t options);
// Stores a lock handle (a lock handle or INVALID_HANDLE_VALUE; nothing for null) with the
// project, releasing one it held before.
void AdoptProjectLock(ProjektInfo* projekt, HANDLE lock);
// Deletes the lock file when this program wrote it (and it still holds our record), lets go
// of the file lock and clears both fields. Nothing for a project without a lock.
void ReleaseProjectLock(ProjektInfo* projekt);
// Releases a handle that no project took (a load that failed before a project existed).
void ReleaseLockHandle(HANDLE lock);

// The save path's part: before `temporary` is renamed over `target`, the project's file lock
// moves to the new file (locked first, then the old lock let go), so the project stays locked
// through the save. Nothing when the project's lock is for another path or holds no file lock.
// false when the new file cannot be locked (the old lock then stays).
bool MoveProjectLockToNewFile(ProjektInfo* projekt, const char* temporary, const char* target);
// The path the project's file lock is on ("" when none).
std::string LockedProjectPath(ProjektInfo* projekt);

// The auto-save offer the lock step raises when it finds a stale lock beside backups; the
// opener reads and clears it.
bool TakeAutoSaveOffer();
