// The driver list from the registry, one host call per driver operation, and the accessors of
// the engine record.
#include "devices/AsioEngine.h"

#include "devices/AsioConvert.h"
#include "devices/DeviceOptions.h"
#include "devices/DeviceServices.h"
#include "devices/EngineClient.h"
#include "model/base/Diagnostics.h"
#include "model/base/ModelHooks.h"
#include "osal/LogWriter.h"
#include "platform/base/WinFormat.h"
#include "platform/kernel/Sync.h"
#include "platform/kernel/Time.h"
#include "platform/profile/Registry.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <vector>

namespace halmora
{
int32_t AsioInputChannelMap[kMaxAsioBuffers];
int32_t AsioOutputChannelMap[kMaxAsioBuffers];

namespace
{
AsioEngine g_asioEngine;
AsioEngineFlags g_asioFlags;
std::atomic<int32_t> g_droppedBufferAnswer{0x0ABCDE01};

struct AsioDriverList
{
    AsioDriverEntry* first = nullptr;
    int32_t count = 0;
    int32_t current = -1;
    bool built = false;
};
AsioDriverList g_asioDrivers;
IAsioDriver* g_asioDriver = nullptr;

// ---- the list --------------------------------------------------------------------------------
std::string HostLower(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool HostReadText(HKEY key, const char* name, char* buffer, DWORD size)
{
    DWORD type = 0;
    DWORD bytes = size - 1;
    std::memset(buffer, 0, size);
    return RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes) == ERROR_SUCCESS &&
           (type == REG_SZ || type == REG_EXPAND_SZ);
}

// The library of a class: HKEY_CLASSES_ROOT "clsid" searched by lower-cased name.
bool FindAsioDriverLibrary(const char* clsidText, char* path, DWORD size)
{
    const std::string wanted = HostLower(clsidText);
    HKEY classes = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "clsid", 0, KEY_READ, &classes) != ERROR_SUCCESS)
        return false;
    bool found = false;
    char name[512];
    for (DWORD index = 0;; ++index)
    {
        DWORD length = sizeof name;
        if (RegEnumKeyExA(classes, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        if (HostLower(name) != wanted)
            continue;
        HKEY server = nullptr;
        const std::string sub = std::string(name) + "\\InprocServer32";
        if (RegOpenKeyExA(classes, sub.c_str(), 0, KEY_READ, &server) == ERROR_SUCCESS)
        {
            found = HostReadText(server, nullptr, path, size);
            RegCloseKey(server);
        }
        break;
    }
    RegCloseKey(classes);
    return found;
}

void HostLogSkipped(const char* key, const char* why)
{
    char line[512];
    halmora::Format(line, sizeof line, "ASIO driver entry \"%s\" skipped: %s", key, why);
    WriteLogFile(line, 0);
}

// One subkey of a driver key. Entries without a class id, with a class id that does not parse
// or whose library is not one of the program's own are skipped and logged.
void ReadAsioDriverEntry(HKEY parent, const char* keyName, AsioDriverEntry**& tail)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(parent, keyName, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    char clsidText[256];
    auto entry = std::make_unique<AsioDriverEntry>();
    const bool haveClsid = HostReadText(key, "clsid", clsidText, sizeof clsidText);
    if (!haveClsid)
        HostLogSkipped(keyName, "no class id");
    else if (!FindAsioDriverLibrary(clsidText, entry->libraryPath, sizeof entry->libraryPath))
        HostLogSkipped(keyName, "the class is not registered");
    else
    {
        WCHAR wide[101] = {};
        for (int32_t i = 0; i < 100 && clsidText[i]; ++i)
            wide[i] = static_cast<WCHAR>(static_cast<unsigned char>(clsidText[i]));
        char description[256];
        if (CLSIDFromString(wide, &entry->clsid) != S_OK)
            HostLogSkipped(keyName, "the class id does not parse");
        else if (!halmora::com::IsProgramModulePath(entry->libraryPath))
            HostLogSkipped(keyName, "its library is not in the program's folders");
        else
        {
            const bool described = HostReadText(key, "description", description, sizeof description);
            halmora::Format(entry->name, sizeof entry->name, "%.127s", described ? description : keyName);
            entry->id = g_asioDrivers.count++;
            *tail = entry.release();
            tail = &(*tail)->next;
        }
    }
    RegCloseKey(key);
}

void BuildAsioDriverList()
{
    if (g_asioDrivers.built)
        return;
    g_asioDrivers.built = true;
    AsioDriverEntry** tail = &g_asioDrivers.first;
    for (const char* root : {"software\\onyra\\asio", "software\\asio"})
    {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, root, 0, KEY_READ, &key) != ERROR_SUCCESS)
            continue;
        char name[128];
        for (DWORD index = 0;; ++index)
        {
            DWORD length = sizeof name;
            if (RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            ReadAsioDriverEntry(key, name, tail);
        }
        RegCloseKey(key);
    }
}

AsioDriverEntry* FindAsioEntry(int32_t index)
{
    BuildAsioDriverList();
    for (AsioDriverEntry* e = g_asioDrivers.first; e; e = e->next)
        if (e->id == index)
            return e;
    return nullptr;
}

// ---- mix, worker, dither and swap buffers ----------------------------------------------------
std::unique_ptr<float[]> g_asioMix;
std::unique_ptr<float[]> g_asioWorkers[33];
int32_t g_asioMixSamples = 0;
std::unique_ptr<int32_t[]> g_asioDitherInts;
AsioDitherScratch g_asioDitherScratch;
std::unique_ptr<uint8_t[]> g_asioSwap;
int32_t g_asioSwapBytes = 0;
std::atomic<DWORD> g_asioMainThread{0};
HANDLE g_asioStopEvent = nullptr;
} // namespace

AsioDitherScratch& GetAsioDitherScratch() { return g_asioDitherScratch; }
uint8_t* GetAsioSwapScratch() { return g_asioSwap.get(); }
DWORD GetAsioMainThread() { return g_asioMainThread.load(); }
void SetAsioMainThread(DWORD thread) { g_asioMainThread.store(thread); }
HANDLE GetAsioStopEvent() { return g_asioStopEvent; }

void PrepareAsioBlockBuffers(int32_t blockLength)
{
    if (!g_asioStopEvent)
        g_asioStopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (blockLength <= 0)
        return;
    AllocateAsioMixBuffers(2 * blockLength);
    if (g_asioDitherScratch.capacity < 2 * blockLength)
    {
        g_asioDitherInts = std::make_unique<int32_t[]>(static_cast<size_t>(2 * blockLength));
        g_asioDitherScratch = AsioDitherScratch{g_asioDitherInts.get(), 2 * blockLength};
    }
    if (g_asioSwapBytes < 16 * blockLength)
    {
        g_asioSwap = std::make_unique<uint8_t[]>(static_cast<size_t>(16 * blockLength));
        g_asioSwapBytes = 16 * blockLength;
    }
}

AsioEngine& GetAsioEngine() { return g_asioEngine; }
AsioEngineFlags& GetAsioFlags() { return g_asioFlags; }
void SetAsioDroppedBufferAnswer(int32_t answer) { g_droppedBufferAnswer.store(answer); }
int32_t GetAsioDroppedBufferAnswer() { return g_droppedBufferAnswer.load(); }

int32_t GetAsioDriverCount()
{
    BuildAsioDriverList();
    return g_asioDrivers.count;
}

void GetAsioDriverName(int32_t index, char* buffer, int32_t size)
{
    if (!buffer || size <= 0)
        return;
    const AsioDriverEntry* e = FindAsioEntry(index);
    halmora::Format(buffer, static_cast<size_t>(size), "%s", e ? e->name : "");
}

int32_t GetAsioDriverEntryName(int32_t index, char* buffer, int32_t size)
{
    if (!buffer)
        return -5001;
    const AsioDriverEntry* e = FindAsioEntry(index);
    if (!e)
        return -5003;
    if (static_cast<int32_t>(std::strlen(e->name)) >= size)
        halmora::Format(buffer, static_cast<size_t>(size), "%.*s...", std::max(size - 4, 0), e->name);
    else
        halmora::Format(buffer, static_cast<size_t>(size), "%s", e->name);
    return 0;
}

HRESULT OpenAsioDriver(int32_t index, IAsioDriver** driver)
{
    if (!driver)
        return -5001;
    AsioDriverEntry* e = FindAsioEntry(index);
    if (!e)
        return -5003;
    if (e->driver)
        return -5002;
    void* object = nullptr;
    HRESULT hr = CoGetClassObject(e->clsid, CLSCTX_INPROC_SERVER, nullptr, e->clsid, &object);
    if (FAILED(hr) || !object)
        hr = CoCreateInstance(e->clsid, nullptr, CLSCTX_INPROC_SERVER, e->clsid, &object);
    if (FAILED(hr))
        return hr;
    e->driver = static_cast<IAsioDriver*>(object);
    *driver = e->driver;
    return 0;
}

void CloseAsioDriver()
{
    AsioDriverEntry* e = FindAsioEntry(g_asioDrivers.current);
    if (e && e->driver)
    {
        e->driver->Release();
        e->driver = nullptr;
    }
    g_asioDrivers.current = -1;
    g_asioDriver = nullptr;
}

void RemoveCurrentAsioDriver() { CloseAsioDriver(); }

const AsioDriverEntry* GetCurrentAsioDriverEntry() { return FindAsioEntry(g_asioDrivers.current); }

bool LoadAsioDriverByName(const char* name)
{
    if (!name)
        return false;
    BuildAsioDriverList();
    for (AsioDriverEntry* e = g_asioDrivers.first; e; e = e->next)
    {
        char entryName[64];
        GetAsioDriverEntryName(e->id, entryName, sizeof entryName);
        if (std::strcmp(entryName, name) != 0)
            continue;
        char previous[64] = "";
        if (const AsioDriverEntry* open = FindAsioEntry(g_asioDrivers.current))
            GetAsioDriverEntryName(open->id, previous, sizeof previous);
        RemoveCurrentAsioDriver();
        IAsioDriver* driver = nullptr;
        if (OpenAsioDriver(e->id, &driver) == 0)
        {
            g_asioDrivers.current = e->id;
            g_asioDriver = driver;
            return true;
        }
        g_asioDriver = nullptr;
        if (previous[0] && std::strcmp(previous, name) != 0)
            LoadAsioDriverByName(previous);
        return false;
    }
    return false;
}

void FreeAsioDriverList()
{
    CloseAsioDriver();
    while (AsioDriverEntry* e = g_asioDrivers.first)
    {
        g_asioDrivers.first = e->next;
        if (e->driver)
            e->driver->Release();
        delete e;
    }
    g_asioDrivers = AsioDriverList{};
}

// ---- host calls ----------------------------------------------------------------------------------
AsioError ASIOInit(AsioEngine* engine)
{
    if (!g_asioDriver)
    {
        halmora::Format(engine->driverName, sizeof engine->driverName, "No ASIO Driver");
        engine->driverVersion = 0;
        return kAsioNotPresent;
    }
    if (g_asioDriver->init(engine->sysRef) != kAsioTrue)
    {
        char text[124] = "";
        g_asioDriver->getErrorMessage(text);
        halmora::Format(engine->errorMessage, sizeof engine->errorMessage, "%s", text);
        return kAsioNotPresent;
    }
    char name[32] = "";
    g_asioDriver->getDriverName(name);
    halmora::Format(engine->driverName, sizeof engine->driverName, "%s", name);
    engine->driverVersion = g_asioDriver->getDriverVersion();
    return kAsioOk;
}

AsioError ASIOExit()
{
    RemoveCurrentAsioDriver();
    return kAsioOk;
}
AsioError ASIOStart() { return g_asioDriver ? g_asioDriver->start() : kAsioNotPresent; }
AsioError ASIOStop() { return g_asioDriver ? g_asioDriver->stop() : kAsioNotPresent; }

AsioError ASIOGetChannels(int32_t* inputs, int32_t* outputs)
{
    if (!g_asioDriver)
    {
        if (inputs) *inputs = 0;
        if (outputs) *outputs = 0;
        return kAsioNotPresent;
    }
    return g_asioDriver->getChannels(inputs, outputs);
}

AsioError ASIOGetLatencies(int32_t* input, int32_t* output)
{
    if (!g_asioDriver)
    {
        if (input) *input = 0;
        if (output) *output = 0;
        return kAsioNotPresent;
    }
    return g_asioDriver->getLatencies(input, output);
}

AsioError ASIOGetBufferSize(int32_t* minSize, int32_t* maxSize, int32_t* preferred, int32_t* granularity)
{
    if (!g_asioDriver)
    {
        for (int32_t* p : {minSize, maxSize, preferred, granularity})
            if (p) *p = 0;
        return kAsioNotPresent;
    }
    return g_asioDriver->getBufferSize(minSize, maxSize, preferred, granularity);
}

AsioError ASIOGetSampleRate(double* rate) { return g_asioDriver ? g_asioDriver->getSampleRate(rate) : kAsioNotPresent; }

AsioError ASIOGetClockSources(AsioClockSource* clocks, int32_t* count)
{
    if (!g_asioDriver)
    {
        if (count) *count = 0;
        return kAsioNotPresent;
    }
    return g_asioDriver->getClockSources(clocks, count);
}

AsioError ASIOSetClockSource(int32_t reference)
{
    return g_asioDriver ? g_asioDriver->setClockSource(reference) : kAsioNotPresent;
}

AsioError ASIOGetSamplePosition(AsioSamples* position, AsioTimeStamp* systemTime)
{
    return g_asioDriver ? g_asioDriver->getSamplePosition(position, systemTime) : kAsioNotPresent;
}

AsioError ASIOGetChannelInfo(AsioChannelInfo* info)
{
    if (!g_asioDriver)
    {
        if (info)
        {
            info->channelGroup = -1;
            info->type = 0;
            halmora::Format(info->name, sizeof info->name, "None");
        }
        return kAsioNotPresent;
    }
    return g_asioDriver->getChannelInfo(info);
}

AsioError ASIOCreateBuffers(AsioBufferInfo* infos, int32_t count, int32_t size, AsioCallbacks* callbacks)
{
    auto clearAll = [&] {
        for (int32_t i = 0; infos && i < count; ++i)
            infos[i].buffers[0] = infos[i].buffers[1] = nullptr;
    };
    if (!g_asioDriver)
    {
        clearAll();
        return kAsioNotPresent;
    }
    try
    {
        return g_asioDriver->createBuffers(infos, count, size, callbacks);
    }
    catch (...)
    {
        halmora::model::CountDiagnosticMessage("ASIOCreateBuffers");
        clearAll();
        return kAsioNotPresent;
    }
}

// The driver's buffers are gone once this returns: the engine forgets their addresses, so a late
// or stray callback finds no buffer to write instead of writing into freed memory.
AsioError ASIODisposeBuffers()
{
    const AsioError result = g_asioDriver ? g_asioDriver->disposeBuffers() : kAsioNotPresent;
    for (AsioBufferInfo& info : GetAsioEngine().bufferInfos)
        info.buffers[0] = info.buffers[1] = nullptr;
    return result;
}
AsioError ASIOControlPanel() { return g_asioDriver ? g_asioDriver->controlPanel() : kAsioNotPresent; }
AsioError ASIOFuture(int32_t selector, void* argument)
{
    return g_asioDriver ? g_asioDriver->future(selector, argument) : kAsioNotPresent;
}
AsioError ASIOOutputReady() { return g_asioDriver ? g_asioDriver->outputReady() : kAsioNotPresent; }

// ---- accessors -----------------------------------------------------------------------------------
int32_t GetAsioBufferSize(int32_t kind)
{
    const AsioEngine& e = g_asioEngine;
    switch (kind)
    {
    case 0: return e.bufferSize;
    case 1: return std::max(e.inputLatency, e.bufferSize);
    case 2: return std::max(e.outputLatency, e.bufferSize);
    case 3: return std::max(e.inputLatency + e.outputLatency, 2 * e.bufferSize);
    case 4:
    {
        int32_t minSize = 0, maxSize = 0, preferred = 0, granularity = 0;
        ASIOGetBufferSize(&minSize, &maxSize, &preferred, &granularity);
        return preferred;
    }
    default: return 0;
    }
}

int32_t GetAsioSampleRate() { return static_cast<int32_t>(g_asioEngine.sampleRate); }

int32_t GetAsioDriverSampleRate()
{
    double rate = 0.0;
    ASIOGetSampleRate(&rate);
    return static_cast<int32_t>(rate);
}

void SetAsioSampleRateValue(int32_t rate) { g_asioEngine.sampleRate = rate; }
int64_t GetAsioSamplePosition64() { return g_asioEngine.samplePosition.load(); }
AsioSamples GetAsioSamplePositionRaw() { return AsioFromInt64(g_asioEngine.samplePosition.load()); }
AsioSamples GetAsioBlockStartPosition() { return AsioFromInt64(g_asioEngine.samplePosition.load() - g_asioEngine.bufferSize); }
AsioSamples GetAsioBlockEndPosition() { return AsioFromInt64(g_asioEngine.samplePosition.load() + g_asioEngine.bufferSize); }
uint32_t GetAsioLastCallbackTime() { return g_asioEngine.lastCallbackTime.load(); }

namespace
{
int32_t HostBitsOf(int32_t type)
{
    if (type == kAsioInt16Msb || type == kAsioInt16Lsb) return 16;
    if (type == kAsioInt24Msb || type == kAsioInt24Lsb) return 24;
    return 32;
}
} // namespace

int32_t GetAsioOutputBits()
{
    return HostBitsOf(g_asioEngine.outputBuffers > 0 ? g_asioEngine.channelInfos[g_asioEngine.inputBuffers].type : 0);
}
int32_t GetAsioInputBits() { return HostBitsOf(g_asioEngine.inputBuffers > 0 ? g_asioEngine.channelInfos[0].type : 0); }

void GetAsioChannelPairName(int32_t pair, char* buffer, int32_t size, bool isInput)
{
    if (!buffer || size <= 0)
        return;
    AsioChannelInfo a{2 * pair, isInput ? kAsioTrue : kAsioFalse, 0, 0, 0, {}};
    AsioChannelInfo b{2 * pair + 1, isInput ? kAsioTrue : kAsioFalse, 0, 0, 0, {}};
    ASIOGetChannelInfo(&a);
    ASIOGetChannelInfo(&b);
    const std::string driver = GetAsioDriverName();
    const char* direction = isInput ? "In" : "Out";
    if (a.name[0] && b.name[0] && std::strcmp(a.name, "None") != 0)
        halmora::Format(buffer, static_cast<size_t>(size), "%s+%s (%s %s)", a.name, b.name, driver.c_str(), direction);
    else
        halmora::Format(buffer, static_cast<size_t>(size), "%2d+%2d (%s %s)", 2 * pair + 1, 2 * pair + 2, driver.c_str(),
                        direction);
}

const char* GetAsioDeviceTypeName() { return "ASIO"; }
int32_t GetAsioRenderWorkerCount() { return EngineClient().renderWorkers(); }
bool IsAsioRunning() { return g_asioFlags.running.load(); }

void StartAsioGraceCountdown()
{
    if (!g_asioFlags.running.load())
        return;
    const AsioEngine& e = g_asioEngine;
    const int32_t blocks = e.sampleRate > 0 && e.bufferSize > 0 ? static_cast<int32_t>(e.sampleRate * 2 / e.bufferSize) : 100;
    g_asioEngine.graceCountdown.store(blocks);
}

void AllocateAsioMixBuffers(int32_t samples)
{
    const int32_t workers = std::min(GetAsioRenderWorkerCount() + 1, 32);
    bool keep = g_asioMix && g_asioMixSamples >= samples;
    for (int32_t i = 0; keep && i < workers; ++i)
        keep = g_asioWorkers[i] != nullptr;
    if (keep)
        return;
    g_asioMix.reset();
    for (auto& w : g_asioWorkers) w.reset();
    g_asioMix = std::make_unique<float[]>(static_cast<size_t>(samples));
    for (int32_t i = 0; i < workers; ++i)
        g_asioWorkers[i] = std::make_unique<float[]>(static_cast<size_t>(samples));
    g_asioMixSamples = samples;
}

float* GetAsioMixBuffer() { return g_asioMix.get(); }
float* GetAsioWorkerBuffer(int32_t index) { return index >= 0 && index < 33 ? g_asioWorkers[index].get() : nullptr; }
int32_t GetAsioMixBufferSamples() { return g_asioMixSamples; }

void FreeAsioMixBuffers()
{
    g_asioMix.reset();
    for (auto& w : g_asioWorkers) w.reset();
    g_asioMixSamples = 0;
    g_asioDitherInts.reset();
    g_asioDitherScratch = AsioDitherScratch{};
    g_asioSwap.reset();
    g_asioSwapBytes = 0;
}
} // namespace halmora
