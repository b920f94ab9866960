// The ini reader on arbitrary skin text: the text is opened as a file beside a second file it
// may include (a copy of itself), queried, edited and written back. Text read back from a
// flat write gives the same key entries.

#include "gui/core/IniFileReader.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace
{
std::string FuzzFolder()
{
    static std::string folder = [] {
        char pattern[] = "/tmp/gui_core_ini_fuzz.XXXXXX";
        const char* made = mkdtemp(pattern);
        return made ? std::string(made) + "/" : std::string("/tmp/");
    }();
    return folder;
}

void WriteFuzzFile(const std::string& path, const uint8_t* data, size_t size)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    IniFileCache::Remove(path.c_str());
}

// Every key entry of every section, in order.
std::string KeyEntries(CYQIniFileReader& r)
{
    std::string all;
    const DWORD namesSize = r.GetSectionNames(nullptr, 0);
    std::string names(namesSize + 2, '\0');
    r.GetSectionNames(names.data(), static_cast<DWORD>(names.size()));
    for (const char* s = names.c_str(); *s; s += std::strlen(s) + 1)
    {
        const DWORD size = r.GetSection(s, nullptr, 0);
        std::string block(size + 2, '\0');
        r.GetSection(s, block.data(), static_cast<DWORD>(block.size()));
        for (const char* e = block.c_str(); *e; e += std::strlen(e) + 1)
            if (*e != '#')
                all += std::string(s) + "/" + e + "\n";
    }
    return all;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string folder = FuzzFolder();
    WriteFuzzFile(folder + "main.ini", data, size);
    WriteFuzzFile(folder + "inc.ini", data, size);
    {
        CYQIniFileReader r;
        if (r.Open((folder + "main.ini").c_str()))
        {
            char buffer[64];
            r.GetProfileString(nullptr, nullptr, "", buffer, sizeof buffer);
            r.GetProfileString("s", nullptr, "", buffer, sizeof buffer);
            r.GetProfileString("s", "k", "", buffer, sizeof buffer);
            r.GetProfileInt("s", "k", 0);
            char key[16], value[16];
            for (bool more = r.GetFirstKey("s", key, value, sizeof key); more;
                 more = r.GetNextKey("s", key, value, sizeof key))
            {
            }
            r.WriteProfileString("s", "k", "v");
            r.WriteProfileString("s", nullptr, nullptr);
            r.Save(nullptr, 1, "_out", true);
        }
    }
    // Without includes and quote stripping a write-back reads as the same entries.
    CYQIniFileReader first;
    first.SetQuoteMode(0);
    first.LoadFromText(reinterpret_cast<const char*>(data), static_cast<int64_t>(size));
    const std::string path = folder + "flat.ini";
    IniFileCache::Remove(path.c_str());
    std::remove(path.c_str());
    CYQIniFileReader writer;
    writer.Open(path.c_str());
    writer.Merge(first);
    if (!writer.Save(nullptr, 1, nullptr, true))
        return 0;
    // Read back from memory: the written text may hold directives that were refused before.
    std::ifstream in(path, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CYQIniFileReader second;
    second.SetQuoteMode(0);
    second.LoadFromText(written.c_str(), static_cast<int64_t>(written.size()));
    if (KeyEntries(first) != KeyEntries(second))
        std::abort();
    return 0;
}
