#include "platform/res/StringTable.h"

#include "platform/base/Utf.h"
#include "platform/res/ResourceDir.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace halmora::res
{
namespace
{
std::string Unescape(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i)
    {
        if (s[i] != '\\' || i + 1 == s.size())
        {
            out.push_back(s[i]);
            continue;
        }
        switch (s[++i])
        {
        case 'n': out.push_back('\n'); break;
        case 't': out.push_back('\t'); break;
        case 'r': out.push_back('\r'); break;
        case '\\': out.push_back('\\'); break;
        default:
            out.push_back('\\');
            out.push_back(s[i]);
            break;
        }
    }
    return out;
}
} // namespace

void StringTable::LoadText(std::string_view text, const std::string& origin)
{
    size_t lineNo = 0;
    while (!text.empty())
    {
        const size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;

        const std::string where = origin + ":" + std::to_string(lineNo);
        const size_t tab = line.find('\t');
        UINT id = 0;
        const auto idText = line.substr(0, tab);
        auto [p, ec] = std::from_chars(idText.data(), idText.data() + idText.size(), id);
        if (tab == std::string_view::npos || ec != std::errc() || p != idText.data() + idText.size() || id == 0 ||
            id > 65535)
        {
            m_errors.push_back(where + ": expected <id 1..65535><TAB><text>");
            continue;
        }
        if (auto it = m_origins.find(id); it != m_origins.end())
        {
            m_errors.push_back(where + ": id " + std::to_string(id) + " is already defined at " + it->second);
            continue;
        }
        m_texts.emplace(id, Unescape(line.substr(tab + 1)));
        m_origins.emplace(id, where);
    }
}

bool StringTable::LoadFolder(const std::string& folder)
{
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().extension() == ".tsv") files.push_back(entry.path());
    if (ec)
    {
        m_errors.push_back(folder + ": " + ec.message());
        return false;
    }
    std::sort(files.begin(), files.end());
    for (const auto& f : files)
    {
        std::ifstream in(f, std::ios::binary);
        std::stringstream buf;
        buf << in.rdbuf();
        LoadText(buf.str(), f.filename().string());
    }
    return true;
}

const std::string* StringTable::Find(UINT id) const
{
    auto it = m_texts.find(id);
    return it == m_texts.end() ? nullptr : &it->second;
}

const StringTable& ProgramStrings()
{
    static const StringTable table = [] {
        StringTable t;
        t.LoadFolder(ResourceDir() + "/strings");
        return t;
    }();
    return table;
}
} // namespace halmora::res

int LoadStringA(HINSTANCE /*instance*/, UINT id, LPSTR buf, int cap)
{
    if (!buf || cap <= 0) return 0;
    const std::string* text = halmora::res::ProgramStrings().Find(id);
    if (!text)
    {
        buf[0] = '\0';
        return 0;
    }
    size_t n = std::min(text->size(), static_cast<size_t>(cap - 1));
    if (n < text->size()) n = halmora::Utf8CutPoint(text->data(), n);
    std::memcpy(buf, text->data(), n);
    buf[n] = '\0';
    return static_cast<int>(n);
}
