#include "osal/ProjectFileTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using YqOSAL::YqString;

TEST(ProjectFileTypes, FilterTextOfEachKind)
{
    struct Case
    {
        bool isVirtual;
        uint32_t projectFlags;
        uint32_t sampleFlags;
        int32_t id;
    };
    const Case cases[] = {
        {true, 0, 0, 21264},
        {false, 0, 1u << 3, 361},
        {false, 0, 1u << 31, 672},
        {false, 0, 1u << 27, 19403},
        {false, 0, 1u << 25, 19410},
        {false, 0, 1u << 23, 21432},
        {false, 0, 1u << 21, 19417},
        {false, 0, 1u, 21263},
        {false, 0, 3u, 21265},
        {false, 0, 0, 21265},
        {false, 0, (1u << 3) | (1u << 31), 361},
        {true, kProjectFlagAuxiliary, 0, 21265}, // auxiliary without a linked project
    };
    for (const Case& c : cases)
    {
        ProjectFileInfo p;
        p.isVirtual = c.isVirtual;
        p.projectFlags = c.projectFlags;
        p.sampleFlags = c.sampleFlags;
        EXPECT_EQ(GetProjectKindTextId(&p), c.id) << c.sampleFlags;
    }
    EXPECT_EQ(GetProjectKindTextId(nullptr), 21265);
    ProjectFileInfo mp3;
    mp3.sampleFlags = 1u << 31;
    ProjectFileInfo aux;
    aux.isVirtual = true;
    aux.projectFlags = kProjectFlagAuxiliary;
    aux.linked = &mp3;
    EXPECT_EQ(GetProjectKindTextId(&aux), 672);
    aux.linked = &aux; // a broken record loops no further
    EXPECT_EQ(GetProjectKindTextId(&aux), 21265);
    EXPECT_STREQ(YqString(reinterpret_cast<const char*>(21265)),
                 "Wave files (*.wav)|*.wav|All Files (*.*)|*.*||");
}

TEST(ProjectFileTypes, ChannelOfFileNames)
{
    struct Case
    {
        const char* name;
        int32_t channel;
    };
    const Case cases[] = {
        {"take_ch002.wav", 1}, {"/rec/take_CH010", 9}, {"take5.wav", 5},
        {"_ch003", 3},         {"x_ch001.wav", 0},     {"/a.b/take_ch201.wav", 200},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetChannelIndexFromFileName(c.name), c.channel) << c.name;
    EXPECT_EQ(GetChannelIndexFromFileName(nullptr), -1);

    ProjectFileInfo p;
    p.filePath = "/rec/take_ch002.wav";
    EXPECT_EQ(GetSplitChannelIndex(&p), -1); // no split flag
    p.sampleFlags = kSampleFlagSplitChannels;
    EXPECT_EQ(GetSplitChannelIndex(&p), 1);
    EXPECT_EQ(GetSplitChannelIndex(nullptr), -1);
}

TEST(ProjectFileTypes, SplitChannelSiblings)
{
    auto make = [](const char* path)
    {
        ProjectFileInfo p;
        p.sampleFlags = kSampleFlagSplitChannels;
        p.filePath = path;
        return p;
    };
    ProjectFileInfo other = make("/rec/other_ch001.wav");
    ProjectFileInfo ch1 = make("/rec/take_ch001.wav");
    ProjectFileInfo ch2 = make("/REC/Take_ch002.wav");
    ProjectFileInfo ch201 = make("/rec/take_ch201.wav");
    const ProjectFileInfo* open[] = {&other, &ch2, &ch201, &ch1};
    EXPECT_EQ(FindSplitChannelSibling(&ch2, 0, open, 4), &ch201); // first in list order
    EXPECT_EQ(FindSplitChannelSibling(&ch2, 200, open, 4), &ch201);
    EXPECT_EQ(FindSplitChannelSibling(&ch1, 1, open, 4), &ch2);
    EXPECT_EQ(FindSplitChannelSibling(&ch1, 5, open, 4), nullptr);
    ProjectFileInfo plain = ch1;
    plain.sampleFlags = 0;
    EXPECT_EQ(FindSplitChannelSibling(&plain, 0, open, 4), nullptr);
}

namespace
{
class FakeConversionHost : public WaveConversionHost
{
public:
    YqString ConversionFolder() override { return "/convert/"; }
    YqString MakeNumberedFileName(const char* folder, const char* name) override
    {
        numberedIn.push_back(folder);
        YqString n(name);
        n.Replace(".mp3", "");
        return n + "_1.wav";
    }
    YqString ImportDirectory() override { return importDirectory; }
    void SetImportDirectory(const char* folder) override { importDirectory = folder; }
    void StoreLastUsedFolder(int32_t kind, const char* folder) override
    {
        lastFolders.push_back(std::to_string(kind) + folder);
    }
    int32_t AskFileName(const char* title, const char* filter, YqString& path) override
    {
        ++asked;
        lastTitle = title;
        lastFilter = filter;
        if (answerPath.IsEmpty()) return 0;
        path = answerPath;
        return 1;
    }
    bool IsProjectOpen(const char* path) override { return openPath == path; }
    void ShowMessage(const char* text) override { messages.push_back(text); }
    bool Ask(const char* text, const char*, const char*) override
    {
        messages.push_back(text);
        return overwrite;
    }
    bool FileExists(const char* path) override { return existing == path; }
    void DeleteOverviewFiles(const char* path) override { deleted.push_back(path); }

    YqString importDirectory = "/import/";
    YqString answerPath;
    YqString openPath;
    YqString existing;
    bool overwrite = true;
    int asked = 0;
    std::string lastTitle, lastFilter;
    std::vector<std::string> numberedIn, lastFolders, messages, deleted;
};
} // namespace

TEST(ProjectFileTypes, ConversionTarget)
{
    FakeConversionHost host;
    uint32_t flags = 0;
    YqString target;
    host.answerPath = "/chosen/song.aif";
    EXPECT_EQ(ChooseWaveConversionTarget(host, flags, "/music/song.mp3", target), 1);
    EXPECT_STREQ(target, "/chosen/song.wav");
    EXPECT_EQ(host.lastTitle, "Format Conversion to Wave Project...");
    EXPECT_EQ(host.lastFilter, "Wave files (*.wav)|*.wav|All Files (*.*)|*.*||");
    EXPECT_EQ(host.numberedIn, std::vector<std::string>{"/convert/"});
    EXPECT_EQ(host.lastFolders, std::vector<std::string>{"19/chosen/"});
    EXPECT_STREQ(host.importDirectory, "/chosen/");
    EXPECT_EQ(host.deleted, std::vector<std::string>{"/chosen/song.wav"});

    host.answerPath = ""; // cancelled
    EXPECT_EQ(ChooseWaveConversionTarget(host, flags, "/music/song.mp3", target), 0);
    EXPECT_TRUE(target.IsEmpty());

    host.answerPath = "/chosen/open.wav";
    host.openPath = "/chosen/open.wav";
    EXPECT_EQ(ChooseWaveConversionTarget(host, flags, "x.mp3", target), 0);
    EXPECT_EQ(host.messages.back(), "A project with this name is already open.\nCan't open HD-project twice");

    host.answerPath = "/chosen/old.wav";
    host.existing = "/chosen/old.wav";
    host.overwrite = false;
    EXPECT_EQ(ChooseWaveConversionTarget(host, flags, "x.mp3", target), 0);
    EXPECT_EQ(host.messages.back(), "The project\n/chosen/old.wav\nalready exists!");
    host.overwrite = true;
    EXPECT_EQ(ChooseWaveConversionTarget(host, flags, "x.mp3", target), 1);
}

TEST(ProjectFileTypes, BatchAsksOnlyOnce)
{
    FakeConversionHost host;
    host.answerPath = "/first/a.wav";
    uint32_t flags = kDrawLockBatch;
    YqString target;
    EXPECT_EQ(ChooseWaveConversionTarget(host, flags, "/m/a.mp3", target), 1);
    EXPECT_TRUE(flags & kDrawLockBatchAsked);
    EXPECT_EQ(ChooseWaveConversionTarget(host, flags, "/m/b.mp3", target), 1);
    EXPECT_EQ(ChooseWaveConversionTarget(host, flags, "/m/c.mp3", target), 1);
    EXPECT_EQ(host.asked, 1);
    EXPECT_STREQ(target, "/first/c_1.wav");
    EXPECT_EQ(host.numberedIn.back(), "/first/"); // numbered where it is written
}
