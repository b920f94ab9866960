// The default skin that ships in resources/skins/default: its files load without a warning,
// every key that a built reader asks for is defined, and its templates name only known option
// names, defined pictures, colours and fonts.

#include "gui/core/GuiUtils.h"

#include "platform/res/ResourceDir.h"

#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <set>
#include <sstream>

namespace
{
std::string SkinFolder()
{
    return halmora::res::ResourceDir() + "/skins/default/";
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, separator);)
    {
        part.erase(0, part.find_first_not_of(' '));
        part.erase(part.find_last_not_of(' ') + 1);
        parts.push_back(part);
    }
    return parts;
}

std::vector<std::string> ListOf(const char* block)
{
    std::vector<std::string> out;
    for (const char* p = block; *p; p += std::strlen(p) + 1)
        out.emplace_back(p);
    return out;
}

std::string ValueOf(CYQIniFileReader& r, const std::string& section, const std::string& key)
{
    YqOSAL::YqString value;
    r.GetString(section.c_str(), key.c_str(), "", value);
    return value.c_str();
}
} // namespace

TEST(DefaultSkin, EveryFileLoadsWithoutAWarning)
{
    size_t files = 0;
    for (const auto& item : std::filesystem::recursive_directory_iterator(SkinFolder()))
    {
        if (item.path().extension() != ".ini")
            continue;
        ++files;
        CYQIniFileReader reader;
        ASSERT_TRUE(reader.Open(item.path().c_str())) << item.path();
        EXPECT_TRUE(reader.GetWarnings().empty()) << item.path() << ": " << reader.GetWarnings().front();
    }
    EXPECT_GT(files, 0u);
}

TEST(DefaultSkin, DefinesEveryKeyTheLibraryReads)
{
    std::vector<std::string> missing;
    CYQIniFileReader::SetLookupObserver([&](const char*, const char* section, const char* key, bool found) {
        if (!found)
            missing.push_back(std::string(section) + "/" + key);
    });
    const bool ok = InitGUILibrary(SkinFolder().c_str(), "library.ini", 0, 0);
    CYQIniFileReader::SetLookupObserver(nullptr);
    ShutdownGUILibrary();
    EXPECT_TRUE(ok);
    EXPECT_TRUE(missing.empty()) << "not in the default skin: " << ::testing::PrintToString(missing);
}

TEST(DefaultSkin, TemplatesNameOnlyWhatTheSkinDefines)
{
    GUIUtils();
    const CYQStringAndIntTable* names = GetStringAndIntTable();
    ASSERT_NE(names, nullptr);
    const std::string folder = SkinFolder();
    CYQIniFileReader r;
    ASSERT_TRUE(r.Open((folder + "controls.ini").c_str()));

    // [general]: pictures that load, named values, named fonts.
    std::set<std::string> pictures, fonts;
    std::vector<char> block(65536);
    r.GetSection("general", block.data(), static_cast<DWORD>(block.size()));
    for (const std::string& entry : ListOf(block.data()))
    {
        if (entry[0] == '#')
            continue;
        const std::string key = entry.substr(0, entry.find('='));
        const std::string value = entry.substr(entry.find('=') + 1);
        if (key.rfind("dib", 0) == 0)
        {
            pictures.insert(key);
            const std::string path = ResolveSkinFile(folder.c_str(), value.c_str(), {});
            EXPECT_FALSE(QImage(QString::fromStdString(path)).isNull()) << path;
        }
        if (key.size() > 5 && key.compare(key.size() - 5, 5, ".name") == 0)
            fonts.insert(key.substr(0, key.size() - 5));
        if (key.find(".quality") != std::string::npos || key.find(".family") != std::string::npos)
            for (const std::string& token : Split(value, '|'))
                EXPECT_NE(names->ValueOfName(token.c_str()), -1) << key << ": " << token;
    }
    EXPECT_FALSE(pictures.empty());

    char sectionList[4096] = {};
    r.GetSectionNames(sectionList, sizeof sectionList);
    std::set<std::string> templates;
    for (const std::string& section : ListOf(sectionList))
        if (!ValueOf(r, section, "controlClass").empty())
            templates.insert(section);
    EXPECT_FALSE(templates.empty());
    for (const std::string& section : templates)
    {
        for (const char* key : {"options", "optionsToAdd", "optionsToRemove", "flags", "flagsToAdd", "extendedFlags"})
            for (const std::string& token : Split(ValueOf(r, section, key), '|'))
                EXPECT_NE(names->ValueOfName(token.c_str()), -1) << section << "/" << key << ": " << token;
        std::vector<char> entries(65536);
        r.GetSection(section.c_str(), entries.data(), static_cast<DWORD>(entries.size()));
        for (const std::string& entry : ListOf(entries.data()))
        {
            const std::string key = entry.substr(0, entry.find('='));
            const std::string value = entry.substr(entry.find('=') + 1);
            auto endsWith = [&](const char* tail) {
                const size_t n = std::strlen(tail);
                return key.size() >= n && key.compare(key.size() - n, n, tail) == 0;
            };
            if (endsWith("Dib"))
                EXPECT_TRUE(pictures.count(value)) << section << "/" << key << " names no picture";
            if (endsWith("Color") && !std::isdigit(static_cast<unsigned char>(value[0])))
                EXPECT_FALSE(ValueOf(r, "general", value).empty()) << section << "/" << key << " names no colour";
            if (key == "font")
                EXPECT_TRUE(fonts.count(value)) << section << "/font names no font";
            if (key == "baseTemplate")
                EXPECT_TRUE(templates.count(value)) << section << " bases on no template";
        }
    }
    ShutdownGUILibrary();
}
