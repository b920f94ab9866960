#include "SampleStoreTestSupport.h"
#include "osal/PathUtils.h"

#include "model/base/ExecListOps.h"
#include "model/base/Memory.h"
#include "model/records/StorePools.h"
#include "model/store/PagedMemory.h"
#include "model/store/FileLayer.h"
#include "model/store/WaveHeader.h"
#include "platform/files/FileApi.h"
#include "platform/testing/ToolRunner.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace halmora::model::test
{
SampleTempDir::SampleTempDir()
{
    std::string pattern = std::filesystem::temp_directory_path().string() + "/halmora-model-XXXXXX";
    if (mkdtemp(pattern.data()))
        path_ = pattern;
}

SampleTempDir::~SampleTempDir()
{
    std::error_code ec;
    for (auto& e : std::filesystem::recursive_directory_iterator(path_, ec))
        std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

bool SampleToolExists(const std::string& name)
{
    return halmora::testing::ToolExists(name);
}

std::optional<std::string> SampleRunTool(const std::vector<std::string>& argv)
{
    return halmora::testing::RunTool(argv);
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteWholeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

int64_t FileSizeOf(const std::string& path)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    return ec ? -1 : static_cast<int64_t>(size);
}

namespace
{
SeamCapture* g_seamCapture = nullptr;

void CaptureShow(const char* text, UINT) { g_seamCapture->messages.push_back(text); }
UINT CaptureAsk(const char* text, UINT, UINT second)
{
    g_seamCapture->questions.push_back(text);
    return g_seamCapture->answer ? g_seamCapture->answer : second;
}
void CaptureLog(const char* text) { g_seamCapture->logs.push_back(text); }
void CaptureLine(const char*, int, const char* text) { g_seamCapture->logs.push_back(text); }
int32_t CaptureSetting(const char* key, int32_t fallback)
{
    for (const auto& [k, v] : g_seamCapture->settings)
        if (k == key)
            return v;
    return fallback;
}
} // namespace

SeamCapture::SeamCapture()
{
    g_seamCapture = this;
    auto& s = Seams();
    s.showMessage = CaptureShow;
    s.askTwoButtons = CaptureAsk;
    s.writeProgramLog = CaptureLog;
    s.logLine = CaptureLine;
    s.getSetting = CaptureSetting;
    previousProbe_ = SetFreeBytesProbeForTesting(+[](const char*, int64_t* bytes) {
        *bytes = g_seamCapture->freeSpace;
        return g_seamCapture->freeSpace != -2;
    });
    static const char* (*const defaultFolder)() = Seams().projectFilesFolder;
    s.projectFilesFolder = [] {
        return g_seamCapture->projectFiles.empty() ? defaultFolder() : g_seamCapture->projectFiles.c_str();
    };
}

SeamCapture::~SeamCapture()
{
    ResetSeams();
    SetFreeBytesProbeForTesting(previousProbe_);
    g_seamCapture = nullptr;
}

TestSample::TestSample() { si.si_Extension = &ext; }

TestSample::~TestSample()
{
    LargeWave_CloseParts(&si);
    if (ext.ext_KeptChunks)
        MyGlobalFreeMemPtr(ext.ext_KeptChunks, static_cast<int32_t>(MyGetMemSize(ext.ext_KeptChunks)), 9);
    MyClose(ext.ext_Handle);
    if (ext.ext_FileHandle && ext.ext_FileHandle != INVALID_HANDLE_VALUE)
        CloseHandle(ext.ext_FileHandle);
}

std::unique_ptr<TestSample> MakeWaveSample(const std::string& path, int32_t bits, int32_t channels, int32_t rate,
                                           bool plain)
{
    auto s = std::make_unique<TestSample>();
    SampleInfo& si = s->si;
    si.si_Flags = SI_FILE | SI_WAVE_FILE | (channels == 2 ? SI_STEREO : SI_ONE_CHANNEL) | (plain ? SI_PLAIN_HANDLE : 0);
    si.si_Channels = channels;
    si.si_Bits = bits;
    si.si_ValueSize = bits <= 8 ? 1 : bits <= 16 ? 2 : 4;
    si.si_FileValueSize = si.si_ValueSize;
    si.si_SampleRate = rate;
    std::snprintf(s->ext.ext_FileName, MAX_PATH, "%s", path.c_str());
    if (plain)
    {
        s->ext.ext_FileHandle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                            nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        WriteNewWaveHeader(&si, nullptr, path.c_str());
    }
    else
    {
        s->ext.ext_Handle = MyOpen(path.c_str(), kMyOpenCreate | kMyOpenReadWrite, 1, 0);
        WriteNewWaveHeader(&si, s->ext.ext_Handle, path.c_str());
    }
    LargeWave_Init(&si, 0, 1, 0);
    return s;
}
ProjectStore* StartRunStore()
{
    static ProjectStore* const store = [] {
        auto* s = new ProjectStore{};
        InitStorePools(&s->sb_Pools);
        return s;
    }();
    SetStorePools(&store->sb_Pools);
    InitList(&store->sb_Projekts.cl_List, &store->sb_Projekts.cl_Count);
    InitList(&store->sb_PLProjekts.cl_List, &store->sb_PLProjekts.cl_Count);
    InitList(&store->sb_Pages.cl_List, &store->sb_Pages.cl_Count);
    g_ProjectStore = store;
    store->sb_PageLimit = 8;
    CreatePage(false);
    CreatePage(false);
    return store;
}
} // namespace halmora::model::test
