// Helpers of the start-up tests: running start-up with captured output, a temporary folder and
// the smallest project file the relocation accepts.
#pragma once

#include "app/CommandLine.h"
#include "app/Startup.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace apptest
{
struct Outcome
{
    int code = -1;
    std::string out;
    std::string err;
};

inline Outcome RunStartupCaptured(const std::vector<std::string>& args)
{
    char* outText = nullptr;
    char* errText = nullptr;
    size_t outLen = 0;
    size_t errLen = 0;
    FILE* out = open_memstream(&outText, &outLen);
    FILE* err = open_memstream(&errText, &errLen);
    Outcome o;
    o.code = halmora::app::RunStartup(halmora::app::ParseCommandLine(args), out, err);
    std::fclose(out);
    std::fclose(err);
    o.out.assign(outText, outLen);
    o.err.assign(errText, errLen);
    std::free(outText);
    std::free(errText);
    return o;
}

class TempFolder
{
public:
    TempFolder()
    {
        char pattern[] = "/tmp/halmora-app-XXXXXX";
        if (mkdtemp(pattern))
            path_ = pattern;
    }
    ~TempFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// RIFF "QOLF" with a 448-byte header whose project path starts at offset 76 (file offset 96).
inline bool WriteTinyProject(const std::string& path, const std::string& storedPath)
{
    std::string header(448, '\0');
    header.replace(76, storedPath.size(), storedPath);
    std::string body = "QOLF";
    body += "SZEZ";
    const uint32_t size = static_cast<uint32_t>(header.size());
    body.append(reinterpret_cast<const char*>(&size), 4);
    body += header;
    const uint32_t riffSize = static_cast<uint32_t>(body.size());
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    std::fwrite("RIFF", 1, 4, f);
    std::fwrite(&riffSize, 4, 1, f);
    std::fwrite(body.data(), 1, body.size(), f);
    return std::fclose(f) == 0;
}

// The project path stored in a tiny project file.
inline std::string StoredProjectPath(const std::string& path)
{
    char stored[64] = {};
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return {};
    std::fseek(f, 20 + 76, SEEK_SET);
    const size_t got = std::fread(stored, 1, sizeof stored - 1, f);
    std::fclose(f);
    return std::string(stored, got).c_str();
}
} // namespace apptest
