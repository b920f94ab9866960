#include "osal/MemIniInterface.h"

#include "osal/PathUtils.h"
#include "osal/YqMultiByte.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
constexpr size_t kMemIniLineChars = 1023;

inline bool MemIniBlank(char c) { return c == ' ' || c == '\t'; }
inline bool MemIniLineEnd(char c) { return c == '\r' || c == '\n' || c == '\0'; }

void MemIniCopyOut(char* out, int32_t outSize, const char* src, size_t len)
{
    if (!out || outSize <= 0) return;
    if (len >= static_cast<size_t>(outSize)) len = static_cast<size_t>(outSize) - 1;
    std::memcpy(out, src, len);
    out[len] = '\0';
}
} // namespace

MemIniInterface::MemIniInterface(const char* path, int32_t maxLength, int32_t rememberMode)
    : m_bRemember(rememberMode)
{
    if (path) Load(path, maxLength);
}

MemIniInterface::~MemIniInterface() { Free(); }

bool MemIniInterface::Load(const char* path, int32_t maxLength)
{
    if (!path) return false;
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    int64_t size = 0;
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    Free();
    m_nLength = 0;
    if (size > 0)
    {
        int64_t length = size;
        if (maxLength > 0 && maxLength < size) length = maxLength;
        // Offsets are kept as int32; a larger file is read up to what they can address.
        if (length > INT32_MAX - 1) length = INT32_MAX - 1;
        m_pText = new (std::nothrow) char[static_cast<size_t>(length) + 1];
        if (m_pText)
        {
            const size_t got = std::fread(m_pText, 1, static_cast<size_t>(length), f);
            m_pText[got] = '\0';
            m_nLength = got;
        }
    }
    std::fclose(f);
    SafeStrCopy(m_szPath, path, MAX_PATH);
    m_szRememberedSection[0] = '\0';
    m_nSectionOffset = 0;
    m_nResumeOffset = 0;
    return true;
}

void MemIniInterface::Free()
{
    delete[] m_pText;
    m_pText = nullptr;
    m_nLength = 0;
}

MemIniInterface::ScanResult MemIniInterface::Scan(int64_t from, int64_t to, bool inside, const char* section,
                                                  const char* key, size_t keyLen, char* out, int32_t outSize,
                                                  int32_t* valueLen)
{
    const int64_t len = static_cast<int64_t>(m_nLength);
    const size_t sectionLen = std::strlen(section);
    char line[kMemIniLineChars + 1];
    int64_t pos = from;
    while (pos < to && pos < len)
    {
        // Skip runs of line breaks; a zero byte ends the whole text.
        while (pos < len && (m_pText[pos] == '\r' || m_pText[pos] == '\n')) ++pos;
        if (pos >= len || pos >= to || m_pText[pos] == '\0') return ScanResult::NotFound;
        const int64_t lineStart = pos;
        while (pos < len && !MemIniLineEnd(m_pText[pos])) ++pos;
        const int64_t lineEnd = pos;
        size_t n = static_cast<size_t>(lineEnd - lineStart);
        if (n > kMemIniLineChars) n = kMemIniLineChars;
        std::memcpy(line, m_pText + lineStart, n);
        line[n] = '\0';
        if (n == 0 || line[0] == ';') continue;

        if (line[0] == '[')
        {
            const char* name = line + 1;
            const char* close = std::strrchr(name, ']');
            const size_t nameLen = close ? static_cast<size_t>(close - name) : std::strlen(name);
            inside = YqOSAL::MbEqualNoCase(name, nameLen, section, sectionLen);
            if (inside)
            {
                m_nSectionOffset = static_cast<int32_t>(lineStart);
                if (m_bRemember)
                {
                    SafeStrCopy(m_szRememberedSection, section, sizeof m_szRememberedSection);
                    m_nResumeOffset = static_cast<int32_t>(lineStart);
                }
            }
            continue;
        }
        if (!inside) continue;
        char* eq = std::strchr(line, '=');
        if (!eq) continue;
        size_t kl = static_cast<size_t>(eq - line);
        while (kl > 0 && MemIniBlank(line[kl - 1])) --kl;
        if (!YqOSAL::MbEqualNoCase(line, kl, key, keyLen)) continue;
        const char* v = eq + 1;
        while (MemIniBlank(*v)) ++v;
        size_t vl = std::strlen(v);
        while (vl > 0 && MemIniBlank(v[vl - 1])) --vl;
        MemIniCopyOut(out, outSize, v, vl);
        *valueLen = out && outSize > 0 ? static_cast<int32_t>(std::strlen(out)) : 0;
        if (m_bRemember) m_nResumeOffset = static_cast<int32_t>(lineEnd);
        return ScanResult::Found;
    }
    return ScanResult::NotFound;
}

int32_t MemIniInterface::GetString(const char* section, const char* key, const char* def, char* out, int32_t outSize)
{
    if (out && outSize > 0) out[0] = '\0';
    if (m_pText && m_nLength > 0 && section && key)
    {
        const int64_t len = static_cast<int64_t>(m_nLength);
        size_t keyLen = std::strlen(key);
        while (keyLen > 0 && MemIniBlank(key[keyLen - 1])) --keyLen;

        int64_t start = 0;
        bool inside = false;
        bool resumed = false;
        if (m_bRemember)
        {
            if (m_nResumeOffset > 0 && m_nResumeOffset < len && std::strcmp(m_szRememberedSection, section) == 0)
            {
                start = m_nResumeOffset;
                inside = true;
                resumed = true;
            }
            else
                m_nResumeOffset = 0;
        }
        if (!resumed)
        {
            if (m_nSectionOffset > 0 && m_nSectionOffset < len)
                start = m_nSectionOffset;
            else
                m_nSectionOffset = 0;
        }
        int32_t valueLen = 0;
        if (Scan(start, len, inside, section, key, keyLen, out, outSize, &valueLen) == ScanResult::Found)
            return valueLen;
        if (start > 0 && Scan(0, start, false, section, key, keyLen, out, outSize, &valueLen) == ScanResult::Found)
            return valueLen;
    }
    if (out && outSize > 0) MemIniCopyOut(out, outSize, def ? def : "", def ? std::strlen(def) : 0);
    return 0;
}

int32_t MemIniInterface::GetInt(const char* section, const char* key, int32_t def)
{
    char buf[100];
    if (GetString(section, key, "", buf, sizeof buf) == 0) return def;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(buf, &end, 10);
    if (end == buf) return def;
    // Out-of-range numbers saturate rather than wrap.
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

double MemIniInterface::GetDouble(const char* section, const char* key, double def)
{
    char buf[100];
    if (GetString(section, key, "", buf, sizeof buf) == 0) return def;
    char* end = nullptr;
    const double v = std::strtod(buf, &end);
    return end == buf ? def : v;
}
