// A temporary folder for one data-model test, removed with everything in it at the end.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace halmora::model::test
{
class ModelTempFolder
{
public:
    ModelTempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "modeltest-XXXXXX").string();
        if (char* made = mkdtemp(pattern.data()))
            path_ = made;
    }
    ~ModelTempFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ModelTempFolder(const ModelTempFolder&) = delete;
    ModelTempFolder& operator=(const ModelTempFolder&) = delete;

    std::string File(const std::string& name) const { return path_ + "/" + name; }
    std::string Write(const std::string& name, const std::string& content) const
    {
        std::ofstream(File(name), std::ios::binary) << content;
        return File(name);
    }
    std::string Read(const std::string& name) const
    {
        std::ifstream in(File(name), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::string path_;
};
} // namespace halmora::model::test
