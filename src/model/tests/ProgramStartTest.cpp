#include "model/program/ProgramStart.h"

#include "ModelTempFolder.h"
#include "model/base/Memory.h"
#include "model/base/SettingsTable.h"
#include "model/records/ProjectStore.h"
#include "model/records/StorePools.h"
#include "model/store/PagedMemory.h"
#include "platform/profile/PrivateProfile.h"
#include "platform/profile/Registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace halmora::model::test
{
namespace
{
// Sample memory is short: no page gets its memory.
bool StartTestRefusePageMemory(int64_t, int32_t type) { return type == PAGE_MEMORY_MEM_TYPE; }

class ProgramStartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* old = std::getenv("HALMORA_MACHINE_REGISTRY_DIR");
        hadMachineDir_ = old != nullptr;
        if (old)
            oldMachineDir_ = old;
        ::setenv("HALMORA_MACHINE_REGISTRY_DIR", folder_.File("").c_str(), 1);
        SetSettingsProgramProfile(folder_.File("program.ini").c_str());
    }
    void TearDown() override
    {
        if (g_ProjectStore)
        {
            FreePagePool();
            MyGlobalFreeMemPtr(g_ProjectStore, sizeof(ProjectStore), 0);
            g_ProjectStore = nullptr;
        }
        SetStorePools(nullptr);
        SetSettingsProgramProfile(nullptr);
        halmora::profile::DropProfileCache();
        if (hadMachineDir_)
            ::setenv("HALMORA_MACHINE_REGISTRY_DIR", oldMachineDir_.c_str(), 1);
        else
            ::unsetenv("HALMORA_MACHINE_REGISTRY_DIR");
    }

    static void SetMachineText(const char* subKey, const char* name, const char* value)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, subKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                       static_cast<DWORD>(std::strlen(value) + 1));
        RegCloseKey(key);
    }

    ModelTempFolder folder_;
    bool hadMachineDir_ = false;
    std::string oldMachineDir_;
};

TEST_F(ProgramStartTest, MakesTheStoreWithEmptyListsAndPools)
{
    ASSERT_NE(InitProgramData(), 0);
    ASSERT_NE(g_ProjectStore, nullptr);
    EXPECT_EQ(GetStorePools(), &g_ProjectStore->sb_Pools);
    EXPECT_EQ(g_ProjectStore->sb_PageLimit, 8);
    EXPECT_EQ(g_ProjectStore->sb_Pages.cl_Count, 2); // the two reserved pages
    for (CountedList* list : {&g_ProjectStore->sb_Projekts, &g_ProjectStore->sb_PLProjekts})
    {
        EXPECT_EQ(list->cl_List.lh_TailPred, reinterpret_cast<ListNode*>(&list->cl_List.lh_Head));
        EXPECT_EQ(list->cl_Count, 0);
    }
    // Without any registry key the outside programs stay empty.
    const ProgramStartPaths& paths = GetProgramStartPaths();
    EXPECT_STREQ(paths.videoEditorPath, "");
    EXPECT_STREQ(paths.ac3EncoderPath, "");
    EXPECT_STREQ(paths.mp3EncoderPath, "");
    EXPECT_EQ(GetProgramFlags4(), 0x40000u);
}

TEST_F(ProgramStartTest, FirstEncoderKeyWinsAndFilesMustExist)
{
    SetMachineText("Software\\ASTARTE\\A.Pack", "InstallDir", "C:\\APack\\");
    SetMachineText("Software\\DIGIGRAM\\DIGI_MC_CODEC", "Path", "C:\\Digi\\");
    SetMachineText("Software\\Xing Technology Corp.\\XingMP3 Encoder", "Path", "C:\\Xing\\");
    // A registered video editor that is not there is not taken.
    SetMachineText("SOFTWARE\\Onyra\\ProgramPathes", "Veltrano", folder_.File("missing.exe").c_str());
    ASSERT_NE(InitProgramData(), 0);
    const ProgramStartPaths& paths = GetProgramStartPaths();
    EXPECT_STREQ(paths.ac3EncoderPath, "C:\\APack\\bin\\APack.exe");
    EXPECT_STREQ(paths.mp3EncoderPath, "C:\\Xing\\x3enc.exe");
    EXPECT_STREQ(paths.videoEditorPath, "");

    const std::string editor = folder_.Write("editor.exe", "x");
    SetMachineText("SOFTWARE\\Onyra\\ProgramPathes", "Veltrano", editor.c_str());
    FreePagePool();
    MyGlobalFreeMemPtr(g_ProjectStore, sizeof(ProjectStore), 0);
    ASSERT_NE(InitProgramData(), 0);
    EXPECT_EQ(GetProgramStartPaths().videoEditorPath, editor);
}

TEST_F(ProgramStartTest, PageShortageEndsStartUp)
{
    const detail::AllocationFailureInjector previous = detail::SetAllocationFailureInjector(StartTestRefusePageMemory);
    EXPECT_EQ(InitProgramData(), 0);
    detail::SetAllocationFailureInjector(previous);
}

TEST_F(ProgramStartTest, StartValuesAreTheDefaultsOfTheirKeys)
{
    folder_.Write("program.ini", "[Factors]\r\nPhysicalUndoLevels=3\r\n");
    const double undo = GetProgramStartValue("Factors", "UndoLevels", -1);
    EXPECT_EQ(ReadSettingsInt(nullptr, "Factors", "UndoLevels", static_cast<int32_t>(undo)), 20);
    EXPECT_EQ(ReadSettingsInt(nullptr, "Factors", "PhysicalUndoLevels", 10), 3);
    EXPECT_EQ(GetProgramStartValue("Sync", "DitherBits", -1), 0.5);
    EXPECT_EQ(GetProgramStartValue("Special", "MouseMode", -1), 0x806);
    EXPECT_EQ(GetProgramStartValue("Factors", "NoSuchKey", -1), -1);
}
} // namespace
} // namespace halmora::model::test
