// A path value of the platform layer: the full text plus its four parts (drive, directory,
// file title, extension), split from the full text only when a part is asked for.
//
// Local paths are POSIX paths: "/" is the separator and local paths have no drive (the drive
// part is empty; the root "/" stands where a drive root stood). Two other forms have a drive
// part:
//   network paths  "//server/share/dir/name.ext"  drive "//server/share"
//   URLs           "scheme://host/dir/name.ext"    drive "scheme://host"
// A directory part begins and ends with "/" when absolute ("/" for the root).
//
// Every text parameter also accepts a string-resource number (a value below 65536).
// A YqPath is not locked; one object is used by one thread at a time.
#pragma once

#include "osal/YqString.h"

namespace YqOSAL
{
class YqPath
{
public:
    // The numbered special folders. Each resolves through one table onto the XDG user
    // folders, the program's own folders or a system folder (see YqPath.cpp); a folder
    // that has no counterpart here resolves to the empty path.
    enum SpecialFolder : int32_t
    {
        AppData = 0,
        CommonAppData = 1,
        CommonDocuments = 2,
        CommonPrograms = 3,
        CommonStartMenu = 4,
        CommonStartup = 5,
        CommonTemplates = 6,
        Temp = 7,
        Cookies = 8,
        Desktop = 9,
        DesktopDirectory = 10,
        Drives = 11,
        Favorites = 12,
        Fonts = 13,
        InternetCache = 14,
        LocalAppData = 15,
        MyMusic = 16,
        MyPictures = 17,
        Personal = 18,
        Profile = 19,
        Templates = 20,
        ProgramFiles = 21,
        ProgramFilesCommon = 22,
        System = 23,
        Windows = 24,
        Network = 25,
        NetHood = 26,
        CommonAdminTools = 27,
        CommonMusic = 28,
        CommonOemLinks = 29,
        CommonPictures = 30,
        CommonVideo = 31,
        ComputersNearMe = 32,
        Connections = 33,
        MyDocuments = 34,
        MyVideo = 35,
        VstPlugins = 36,
        ProgramFilesX86 = 37,
        ProgramFilesCommonX86 = 38,
        Resources = 39,
        ResourcesLocalized = 40,
        SystemX86 = 41,
        ExecutableFolder = 42,
        ExecutableFile = 43,
        History = 44,
        AdminTools = 45,
        CdBurnArea = 46,
    };

    YqPath();
    YqPath(const char* text);
    YqPath(const YqString& text);
    YqPath(const YqPath& other);
    // Resolves a special folder (a number above 46 counts as Desktop) and appends `subPath`
    // as a folder. Every folder but ExecutableFile ends in "/". The empty path when the
    // folder cannot be resolved (the sub-path is then not appended).
    YqPath(SpecialFolder folder, const char* subPath);
    virtual ~YqPath();

    virtual YqPath& operator=(const YqPath& other);
    virtual YqPath& operator=(const YqString& text);
    virtual YqPath& operator=(const char* text);

    // ---- reading ----
    const YqString& GetPathString() const { return m_full; }
    const char* GetPathText() const { return m_full.c_str(); }
    const YqString& GetDrive() const;
    const YqString& GetDirectory() const;
    const YqString& GetFileTitle() const;
    const YqString& GetExtension() const;
    void GetParts(YqString& drive, YqString& directory, YqString& title, YqString& extension) const;
    YqString GetFolder() const;
    YqString GetFileName() const;
    YqString GetLastFolderName() const;
    bool HasDrive() const { return !GetDrive().IsEmpty(); }
    bool HasDirectory() const { return !GetDirectory().IsEmpty(); }
    bool HasFileTitle() const { return !GetFileTitle().IsEmpty(); }
    bool HasExtension() const { return !GetExtension().IsEmpty(); }
    bool HasFileName() const { return HasFileTitle() || HasExtension(); }
    bool IsEmpty() const { return m_full.IsEmpty(); }
    bool IsDriveLess() const { return !HasDrive(); }
    static bool IsDriveLess(const YqString& text);
    bool IsFolderPath() const;
    // A path that names a file from a root: a drive, or an absolute local directory, plus a
    // directory and a title.
    bool IsCompleteFilePath() const;
    bool IsUNC() const;
    bool IsUNCServerRoot() const;
    bool IsCanonical() const;
    // Case-insensitive comparison of the canonical full texts; nothing else is normalised.
    bool operator==(const YqPath& other) const;
    bool operator!=(const YqPath& other) const { return !(*this == other); }
    // Whether this path lies inside `folder` (equal paths do not).
    bool IsInside(const YqPath& folder) const;
    YqPath GetCommonFolder(const YqPath& other) const;

    // ---- changing: true on success; false also when a trailing blank was removed ----
    bool SetParts(const YqString& drive, const YqString& directory, const YqString& title,
                  const YqString& extension);
    bool MakePath(const char* drive, const char* directory, const char* title, const char* extension);
    bool SetDrive(const YqString& drive);
    bool SetDirectory(const YqString& directory);
    bool SetFileTitle(const YqString& title);
    bool SetExtension(const YqString& extension);
    bool SetFileName(const YqString& name);
    bool SetFolder(const YqString& folder);
    bool Append(const char* relativeFolder);
    bool Append(const YqString& relativeFolder);
    bool Append(const YqPath& relative);
    bool Combine(const YqPath& other, YqPath& result) const;
    bool MoveUp();
    bool Canonicalize();
    bool MakeValid();

private:
    enum class Want
    {
        Drive,
        Directory,
        TitleAndExtension,
    };
    void Split(Want want) const;
    void SplitAll() const;
    void SplitLocal(Want want) const;
    void SplitUNC() const;
    void SplitURL() const;
    void RebuildFromParts();
    void ClearParts();

    mutable bool m_fullySplit = false;
    mutable bool m_dirCurrent = false;
    mutable bool m_titleCurrent = false;
    mutable bool m_extCurrent = false;
    mutable bool m_driveCurrent = false;
    mutable YqString m_drive;
    mutable YqString m_dir;
    mutable YqString m_title;
    mutable YqString m_ext;
    YqString m_full;
};

// ---- free functions used with paths ----
// Appends "/" to a non-empty text that does not end in "/".
void AddTrailingBackslash(YqString& text);
// Drive letters do not exist here: always false.
bool IsDriveSpec(const YqString& text);
// 0 to 25 for a text of one or two bytes whose first byte is a letter; else -1.
int DriveIndexFromLetter(const char* text);
// Collapses every run of "/" into one.
void NormalizeSlashes(YqString& text);
// Trims a directory text: trailing separators and white space go, one "/" is put back.
void TrimDirectoryText(YqString& text);
// Removes trailing dots; a trailing "/" is kept behind them.
void StripTrailingDots(YqString& text);
// Removes control bytes and "?", maps the characters not allowed in names (see YqPath.cpp),
// strips trailing dots. True when a character was mapped.
bool ReplaceIllegalPathChars(YqString& text);
// Makes a file name of a text: trailing white space, ":" and both slashes are replaced, then
// ReplaceIllegalPathChars. True when the first stage changed the text.
bool MakeValidFileName(YqString& text);

// The shell's path rules on "/" paths.
bool PathIsUNCText(const char* text);
bool PathIsUNCServerText(const char* text);
bool PathIsUNCServerShareText(const char* text);
bool PathIsURLText(const char* text);
// Resolves "." and ".." components; false when the result would reach 260 characters.
bool CanonicalizePathText(const char* text, YqString& out);
} // namespace YqOSAL
