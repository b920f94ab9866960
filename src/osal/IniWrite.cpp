#include "osal/IniWrite.h"

#include <fstream>
#include <sstream>
#include <strings.h>
#include <vector>

namespace halmora::osal
{
namespace
{
std::string IniWriteTrim(const std::string& s)
{
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    const size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

bool IniWriteIsSection(const std::string& line, const char* section)
{
    const std::string t = IniWriteTrim(line);
    if (t.size() < 2 || t.front() != '[') return false;
    const size_t close = t.rfind(']');
    const std::string name = IniWriteTrim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return strcasecmp(name.c_str(), section) == 0;
}
} // namespace

bool WriteIniValue(const std::string& path, const char* section, const char* key, const std::string& value)
{
    std::vector<std::string> lines;
    {
        std::ifstream in(path, std::ios::binary);
        std::string line;
        while (std::getline(in, line))
        {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
    }
    const std::string entry = std::string(key) + "=" + value;
    size_t i = 0;
    while (i < lines.size() && !IniWriteIsSection(lines[i], section)) ++i;
    if (i == lines.size())
    {
        lines.push_back(std::string("[") + section + "]");
        lines.push_back(entry);
    }
    else
    {
        size_t end = i + 1;
        bool done = false;
        for (; end < lines.size(); ++end)
        {
            const std::string t = IniWriteTrim(lines[end]);
            if (!t.empty() && t.front() == '[') break;
            const size_t eq = t.find('=');
            if (eq != std::string::npos && strcasecmp(IniWriteTrim(t.substr(0, eq)).c_str(), key) == 0)
            {
                lines[end] = entry;
                done = true;
                break;
            }
        }
        if (!done)
        {
            // Behind the section's last non-empty line.
            size_t at = end;
            while (at > i + 1 && IniWriteTrim(lines[at - 1]).empty()) --at;
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), entry);
        }
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const auto& l : lines) out << l << "\r\n";
    return static_cast<bool>(out);
}
} // namespace halmora::osal
