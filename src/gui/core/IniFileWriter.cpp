// Writing a reader's text back: the flat form, the form that keeps include directives, and
// the save to disk.

#include "gui/core/IniFileData.h"

#include "osal/YqPath.h"
#include "platform/files/CodePage.h"
#include "platform/files/FileApi.h"
#include "platform/kernel/Kernel.h"

#include <strings.h>

// Decides for each item whether it is written, and writes the include directives: items read
// from an included file are skipped, and the directive of their file is written in their place.
struct IniWriter
{
    const IniFileData& d;
    std::string& out;
    bool keepIncludes;
    bool blockOpen = false;
    std::string blockName;

    void Directive(const std::string& name)
    {
        if (name != "??")
            out += "$include <" + name + ">\r\n";
    }

    // Whether the item with this origin key is written.
    bool Pass(const std::string& originKey, bool isHeader)
    {
        if (!keepIncludes)
            return true;
        IniOrigin origin;
        if (!d.FindOrigin(originKey, origin))
        {
            if (blockOpen)
            {
                Directive(blockName);
                if (isHeader)
                    out += "\r\n";
                blockOpen = false;
            }
            return true;
        }
        if (!blockOpen)
        {
            blockOpen = true;
            blockName = origin.name;
        }
        else if (origin.depth == 1 && strcasecmp(origin.name.c_str(), blockName.c_str()) != 0)
        {
            Directive(blockName);
            blockName = origin.name;
        }
        return false;
    }

    static void Entry(std::string& out, const char* key, const char* value)
    {
        if (!IsIniLineKey(key))
        {
            out += key;
            out += '=';
        }
        out += value;
        out += "\r\n";
    }

    void Run()
    {
        bool wroteLast = false;
        bool any = false;
        ForEachIniEntry(d.preamble, [&](const char* key, const char* value) {
            any = true;
            wroteLast = Pass(IniPreambleOriginKey(key), false);
            if (wroteLast)
                Entry(out, key, value);
        });
        if (any && wroteLast)
            out += "\r\n";
        d.sections.ForEachInPoolOrder([&](const char* name, const CYqStringMap* map) {
            if (!map || map->GetCount() == 0)
                return;
            if (Pass(name, true))
                out += "[" + std::string(name) + "]\r\n";
            bool last = false;
            ForEachIniEntry(*map, [&](const char* key, const char* value) {
                last = Pass(IniEntryOriginKey(name, key), false);
                if (last)
                    Entry(out, key, value);
            });
            if (last)
                out += "\r\n";
        });
        if (blockOpen)
            Directive(blockName);
    }
};

std::string CYQIniFileReader::Serialise() const
{
    std::string out;
    out.reserve(SerialisedSize());
    IniWriter writer{*m_data, out, m_data->origins.GetCount() > 0, false, std::string()};
    writer.Run();
    return out;
}

size_t CYQIniFileReader::SerialisedSize() const
{
    const IniFileData& d = *m_data;
    size_t size = 0;
    if (d.preamble.GetCount() > 0)
        size += d.preamble.GetUsedLength() + 2 * size_t{d.preamble.GetCount()} + 2;
    if (d.sections.GetCount() > 0)
    {
        size += d.sections.GetUsedLength() + 6 * size_t{d.sections.GetCount()};
        d.sections.ForEachInPoolOrder([&](const char*, const CYqStringMap* map) {
            if (map)
                size += map->GetUsedLength() + 3 * size_t{map->GetCount()};
        });
        size += 4;
    }
    return size;
}

size_t CYQIniFileReader::GetMemoryUsage(bool withCache) const
{
    size_t bytes = withCache ? IniFileCache::Instance().GetMemoryUsage() : 0;
    if (m_data->open)
        bytes += SerialisedSize();
    return bytes;
}

bool CYQIniFileReader::Save(const SECURITY_ATTRIBUTES* securityAttributes, int32_t encoding, const char* titleSuffix,
                            bool force)
{
    IniFileData& d = *m_data;
    if (!d.open)
        return false;
    if (!d.modified && !force)
        return true;
    if (encoding == IniEncodingUnknown)
        encoding = d.encoding != IniEncodingUnknown ? d.encoding : IniEncodingAnsi;
    if (encoding < IniEncodingAnsi || encoding > IniEncodingUtf16BE)
        return false;
    // A file read as UTF-16 is rewritten only when ANSI is asked for explicitly.
    if (d.notReadAsAnsi && encoding != IniEncodingAnsi)
        return false;
    if (d.path.empty())
        return false;
    std::string target = d.path;
    if (titleSuffix && *titleSuffix)
    {
        YqOSAL::YqPath path(d.path.c_str());
        path.SetFileTitle(path.GetFileTitle() + titleSuffix);
        target = path.GetPathText();
    }

    const std::string text = Serialise();
    std::string bytes;
    if (encoding == IniEncodingAnsi)
    {
        bytes = text;
    }
    else
    {
        std::vector<WCHAR> wide(text.size() + 1, 0);
        const int units = text.empty() ? 0
                                       : MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                                             wide.data(), static_cast<int>(wide.size()));
        if (!text.empty() && units <= 0)
            return false;
        const bool little = encoding == IniEncodingUtf16LE;
        bytes += little ? "\xFF\xFE" : "\xFE\xFF";
        for (int i = 0; i < units; ++i)
        {
            const auto lo = static_cast<char>(wide[static_cast<size_t>(i)] & 0xFF);
            const auto hi = static_cast<char>(wide[static_cast<size_t>(i)] >> 8);
            bytes += little ? lo : hi;
            bytes += little ? hi : lo;
        }
    }

    const DWORD disposition = GetFileAttributesA(target.c_str()) == INVALID_FILE_ATTRIBUTES ? CREATE_NEW
                                                                                           : TRUNCATE_EXISTING;
    HANDLE file = CreateFileA(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                              const_cast<SECURITY_ATTRIBUTES*>(securityAttributes), disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok = bytes.empty() || (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                                      written == bytes.size());
    CloseHandle(file);
    if (!ok)
        return false;
    IniFileCache::Instance().Store(target.c_str(), text, static_cast<IniEncoding>(encoding));
    d.modified = false;
    return true;
}
