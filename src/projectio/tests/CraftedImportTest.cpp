// Files whose headers claim more than they hold, damaged compressed files and headers without a
// sample rate, made from real files of flac, lame and sox and then damaged: what the load tells
// the user, how many frames it imports, and that it leaves no file beside the source it did not
// mean to keep. (What such loads cost in time and memory is measured in bench/.)
#include "ZezProjectFixture.h"
#include "ZezTestSupport.h"

#include "formats/ReaderDispatch.h"
#include "model/base/ModelHooks.h"
#include "model/base/Prompts.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/store/PagedMemory.h"
#include "model/store/SampleCancel.h"
#include "model/store/seams/FormatsServices.h"
#include "osal/seams/AppServices.h"
#include "platform/testing/ToolRunner.h"
#include "projectio/FileTypeCheck.h"
#include "projectio/WaveFileLoad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sys/stat.h>

using namespace zeztest;

namespace
{
std::vector<std::string> g_craftedMessages;
void CraftedBox(const char* text) { g_craftedMessages.emplace_back(text); }
void CraftedLog(const char*, int32_t) {}

constexpr int64_t kToneFrames = 88200; // two seconds at 44.1 kHz

class CraftedImport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        halmora::model::ModelHooks hooks{};
        hooks.messageBox = CraftedBox;
        hooks.writeLog = CraftedLog;
        oldHooks_ = halmora::seams::Install(hooks);
        // What the user is told comes as message boxes: each is kept for the case to check.
        script_ = std::make_unique<halmora::model::ScriptedPromptBackend>(
            [](const std::string& what) { g_craftedMessages.push_back(what); });
        oldPrompts_ = halmora::model::InstallPromptBackend(script_.get());
        halmora::model::SetPromptMainThread();
        g_ProjectStore->sb_PageLimit = 8;
        g_craftedMessages.clear();
    }
    void TearDown() override
    {
        DeleteAllProjects();
        FreePagePool();
        g_ProjectStore->sb_PageLimit = 0;
        halmora::model::InstallPromptBackend(oldPrompts_);
        halmora::seams::Install(oldHooks_);
    }

    halmora::model::ModelHooks oldHooks_{};
    halmora::model::PromptBackend* oldPrompts_ = nullptr;
    std::unique_ptr<halmora::model::ScriptedPromptBackend> script_;
};

bool Tools() { return halmora::testing::ToolExists("sox") && halmora::testing::ToolExists("flac") && halmora::testing::ToolExists("lame"); }

// The tone every crafted file starts from: two seconds of stereo 16-bit sine.
bool MakeTone(const std::string& wave)
{
    return halmora::testing::RunTool({"sox", "-n", "-r", "44100", "-b", "16", "-c", "2", wave, "synth", "2", "sine", "440",
                                      "sine", "660", "vol", "0.5"})
        .has_value();
}

size_t Find(const Bytes& b, const char* text, size_t from = 0)
{
    const size_t n = std::strlen(text);
    for (size_t i = from; i + n <= b.size(); ++i)
        if (std::memcmp(b.data() + i, text, n) == 0)
            return i;
    return std::string::npos;
}

void SetLe32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// The start of the first FLAC frame at or after `from` (fixed block size sync code).
size_t FlacFrameAfter(const Bytes& b, size_t from)
{
    for (size_t i = from; i + 1 < b.size(); ++i)
        if (b[i] == 0xFF && b[i + 1] == 0xF8)
            return i;
    return std::string::npos;
}

struct Crafted
{
    std::string path;       // the damaged file
    int32_t loadFlags = LFP_TYPE_CHECK;
};

struct Case
{
    const char* name;
    std::function<bool(const std::string& dir, Crafted*)> make;
    bool loads;              // a project comes of it
    int64_t minFrames;       // the frames it imports
    int64_t maxFrames;
    const char* message;     // a text the user is told (empty: nothing)
};

std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Bytes a file takes on the disk (a sparse file's claimed size costs nothing there).
int64_t DiskBytes(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? std::max<int64_t>(st.st_size, int64_t{st.st_blocks} * 512) : -1;
}

bool FromFlac(const std::string& dir, Crafted* c, const std::function<void(Bytes&)>& damage)
{
    const std::string wave = dir + "/tone_src.wav";
    c->path = dir + "/tone.flac";
    if (!MakeTone(wave) || !halmora::testing::RunTool({"flac", "-s", "-f", "-o", c->path, wave}).has_value())
        return false;
    std::filesystem::remove(wave);
    Bytes b = ReadFile(c->path);
    damage(b);
    WriteFile(c->path, b);
    return true;
}

bool FromMp3(const std::string& dir, Crafted* c, const std::function<void(Bytes&)>& damage)
{
    const std::string wave = dir + "/tone_src.wav";
    c->path = dir + "/tone.mp3";
    if (!MakeTone(wave) || !halmora::testing::RunTool({"lame", "--quiet", wave, c->path}).has_value())
        return false;
    std::filesystem::remove(wave);
    Bytes b = ReadFile(c->path);
    damage(b);
    WriteFile(c->path, b);
    return true;
}

bool FromWave(const std::string& dir, Crafted* c, const std::function<void(Bytes&)>& damage)
{
    c->path = dir + "/tone.wav";
    if (!MakeTone(c->path))
        return false;
    Bytes b = ReadFile(c->path);
    damage(b);
    WriteFile(c->path, b);
    return true;
}

const std::vector<Case>& Cases()
{
    static const std::vector<Case> cases = {
        {"FLAC claiming 2^36-1 samples",
         [](const std::string& d, Crafted* c) {
             return FromFlac(d, c, [](Bytes& b) {
                 // STREAMINFO's 36-bit sample count: the low nibble of byte 21 and bytes 22 to 25.
                 b[21] |= 0x0F;
                 std::fill(b.begin() + 22, b.begin() + 26, 0xFF);
             });
         },
         true, kToneFrames, kToneFrames, "damaged"},
        {"FLAC with a corrupted frame mid-file",
         [](const std::string& d, Crafted* c) {
             return FromFlac(d, c, [](Bytes& b) {
                 const size_t frame = FlacFrameAfter(b, b.size() / 2);
                 for (size_t i = frame + 40; i < frame + 80; ++i)
                     b[i] ^= 0x5A;
             });
         },
         true, kToneFrames - 2 * 4096, kToneFrames - 1, "damaged"},
        {"FLAC missing its last byte",
         [](const std::string& d, Crafted* c) { return FromFlac(d, c, [](Bytes& b) { b.pop_back(); }); },
         true, kToneFrames - 4096, kToneFrames - 1, "damaged"},
        {"MP3 whose Info frame claims 0xFFFFFFFF frames",
         [](const std::string& d, Crafted* c) {
             return FromMp3(d, c, [](Bytes& b) {
                 const size_t info = Find(b, "Info");
                 SetLe32(b, info + 8, 0xFFFFFFFFu);
             });
         },
         true, kToneFrames - 1152, kToneFrames + 3 * 1152, "damaged"},
        {"MP3 truncated mid-frame",
         [](const std::string& d, Crafted* c) { return FromMp3(d, c, [](Bytes& b) { b.resize(b.size() * 6 / 10 + 77); }); },
         true, kToneFrames / 2, kToneFrames * 7 / 10, "damaged"},
        {"wave whose data chunk claims 4 GB",
         [](const std::string& d, Crafted* c) {
             return FromWave(d, c, [](Bytes& b) {
                 b.resize(1024);
                 SetLe32(b, Find(b, "data") + 4, 0xFFFFFFF0u);
             });
         },
         true, (1024 - 44) / 4, (1024 - 44) / 4, ""},
        {"wave with a sample rate of 0 loaded into RAM",
         [](const std::string& d, Crafted* c) {
             c->loadFlags = LFP_TYPE_CHECK | LFP_RAM | LFP_NO_SIZE_QUESTION;
             return FromWave(d, c, [](Bytes& b) { SetLe32(b, Find(b, "fmt ") + 12, 0); });
         },
         false, 0, 0, "Wrong file format"},
        {"wave with a sample rate of 0 copied to the hard disk",
         [](const std::string& d, Crafted* c) { return FromWave(d, c, [](Bytes& b) { SetLe32(b, Find(b, "fmt ") + 12, 0); }); },
         false, 0, 0, "Wrong file format"},
    };
    return cases;
}

TEST_F(CraftedImport, ALoadTakesWhatTheFileHoldsTellsTheDamageAndLeavesNothingElse)
{
    if (!Tools())
        GTEST_SKIP() << "sox, flac or lame missing";
    for (const Case& c : Cases())
    {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string folder = dir / "";
        Crafted crafted;
        ASSERT_TRUE(c.make(folder.substr(0, folder.size() - 1), &crafted));
        const Bytes source = ReadFile(crafted.path);
        const std::vector<std::string> before = FilesIn(folder);
        g_craftedMessages.clear();
        ProjektInfo* p = LoadFileAsProjekt(nullptr, crafted.path.c_str(), 0, 0, crafted.loadFlags);
        std::string told;
        for (const std::string& m : g_craftedMessages)
            told += m + "\n";
        if (*c.message)
            EXPECT_NE(told.find(c.message), std::string::npos) << told;
        else
            EXPECT_TRUE(told.empty()) << told;
        EXPECT_EQ(p != nullptr, c.loads) << told; // every case runs, whatever the one before did
        if (p)
        {
            EXPECT_GE(p->pi_Length, c.minFrames);
            EXPECT_LE(p->pi_Length, c.maxFrames);
            // What the project made beside the source is the size of what it imported.
            for (const std::string& name : FilesIn(folder))
                EXPECT_LT(DiskBytes(dir / name), 4 * 1024 * 1024) << name;
        }
        DeleteAllProjects();
        EXPECT_EQ(GetHead(&g_ProjectStore->sb_Projekts.cl_List), nullptr);
        EXPECT_EQ(ReadFile(crafted.path), source) << "the source is never changed";
        if (!p)
            EXPECT_EQ(FilesIn(folder), before) << "a refused load leaves no file behind";
    }
}

// What a reader reports is what it can deliver: a claim beyond the file's bytes is cut to them.
TEST_F(CraftedImport, ReadersReportTheLengthTheyCanDeliver)
{
    if (!Tools())
        GTEST_SKIP() << "sox, flac or lame missing";
    for (const Case& c : Cases())
    {
        if (!c.loads)
            continue;
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string folder = dir / "";
        Crafted crafted;
        ASSERT_TRUE(c.make(folder.substr(0, folder.size() - 1), &crafted));
        const int64_t bytes = static_cast<int64_t>(std::filesystem::file_size(crafted.path));
        // The reader the program opens first, and the own decoders (the second choice for MP3).
        AudioReader2* first = nullptr;
        int32_t kind = 0;
        CheckedFileFormat record{};
        ASSERT_TRUE(OpenAudioReaderForFile(crafted.path.c_str(), &first, &kind, 0, &record));
        std::unique_ptr<AudioReader2> own(CreateAudioReader(crafted.path.c_str(), &kind, true, true));
        ASSERT_NE(own, nullptr);
        ASSERT_EQ(InitAudioReader(own.get(), crafted.path.c_str(), nullptr, 0, nullptr), S_OK);
        for (AudioReader2* reader : {first, own.get()})
        {
            AudioFormatInfo info{};
            ASSERT_EQ(reader->GetFormat(&info, 0), S_OK);
            // At most what the densest frames of its codec could hold in the file's bytes.
            EXPECT_LE(info.length, bytes * 1000) << info.length;
            EXPECT_GE(info.length, c.minFrames);
            reader->Close();
        }
        delete first;
    }
}

// A STREAMINFO the reader refuses is named as what it is, not as a decoder that started well.
TEST_F(CraftedImport, ARefusedFlacStreamInfoIsNamed)
{
    if (!Tools())
        GTEST_SKIP() << "sox, flac or lame missing";
    TempDir dir;
    const std::string folder = dir / "";
    Crafted crafted;
    ASSERT_TRUE(FromFlac(folder.substr(0, folder.size() - 1), &crafted, [](Bytes& b) {
        b[18] = 0; // the 20-bit sample rate
        b[19] = 0;
        b[20] &= 0x0F;
    }));
    AudioReader2* reader = nullptr;
    int32_t kind = 0;
    CheckedFileFormat record{};
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(OpenAudioReaderForFile(crafted.path.c_str(), &reader, &kind, 0, &record));
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(reader, nullptr);
    EXPECT_NE(printed.find("STREAMINFO refused: 2 channels, 0 Hz, 16 bits"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("INIT_STATUS_OK"), std::string::npos) << printed;
    EXPECT_FALSE(g_craftedMessages.empty()) << "the user is told the file cannot be opened";
}

// The abort button during a decode: no project, and no file beside the source.
TEST_F(CraftedImport, ACancelledDecodeLeavesNothingBehind)
{
    if (!Tools())
        GTEST_SKIP() << "sox, flac or lame missing";
    TempDir dir;
    const std::string folder = dir / "";
    Crafted crafted;
    ASSERT_TRUE(FromFlac(folder.substr(0, folder.size() - 1), &crafted, [](Bytes&) {}));
    const std::vector<std::string> before = FilesIn(folder);
    halmora::seams::AppServices app = halmora::seams::App();
    const halmora::seams::AppServices old = app;
    app.setStatusProgress = [](int64_t done, bool) {
        if (done > 0)
            GetSampleCancelState().continueFlag.store(0);
    };
    halmora::seams::Install(app);
    EXPECT_EQ(LoadFileAsProjekt(nullptr, crafted.path.c_str(), 0, 0, LFP_TYPE_CHECK), nullptr);
    halmora::seams::Install(old);
    EXPECT_EQ(GetSampleCancelState().continueFlag.load(), 1) << "the next load may go on";
    EXPECT_EQ(GetHead(&g_ProjectStore->sb_Projekts.cl_List), nullptr);
    EXPECT_EQ(FilesIn(folder), before);
}
} // namespace
