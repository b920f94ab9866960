// What the device layer's tests share: a temporary configuration with the program's drivers
// registered, the settings table at its defaults, captured posts to a stand-in main frame,
// scripted prompts, and the simulated driver's class control.
#pragma once

#include "devices/AsioEngine.h"
#include "devices/AsioRender.h"
#include "devices/DeviceOptions.h"
#include "devices/DeviceServices.h"
#include "devices/EngineClient.h"
#include "playback/DeviceClient.h"
#include "model/base/ModelHooks.h"
#include "model/base/PostRing.h"
#include "model/base/Prompts.h"
#include "model/base/SettingsTable.h"
#include "osal/ThreadSlots.h"
#include "osal/seams/AppServices.h"
#include "platform/audio/AsioDriverClasses.h"
#include "platform/audio/AsioDriverRegistration.h"
#include "platform/base/Guid.h"
#include "platform/profile/Registry.h"
#include "platform/profile/tests/TempConfig.h"
#include "model/seams/PluginsServices.h"
#include "model/store/seams/RecordingServices.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

namespace devicetest
{
struct Post
{
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

inline std::mutex& PostMutex()
{
    static std::mutex m;
    return m;
}
inline std::vector<Post>& Posts()
{
    static std::vector<Post> posts;
    return posts;
}
inline BOOL CapturePost(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::lock_guard<std::mutex> lock(PostMutex());
    Posts().push_back(Post{window, message, wParam, lParam});
    return TRUE;
}
inline HWND TestMainFrame() { return reinterpret_cast<HWND>(static_cast<intptr_t>(0x5A5A0)); }

class DeviceFixture : public profiletest::TempConfig
{
protected:
    void SetUp() override
    {
        profiletest::TempConfig::SetUp();
        std::filesystem::create_directories(root + "/data");
        ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        ASSERT_TRUE(halmora::audio::RegisterAsioDriverClasses(7));

        halmora::model::ResetSettingsTable();
        halmora::model::SetSettingsProgramProfile((root + "/program.ini").c_str());
        LoadSettingsTable("", 0);
        halmora::model::ModelHooks hooks{};
        hooks.threadSlot = &GetCurrentThreadSlot;
        hooks.postMessage = &CapturePost;
        savedHooks = halmora::seams::Install(hooks);
        savedApp = halmora::seams::App();
        halmora::seams::AppServices app = savedApp;
        app.mainFrameWindow = &TestMainFrame;
        halmora::seams::Install(app);
        savedPrompts = halmora::model::InstallPromptBackend(&prompts);

        halmora::ResetDeviceOptions();
        halmora::SetAsioDriverName("Halmora Simulated");
        // The engine drives the devices, as the program's start-up registers it.
        halmora::RegisterPlaybackWithDevices();
        halmora::ResetAsioRenderValues();
        {
            std::lock_guard<std::mutex> lock(PostMutex());
            Posts().clear();
        }
        IClassFactory* unused = nullptr;
        ASSERT_EQ(CoGetClassObject(CLSID_HalmoraSimulatedAsio, CLSCTX_INPROC_SERVER, nullptr, IID_IAsioDriverControl,
                                   reinterpret_cast<void**>(&control)),
                  S_OK);
        (void)unused;
        control->ClearSettings();
        control->SetSetting("buffer", "64");
        control->SetSetting("rate", "48000");
        control->SetSetting("sampleType", "16");
        control->SetSetting("captureFrames", "65536");
    }

    void TearDown() override
    {
        halmora::StopAsioDriver(1);
        halmora::SetAsioRenderSource(nullptr);
        halmora::ResetEngineClient();
        // The record engine a test registered or stood in for: back to the stand-ins.
        halmora::RegisterRecordClient({});
        // The owners' slots a test stood in for.
        halmora::seams::Reset<halmora::seams::RecordingServices>();
        halmora::seams::Reset<halmora::seams::PluginsServices>();
        control->ClearSettings();
        control->Release();
        halmora::model::InstallPromptBackend(savedPrompts);
        halmora::seams::Install(savedApp);
        halmora::seams::Install(savedHooks);
        halmora::model::SetSettingsProgramProfile(nullptr);
        halmora::model::ResetSettingsTable();
        profiletest::TempConfig::TearDown();
    }

    // Posts the routine left in the deferred ring and those posted at once, in order.
    std::vector<Post> TakePosts()
    {
        FlushPostRing(0);
        std::lock_guard<std::mutex> lock(PostMutex());
        return std::exchange(Posts(), {});
    }

    // An entry of the machine's driver list.
    static void WriteDriverEntry(const char* root, const std::string& key, const std::string& clsid,
                                 const char* description)
    {
        HKEY h = nullptr;
        const std::string path = std::string(root) + "\\" + key;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
                  ERROR_SUCCESS);
        if (!clsid.empty())
            RegSetValueExA(h, "clsid", 0, REG_SZ, reinterpret_cast<const BYTE*>(clsid.c_str()),
                           static_cast<DWORD>(clsid.size() + 1));
        if (description)
            RegSetValueExA(h, "description", 0, REG_SZ, reinterpret_cast<const BYTE*>(description),
                           static_cast<DWORD>(std::strlen(description) + 1));
        RegCloseKey(h);
    }
    static void RegisterClassPath(const std::string& clsid, const std::string& library)
    {
        HKEY h = nullptr;
        const std::string path = "CLSID\\" + clsid + "\\InprocServer32";
        ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(library.c_str()),
                       static_cast<DWORD>(library.size() + 1));
        RegCloseKey(h);
    }

    IAsioDriverControl* control = nullptr;
    halmora::model::ScriptedPromptBackend prompts{[](const std::string& what) { ADD_FAILURE() << "unexpected prompt: " << what; }};
    halmora::model::PromptBackend* savedPrompts = nullptr;
    halmora::model::ModelHooks savedHooks{};
    halmora::seams::AppServices savedApp{};
};
} // namespace devicetest
