#include "model/store/FileNames.h"
#include "osal/UiLanguage.h"

#include "model/store/SampleStoreSeams.h"
#include "model/store/WaveHeader.h"
#include "platform/base/WinFormat.h"
#include "platform/files/FileApi.h"
#include "platform/files/Mmio.h"

#include <strings.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

namespace
{
// A path split like the C run-time's _splitpath: folder with its trailing separator, title,
// extension with its dot. Drives do not exist here.
struct NamePathParts
{
    std::string folder;
    std::string title;
    std::string ext;
};

NamePathParts NameSplit(const char* path)
{
    NamePathParts p;
    const std::string s = path ? path : "";
    const size_t slash = s.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    p.folder = s.substr(0, nameStart);
    const std::string name = s.substr(nameStart);
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos)
        p.title = name;
    else
    {
        p.title = name.substr(0, dot);
        p.ext = name.substr(dot);
    }
    return p;
}

std::string NameDotted(const std::string& ext)
{
    if (ext.empty() || ext[0] == '.')
        return ext;
    return "." + ext;
}

bool NameEqualNoCase(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// Writes a text into a MAX_PATH buffer; a text that does not fit leaves the buffer empty.
void NamePut(char* out, const std::string& text)
{
    if (text.size() >= static_cast<size_t>(MAX_PATH))
        out[0] = '\0';
    else
        std::memcpy(out, text.c_str(), text.size() + 1);
}

bool NameIsSeparator(char c) { return c == '/' || c == '\\'; }

const char* const kNameKnownExtensions[] = {
    ".wav", ".bwf", ".rf64", ".HDP", ".zez", ".h0",  ".h2",  ".aac", ".aif", ".aiff",
    ".mp3", ".ogg", ".flac", ".mpg", ".mpeg", ".m4a", ".mp4", ".mp2", ".mus", ".wma",
    ".asf", ".avi", ".edl",  ".m3u", ".cue", ".mix", ".obj", ".TAVX", ".TAV", ".asc",
    ".tcx", ".toc", ".mid",  ".mxf", ".rap", ".vob", ".aob"};

bool NameIsKnownExtension(const std::string& ext)
{
    for (const char* known : kNameKnownExtensions)
        if (NameEqualNoCase(ext, known))
            return true;
    return false;
}

// The letters of a format mark in the test order M, A, G, P, F.
const char* NameMarkLetter(uint32_t flags)
{
    if (flags & kMarkMp3)
        return "M";
    if (flags & kMarkAiff)
        return "A";
    if (flags & kMarkOgg)
        return "G";
    if (flags & kMarkMpeg)
        return "P";
    if (flags & kMarkFlac)
        return "F";
    return "";
}

const char* NameTypeLetter(int32_t formatType)
{
    switch (formatType)
    {
    case kFormatTypeMp3: return "M";
    case kFormatTypeMpeg: return "P";
    case kFormatTypeAiff: return "A";
    case kFormatTypeOgg: return "G";
    case kFormatTypeFlac: return "F";
    default: return "";
    }
}

void NameSetLettered(char* path, const char* prefix, const char* letter, const char* suffix)
{
    const std::string ext = std::string(".") + prefix + letter + suffix;
    SetFileExtension(path, ext.c_str(), 1);
}

const char kNameIllegal[] = "\\*\"/?:<>|";
const char kNamePathIllegal[] = "*\"?<>|";

bool NameIn(const char* set, char c) { return c != '\0' && std::strchr(set, c) != nullptr; }
bool NameIsControlByte(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x8D && u <= 0x90;
}

char g_nameStaticPath[MAX_PATH];
} // namespace

// ---- extensions ---------------------------------------------------------------------------
void SetFileExtension(char* path, const char* extension, int32_t mode)
{
    if (!path)
        return;
    NamePathParts p = NameSplit(path);
    const std::string ext = NameDotted(extension ? extension : "");
    if (mode == 0)
    {
        if (!p.ext.empty())
            return;
    }
    else if (mode == 2)
    {
        if (!p.ext.empty() && !NameIsKnownExtension(p.ext) && !NameEqualNoCase(p.ext, ext.c_str()))
            p.title += p.ext;
    }
    NamePut(path, p.folder + p.title + ext);
}

void SetFileExtensionAif(char* path, int32_t mode) { SetFileExtension(path, ".aif", mode); }
void SetFileExtensionAsc(char* path, int32_t mode) { SetFileExtension(path, ".ASC", mode); }
void SetFileExtensionAvi(char* path, int32_t mode) { SetFileExtension(path, ".AVI", mode); }
void SetFileExtensionDmp(char* path, int32_t mode) { SetFileExtension(path, ".DMP", mode); }
void SetFileExtensionEdl(char* path, int32_t mode) { SetFileExtension(path, ".EDL", mode); }
void SetFileExtensionHdp(char* path, int32_t mode) { SetFileExtension(path, ".HDP", mode); }
void SetFileExtensionMid(char* path, int32_t mode) { SetFileExtension(path, ".MID", mode); }
void SetFileExtensionMov(char* path, int32_t mode) { SetFileExtension(path, ".mov", mode); }
void SetFileExtensionMp3(char* path, int32_t mode) { SetFileExtension(path, ".mp3", mode); }
void SetFileExtensionMpg(char* path, int32_t mode) { SetFileExtension(path, ".MPG", mode); }
void SetFileExtensionObj(char* path, int32_t mode) { SetFileExtension(path, ".OBJ", mode); }
void SetFileExtensionOgg(char* path, int32_t mode) { SetFileExtension(path, ".ogg", mode); }
void SetFileExtensionRap(char* path, int32_t mode) { SetFileExtension(path, ".rap", mode); }
void SetFileExtensionTcx(char* path, int32_t mode) { SetFileExtension(path, ".TCX", mode); }
void SetFileExtensionToc(char* path, int32_t mode) { SetFileExtension(path, ".TOC", mode); }
void SetFileExtensionZez(char* path, int32_t mode) { SetFileExtension(path, ".ZEZ", mode); }
void SetFileExtensionWav(char* path, int32_t mode) { SetFileExtension(path, ".wav", mode); }
void SetFileExtensionXml(char* path, int32_t mode) { SetFileExtension(path, ".XML", mode); }

void RemoveFileExtension(char* path, const char* source)
{
    if (!path)
        return;
    if (source && source != path)
    {
        const size_t n = strnlen(source, MAX_PATH - 1);
        std::memmove(path, source, n);
        path[n] = '\0';
    }
    SetFileExtension(path, "", 1);
}

void SetFileExtensionHxP(char* path, uint32_t flags)
{
    const char* letter = NameMarkLetter(flags);
    if (*letter)
        NameSetLettered(path, "H", letter, "P");
    else if (flags & 0x1)
        SetFileExtension(path, ".rap", 1);
    else if (flags & 0x8)
        SetFileExtension(path, ".MID", 1);
    else
        SetFileExtension(path, ".HDP", 1);
}

void SetFileExtensionHxPByType(char* path, int32_t formatType)
{
    const char* letter = NameTypeLetter(formatType);
    if (*letter)
        NameSetLettered(path, "H", letter, "P");
    else
        SetFileExtension(path, ".HDP", 1);
}

void SetOverviewFileExtensionFamily(char* path, uint32_t flags, bool firstFamily)
{
    NameSetLettered(path, "H", NameMarkLetter(flags), firstFamily ? "0" : "2");
}

void SetOverviewFileExtensionByTypeFamily(char* path, int32_t formatType, bool firstFamily)
{
    NameSetLettered(path, "H", NameTypeLetter(formatType), firstFamily ? "0" : "2");
}

void SetOverviewFileExtension0(char* path, uint32_t flags) { SetOverviewFileExtensionFamily(path, flags, true); }

void SetSpectralCacheExtension(char* path, uint32_t flags) { NameSetLettered(path, "H", NameMarkLetter(flags), "S"); }

uint32_t GetFormatFlagsByExtension(const char* path)
{
    const std::string ext = NameSplit(path).ext;
    auto any = [&](std::initializer_list<const char*> list) {
        for (const char* e : list)
            if (NameEqualNoCase(ext, e))
                return true;
        return false;
    };
    if (any({".mp3", ".HMP"}))
        return 0xA0000000u;
    if (any({".AIF", ".AIFF", ".HAP"}))
        return 0x28000000u;
    if (any({".OGG", ".HGP"}))
        return 0x22000000u;
    if (any({".MPG", ".MPEG", ".VOB", ".M2A", ".MUS", ".MP2", ".HPP"}))
        return IsUncompressedWaveFile(path) ? 0x20u : 0x20800000u;
    if (any({".flac", ".HFP"}))
        return 0x20200000u;
    return 0;
}

BOOL IsHiddenSampleExtension(const char* path)
{
    const std::string ext = NameSplit(path).ext;
    for (const char* e : {".HDP", ".HMP", ".HAP", ".HGP", ".HPP", ".HFP"})
        if (NameEqualNoCase(ext, e))
            return TRUE;
    return FALSE;
}

// ---- joining and splitting ----------------------------------------------------------------
void JoinPath(const char* folder, const char* name, char* output)
{
    const std::string f = folder ? folder : "";
    std::string n = name ? name : "";
    if (!n.empty() && NameIsSeparator(n[0]))
        n.erase(0, 1);
    const bool needsSeparator = f.empty() || !NameIsSeparator(f.back());
    // The separator counts too: a folder and name of 259 characters together must not
    // produce a 260-character path.
    NamePut(output, f + (needsSeparator ? "/" : "") + n);
}

char* JoinPathStatic(const char* folder, const char* name)
{
    JoinPath(folder, name, g_nameStaticPath);
    return g_nameStaticPath;
}

void JoinPathCopy(char* output, const char* folder, const char* name)
{
    const std::string f = folder ? folder : "";
    const std::string n = name ? name : "";
    const bool needsSeparator = f.empty() || f.back() != '/';
    NamePut(output, f + (needsSeparator ? "/" : "") + n);
}

void AppendPathAndExtension(char* path, const char* name, const char* extension)
{
    if (!path)
        return;
    std::string p = path;
    if (p.empty() || !NameIsSeparator(p.back()))
        p += '/';
    std::string n = name ? name : "";
    if (!n.empty() && NameIsSeparator(n[0]))
        n.erase(0, 1);
    p += n;
    if (extension && *extension)
        p += NameDotted(extension);
    if (p.size() < static_cast<size_t>(MAX_PATH))
        std::memcpy(path, p.c_str(), p.size() + 1);
}

void MakeFolderPath(char* output, const char* folder, const char* name)
{
    if (!folder || !name || !*folder || !*name)
    {
        output[0] = '\0';
        return;
    }
    const std::string f = folder;
    NamePut(output, f + (f.back() == '/' ? "" : "/") + name);
}

void SetTrailingSeparator(char* text, BOOL remove)
{
    const size_t n = text ? std::strlen(text) : 0;
    if (n == 0)
        return;
    if (remove)
    {
        if (NameIsSeparator(text[n - 1]))
            text[n - 1] = '\0';
    }
    else if (!NameIsSeparator(text[n - 1]) && n + 1 < static_cast<size_t>(MAX_PATH))
    {
        text[n] = '/';
        text[n + 1] = '\0';
    }
}

void SplitPath(const char* path, char* folderOut, char* nameOut)
{
    const NamePathParts p = NameSplit(path);
    if (folderOut)
        NamePut(folderOut, p.folder);
    if (nameOut)
        NamePut(nameOut, p.title + p.ext);
}

void GetFileNameOfPath(char* text, char* output) { SplitPath(text, nullptr, output); }
void GetFolderOfPath(char* text, char* output) { SplitPath(text, output, nullptr); }

// ---- cleaning names -----------------------------------------------------------------------
int32_t RemoveIllegalFileChars(char* name, BOOL remove, BOOL keepDots)
{
    if (!name)
        return 1;
    bool changed = false;
    char* out = name;
    for (const char* in = name; *in; ++in)
    {
        const char c = *in;
        if (NameIn(kNameIllegal, c) || static_cast<unsigned char>(c) == 0x95)
        {
            changed = true;
            if (!remove)
                *out++ = '_';
        }
        else if (c == '.' && !keepDots)
            changed = true;
        else
            *out++ = c;
    }
    *out = '\0';
    return changed ? 0 : 1;
}

int32_t RemoveIllegalFileCharsStrict(char* name, BOOL alsoControlBytes)
{
    if (!name)
        return 1;
    bool changed = false;
    char* out = name;
    for (const char* in = name; *in; ++in)
    {
        if (NameIn(kNameIllegal, *in) || (alsoControlBytes && NameIsControlByte(*in)))
            changed = true;
        else
            *out++ = *in;
    }
    *out = '\0';
    return changed ? 0 : 1;
}

int32_t RemoveIllegalPathChars(char* path, BOOL remove, BOOL alsoControlBytes)
{
    if (!path)
        return 1;
    bool changed = false;
    char* out = path;
    for (const char* in = path; *in; ++in)
    {
        const char c = *in;
        if (NameIn(kNamePathIllegal, c) || static_cast<unsigned char>(c) == 0x95)
        {
            changed = true;
            if (!remove)
                *out++ = '_';
        }
        else if (remove && alsoControlBytes && NameIsControlByte(c))
            changed = true;
        else
            *out++ = c;
    }
    *out = '\0';
    return changed ? 0 : 1;
}

int32_t RemoveDotsFromTitle(char* path)
{
    if (!path)
        return 1;
    NamePathParts p = NameSplit(path);
    const size_t before = p.title.size();
    std::erase(p.title, '.');
    if (p.title.size() == before)
        return 1;
    NamePut(path, p.folder + p.title + p.ext);
    return 0;
}

void ReplaceLineBreaks(char* text)
{
    for (; text && *text; ++text)
        if (*text == '\r' || *text == '\n')
            *text = ' ';
}

// ---- names of a project's files -----------------------------------------------------------
void BuildChannelFileName(const char* projectPath, int32_t channel, char* output, uint32_t flags,
                          int32_t channelCount)
{
    NamePut(output, projectPath ? projectPath : "");
    if (!output[0])
        return;
    // At most two hex digits: channel files of one project never share a name.
    const auto index = static_cast<DWORD>(channel) & 0xFFu;
    char ext[16];
    if (!(flags & 0x20))
        halmora::Format(ext, sizeof ext, ".S%lx", index);
    else if (channelCount == 1)
        halmora::Format(ext, sizeof ext, ".wav");
    else
        halmora::Format(ext, sizeof ext, ".wa%lx", index);
    SetFileExtension(output, ext, 1);
    if (flags & kMarkMp3)
        SetFileExtension(output, ".mp3", 1);
    else if (flags & kMarkAiff)
        SetFileExtension(output, ".aif", 1);
    else if (flags & kMarkOgg)
        SetFileExtension(output, ".ogg", 1);
    else if (flags & kMarkMpeg)
        SetFileExtension(output, ".MPG", 1);
    else if (flags & kMarkFlac)
        SetFileExtension(output, ".flac", 1);
}

void BuildSampleNameFromProjekt(const char* projectFolder, const char* projectPath, int32_t index,
                                char* output, uint32_t flags, int32_t trackCount,
                                const char* extensionText, const char* fixedName)
{
    std::string folder = projectFolder ? projectFolder : "";
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    const NamePathParts p = NameSplit(projectPath);
    const std::string given = extensionText ? extensionText : "";
    char ext[64];
    const auto hexIndex = static_cast<DWORD>(index);
    if (flags & 0x2000)
        halmora::Format(ext, sizeof ext, "%s", given.c_str());
    else if (!(flags & 0x20))
        halmora::Format(ext, sizeof ext, "S%lx", hexIndex);
    else if (trackCount == 1)
        halmora::Format(ext, sizeof ext, "%s", given.empty() ? "wav" : given.c_str());
    else
        halmora::Format(ext, sizeof ext, "wa%lx", hexIndex);
    const std::string dotted = ext[0] ? NameDotted(ext) : std::string();

    std::string name = p.title + dotted;
    if (trackCount == 1 && fixedName && *fixedName)
        name = fixedName;
    if (folder.size() + p.title.size() + dotted.size() + 4 >= static_cast<size_t>(MAX_PATH)
        || folder.size() + name.size() >= static_cast<size_t>(MAX_PATH))
    {
        char text[512];
        halmora::Format(text, sizeof text, "PathSizeError-BuildSampleNameFromProjekt  %s%s%s%s", "",
                        folder.c_str(), p.title.c_str(), dotted.c_str());
        auto& seams = halmora::model::Seams();
        seams.writeProgramLog(text);
        static std::atomic<bool> shownOnce{false};
        if (!shownOnce.exchange(true))
            seams.showMessage(text, 0);
        output[0] = '\0';
        return;
    }
    NamePut(output, folder + name);
}

void BuildOverviewFileName(const char* channelPath, int32_t index, char* output, uint32_t flags)
{
    NamePut(output, channelPath ? channelPath : "");
    if (!output[0])
        return;
    char suffix[8];
    halmora::Format(suffix, sizeof suffix, "%1lx", static_cast<DWORD>(index));
    NameSetLettered(output, "H", NameMarkLetter(flags), suffix);
    if (halmora::model::Seams().getSetting("AllHdpFilesInOneDirectory", 0))
        BuildCentralFileName(output);
}

void OverviewFileName(const char* projectFolder, const char* projectPath, int32_t index,
                      char* output, uint32_t flags)
{
    const std::string folder = projectFolder ? projectFolder : "";
    const std::string title = NameSplit(projectPath).title;
    const bool ends = !folder.empty() && (NameIsSeparator(folder.back()) || folder.back() == ':');
    const std::string text = halmora::FormatString(ends ? "%s%s.%s%1lx" : "%s/%s.%s%1lx", folder.c_str(),
                                                   title.c_str(), (std::string("H") + NameMarkLetter(flags)).c_str(),
                                                   static_cast<DWORD>(index));
    NamePut(output, text);
}

void BuildCentralFileName(char* path)
{
    if (!path || !*path)
        return;
    std::string central = halmora::model::Seams().projectFilesFolder();
    if (central.empty())
    {
        path[0] = '\0';
        return;
    }
    if (central.back() != '/')
        central += '/';
    std::error_code ec;
    std::filesystem::create_directories(central, ec);

    const NamePathParts p = NameSplit(path);
    const std::string name = p.title + p.ext;
    std::string flat;
    if (strcasecmp(p.folder.c_str(), central.c_str()) != 0)
    {
        const size_t room = central.size() + name.size() < static_cast<size_t>(MAX_PATH) - 1
                                ? static_cast<size_t>(MAX_PATH) - 1 - central.size() - name.size()
                                : 0;
        const size_t take = std::min({p.folder.size(), static_cast<size_t>(128), room});
        for (size_t i = 0; i < take; ++i)
        {
            const char c = p.folder[i];
            if (c == ':')
                continue;
            if (NameIsSeparator(c))
            {
                if (i >= 2)
                    flat += '_';
                continue;
            }
            flat += c;
        }
    }
    NamePut(path, central + flat + name);
}

namespace halmora::model::detail
{
void AppendEffectSuffixAt(char* path, int32_t number, const char* effectShortName, const std::tm& when)
{
    std::string p = path ? path : "";
    if (!path)
        return;
    p += "_FX";
    const int32_t flags5 = Seams().getSetting("Flags5", 0);
    if ((flags5 & 0x4000000) && effectShortName)
    {
        const bool german = IsGermanUserLanguage();
        const int first = german ? when.tm_mday : when.tm_mon + 1;
        const int second = german ? when.tm_mon + 1 : when.tm_mday;
        const size_t room = p.size() < 255 ? 255 - p.size() : 0;
        std::string text = FormatString("_%s_%02d-%02d-%04d_%02d-%02d-%02d", effectShortName, first, second,
                                        when.tm_year + 1900, when.tm_hour, when.tm_min, when.tm_sec);
        p += text.substr(0, room);
    }
    else
    {
        if (flags5 & 0x200000)
            number = NextFreeNumberSuffix(p.c_str());
        if (number > 0)
            p += FormatString("%03ld", number);
    }
    p += ".WAV";
    NamePut(path, p);
}
} // namespace halmora::model::detail

void AppendEffectSuffix(char* path, int32_t number, const char* effectShortName)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    halmora::model::detail::AppendEffectSuffixAt(path, number, effectShortName, local);
}

BOOL IsGermanUserLanguage() { return halmora::osal::IsGermanUI() ? TRUE : FALSE; }

int32_t NextFreeNumberSuffix(const char* path)
{
    for (int32_t n = 1; n <= 999; ++n)
    {
        const std::string candidate = halmora::FormatString("%s%03ld.wav", path ? path : "", n);
        if (GetFileAttributesA(candidate.c_str()) == INVALID_FILE_ATTRIBUTES)
            return n;
    }
    return 1;
}

int32_t CheckRenameTarget(const char* oldPath, const char* newPath, BOOL deleteNew, char* oldOut,
                          char* newOut)
{
    if (!oldPath || !newPath)
        return 1;
    if (strcasecmp(oldPath, newPath) == 0 || GetFileAttributesA(newPath) == INVALID_FILE_ATTRIBUTES)
        return 1;
    if (deleteNew)
    {
        char name[MAX_PATH];
        NamePut(name, newPath);
        mmioOpenA(name, nullptr, MMIO_DELETE);
        return 1;
    }
    if (oldOut)
        NamePut(oldOut, oldPath);
    if (newOut)
        NamePut(newOut, newPath);
    return 0;
}

std::string SplitSetBaseName(const char* path)
{
    std::string s = path ? path : "";
    const size_t slash = s.find_last_of('/');
    const size_t dot = s.find_last_of('.');
    std::string extension;
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
    {
        extension = s.substr(dot);
        s.erase(dot);
    }
    const size_t titleStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t title = s.size() - titleStart;
    if (title >= 7 && strncasecmp(s.c_str() + s.size() - 6, "_ch", 3) == 0)
        s.erase(s.size() - 6);
    else if (title >= 1)
        s.pop_back();
    return s + extension;
}
