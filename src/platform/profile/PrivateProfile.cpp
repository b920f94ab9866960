#include "platform/profile/PrivateProfile.h"

#include "platform/base/Utf.h"
#include "platform/profile/AtomicFile.h"
#include "platform/profile/ConfigFolder.h"
#include "platform/profile/IniDocument.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace halmora::profile
{
namespace
{
struct CachedIni
{
    FileSignature signature;
    std::shared_ptr<const IniDocument> document;
};

// One lock for the cache and for writes: a write reads, edits and replaces a file as one
// step, so two threads writing the same file never lose each other's change.
std::mutex g_profileMutex;
std::unordered_map<std::string, CachedIni> g_profileCache;

const std::shared_ptr<const IniDocument>& EmptyIniDocument()
{
    static const std::shared_ptr<const IniDocument> empty = std::make_shared<IniDocument>(IniDocument::Parse({}));
    return empty;
}

std::string ProfilePathOf(LPCSTR fileName)
{
    const char* name = fileName && *fileName ? fileName : "win.ini";
    if (std::strchr(name, '/')) return name;
    return UserConfigFolder() + "/" + name;
}

// Callers hold g_profileMutex. `path` is updated to the name that differs only in case
// when the exact one does not exist. One stat per call when the file is cached.
std::shared_ptr<const IniDocument> LoadIniLocked(std::string& path)
{
    FileSignature sig = SignatureOf(path);
    if (!sig.exists)
    {
        path = MatchFileNameCase(path);
        sig = SignatureOf(path);
    }
    auto it = g_profileCache.find(path);
    if (it != g_profileCache.end() && it->second.signature == sig) return it->second.document;
    std::shared_ptr<const IniDocument> doc = EmptyIniDocument();
    std::string bytes;
    if (sig.exists && ReadWholeFile(path, bytes)) doc = std::make_shared<IniDocument>(IniDocument::Parse(std::move(bytes)));
    // A file that changes while being read is caught by its next signature.
    g_profileCache[path] = CachedIni{sig, doc};
    return doc;
}

std::shared_ptr<const IniDocument> LoadIni(LPCSTR fileName)
{
    std::string path = ProfilePathOf(fileName);
    std::lock_guard lock(g_profileMutex);
    return LoadIniLocked(path);
}

bool IsDefaultFolderName(LPCSTR fileName) { return !fileName || !std::strchr(fileName, '/'); }

bool HasLineBreak(LPCSTR text) { return text && std::strpbrk(text, "\r\n"); }

template <typename Edit>
BOOL EditIni(LPCSTR fileName, Edit&& edit)
{
    std::string path = ProfilePathOf(fileName);
    if (IsDefaultFolderName(fileName) && !MakeFolders(UserConfigFolder())) return FALSE;
    std::lock_guard lock(g_profileMutex);
    IniDocument doc = *LoadIniLocked(path);
    if (!edit(doc)) return TRUE;
    const std::string bytes = doc.Serialize();
    if (WriteFileAtomically(path, bytes) != 0)
    {
        g_profileCache.erase(path);
        return FALSE;
    }
    g_profileCache[path] = CachedIni{SignatureOf(path), std::make_shared<IniDocument>(std::move(doc))};
    return TRUE;
}

// Copies a value: at most nSize-1 bytes and a NUL. A cut never splits a UTF-8 character.
DWORD CopyIniValue(std::string_view value, LPSTR buf, DWORD nSize)
{
    size_t n = value.size();
    if (n > nSize - 1) n = Utf8CutPoint(value.data(), nSize - 1);
    std::memcpy(buf, value.data(), n);
    buf[n] = '\0';
    return static_cast<DWORD>(n);
}

// Copies names as "a\0b\0\0". A list that does not fit is cut and still ends in two NULs,
// and the result is then nSize-2.
template <typename Names>
DWORD CopyIniList(const Names& names, LPSTR buf, DWORD nSize)
{
    if (nSize < 2)
    {
        buf[0] = '\0';
        return 0;
    }
    size_t at = 0;
    for (const auto& name : names)
    {
        const std::string_view n(name);
        if (at + n.size() + 2 > nSize)
        {
            const size_t room = nSize - 2 - at;
            std::memcpy(buf + at, n.data(), room);
            buf[nSize - 2] = '\0';
            buf[nSize - 1] = '\0';
            return nSize - 2;
        }
        std::memcpy(buf + at, n.data(), n.size());
        at += n.size();
        buf[at++] = '\0';
    }
    buf[at] = '\0';
    if (at == 0 && nSize > 1) buf[1] = '\0';
    return static_cast<DWORD>(at);
}

std::string_view StripIniQuotes(std::string_view v)
{
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

std::string_view DefaultWithoutTrailingBlanks(LPCSTR def)
{
    std::string_view d = def ? def : "";
    while (!d.empty() && (d.back() == ' ' || d.back() == '\t')) d.remove_suffix(1);
    return d;
}
} // namespace

std::string ResolveProfilePath(LPCSTR lpFileName) { return MatchFileNameCase(ProfilePathOf(lpFileName)); }

void DropProfileCache()
{
    std::lock_guard lock(g_profileMutex);
    g_profileCache.clear();
}
} // namespace halmora::profile

namespace hpp = halmora::profile;

DWORD GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                               DWORD nSize, LPCSTR lpFileName)
{
    if (!lpReturnedString || nSize == 0) return 0;
    const auto doc = hpp::LoadIni(lpFileName);
    if (!lpAppName) return hpp::CopyIniList(doc->SectionNames(), lpReturnedString, nSize);
    if (!lpKeyName) return hpp::CopyIniList(doc->KeyNames(lpAppName), lpReturnedString, nSize);
    if (std::string_view value; doc->FindValue(lpAppName, lpKeyName, value))
        return hpp::CopyIniValue(hpp::StripIniQuotes(value), lpReturnedString, nSize);
    return hpp::CopyIniValue(hpp::DefaultWithoutTrailingBlanks(lpDefault), lpReturnedString, nSize);
}

UINT GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName)
{
    if (!lpAppName || !lpKeyName) return static_cast<UINT>(nDefault);
    const auto doc = hpp::LoadIni(lpFileName);
    std::string_view stored;
    if (!doc->FindValue(lpAppName, lpKeyName, stored)) return static_cast<UINT>(nDefault);
    std::string_view v = hpp::StripIniQuotes(stored);
    bool negative = false;
    if (!v.empty() && (v.front() == '-' || v.front() == '+'))
    {
        negative = v.front() == '-';
        v.remove_prefix(1);
    }
    if (v.empty() || v.front() < '0' || v.front() > '9') return static_cast<UINT>(nDefault);
    // Modulo 2^32 like the original's 32-bit conversion: "4294967295" and "-1" agree.
    UINT result = 0;
    for (const char c : v)
    {
        if (c < '0' || c > '9') break;
        result = result * 10u + static_cast<UINT>(c - '0');
    }
    return negative ? 0u - result : result;
}

DWORD GetPrivateProfileSectionA(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName)
{
    if (!lpReturnedString || nSize == 0) return 0;
    if (!lpAppName) return hpp::CopyIniList(std::vector<std::string>{}, lpReturnedString, nSize);
    return hpp::CopyIniList(hpp::LoadIni(lpFileName)->SectionEntries(lpAppName), lpReturnedString, nSize);
}

DWORD GetPrivateProfileSectionNamesA(LPSTR lpszReturnBuffer, DWORD nSize, LPCSTR lpFileName)
{
    if (!lpszReturnBuffer || nSize == 0) return 0;
    return hpp::CopyIniList(hpp::LoadIni(lpFileName)->SectionNames(), lpszReturnBuffer, nSize);
}

BOOL WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName)
{
    if (!lpAppName)
        // With everything NULL the original flushes its cache; ours writes through already.
        return !lpKeyName && !lpString ? TRUE : FALSE;
    // A line break would end the line early and let the rest read as other entries.
    if (hpp::HasLineBreak(lpAppName) || hpp::HasLineBreak(lpKeyName) || hpp::HasLineBreak(lpString)) return FALSE;
    if (!lpKeyName) return hpp::EditIni(lpFileName, [&](hpp::IniDocument& d) { return d.DeleteSection(lpAppName); });
    if (!lpString) return hpp::EditIni(lpFileName, [&](hpp::IniDocument& d) { return d.DeleteKey(lpAppName, lpKeyName); });
    return hpp::EditIni(lpFileName, [&](hpp::IniDocument& d) { return d.SetValue(lpAppName, lpKeyName, lpString); });
}

BOOL WritePrivateProfileSectionA(LPCSTR lpAppName, LPCSTR lpString, LPCSTR lpFileName)
{
    if (!lpAppName || hpp::HasLineBreak(lpAppName)) return FALSE;
    if (!lpString) return hpp::EditIni(lpFileName, [&](hpp::IniDocument& d) { return d.DeleteSection(lpAppName); });
    std::vector<std::string_view> lines;
    for (LPCSTR p = lpString; *p; p += std::strlen(p) + 1)
    {
        if (hpp::HasLineBreak(p)) return FALSE;
        lines.emplace_back(p);
    }
    return hpp::EditIni(lpFileName, [&](hpp::IniDocument& d) { return d.ReplaceSection(lpAppName, lines); });
}

DWORD GetProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString, DWORD nSize)
{
    return GetPrivateProfileStringA(lpAppName, lpKeyName, lpDefault, lpReturnedString, nSize, nullptr);
}

UINT GetProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault)
{
    return GetPrivateProfileIntA(lpAppName, lpKeyName, nDefault, nullptr);
}

BOOL WriteProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString)
{
    return WritePrivateProfileStringA(lpAppName, lpKeyName, lpString, nullptr);
}
