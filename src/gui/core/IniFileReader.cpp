#include "gui/core/IniFileData.h"

#include "osal/LogSetup.h"

#include <log4cplus/loggingmacros.h>
#include "osal/YqPath.h"
#include "platform/files/CodePage.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <unistd.h>

namespace
{
std::mutex gObserverLock;
CYQIniFileReader::LookupObserver gObserver;

void ObserveLookup(const IniFileData& d, const char* section, const char* key, bool found)
{
    CYQIniFileReader::LookupObserver observer;
    {
        std::lock_guard lock(gObserverLock);
        observer = gObserver;
    }
    if (observer)
        observer(d.path.c_str(), section, key, found);
}

// Takes one level of enclosing double quotes off a value read in quote mode 1.
std::string_view UnquotedValue(const char* value, int32_t quoteMode)
{
    std::string_view v(value);
    if (quoteMode == 1 && v.size() >= 2 && v.front() == '"' && v.back() == '"')
        v = v.substr(1, v.size() - 2);
    return v;
}

// Copies a double-null-terminated list: the whole length (last zero included), or size - 2
// with two zeros at the end when the buffer is too small.
DWORD CopyIniList(const std::string& list, char* buffer, DWORD size)
{
    if (list.size() <= size)
    {
        std::memcpy(buffer, list.data(), list.size());
        return static_cast<DWORD>(list.size());
    }
    if (size < 2)
    {
        if (size == 1)
            buffer[0] = '\0';
        return 0;
    }
    std::memcpy(buffer, list.data(), size);
    buffer[size - 2] = '\0';
    buffer[size - 1] = '\0';
    return size - 2;
}

DWORD CopyIniDefault(const char* def, char* buffer, DWORD size)
{
    if (!buffer || size == 0)
        return 0;
    buffer[0] = '\0';
    if (!def)
        return 0;
    const size_t n = std::min<size_t>(std::strlen(def), size - 1);
    std::memcpy(buffer, def, n);
    buffer[n] = '\0';
    return static_cast<DWORD>(n);
}

DWORD CopyIniValue(std::string_view value, char* buffer, DWORD size)
{
    const size_t n = std::min<size_t>(value.size(), size - 1);
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    return static_cast<DWORD>(n);
}

void CopyIniCut(const char* text, char* buffer, DWORD size)
{
    const size_t n = std::min<size_t>(std::strlen(text), size - 1);
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
}

std::string SectionNameList(const IniFileData& d)
{
    std::string list;
    d.sections.ForEachInPoolOrder([&](const char* name, const CYqStringMap*) {
        list += name;
        list += '\0';
    });
    list += '\0';
    return list;
}
} // namespace

CYQIniFileReader::CYQIniFileReader(const SECURITY_ATTRIBUTES* securityAttributes)
    : m_data(std::make_unique<IniFileData>())
{
    if (securityAttributes)
    {
        m_data->hasSecurityAttributes = true;
        m_data->securityAttributes = *securityAttributes;
    }
}

CYQIniFileReader::~CYQIniFileReader()
{
    Save(m_data->hasSecurityAttributes ? &m_data->securityAttributes : nullptr, IniEncodingUnknown, nullptr, false);
}

void CYQIniFileReader::SetLookupObserver(LookupObserver observer)
{
    std::lock_guard lock(gObserverLock);
    gObserver = std::move(observer);
}

void CYQIniFileReader::Warn(std::string text)
{
    const std::string where = m_data->path.empty() ? std::string("ini text") : "\"" + m_data->path + "\"";
    text = where + ": " + text;
    LOG4CPLUS_WARN(yqlog4cplus::GetLogger("dorvix.gui.ini"), text);
    m_data->warnings.push_back(std::move(text));
}

const std::vector<std::string>& CYQIniFileReader::GetWarnings() const
{
    return m_data->warnings;
}

void CYQIniFileReader::Reset()
{
    IniFileData& d = *m_data;
    d.preamble.RemoveAll();
    d.sections.RemoveAll();
    d.origins.RemoveAll();
    d.path.clear();
    d.folder.clear();
    d.encoding = IniEncodingUnknown;
    d.open = false;
    d.modified = false;
    d.notReadAsAnsi = false;
    d.cursorMap = nullptr;
    d.cursorOffset = 0;
    d.warnings.clear();
}

bool CYQIniFileReader::LoadFromWideText(const WCHAR* text, int64_t length)
{
    if (m_data->open)
        return true;
    if (!text)
        return false;
    int64_t units = length;
    if (units < 0)
        for (units = 0; text[units]; ++units)
        {
        }
    std::string narrow;
    if (units > 0)
    {
        const int need = WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(units), nullptr, 0, nullptr, nullptr);
        if (need <= 0)
            return false;
        narrow.resize(static_cast<size_t>(need));
        WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(units), narrow.data(), need, nullptr, nullptr);
    }
    m_data->warnings.clear();
    m_data->encoding = IniEncodingUtf16LE;
    m_data->open = Parse(narrow, std::string());
    return m_data->open;
}

bool CYQIniFileReader::LoadFromText(const char* text, int64_t length)
{
    if (m_data->open)
        return true;
    if (!text)
        return false;
    const size_t n = length < 0 ? std::strlen(text) : strnlen(text, static_cast<size_t>(length));
    m_data->warnings.clear();
    m_data->encoding = IniEncodingAnsi;
    m_data->open = Parse(std::string(text, n), std::string());
    return m_data->open;
}

bool CYQIniFileReader::Open(const char* path)
{
    Reset();
    IniFileData& d = *m_data;
    if (!path)
    {
        d.open = true;
        return true;
    }
    d.path = path;
    YqOSAL::YqPath p(path);
    if (p.HasDirectory())
        d.folder = p.GetFolder().c_str();
    if (access(path, F_OK) != 0)
    {
        d.open = true; // bound to the path: a save creates the file
        return true;
    }
    // One parse reads its includes from one state of the cache.
    IniFileCache::UseScope use;
    std::string text;
    IniEncoding encoding = IniEncodingUnknown;
    const IniFileCache::ReadResult result = IniFileCache::Instance().Get(path, text, encoding);
    if (result != IniFileCache::ReadResult::Ok)
    {
        Warn(result == IniFileCache::ReadResult::TooLarge ? "the file is too large for an ini file"
                                                          : "the file cannot be read");
        d.path.clear();
        d.folder.clear();
        return false;
    }
    if (!text.empty() && !Parse(text, d.path))
        return false;
    d.notReadAsAnsi = encoding == IniEncodingUtf16LE || encoding == IniEncodingUtf16BE;
    if (d.encoding == IniEncodingUnknown)
        d.encoding = encoding;
    d.open = true;
    return true;
}

bool CYQIniFileReader::IsOpen() const
{
    return m_data->open;
}

bool CYQIniFileReader::IsValid() const
{
    return m_data->open;
}

const char* CYQIniFileReader::GetFilePath() const
{
    return m_data->open ? m_data->path.c_str() : nullptr;
}

const char* CYQIniFileReader::GetFolder() const
{
    return m_data->open ? m_data->folder.c_str() : nullptr;
}

int32_t CYQIniFileReader::GetEncoding() const
{
    return m_data->encoding;
}

void CYQIniFileReader::SetQuoteMode(int32_t mode)
{
    m_quoteMode = mode;
}

bool CYQIniFileReader::HasSection(const char* name) const
{
    return m_data->open && name && m_data->sections.GetCount() > 0 && m_data->sections.Find(name) >= 0;
}

DWORD CYQIniFileReader::GetProfileString(const char* section, const char* key, const char* def, char* buffer,
                                         DWORD size)
{
    const IniFileData& d = *m_data;
    if (!d.open || !buffer || size == 0 || d.sections.GetCount() == 0)
    {
        if (section && key)
            ObserveLookup(d, section, key, false);
        return CopyIniDefault(def, buffer, size);
    }
    if (!section)
        return CopyIniList(SectionNameList(d), buffer, size);
    const CYqStringMap* map = d.sections.Lookup(section);
    if (!key)
    {
        if (!map)
            return CopyIniDefault(def, buffer, size);
        std::string list;
        ForEachIniEntry(*map, [&](const char* k, const char*) {
            list += k;
            list += '\0';
        });
        list += '\0';
        return CopyIniList(list, buffer, size);
    }
    const char* value = (map && map->GetCount() > 0) ? map->GetValue(key) : nullptr;
    ObserveLookup(d, section, key, value != nullptr);
    if (!value)
        return CopyIniDefault(def, buffer, size);
    return CopyIniValue(UnquotedValue(value, m_quoteMode), buffer, size);
}

bool CYQIniFileReader::GetString(const char* section, const char* key, const char* def, YqOSAL::YqString& out)
{
    const IniFileData& d = *m_data;
    if (!d.open || d.sections.GetCount() == 0)
    {
        if (section && key)
            ObserveLookup(d, section, key, false);
        out = def;
        return true;
    }
    if (!section || !key)
    {
        std::vector<char> buffer(SerialisedSize() + 2, '\0');
        GetProfileString(section, key, def, buffer.data(), static_cast<DWORD>(buffer.size()));
        out = buffer.data();
        return true;
    }
    const CYqStringMap* map = d.sections.Lookup(section);
    const char* value = (map && map->GetCount() > 0) ? map->GetValue(key) : nullptr;
    ObserveLookup(d, section, key, value != nullptr);
    if (!value)
    {
        out = def;
        return true;
    }
    out = std::string(UnquotedValue(value, m_quoteMode)).c_str();
    return true;
}

DWORD CYQIniFileReader::GetShortString(const char* section, const char* key, const char* def, YqOSAL::YqString& out)
{
    char scratch[260] = {};
    const DWORD count = GetProfileString(section, key, def, scratch, sizeof scratch);
    out = scratch;
    return count;
}

int32_t CYQIniFileReader::GetProfileInt(const char* section, const char* key, int32_t def)
{
    const IniFileData& d = *m_data;
    const CYqStringMap* map = (d.open && section) ? d.sections.Lookup(section) : nullptr;
    const char* value = (map && map->GetCount() > 0 && key) ? map->GetValue(key) : nullptr;
    if (section && key)
        ObserveLookup(d, section, key, value != nullptr);
    return value ? static_cast<int32_t>(std::atoi(value)) : def;
}

DWORD CYQIniFileReader::GetSectionNames(char* buffer, DWORD size)
{
    const IniFileData& d = *m_data;
    if (!d.open || d.sections.GetCount() == 0)
        return 0;
    const std::string list = SectionNameList(d);
    if (!buffer || size == 0)
        return static_cast<DWORD>(list.size());
    return CopyIniList(list, buffer, size);
}

DWORD CYQIniFileReader::GetSection(const char* section, char* buffer, DWORD size)
{
    const IniFileData& d = *m_data;
    if (!d.open || d.sections.GetCount() == 0 || !section)
        return 0;
    const CYqStringMap* map = d.sections.Lookup(section);
    if (!map || map->GetCount() == 0)
        return 0;
    std::string list;
    ForEachIniEntry(*map, [&](const char* k, const char* v) {
        list += k;
        list += '=';
        list += v;
        list += '\0';
    });
    list += '\0';
    if (!buffer || size == 0)
        return static_cast<DWORD>(list.size());
    return CopyIniList(list, buffer, size);
}

bool CYQIniFileReader::GetFirstKey(const char* section, char* key, char* value, DWORD size)
{
    IniFileData& d = *m_data;
    d.cursorMap = nullptr;
    if (!d.open || d.sections.GetCount() == 0 || !section || !key || !value || size == 0)
        return false;
    const CYqStringMap* map = d.sections.Lookup(section);
    if (!map || map->GetCount() == 0)
        return false;
    d.cursorMap = map;
    d.cursorOffset = 0;
    return GetNextKey(section, key, value, size);
}

bool CYQIniFileReader::GetNextKey(const char* section, char* key, char* value, DWORD size)
{
    IniFileData& d = *m_data;
    if (!d.cursorMap || !d.open || !section || !key || !value || size == 0)
        return false;
    const CYqStringMap* map = d.sections.Lookup(section);
    if (map != d.cursorMap || !map || map->GetCount() == 0 || d.cursorOffset >= map->GetUsedLength())
    {
        d.cursorMap = nullptr;
        return false;
    }
    const char* p = map->GetPool() + d.cursorOffset;
    while (*p)
    {
        const char* k = p;
        const char* v = k + std::strlen(k) + 1;
        p = v + std::strlen(v) + 1;
        if (IsIniLineKey(k))
            continue;
        CopyIniCut(k, key, size);
        CopyIniCut(v, value, size);
        d.cursorOffset = static_cast<uint32_t>(p - map->GetPool());
        return true;
    }
    d.cursorMap = nullptr;
    return false;
}
