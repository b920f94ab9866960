// The host side of the effect modules: the table of loaded modules by effect type id, the
// module folders, the version handshake, the failure report and the unloading.
//
// Threads: creation runs on the thread that creates effects (normally the user interface);
// a per-id load guard keeps two creators of one id apart. Message dispatch: UI thread.
#pragma once

#include "effects/DspDllContract.h"

#include <functional>
#include <string>

namespace halmora::effects
{
struct DspDllLoadInfo
{
    int32_t major = 0;
    int32_t minor = 0;
    std::string path;
    int32_t errorCode = 0; // the system's last error when the record was made
};

// Base name of the module that serves an effect type ("" when none).
const char* GetDspDllBaseName(int32_t effectTypeId);
// File name of a module: the base name with ".so".
std::string GetDspDllFileName(int32_t effectTypeId);

// The folder option of the command line: "/DSP_FOLDER:" followed by a folder, optionally in
// double quotes. The folder must be absolute and not writable by everyone; it is searched
// before the program's module folder. False (and nothing changes) when refused.
bool SetDspFolderOption(const std::string& argument);
// Fills the folder list when it is empty (the module folder beside the program, "DspDll/x64").
void EnsureDspDllFolders();
bool GetDspDllFolder(int32_t index, std::string& folder);
// Forgets the folder list (tests; a new command line).
void ClearDspDllFolders();

// A module linked into the program instead of loaded from a file: from now on its creation
// function serves the effect type (also a type no module file names). Null unregisters.
void RegisterLinkedDspDll(int32_t effectTypeId, DspDllMainFn create);
bool IsLinkedDspDll(int32_t effectTypeId);

// Creates an effect of a module-served type; null on failure (reported once per id).
IAudioEffect* CreateDspDllEffect(int32_t effectTypeId, EffectFormat* format, int32_t creationFlags);
// True when a module's filter consumed the message.
bool DispatchDspDllMessage(const void* message);
// Unloads every module that has no live effects; answers the number kept loaded.
int32_t FreeAllDspDll();
// Installs a fresh empty table (modules are loaded anew on next use).
void ResetDspDllTable();
// Whether an id was marked failed (the factory reports code 13 only once).
bool IsDspDllFailed(int32_t effectTypeId);
void MarkDspDllFailed(int32_t effectTypeId);

// Shows and logs a failure of a module-based creation. Codes 3, 8 and unknown codes, and the
// quiet ids, produce nothing. Answers whether a report was made.
bool ReportDspDllError(int32_t code, const char* baseName, int32_t effectTypeId, const DspDllLoadInfo* info,
                       const std::string& missing);

// Where reports go: the message for the user and the log entry. The default writes the log
// entry to standard error until the program's message box and log writer are joined.
using DspDllReportSink = std::function<void(int32_t code, const std::string& message, const std::string& log)>;
void SetDspDllReportSink(DspDllReportSink sink);
} // namespace halmora::effects
