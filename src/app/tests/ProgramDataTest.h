// A test of the program's engine path: the data model started as start-up starts it (store,
// pools, settings in a private folder, scripted prompts that fail the test when one comes up),
// in a temporary folder that goes with the test, and the round of a project through its file.
#pragma once

#include "model/base/Prompts.h"
#include "model/base/SettingsTable.h"
#include "model/program/ProgramStart.h"
#include "model/projects/ProjektClose.h"
#include "model/records/ProjectStore.h"
#include "model/records/StorePools.h"
#include "model/store/PagedMemory.h"
#include "platform/base/ServiceTable.h"
#include "platform/profile/PrivateProfile.h"
#include "projectio/ZezFile.h"

#include "ZezProjectFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace apptest
{
class ProgramDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        using namespace halmora::model;
        char pattern[] = "/tmp/halmora-programdata-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        const char* old = std::getenv("HALMORA_MACHINE_REGISTRY_DIR");
        hadMachineDir_ = old != nullptr;
        if (old)
            oldMachineDir_ = old;
        ::setenv("HALMORA_MACHINE_REGISTRY_DIR", dir_.c_str(), 1);
        SetSettingsProgramProfile((dir_ / "program.ini").c_str());
        previousPrompts_ = InstallPromptBackend(&script_);
        SetPromptMainThread();
        halmora::seams::ResetAllTables();
        ASSERT_NE(InitProgramData(), 0);
    }
    void TearDown() override
    {
        using namespace halmora::model;
        if (g_ProjectStore)
        {
            CloseAllProjekte(0, nullptr);
            FreeProjectStore(); // the pages, the record pools' blocks and the store
        }
        SetStorePools(nullptr);
        halmora::seams::ResetAllTables();
        InstallPromptBackend(previousPrompts_ == InteractivePromptBackend() ? nullptr : previousPrompts_);
        SetSettingsProgramProfile(nullptr);
        halmora::profile::DropProfileCache();
        if (hadMachineDir_)
            ::setenv("HALMORA_MACHINE_REGISTRY_DIR", oldMachineDir_.c_str(), 1);
        else
            ::unsetenv("HALMORA_MACHINE_REGISTRY_DIR");
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    // Saves the project as `name` in the test's folder and loads the file: what a project file
    // alone gives when every open project is deleted in between (`deleteOpen`). Null (and a test
    // failure) when either step fails.
    ProjektInfo* SaveAndLoad(ProjektInfo* project, const std::string& name, bool deleteOpen)
    {
        const std::string path = (dir_ / name).string();
        if (SaveZezFile(project, path.c_str(), 0) != 1)
        {
            ADD_FAILURE() << "save " << path;
            return nullptr;
        }
        if (deleteOpen)
            zeztest::DeleteAllProjects();
        ZezLoadResult result{};
        ProjektInfo* loaded = LoadZez(path.c_str(), 0, &result);
        if (!loaded)
            ADD_FAILURE() << "load " << path << ": " << result.failure;
        return loaded;
    }

    std::filesystem::path dir_;

private:
    bool hadMachineDir_ = false;
    std::string oldMachineDir_;
    halmora::model::PromptBackend* previousPrompts_ = nullptr;
    halmora::model::ScriptedPromptBackend script_{
        [](const std::string& what) { ADD_FAILURE() << "unexpected prompt " << what; }};
};
} // namespace apptest
