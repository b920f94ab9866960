#include "platform/files/ShellPath.h"

#include "platform/files/FileInternal.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace
{
bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

char SeparatorOf(std::string_view path)
{
    return path.find('\\') != std::string_view::npos && path.find('/') == std::string_view::npos ? '\\' : '/';
}

// The length of the root at the start of a path, 0 when it has none.
size_t RootLength(std::string_view p)
{
    if (p.size() >= 2 && IsPathSeparator(p[0]) && IsPathSeparator(p[1]))
    {
        // \\server\share\ : two components after the double separator.
        size_t at = 2;
        for (int part = 0; part < 2 && at <= p.size(); ++part)
        {
            while (at < p.size() && !IsPathSeparator(p[at]))
                ++at;
            if (at < p.size())
                ++at;
        }
        return at;
    }
    if (p.size() >= 2 && p[1] == ':' && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')))
        return p.size() >= 3 && IsPathSeparator(p[2]) ? 3 : 2;
    if (!p.empty() && IsPathSeparator(p[0]))
        return 1;
    return 0;
}

std::vector<std::string_view> Components(std::string_view rest)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t i = 0; i <= rest.size(); ++i)
        if (i == rest.size() || IsPathSeparator(rest[i]))
        {
            parts.push_back(rest.substr(start, i - start));
            start = i + 1;
        }
    return parts;
}
} // namespace

BOOL PathCanonicalizeA(LPSTR lpszDst, LPCSTR lpszSrc)
{
    if (!lpszDst || !lpszSrc)
        return FALSE;
    const std::string_view src = lpszSrc;
    const char sep = SeparatorOf(src);
    const size_t root = RootLength(src);
    std::vector<std::string_view> kept;
    const std::vector<std::string_view> parts = Components(src.substr(root));
    for (size_t i = 0; i < parts.size(); ++i)
    {
        const std::string_view part = parts[i];
        if (part == ".")
            continue;
        if (part == "..")
        {
            if (!kept.empty() && kept.back() != "..")
                kept.pop_back();
            else if (root == 0)
                kept.push_back(part); // a relative path keeps what it cannot resolve
            continue;
        }
        if (part.empty() && i + 1 < parts.size())
            continue; // doubled separators
        kept.push_back(part);
    }
    std::string out(src.substr(0, root));
    for (size_t i = 0; i < kept.size(); ++i)
    {
        if (i > 0)
            out += sep;
        out += kept[i];
    }
    if (out.empty())
        out = sep;
    if (out.size() >= MAX_PATH)
    {
        lpszDst[0] = '\0';
        return FALSE;
    }
    std::memcpy(lpszDst, out.c_str(), out.size() + 1);
    return TRUE;
}

int PathCommonPrefixA(LPCSTR pszFile1, LPCSTR pszFile2, LPSTR achPath)
{
    if (achPath)
        achPath[0] = '\0';
    if (!pszFile1 || !pszFile2)
        return 0;
    const std::string_view a = pszFile1, b = pszFile2;
    const size_t rootA = RootLength(a), rootB = RootLength(b);
    if (rootA != rootB || !halmora::files::NamesEqualIgnoringCase(a.substr(0, rootA), b.substr(0, rootB)))
        return 0;
    size_t common = rootA; // the root itself is shared
    size_t i = rootA;
    for (;;)
    {
        size_t endA = i, endB = i;
        while (endA < a.size() && !IsPathSeparator(a[endA]))
            ++endA;
        while (endB < b.size() && !IsPathSeparator(b[endB]))
            ++endB;
        if (endA == i || !halmora::files::NamesEqualIgnoringCase(a.substr(i, endA - i), b.substr(i, endB - i)))
            break;
        common = endA;
        if (endA >= a.size() || endB >= b.size())
            break;
        i = endA + 1;
    }
    // A drive alone keeps its separator ("C:\"); a root "/" stays "/".
    if (achPath && common < MAX_PATH)
    {
        std::memcpy(achPath, a.data(), common);
        achPath[common] = '\0';
    }
    return static_cast<int>(common);
}

LPCSTR PathSkipRootA(LPCSTR pszPath)
{
    if (!pszPath)
        return nullptr;
    const size_t root = RootLength(pszPath);
    if (root == 0 || (root == 2 && pszPath[1] == ':'))
        return nullptr; // relative, or "C:" without a separator
    return pszPath + root;
}
