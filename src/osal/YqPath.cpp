#include "osal/YqPath.h"

#include "osal/YqMultiByte.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace YqOSAL
{
namespace
{
constexpr char kYqPathSep = '/';

bool YqPathEndsInSep(const YqString& s)
{
    return !s.IsEmpty() && s.GetAt(s.GetLength() - 1) == kYqPathSep;
}

// Index of the first "/" at or after `from`; -1 when none.
int YqPathFindSep(const char* s, int from)
{
    const char* p = std::strchr(s + from, kYqPathSep);
    return p ? static_cast<int>(p - s) : -1;
}

// Splits a drive-less text into directory (up to and with the last "/"), title and extension
// (from the last dot of the name on).
void YqPathSplitTail(const YqString& text, YqString* dir, YqString* title, YqString* ext)
{
    int slash = text.ReverseFind(kYqPathSep);
    YqString name = text.Mid(slash + 1);
    if (dir) *dir = text.Left(slash + 1);
    int dot = name.ReverseFind('.');
    if (title) *title = dot < 0 ? name : name.Left(dot);
    if (ext) *ext = dot < 0 ? YqString() : name.Mid(dot);
}

// The components of a "/" path; an absolute path begins with an empty component.
std::vector<std::string> YqPathComponents(const char* text)
{
    std::vector<std::string> parts;
    std::string current;
    for (const char* p = text; *p; ++p)
    {
        if (*p == kYqPathSep)
        {
            parts.push_back(current);
            current.clear();
        }
        else
        {
            current += *p;
        }
    }
    parts.push_back(current);
    return parts;
}
} // namespace

// ---- the shell's path tests on "/" paths ------------------------------------------------

bool PathIsUNCText(const char* text)
{
    return text && text[0] == kYqPathSep && text[1] == kYqPathSep && text[2] && text[2] != kYqPathSep;
}

bool PathIsUNCServerText(const char* text)
{
    return PathIsUNCText(text) && YqPathFindSep(text, 2) < 0;
}

bool PathIsUNCServerShareText(const char* text)
{
    if (!PathIsUNCText(text)) return false;
    int share = YqPathFindSep(text, 2);
    return share > 2 && text[share + 1] && YqPathFindSep(text, share + 1) < 0;
}

bool PathIsURLText(const char* text)
{
    if (!text || !std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    int i = 1;
    while (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '+' || text[i] == '-' ||
           text[i] == '.')
        ++i;
    return i >= 2 && std::strncmp(text + i, "://", 3) == 0;
}

bool CanonicalizePathText(const char* text, YqString& out)
{
    if (!text) return false;
    std::vector<std::string> parts = YqPathComponents(text);
    bool absolute = text[0] == kYqPathSep;
    bool trailing = false;
    std::vector<std::string> kept;
    for (size_t i = absolute ? 1 : 0; i < parts.size(); ++i)
    {
        const std::string& c = parts[i];
        bool last = i + 1 == parts.size();
        if (c == ".")
        {
            trailing = last;
            continue;
        }
        if (c == "..")
        {
            trailing = last;
            if (!kept.empty() && kept.back() != "..")
                kept.pop_back();
            else if (!absolute)
                kept.push_back(c); // a relative path keeps what it cannot resolve
            continue;
        }
        if (last && c.empty())
        {
            trailing = true;
            continue;
        }
        kept.push_back(c);
    }
    std::string result = absolute ? "/" : "";
    for (size_t i = 0; i < kept.size(); ++i)
    {
        if (i) result += kYqPathSep;
        result += kept[i];
    }
    if (trailing && !kept.empty()) result += kYqPathSep;
    if (result.size() >= size_t(MAX_PATH)) return false;
    out = result.c_str();
    return true;
}

// ---- free text functions ----------------------------------------------------------------

void AddTrailingBackslash(YqString& text)
{
    if (!text.IsEmpty() && !YqPathEndsInSep(text)) text += kYqPathSep;
}

bool IsDriveSpec(const YqString&)
{
    return false;
}

int DriveIndexFromLetter(const char* text)
{
    if (!text || IsResourceId(text)) return -1;
    size_t n = std::strlen(text);
    if (n < 1 || n > 2) return -1;
    char c = text[0];
    if (c >= 'a' && c <= 'z') return c - 'a';
    if (c >= 'A' && c <= 'Z') return c - 'A';
    return -1;
}

void NormalizeSlashes(YqString& text)
{
    while (text.Replace("//", "/") > 0)
    {
    }
}

void TrimDirectoryText(YqString& text)
{
    if (text.IsEmpty()) return;
    bool absolute = text.GetAt(0) == kYqPathSep;
    if (YqPathEndsInSep(text)) text.TrimRight(kYqPathSep);
    text.TrimRight();
    if (!text.IsEmpty())
        AddTrailingBackslash(text);
    else if (absolute)
        text = "/"; // the root stays the root
}

void StripTrailingDots(YqString& text)
{
    bool sep = YqPathEndsInSep(text);
    if (sep) text.Delete(text.GetLength() - 1, 1);
    text.TrimRight('.');
    if (sep) text += kYqPathSep;
}

bool ReplaceIllegalPathChars(YqString& text)
{
    int n = text.GetLength();
    if (n == 0) return false;
    const char* s = text.c_str();
    std::string out;
    out.reserve(size_t(n));
    int i = 0;
    if (n >= 2 && !MbIsLeadByte(static_cast<unsigned char>(s[0])) && s[1] == ':')
    {
        out.append(s, 2); // a leading drive letter and colon are kept
        i = 2;
    }
    bool mapped = false;
    while (i < n)
    {
        int next = MbNext(s, n, i);
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (next - i > 1)
        {
            out.append(s + i, size_t(next - i));
        }
        else if (c < 32 || c == 127 || c == '?')
        {
            // removed; removals alone do not count as a change
        }
        else
        {
            // "/" is the separator here and stays; the backslash takes the place the other
            // slash has in the table of characters not allowed in names.
            char m = static_cast<char>(c);
            switch (c)
            {
            case '"':
                m = '\'';
                break;
            case '*':
                m = '-';
                break;
            case '\\':
                m = '-';
                break;
            case ':':
                m = ';';
                break;
            case '<':
                m = '(';
                break;
            case '>':
                m = ')';
                break;
            case '|':
                m = '!';
                break;
            default:
                break;
            }
            if (m != static_cast<char>(c)) mapped = true;
            out += m;
        }
        i = next;
    }
    text = out.c_str();
    StripTrailingDots(text);
    return mapped;
}

bool MakeValidFileName(YqString& text)
{
    YqString given(text);
    text.TrimRight();
    text.Replace(':', ' ');
    text.Replace('\\', '-');
    text.Replace('/', '-');
    bool changed = text != given;
    ReplaceIllegalPathChars(text);
    return changed;
}

// ---- construction and assignment --------------------------------------------------------

YqPath::YqPath() = default;

YqPath::YqPath(const char* text)
{
    YqPath::operator=(text);
}

YqPath::YqPath(const YqString& text)
{
    YqPath::operator=(text);
}

YqPath::YqPath(const YqPath& other)
{
    YqPath::operator=(other);
}

YqPath::~YqPath() = default;

YqPath& YqPath::operator=(const YqPath& other)
{
    if (this == &other) return *this;
    m_fullySplit = other.m_fullySplit;
    m_dirCurrent = other.m_dirCurrent;
    m_titleCurrent = other.m_titleCurrent;
    m_extCurrent = other.m_extCurrent;
    m_driveCurrent = other.m_driveCurrent;
    m_drive = other.m_drive;
    m_dir = other.m_dir;
    m_title = other.m_title;
    m_ext = other.m_ext;
    m_full = other.m_full;
    return *this;
}

YqPath& YqPath::operator=(const YqString& text)
{
    ClearParts();
    m_full = text;
    if (IsDriveSpec(m_full)) AddTrailingBackslash(m_full);
    return *this;
}

YqPath& YqPath::operator=(const char* text)
{
    return YqPath::operator=(YqString(text));
}

void YqPath::ClearParts()
{
    m_fullySplit = m_dirCurrent = m_titleCurrent = m_extCurrent = m_driveCurrent = false;
    m_drive.Empty();
    m_dir.Empty();
    m_title.Empty();
    m_ext.Empty();
}

// ---- splitting -------------------------------------------------------------------------

void YqPath::Split(Want want) const
{
    if (m_fullySplit) return;
    if (PathIsUNCText(m_full))
        SplitUNC();
    else if (PathIsURLText(m_full))
        SplitURL();
    else
        SplitLocal(want);
}

void YqPath::SplitAll() const
{
    if (m_fullySplit) return;
    if (!m_driveCurrent) Split(Want::Drive);
    if (!m_dirCurrent) Split(Want::Directory);
    if (!m_titleCurrent) Split(Want::TitleAndExtension);
}

void YqPath::SplitLocal(Want want) const
{
    YqString copy(m_full);
    NormalizeSlashes(copy);
    switch (want)
    {
    case Want::Drive:
        m_drive.Empty(); // local paths have no drive
        m_driveCurrent = true;
        break;
    case Want::Directory:
        YqPathSplitTail(copy, &m_dir, nullptr, nullptr);
        m_dirCurrent = true;
        break;
    case Want::TitleAndExtension:
        YqPathSplitTail(copy, nullptr, &m_title, &m_ext);
        m_titleCurrent = m_extCurrent = true;
        break;
    }
}

void YqPath::SplitUNC() const
{
    m_driveCurrent = m_dirCurrent = m_titleCurrent = m_extCurrent = true;
    m_title.Empty();
    m_ext.Empty();
    if (PathIsUNCServerText(m_full) || PathIsUNCServerShareText(m_full))
    {
        m_drive = m_full;
        m_dir = PathIsUNCServerText(m_full) ? "" : "/";
        return;
    }
    // The root is "//server/share" without the "/" behind it.
    int share = YqPathFindSep(m_full, 2);
    int behindShare = share < 0 ? -1 : YqPathFindSep(m_full, share + 1);
    int skip = behindShare < 0 ? m_full.GetLength() : behindShare + 1;
    int rootLength = skip - 1 < 0 ? 0 : skip - 1;
    m_drive = m_full.Left(rootLength);
    YqPathSplitTail(m_full.Mid(rootLength), &m_dir, &m_title, &m_ext);
}

void YqPath::SplitURL() const
{
    m_driveCurrent = m_dirCurrent = m_titleCurrent = m_extCurrent = true;
    m_drive.Empty();
    m_dir.Empty();
    m_title.Empty();
    m_ext.Empty();
    int scheme = m_full.Find("://");
    int rest = scheme >= 0 ? scheme + 3 : 2;
    YqString r = m_full.Mid(rest);
    int c = -1, d = -1;
    for (int i = 0; i < r.GetLength(); ++i)
    {
        if (r.GetAt(i) != '/' && r.GetAt(i) != '\\') continue;
        if (c < 0) c = i;
        d = i;
    }
    int e = r.ReverseFind('.');
    if (c < 0)
    {
        m_drive = m_full;
        return;
    }
    m_drive = m_full.Left(rest + c);
    m_dir = r.Mid(c, d - c + 1);
    bool dotCounts = e > d;
    if (r.GetLength() > d + 1) m_title = r.Mid(d + 1, (dotCounts ? e : r.GetLength()) - d - 1);
    if (dotCounts && e >= d + 2) m_ext = r.Mid(e);
}

const YqString& YqPath::GetDrive() const
{
    if (!m_driveCurrent) Split(Want::Drive);
    return m_drive;
}

const YqString& YqPath::GetDirectory() const
{
    if (!m_dirCurrent) Split(Want::Directory);
    return m_dir;
}

const YqString& YqPath::GetFileTitle() const
{
    if (!m_titleCurrent) Split(Want::TitleAndExtension);
    return m_title;
}

const YqString& YqPath::GetExtension() const
{
    if (!m_extCurrent) Split(Want::TitleAndExtension);
    return m_ext;
}

void YqPath::GetParts(YqString& drive, YqString& directory, YqString& title, YqString& extension) const
{
    drive = GetDrive();
    directory = GetDirectory();
    title = GetFileTitle();
    extension = GetExtension();
}

YqString YqPath::GetFolder() const
{
    if (HasDrive() && !HasDirectory()) return GetDrive() + "/";
    return GetDrive() + GetDirectory();
}

YqString YqPath::GetFileName() const
{
    return GetFileTitle() + GetExtension();
}

YqString YqPath::GetLastFolderName() const
{
    YqString dir = GetDirectory();
    dir.TrimRight(kYqPathSep);
    return dir.Mid(dir.ReverseFind(kYqPathSep) + 1);
}

bool YqPath::IsDriveLess(const YqString& text)
{
    return YqPath(text).IsDriveLess();
}

bool YqPath::IsFolderPath() const
{
    return !IsEmpty() && HasDirectory() && !HasFileTitle() && !HasExtension();
}

bool YqPath::IsCompleteFilePath() const
{
    bool rooted = HasDrive() || (HasDirectory() && GetDirectory().GetAt(0) == kYqPathSep);
    return rooted && HasDirectory() && HasFileTitle();
}

bool YqPath::IsUNC() const
{
    return PathIsUNCText(m_full);
}

bool YqPath::IsUNCServerRoot() const
{
    YqString text(m_full);
    if (GetDirectory() == "/") text.TrimRight(kYqPathSep);
    return PathIsUNCServerText(text);
}

bool YqPath::IsCanonical() const
{
    return m_full.Find("/./") < 0 && m_full.Find("/../") < 0 && m_full.Find("./") < 0;
}

bool YqPath::operator==(const YqPath& other) const
{
    if (IsCanonical() && other.IsCanonical()) return MbCompareNoCase(m_full, other.m_full) == 0;
    YqPath a(*this), b(other);
    a.Canonicalize();
    b.Canonicalize();
    return MbCompareNoCase(a.m_full, b.m_full) == 0;
}

YqPath YqPath::GetCommonFolder(const YqPath& other) const
{
    YqPath a(*this), b(other);
    a.Canonicalize();
    b.Canonicalize();
    std::vector<std::string> pa = YqPathComponents(a.m_full), pb = YqPathComponents(b.m_full);
    // Common leading components; a last component without a "/" behind it is a name and
    // counts only when both texts end there.
    size_t n = 0;
    while (n < pa.size() && n < pb.size() && MbCompareNoCase(pa[n].c_str(), pb[n].c_str()) == 0)
        ++n;
    YqString common;
    if (n > 0)
    {
        std::string text;
        for (size_t i = 0; i < n; ++i)
        {
            if (i) text += kYqPathSep;
            text += pa[i];
        }
        if (text.empty()) text = "/"; // only the root in common
        common = text.c_str();
    }
    YqString name = GetFileName();
    if (!common.IsEmpty() && !(!name.IsEmpty() && common.EndsWith(name)) && !YqPathEndsInSep(common))
        common += kYqPathSep;
    return YqPath(common);
}

bool YqPath::IsInside(const YqPath& folder) const
{
    if (*this == folder) return false;
    return GetCommonFolder(folder) == folder;
}

// ---- joining ---------------------------------------------------------------------------

bool YqPath::SetParts(const YqString& drive, const YqString& directory, const YqString& title,
                      const YqString& extension)
{
    YqString d(drive), dir(directory), t(title), e(extension);
    TrimDirectoryText(dir);
    if (!d.IsEmpty())
    {
        bool unc = PathIsUNCText(d), url = PathIsURLText(d);
        if (unc || url)
        {
            if (dir.IsEmpty())
                dir = "/";
            else if (dir.GetAt(0) != kYqPathSep)
                dir.Insert(0, "/");
            if (unc && YqPathEndsInSep(d)) d.TrimRight(kYqPathSep);
        }
        else
        {
            d.Empty(); // local paths have no drive
        }
    }
    if (!e.IsEmpty() && e.GetAt(0) != '.') e.Insert(0, ".");
    bool result = true;
    YqString& tested = e.IsEmpty() ? t : e;
    if (!tested.IsEmpty() && tested.GetAt(tested.GetLength() - 1) == ' ') result = false;
    tested.TrimRight();
    YqString full;
    full.Format("%s%s%s%s", d.c_str(), dir.c_str(), t.c_str(), e.c_str());
    YqPath::operator=(full);
    return result;
}

bool YqPath::MakePath(const char* drive, const char* directory, const char* title, const char* extension)
{
    return SetParts(YqString(drive), YqString(directory), YqString(title), YqString(extension));
}

bool YqPath::SetDrive(const YqString& drive)
{
    return SetParts(drive, GetDirectory(), GetFileTitle(), GetExtension());
}

bool YqPath::SetDirectory(const YqString& directory)
{
    return SetParts(GetDrive(), directory, GetFileTitle(), GetExtension());
}

bool YqPath::SetFileTitle(const YqString& title)
{
    return SetParts(GetDrive(), GetDirectory(), title, title.IsEmpty() ? YqString() : GetExtension());
}

bool YqPath::SetExtension(const YqString& extension)
{
    return SetParts(GetDrive(), GetDirectory(), GetFileTitle(), extension);
}

bool YqPath::SetFileName(const YqString& name)
{
    int dot = name.ReverseFind('.');
    if (dot < 0) return SetParts(GetDrive(), GetDirectory(), name, YqString());
    return SetParts(GetDrive(), GetDirectory(), name.Left(dot), name.Mid(dot));
}

bool YqPath::SetFolder(const YqString& folder)
{
    YqString f(folder);
    AddTrailingBackslash(f);
    YqString full;
    full.Format("%s%s%s", f.c_str(), GetFileTitle().c_str(), GetExtension().c_str());
    YqPath::operator=(full);
    return true;
}

bool YqPath::Append(const char* relativeFolder)
{
    return Append(YqString(relativeFolder));
}

bool YqPath::Append(const YqString& relativeFolder)
{
    YqPath relative;
    relative.SetDirectory(relativeFolder);
    return Append(relative);
}

bool YqPath::Append(const YqPath& relative)
{
    if (relative.HasDrive() || relative.HasFileTitle() || relative.HasExtension()) return false;
    YqString rel = relative.GetDirectory();
    if (!rel.IsEmpty() && rel.GetAt(0) != kYqPathSep) rel.Insert(0, "/");
    // The "." keeps a leading "/" of the relative part from making it absolute.
    YqString joined;
    joined.Format("%s.%s", GetDirectory().c_str(), rel.c_str());
    YqString canonical;
    if (!CanonicalizePathText(joined, canonical)) return false;
    return SetParts(GetDrive(), canonical, GetFileTitle(), GetExtension());
}

bool YqPath::Combine(const YqPath& other, YqPath& result) const
{
    bool mine = HasDrive(), theirs = other.HasDrive();
    if (mine && theirs)
    {
        result = YqString();
        return false;
    }
    if (!mine && !theirs)
        return result.SetParts(GetDrive(), GetDirectory() + other.GetDirectory(), other.GetFileTitle(),
                               other.GetExtension());
    const YqPath& base = mine ? *this : other;
    const YqPath& named = mine ? other : *this;
    YqString dir = base.GetDirectory() + (mine ? other.GetDirectory() : GetDirectory());
    NormalizeSlashes(dir);
    return result.SetParts(base.GetDrive(), dir, named.GetFileTitle(), named.GetExtension());
}

void YqPath::RebuildFromParts()
{
    m_full.Format("%s%s%s%s", m_drive.c_str(), m_dir.c_str(), m_title.c_str(), m_ext.c_str());
}

bool YqPath::MoveUp()
{
    SplitAll();
    m_fullySplit = true;
    if (m_dir.IsEmpty() || m_dir == "/") return false;
    YqString up;
    if (!CanonicalizePathText(m_dir + "..", up)) return false;
    AddTrailingBackslash(up);
    m_dir = up;
    RebuildFromParts();
    return true;
}

bool YqPath::Canonicalize()
{
    SplitAll();
    if (m_dir.IsEmpty() || m_dir == "/" || IsCanonical()) return false;
    YqString canonical;
    if (!CanonicalizePathText(m_dir, canonical)) return false;
    AddTrailingBackslash(canonical);
    m_dir = canonical;
    RebuildFromParts();
    return true;
}

bool YqPath::MakeValid()
{
    if (IsUNC() || PathIsURLText(m_full)) return false;
    YqString text(m_full);
    bool mapped = ReplaceIllegalPathChars(text);
    YqPath::operator=(text);
    return mapped;
}
} // namespace YqOSAL
