// What the audio stand-in tests share: a temporary configuration (user and machine registry)
// with the program's drivers registered, and a minimal host of the driver model whose block
// callback a test chooses.
#pragma once

#include "platform/audio/AsioDriverClasses.h"
#include "platform/audio/AsioDriverRegistration.h"
#include "platform/profile/tests/TempConfig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace audiotest
{
// The profile's temporary configuration with the program's drivers registered in it.
class TempConfig : public profiletest::TempConfig
{
protected:
    void SetUp() override
    {
        profiletest::TempConfig::SetUp();
        ASSERT_TRUE(halmora::audio::RegisterAsioDriverClasses(halmora::audio::kRegisterSimulatedAsio |
                                                               halmora::audio::kRegisterJackAsio |
                                                               halmora::audio::kRegisterAlsaAsio));
    }
};

// A host of one driver object: creates it, sets the class's settings, makes buffers for all
// channels, and calls `onBlock` (driver thread) for every block with the input and output
// halves that are due.
class TestHost
{
public:
    struct Block
    {
        int32_t half;
        std::vector<void*> inputs, outputs;
        const AsioTime* time; // null for the plain callback
    };

    explicit TestHost(const CLSID& clsid) : clsid_(clsid)
    {
        IClassFactory* factory = nullptr;
        EXPECT_EQ(CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                   reinterpret_cast<void**>(&factory)),
                  S_OK);
        if (factory)
        {
            factory->QueryInterface(IID_IAsioDriverControl, reinterpret_cast<void**>(&classControl));
            factory->Release();
        }
        if (classControl)
            classControl->ClearSettings();
    }
    ~TestHost()
    {
        if (driver)
        {
            driver->stop();
            driver->disposeBuffers();
            driver->Release();
        }
        if (classControl)
        {
            classControl->ClearSettings();
            classControl->Release();
        }
        if (Current() == this)
            Current() = nullptr;
    }
    void Set(const char* key, const std::string& value) { classControl->SetSetting(key, value.c_str()); }

    // Creates and initialises the driver; false when init fails (error in `error`).
    bool Init()
    {
        if (CoCreateInstance(clsid_, nullptr, CLSCTX_INPROC_SERVER, clsid_, reinterpret_cast<void**>(&driver)) != S_OK)
            return false;
        char text[124] = {};
        if (driver->init(nullptr) != kAsioTrue)
        {
            driver->getErrorMessage(text);
            error = text;
            return false;
        }
        return true;
    }

    AsioError CreateAllBuffers(bool timeInfo)
    {
        int32_t inputs = 0, outputs = 0, minSize = 0, maxSize = 0, granularity = 0;
        driver->getChannels(&inputs, &outputs);
        driver->getBufferSize(&minSize, &maxSize, &frames, &granularity);
        infos.clear();
        for (int32_t c = 0; c < inputs; ++c) infos.push_back(AsioBufferInfo{kAsioTrue, c, {nullptr, nullptr}});
        for (int32_t c = 0; c < outputs; ++c) infos.push_back(AsioBufferInfo{kAsioFalse, c, {nullptr, nullptr}});
        this->inputs = inputs;
        wantsTimeInfo = timeInfo;
        Current() = this;
        callbacks = AsioCallbacks{&TestHost::BufferSwitch, &TestHost::RateChanged, &TestHost::Message,
                                  &TestHost::BufferSwitchTimeInfo};
        return driver->createBuffers(infos.data(), static_cast<int32_t>(infos.size()), frames, &callbacks);
    }

    IAsioDriver* driver = nullptr;
    IAsioDriverControl* classControl = nullptr;
    std::vector<AsioBufferInfo> infos;
    int32_t inputs = 0;
    int32_t frames = 0;
    bool wantsTimeInfo = false;
    std::string error;
    std::atomic<int32_t> blocks{0};
    std::atomic<int32_t> resetRequests{0};
    std::function<void(const Block&)> onBlock;

private:
    static TestHost*& Current()
    {
        static TestHost* current = nullptr;
        return current;
    }
    void Run(int32_t half, const AsioTime* time)
    {
        Block b{half, {}, {}, time};
        for (size_t i = 0; i < infos.size(); ++i)
            (i < static_cast<size_t>(inputs) ? b.inputs : b.outputs).push_back(infos[i].buffers[half]);
        if (onBlock) onBlock(b);
        ++blocks;
    }
    static void BufferSwitch(int32_t half, AsioBool) { Current()->Run(half, nullptr); }
    static void RateChanged(double) {}
    static int32_t Message(int32_t selector, int32_t value, void*, double*)
    {
        if (selector == kAsioSelectorSupported) return value == kAsioSupportsTimeInfo || value == kAsioResetRequest;
        if (selector == kAsioSupportsTimeInfo) return Current()->wantsTimeInfo ? 1 : 0;
        if (selector == kAsioResetRequest)
        {
            ++Current()->resetRequests;
            return 1;
        }
        return 0;
    }
    static AsioTime* BufferSwitchTimeInfo(AsioTime* time, int32_t half, AsioBool)
    {
        Current()->Run(half, time);
        return nullptr;
    }

    CLSID clsid_;
    AsioCallbacks callbacks{};
};
} // namespace audiotest
