// The numbered program paths: every file and folder the program uses is reached through
// GetProgramPath with a literal path id (the ids are part of the interface between
// subsystems). Ids 0 to 45 are working folders the user configures, ids 46 to 156 fixed files
// and folders below the program folder, the user-content folder or the user-data folder.
//
// Paths are POSIX paths; folders end in "/". The program folder holds the program's files
// (<prefix>/share/halmora, or the source tree's resources/ in a build tree). Without an install
// configuration the user-content folder is $XDG_CONFIG_HOME/halmora/ and the user-data folder
// $XDG_DATA_HOME/halmora/ (the program folder is not writable on Linux).
//
// Main thread: the caches are written once by the first caller and are not locked.
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/mfc/CString.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct ProjektInfo; // the project record of the data model; only passed through here

// Content kinds of GetUserContentPath.
constexpr int32_t CONTENT_SETTINGS = 1;
constexpr int32_t CONTENT_FXPRESETS = 2;
constexpr int32_t CONTENT_AGREEMENT = 4;
constexpr int32_t CONTENT_USER_MATERIAL = 8;
constexpr int32_t CONTENT_SYNTH = 16;
constexpr int32_t CONTENT_WIZARD_SAMPLES = 64;
constexpr int32_t CONTENT_ANY = -1;

// buffer: at least MAX_PATH; size bounds the copy of ids 129 and 133 only. project may be null;
// folder is an explicit folder for ids 0 to 45 and the ids ending in the common tail; user -1
// is the current user of the user administration. Most callers pass null, null, -1, 0.
void GetProgramPath(unsigned id, char* buffer, int32_t size, ProjektInfo* project = nullptr,
                    const char* folder = nullptr, int32_t user = -1, int32_t remote = 0);
// GetProgramPath into one shared buffer that it returns; every call overwrites it.
const char* GetProgramPathStatic(unsigned id, ProjektInfo* project = nullptr, const char* folder = nullptr,
                                 int32_t user = -1, int32_t remote = 0);

// buffer (MAX_PATH) = the content folder, or the program folder when kinds do not meet the
// configured content kinds, followed by name (nothing for null).
void GetUserContentPath(const char* name, char* buffer, int32_t kinds);
// The three forms with kinds -1 (any kind).
CString GetUserContentPathString(const char* name);
void GetUserContentPathBuffer(const char* name, char* buffer);
CString GetUserContentPathCString(const char* name);
// buffer (MAX_PATH) = the data folder followed by name. With a configured data folder a name
// beginning with "Audio" loses that word (and one separator behind it).
void GetUserDataPath(const char* name, char* buffer);
CString GetUserDataPathString(const char* name);

namespace halmora::osal
{
// What the path lookup needs from the data model about a project (seams::Model().projectFacts).
// The folder settings, the user administration's folders and write checks and the effect-module
// folders come from their owners' tables (osal/seams).
struct ProjectPathFacts
{
    int32_t kind = 0;                  // 0 not a valid open project, 1 wave project, 2 virtual project
    char folder[MAX_PATH] = {};        // virtual: its folder. wave: the folder of the first open,
                                       // not auxiliary, virtual project using it; empty for none
    bool keepOutputFolder = false;     // project flag bit 19 (of that virtual project for a wave)
    char recordFolder[MAX_PATH] = {};  // virtual only: its own record folder, empty for none
};


// Where the program lives and what its environment holds. Tests inject both; the default is
// the resource folder, the running program's file (from the kernel's loader) and the process
// environment.
struct ProgramPathEnvironment
{
    std::string programFolder; // ends in "/"
    std::string programFile;   // full path of the running program's file
    std::function<bool(const std::string& name, std::string& value)> getenv;
    // Whether a folder lies on a CD-ROM; empty: a mounted ISO 9660 or UDF file system.
    std::function<bool(const std::string& folder)> isOnCdRom;
};
// Replaces the environment and forgets every cached folder (tests, or a change of user).
void SetProgramPathEnvironment(ProgramPathEnvironment env);
void ResetProgramPathEnvironment();

// Creates a folder with its missing parents. Empty when the folder exists afterwards, else why
// it cannot be made ("Permission denied", "Read-only file system", "<part> is a file").
std::string MakeProgramFolder(const std::string& folder);
// The program's own working folders (audio, project files, transfers, RAM projects) and the
// log folder, made at start-up; "<folder>: <reason>" of each that could not be made.
std::vector<std::string> MakeProgramFolders();

// The program folder with a trailing "/".
std::string ProgramFolder();
// The running program's file (full path) and its title (name without extension).
std::string ProgramFile();
std::string ProgramTitle();
} // namespace halmora::osal
