// The application object's settings: the program profile (the private ini file of the user's
// settings folder) and other ini files read and written the way the program always has, the
// per-user settings file paths and the program-wide option words. No window code: tools and
// tests use it without a main frame.
//
// Reads of the program profile come from the in-memory profile when one is installed
// (model::SetSettingsMemoryProfile). Threads: the main thread, except the reads of words
// (FactorsWord), which any thread may make.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>

namespace halmora::app
{
// ---- ini access (file null or empty: the program profile) ----------------------------------
// "%ld" text: white space, a sign and digits; the default when the key is absent or no number.
int32_t GetIniInt(const char* section, const char* key, int32_t def, const char* file = nullptr);
int32_t GetIniLong(const char* section, const char* key, int32_t def, const char* file = nullptr);
// "%lf" text.
double GetIniDouble(const char* section, const char* key, double def, const char* file = nullptr);
// At most 4096 bytes; the byte pair 0x8D 0x8A that a written CR LF became reads as CR LF.
std::string GetIniString(const char* section, const char* key, const char* def, const char* file = nullptr);
// The same into a buffer of size bytes (always terminated); false when size is not positive.
bool GetIniStringToBuffer(const char* section, const char* key, const char* def, char* buffer, int32_t size,
                          const char* file = nullptr);
// A colour written as one number or as "red,green,blue"; the default when unreadable.
COLORREF GetIniColor(const char* section, const char* key, COLORREF def, const char* file = nullptr);
// "%ld,%ld": the default unless both numbers are read.
POINT GetIniPoint(const char* section, const char* key, POINT def, const char* file = nullptr);
// "%ld,%ld,%ld,%ld": the default unless all four are read.
RECT GetIniRect(const char* section, const char* key, RECT def, const char* file = nullptr);

// Writers: "%ld", "%lf", and text with CR LF stored as 0x8D 0x8A (a null text removes the key).
// False when the file could not be written (callers that ignore it lose nothing else).
bool WriteIniInt(const char* section, const char* key, int32_t value, const char* file = nullptr);
bool WriteIniDouble(const char* section, const char* key, double value, const char* file = nullptr);
bool WriteIniString(const char* section, const char* key, const char* text, const char* file = nullptr);

// ---- settings files ----------------------------------------------------------------------------
// The program profile's path (program path 89 unless a test moved it).
std::string ProgramProfilePath();
// A per-user settings file in the folder of the program profile, named after the program: kind
// bits of flags & 0x1F0 (0x10 plain, 0x20 "_TB", 0x30 "_audio", 0x40 "_vis", 0x80 "_admin",
// 0x100 the ".TBX2" workspace), form flags & 0xF (1 the user's file, 2 its "~" working copy).
// fileId is the caller's id (0x210006); other ids give an empty path.
std::string BuildSettingsFilePath(uint32_t fileId, uint32_t flags);
// The same, empty when the file does not exist.
std::string GetConfigFilePath(uint32_t fileId, uint32_t flags);
// The per-user audio settings file (BuildSettingsFilePath(0x210006, 49)).
std::string AudioSettingsFilePath();

// ---- program settings ----------------------------------------------------------------------------
// Loads the option words and values of section "Factors" and the folders of section "Paths",
// then the global settings table with the per-user audio settings file. Main thread, at start.
void LoadProgramSettings();
// Writes what changed since it was loaded (and the changed rows of the settings table).
void SaveProgramSettings();
// "Flags" (index 1) and "Flags2" to "Flags12" of section "Factors"; 0 for other indices.
DWORD FactorsWord(int32_t index);
void SetFactorsWord(int32_t index, DWORD value);
// A folder of section "Paths" ("ZezDirectory", "TempFilePath", ...); empty when not set.
std::string FolderSetting(const char* key);

} // namespace halmora::app
