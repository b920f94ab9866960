// A store with pools, a page pool with its two start-up pages, scripted prompts and probes of
// the services that creating, closing and deleting projects call in other subsystems.
#pragma once

#include "PagedSampleFixture.h"

#include "model/base/ModelHooks.h"
#include "model/base/Prompts.h"
#include "model/projects/ProjektClose.h"
#include "model/projects/ProjektCreate.h"
#include "model/records/LeakCheck.h"
#include "model/records/NewProjekt.h"
#include "model/seams/DockingServices.h"
#include "model/seams/DocumentServices.h"
#include "model/seams/PluginsServices.h"
#include "model/seams/RoutingServices.h"
#include "model/store/PagedMemory.h"
#include "model/store/seams/DevicesServices.h"
#include "model/store/seams/ProjectioServices.h"

#include <map>
#include <string>
#include <vector>

namespace halmora::model::test
{
// What the probes saw; one instance at a time.
struct LifeProbe
{
    std::map<const SampleInfo*, int32_t> pans;
    int32_t saves = 0;
    int32_t overviewsBuilt = 0;
    int32_t cacheRequests = 0;
    std::vector<std::string> shownFolders;
    std::vector<void*> deletedPlugins;
    std::vector<std::string> deletedWithCompanions;
    void* dockedWindow = nullptr;
    bool windowExists = false;
    bool refuseClose = false;
    int32_t windowsDropped = 0;
};
inline LifeProbe* g_lifeProbe = nullptr;

class ProjektLifeFixture : public PagedSampleFixture
{
protected:
    void SetUp() override
    {
        PagedSampleFixture::SetUp();
        // The two pages start-up reserves for the whole run.
        CreatePage(false);
        CreatePage(false);
        g_lifeProbe = &probe_;
        previousPrompts_ = InstallPromptBackend(&script_);
        SetPromptMainThread();
        detail::ResetCreateNewProjectMessages();
        seams::RoutingServices routing{};
        routing.setTrackPan = [](SampleInfo* track, int32_t pan) { g_lifeProbe->pans[track] = pan; };
        seams::Install(routing);
        seams::ProjectioServices files{};
        files.saveProjekt = [](ProjektInfo*, int32_t) {
            ++g_lifeProbe->saves;
            return 1;
        };
        files.deleteSampleFileWithCompanions = [](const char* path) {
            g_lifeProbe->deletedWithCompanions.emplace_back(path);
            return seams::Storage<seams::ProjectioServices>().Pending().deleteSampleFileWithCompanions(path);
        };
        seams::Install(files);
        seams::DevicesServices devices{};
        devices.requestCacheRefresh = [](ProjektInfo*, SampleInfo*, int32_t) { ++g_lifeProbe->cacheRequests; };
        devices.buildSampleOverview = [](ProjektInfo*, SampleInfo*, int64_t) { ++g_lifeProbe->overviewsBuilt; };
        seams::Install(devices);
        seams::PluginsServices plugins{};
        plugins.deletePlugin = [](void* plugin) { g_lifeProbe->deletedPlugins.push_back(plugin); };
        seams::Install(plugins);
        seams::DockingServices docking{};
        docking.dockedWindowOf = [](ProjektInfo*) { return g_lifeProbe->dockedWindow; };
        docking.dockedWindowExists = [](void*) { return g_lifeProbe->windowExists; };
        docking.dropDockedWindow = [](void*) { ++g_lifeProbe->windowsDropped; };
        seams::Install(docking);
        seams::DocumentServices document{};
        document.closeDocument = [](ProjektInfo*) { return !g_lifeProbe->refuseClose; };
        seams::Install(document);
        ModelHooks hooks = Hooks();
        previousHooks_ = hooks;
        hooks.showFolder = [](const char* folder) { g_lifeProbe->shownFolders.emplace_back(folder); };
        halmora::seams::Install(hooks);
    }

    void TearDown() override
    {
        CloseAllProjekte(0, nullptr);
        EXPECT_EQ(script_.Remaining(), 0u);
        InstallPromptBackend(previousPrompts_ == InteractivePromptBackend() ? nullptr : previousPrompts_);
        seams::Reset<seams::RoutingServices>();
        seams::Reset<seams::ProjectioServices>();
        seams::Reset<seams::DevicesServices>();
        seams::Reset<seams::PluginsServices>();
        seams::Reset<seams::DockingServices>();
        seams::Reset<seams::DocumentServices>();
        halmora::seams::Install(previousHooks_);
        g_lifeProbe = nullptr;
        PagedSampleFixture::TearDown();
    }

    // A request for a wave project (kind 1) or a ZEZ (kind 2) in the test folder.
    NewProjekt Request(LONG kind, LONG tracks, int64_t length, DWORD sampleFlags, const char* name)
    {
        NewProjekt request{};
        request.np_Kind = kind;
        request.np_Tracks = tracks;
        request.np_Length = length;
        request.np_Bits = 16;
        request.np_SampleFlags = sampleFlags;
        request.np_SampleRate = 44100;
        request.np_Tempo = 120.0;
        std::snprintf(name_, sizeof name_, "%s", name);
        std::snprintf(folder_, sizeof folder_, "%s", dir_.path().c_str());
        request.np_Name = name_;
        request.np_ProjektDir = folder_;
        return request;
    }

    static std::vector<SampleInfo*> Tracks(ProjektInfo* pi)
    {
        std::vector<SampleInfo*> tracks;
        for (ListNode* n = pi->pi_Tracks.lh_Head; n && n->ln_Succ; n = n->ln_Succ)
            tracks.push_back(static_cast<SampleInfo*>(n));
        return tracks;
    }

    static PromptAnswer Answer(int32_t result)
    {
        PromptAnswer answer;
        answer.result = result;
        return answer;
    }

    LifeProbe probe_;
    SeamCapture seams_;
    ScriptedPromptBackend script_{[](const std::string& what) { ADD_FAILURE() << "unexpected prompt " << what; }};
    PromptBackend* previousPrompts_ = nullptr;
    ModelHooks previousHooks_{};
    char name_[MAX_PATH] = "";
    char folder_[MAX_PATH] = "";
};

// Flags of a new hard-disk wave project with wave channel files.
constexpr DWORD kLifeHardDisk = NPS_HARD_DISK | NPS_WAVE_FILES;
} // namespace halmora::model::test
