// Any bytes as an in-memory ini file: every lookup (of the file's own section and key names
// and of names it lacks, with small and large buffers, in both reading modes) answers within
// the text, never past it. The text lives in a memory file opened by its /proc path.
#include "osal/MemIniInterface.h"
#include "platform/testing/FuzzFiles.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Names from the text: what stands between '[' and ']' and what stands before '=' on a line.
void MemIniFuzzNames(const std::string& text, std::vector<std::string>& sections, std::vector<std::string>& keys)
{
    size_t start = 0;
    while (start < text.size() && sections.size() + keys.size() < 16)
    {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        const size_t open = line.find('['), close = line.find(']');
        const size_t equals = line.find('=');
        if (open != std::string::npos && close != std::string::npos && close > open)
            sections.push_back(line.substr(open + 1, close - open - 1));
        else if (equals != std::string::npos)
            keys.push_back(line.substr(0, equals));
        start = end + 1;
    }
    sections.push_back("Missing");
    keys.push_back("missing");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path;
    const int fd = halmora::testing::FuzzMemoryFile(data, size, path);
    if (fd < 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> sections, keys;
    MemIniFuzzNames(text, sections, keys);
    for (int32_t remember : {0, 1})
    {
        MemIniInterface ini(path.c_str(), size > 8 ? static_cast<int32_t>(data[0]) * 4 : 0, remember);
        char small[8];
        char large[1100];
        for (const std::string& section : sections)
            for (const std::string& key : keys)
            {
                const int32_t n = ini.GetString(section.c_str(), key.c_str(), "def", small, sizeof small);
                if (n < 0 || std::strlen(small) >= sizeof small)
                    __builtin_trap();
                ini.GetString(section.c_str(), key.c_str(), nullptr, large, sizeof large);
                if (std::strlen(large) >= sizeof large)
                    __builtin_trap();
                ini.GetInt(section.c_str(), key.c_str(), -1);
                ini.GetDouble(section.c_str(), key.c_str(), 0.5);
            }
    }
    close(fd);
    return 0;
}
