// The dropped-file router: refused names and types, a wave opened as a wave project and found
// again when dropped once more.
#include "ArrangerStore.h"

#include "arranger/DroppedFiles.h"
#include "model/base/Prompts.h"
#include "model/projects/ProjektClose.h"
#include "model/records/SampleInfo.h"
#include "model/store/PagedMemory.h"
#include "platform/testing/ToolRunner.h"
#include "projectio/ProjectFileServicesInstall.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace
{
class DroppedFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        arrtest::MakeProjectStore()->sb_PageLimit = 8;
        old_ = halmora::seams::Install(ProvidedProjectioServices());
        script_ = std::make_unique<halmora::model::ScriptedPromptBackend>(
            [](const std::string& what) { ADD_FAILURE() << "unexpected prompt " << what; });
        oldPrompts_ = halmora::model::InstallPromptBackend(script_.get());
        halmora::model::SetPromptMainThread();
        std::string pattern = std::filesystem::temp_directory_path().string() + "/halmora-drop-XXXXXX";
        if (mkdtemp(pattern.data()))
            dir_ = pattern;
    }
    void TearDown() override
    {
        EXPECT_EQ(script_->Remaining(), 0u);
        while (ListNode* n = GetHead(&g_ProjectStore->sb_Projekts.cl_List))
            DeleteProjekt(static_cast<ProjektInfo*>(n));
        FreePagePool();
        halmora::model::InstallPromptBackend(oldPrompts_);
        halmora::seams::Install(old_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string Path(const char* name) const { return dir_ + "/" + name; }

    halmora::seams::ProjectioServices old_{};
    halmora::model::PromptBackend* oldPrompts_ = nullptr;
    std::unique_ptr<halmora::model::ScriptedPromptBackend> script_;
    std::string dir_;
};

TEST_F(DroppedFiles, RefusedNamesAndTypes)
{
    std::ofstream(Path("list.m3u")) << "#EXTM3U\n";
    EXPECT_EQ(LoadDroppedFile(Path("list.m3u").c_str(), 0, 1, nullptr, nullptr, 0), nullptr);

    // A type no importer takes is refused with the path and "Wrong file format!".
    std::ofstream(Path("track01.cda")) << "cd";
    halmora::model::PromptAnswer ok;
    ok.result = 1;
    script_->Expect(halmora::model::PromptKind::MessageBox, "Wrong file format!", ok);
    int32_t result = 1;
    EXPECT_EQ(LoadDroppedFile(Path("track01.cda").c_str(), 0, 1, nullptr, &result, 0), nullptr);
    EXPECT_EQ(result, 0);

    // A file that cannot be opened is nothing, unless the caller takes it as audio.
    EXPECT_EQ(LoadDroppedFile(Path("missing.xyz").c_str(), 0, 0, nullptr, nullptr, 0), nullptr);
}

TEST_F(DroppedFiles, AWaveOpensAsWaveProjectAndIsFoundAgain)
{
    if (!halmora::testing::ToolExists("sox"))
        GTEST_SKIP() << "sox missing";
    const std::string wave = Path("drop.wav");
    ASSERT_TRUE(halmora::testing::RunTool({"sox", "-n", "-r", "44100", "-b", "16", "-c", "2", wave, "synth", "0.1",
                                           "sine", "440"})
                    .has_value());
    ProjektInfo* p = LoadDroppedFile(wave.c_str(), 0, 1, nullptr, nullptr, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->pi_Kind, PI_KIND_WAVE);
    EXPECT_EQ(p->pi_Length, 4410);
    EXPECT_EQ(static_cast<SampleInfo*>(GetHead(&p->pi_Tracks))->si_Channels, 2);
    EXPECT_EQ(LoadDroppedFile(wave.c_str(), 0, 1, nullptr, nullptr, 0), p) << "an open file is its project";
    EXPECT_TRUE(std::filesystem::exists(wave));
}
} // namespace
