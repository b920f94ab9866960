// The control library's process-wide services: its start-up and settings, the shared caches of
// parsed skin files and of control template files, skin-file resolution, the readers of skin
// values (integers, names to bits, option sets, colours, rectangles, points, point lists) and
// the font-face check.
//
// The library-wide objects (option-name table, bitmap list, timer registry, reader cache,
// template registry) exist while the one CYQGUIUtils object lives: GUIUtils() makes it on first
// use (InitGUILibrary does so at start-up) and ShutdownGUILibrary() destroys it at exit.
// Without it every accessor answers none and every cache null. User-interface thread.
#pragma once

#include "gui/core/ControlTemplateCache.h"
#include "gui/core/IniFileReader.h"
#include "gui/core/StringAndIntTable.h"
#include "gui/core/TimerObject.h"

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CYQ_DIBList;

class CYQGUIUtils
{
public:
    // Makes the library-wide objects that do not exist yet; the reader cache starts with a
    // limit of 512 KiB.
    CYQGUIUtils();
    // Destroys them: bitmap list, option-name table, template registry, reader cache, timers.
    virtual ~CYQGUIUtils();
    CYQGUIUtils(const CYQGUIUtils&) = delete;
    CYQGUIUtils& operator=(const CYQGUIUtils&) = delete;

    // The folder of the running program, with its trailing separator.
    const std::string& GetProgramFolder() const { return m_programFolder; }

private:
    std::string m_programFolder;
};

// The process's utility object, made on first use.
CYQGUIUtils& GUIUtils();
// Destroys the utility object (and with it the library-wide objects); the program calls it
// once at exit.
void ShutdownGUILibrary();

// ---- library set-up -----------------------------------------------------------------------
// Library flags: bit 0 joystick use; bit 1 the shared switch of the control classes on old
// systems; bit 2 new dialog designers use the dialog's client position; bit 3 skinned edits get
// option bit 0x20.
constexpr DWORD YQGUI_LIBFLAG_JOYSTICK = 0x1;

// Stores the flags and default character set, and reads section "library" of the settings file
// folder + fileName: "forcefont" (the dialog font mode), "asianfont" and "asianfontsize" (the
// dialog font), "useJoystick" (1: joystick use). True also without a file name; false when the
// file cannot be opened.
bool InitGUILibrary(const char* folder, const char* fileName, DWORD flags, BYTE defaultCharSet);
DWORD GetLibraryFlags();
BYTE GetLibraryDefaultCharSet();
// Sets or clears bit 0; the previous value.
bool SetJoystickUse(bool use);
CYQTimerObject* GetTimerObject();
CYQStringAndIntTable* GetStringAndIntTable();
CYQ_DIBList* GetDIBList();
void SetKnobSetting(int32_t value);
int32_t GetKnobSetting();
// The first id that GetFreeDlgCtrlId tries (the program sets 5500).
void SetFirstCandidateControlId(uint32_t id);
uint32_t GetFirstCandidateControlId();

// ---- dialog font ------------------------------------------------------------------------------
// -1: never substitute; 0: on East-Asian systems only; other values: always. The previous mode.
int32_t SetDialogFontMode(int32_t mode);
int32_t GetDialogFontMode();
void SetDialogFont(const char* face, int16_t size);
std::string GetDialogFontName();
int16_t GetDialogFontSize();
// 2 when the system's language is Chinese, Japanese or Korean, else 1.
int32_t GetSystemLanguageKind();

// ---- the reader cache: one shared reader per skin file ---------------------------------------
// The reader of a file, opening it on first use; the same reader for the same path in any
// letter case. With `reload` an existing reader is dropped and the file read from disk again.
// Null for a missing file, a file that cannot be opened, or no cache.
CYQIniFileReader* GetIniReader(const char* path, bool reload = false);
// A pinned reader is never evicted. Whether the reader is in the cache.
bool SetReaderPinned(const CYQIniFileReader* reader, bool pinned);
// Bytes the cache holds (0xFFFFFFFF without a cache).
uint32_t GetReaderCacheSize();
// Evicts the least recently used unpinned readers until the cache holds at most `target`
// bytes; false when nothing had to be done.
bool TrimReaderCache(uint32_t target);
// Below 512 KiB: refused. Above the current size: the new limit. Otherwise the cache is trimmed
// to 80 % of the request (the limit stays).
bool SetReaderCacheLimit(uint32_t bytes);
uint32_t GetReaderCacheLimit();

// ---- the template registry: one shared entry per control template file -----------------------
// The entry of folder + fileName (compared without regard to case); with `create` a missing one
// is loaded (empty when that fails). Every holder keeps it alive.
std::shared_ptr<CYQControlTemplateCacheEntry> GetTemplateFile(const char* folder, const char* fileName, bool create,
                                                              const std::vector<std::string>& searchFolders);
// Drops the entries that only the registry still holds; false without a registry.
bool PurgeTemplateFiles();
size_t GetTemplateFileCount();

// ---- skin files ----------------------------------------------------------------------------------
// folder + fileName when that file exists, else the first search folder that has it; when none
// has it, the path of the last folder tried.
std::string ResolveSkinFile(const char* folder, const char* fileName, const std::vector<std::string>& searchFolders);

// ---- skin values: a missing or empty value gives the default ------------------------------------
// The decimal value of a text as the C library converts it ("12abc" 12, "x" 0), kept in 32 bits.
int32_t DecimalValueOf(const char* text);
// Up to `count` decimal integers separated by blanks or tabs, after every character of
// `asBlanks` was made a blank; stops at the first text that is no number. How many were read.
int32_t ReadDecimalIntegers(const char* text, const char* asBlanks, int32_t* out, int32_t count);
int32_t ReadIntValue(CYQIniFileReader* reader, const char* section, const char* key, int32_t def);
// The bits of names joined by "|" (option-name table); the default without the table.
DWORD ReadNamesValue(CYQIniFileReader* reader, const char* section, const char* key, DWORD def);
DWORD ParseNames(const char* text, DWORD def);
// options (replacing the default), then | add, then & ~remove.
DWORD ReadOptionsValue(CYQIniFileReader* reader, const char* section, const char* optionsKey, const char* addKey,
                       const char* removeKey, DWORD def);
COLORREF ReadColorValue(CYQIniFileReader* reader, const char* section, const char* key, COLORREF def);
// "r g b" (commas count as blanks; missing numbers 0; each cut to 8 bits).
COLORREF ParseColor(const char* text);
bool ReadRectValue(CYQIniFileReader* reader, const char* section, const char* key, RECT* out, const RECT& def);
// "left top right bottom" (commas count as blanks; missing numbers 0).
void ParseRect(const char* text, RECT* out);
bool ReadPointValue(CYQIniFileReader* reader, const char* section, const char* key, POINT* out, const POINT& def);

// Four integers of a point list.
struct PointListRecord
{
    int32_t values[4] = {};
};
// Integers taken four at a time (commas, semicolons and parentheses count as blanks); an
// incomplete last group is dropped. The number of records.
int32_t ParsePointList(const char* text, std::vector<PointListRecord>& out);

// ---- fonts -------------------------------------------------------------------------------------
// False only for the maker's corporate font when it is not installed.
bool IsFontFaceUsable(const char* face);

namespace halmora::gui
{
// Test hook: what GetTemplateFile creates for a new entry (default: a plain entry).
void SetTemplateEntryFactory(std::function<std::unique_ptr<CYQControlTemplateCacheEntry>()> factory);
} // namespace halmora::gui
