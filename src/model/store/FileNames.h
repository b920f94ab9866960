// Names of a project's files and the small path functions every caller uses. Paths are
// POSIX paths in buffers of MAX_PATH (260) characters; a rule about a backslash separator
// applies to "/". A join that would reach 260 characters yields an empty result, never a
// cut path. Extension comparisons ignore case. Any thread; the functions that write the
// shared static buffer (`JoinPathStatic`) are for the main thread.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>
#include <ctime>

// Format marks of decoded samples and projects (sample flags) and their reader types.
constexpr uint32_t kSampleDecoded = 0x20000000u;
constexpr uint32_t kMarkMp3 = 0x80000000u;
constexpr uint32_t kMarkAiff = 0x8000000u;
constexpr uint32_t kMarkOgg = 0x2000000u;
constexpr uint32_t kMarkMpeg = 0x800000u;
constexpr uint32_t kMarkFlac = 0x200000u;
constexpr int32_t kFormatTypeMp3 = 1;
constexpr int32_t kFormatTypeMpeg = 2;
constexpr int32_t kFormatTypeAiff = 5;
constexpr int32_t kFormatTypeOgg = 7;
constexpr int32_t kFormatTypeFlac = 12;

// ---- extensions ---------------------------------------------------------------------------
// Mode 0: set only when the path has none; 1: always replace (an empty extension removes
// it); 2: replace a known extension or an equal one, otherwise keep the old one as part of
// the title (take.1 becomes take.1.wav). A result that would not fit leaves the path empty.
void SetFileExtension(char* path, const char* extension, int32_t mode);
// The file a member of a split channel set shares its metadata with: the extension is taken
// off, a title of at least 7 characters ending in "_ch" and three characters is cut before "_ch",
// any other loses its last character, and the extension is put back ("take_ch003.wav" and
// "take3.wav" give "take.wav").
std::string SplitSetBaseName(const char* path);
void SetFileExtensionAif(char* path, int32_t mode);
void SetFileExtensionAsc(char* path, int32_t mode);
void SetFileExtensionAvi(char* path, int32_t mode);
void SetFileExtensionDmp(char* path, int32_t mode);
void SetFileExtensionEdl(char* path, int32_t mode);
void SetFileExtensionHdp(char* path, int32_t mode);
void SetFileExtensionMid(char* path, int32_t mode);
void SetFileExtensionMov(char* path, int32_t mode);
void SetFileExtensionMp3(char* path, int32_t mode);
void SetFileExtensionMpg(char* path, int32_t mode);
void SetFileExtensionObj(char* path, int32_t mode);
void SetFileExtensionOgg(char* path, int32_t mode);
void SetFileExtensionRap(char* path, int32_t mode);
void SetFileExtensionTcx(char* path, int32_t mode);
void SetFileExtensionToc(char* path, int32_t mode);
void SetFileExtensionZez(char* path, int32_t mode);
void SetFileExtensionWav(char* path, int32_t mode);
void SetFileExtensionXml(char* path, int32_t mode);
// Copies the source (or keeps `path` when null) and removes the extension.
void RemoveFileExtension(char* path, const char* source);
// The hidden sample extension by format mark (".HMP"...), else ".rap" for memory samples
// (flag 0x1), ".MID" for flag 0x8, else ".HDP".
void SetFileExtensionHxP(char* path, uint32_t flags);
void SetFileExtensionHxPByType(char* path, int32_t formatType);
// Overview extensions: the first family (".H0", ".HM0"...) when `firstFamily`, else the
// second family of maximum/minimum pairs (".H2", ".HM2"...). Callers with a project pass
// whether its first track stores single peaks; without a project it is the second family.
void SetOverviewFileExtensionFamily(char* path, uint32_t flags, bool firstFamily);
void SetOverviewFileExtensionByTypeFamily(char* path, int32_t formatType, bool firstFamily);
void SetOverviewFileExtension0(char* path, uint32_t flags);
void SetSpectralCacheExtension(char* path, uint32_t flags);
// The flags of a source file by its extension (0 for wave; 0x20 for an MPEG name that
// holds an uncompressed wave file).
uint32_t GetFormatFlagsByExtension(const char* path);
BOOL IsHiddenSampleExtension(const char* path);

// ---- joining and splitting ----------------------------------------------------------------
void JoinPath(const char* folder, const char* name, char* output);
// JoinPath into a program-wide static buffer; returns it.
char* JoinPathStatic(const char* folder, const char* name);
void JoinPathCopy(char* output, const char* folder, const char* name);
void AppendPathAndExtension(char* path, const char* name, const char* extension);
void MakeFolderPath(char* output, const char* folder, const char* name);
void SetTrailingSeparator(char* text, BOOL remove);
void SplitPath(const char* path, char* folderOut, char* nameOut);
void GetFileNameOfPath(char* text, char* output);
void GetFolderOfPath(char* text, char* output);

// ---- cleaning names -----------------------------------------------------------------------
// Each returns 1 when nothing was changed.
int32_t RemoveIllegalFileChars(char* name, BOOL remove, BOOL keepDots);
int32_t RemoveIllegalFileCharsStrict(char* name, BOOL alsoControlBytes);
int32_t RemoveIllegalPathChars(char* path, BOOL remove, BOOL alsoControlBytes);
int32_t RemoveDotsFromTitle(char* path);
void ReplaceLineBreaks(char* text);

// ---- names of a project's files -----------------------------------------------------------
void BuildChannelFileName(const char* projectPath, int32_t channel, char* output, uint32_t flags,
                          int32_t channelCount);
// Empty output (and a log line) when the name would not fit.
void BuildSampleNameFromProjekt(const char* projectFolder, const char* projectPath, int32_t index,
                                char* output, uint32_t flags, int32_t trackCount,
                                const char* extensionText, const char* fixedName);
void BuildOverviewFileName(const char* channelPath, int32_t index, char* output, uint32_t flags);
void OverviewFileName(const char* projectFolder, const char* projectPath, int32_t index,
                      char* output, uint32_t flags);
// Moves a path into the project files folder under its flattened folder name; the folder
// is created when missing. Empty when it would not fit.
void BuildCentralFileName(char* path);
// Appends "_FX", the optional number or dated effect text, and ".WAV". `effectShortName`
// is the effect's short text (null when no effect is named).
void AppendEffectSuffix(char* path, int32_t number, const char* effectShortName);
namespace halmora::model::detail
{
// AppendEffectSuffix at a given local time.
void AppendEffectSuffixAt(char* path, int32_t number, const char* effectShortName, const std::tm& when);
}
BOOL IsGermanUserLanguage();
// The first number 1..999 for which path + "%03ld.wav" does not exist; 1 when all exist.
int32_t NextFreeNumberSuffix(const char* path);
// 1 when both name the same file ignoring case or the new one does not exist; otherwise,
// with `deleteNew`, deletes it and answers 1; without, copies both paths out and answers 0.
int32_t CheckRenameTarget(const char* oldPath, const char* newPath, BOOL deleteNew, char* oldOut,
                          char* newOut);
