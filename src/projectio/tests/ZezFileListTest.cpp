// The file list of the project file: which files are written and how they are numbered, the
// record byte for byte, the long-name chunk, and the reader's table with the loader seam.
#include "projectio/ZezFileList.h"
#include "model/projects/ProjektClose.h"
#include "projectio/ZezFile.h"
#include "projectio/ZezFormat.h"
#include "projectio/ZezProjektRecords.h"

#include "ZezTestSupport.h"
#include "model/base/ExecListOps.h"
#include "model/base/ModelHooks.h"
#include "model/records/ProjectStore.h"
#include "platform/files/CodePage.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zeztest;

namespace
{
void FilesQuietBox(const char*) {}
void FilesQuietLog(const char*, int32_t) {}

class ZezFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        halmora::model::ModelHooks hooks{};
        hooks.messageBox = FilesQuietBox;
        hooks.writeLog = FilesQuietLog;
        old_ = halmora::seams::Install(hooks);
        store_ = std::make_unique<ProjectStore>();
        InitList(&store_->sb_Projekts.cl_List, &store_->sb_Projekts.cl_Count);
        InitList(&store_->sb_PLProjekts.cl_List, &store_->sb_PLProjekts.cl_Count);
        oldStore_ = g_ProjectStore;
        g_ProjectStore = store_.get();
        oldLoader_ = SetZezReferencedFileLoader(nullptr);
    }
    void TearDown() override
    {
        while (ListNode* n = RemHead_NoProtection(&store_->sb_Projekts.cl_List, &store_->sb_Projekts.cl_Count, -2))
            DeleteProjekt(static_cast<ProjektInfo*>(n));
        g_ProjectStore = oldStore_;
        halmora::seams::Install(old_);
        SetZezReferencedFileLoader(oldLoader_);
    }

    // A wave project in the program-wide list.
    ProjektInfo* Wave(const std::string& folder, const std::string& name, DWORD sampleFlags)
    {
        ProjektInfo* w = NewZezProjekt(1000, 44100, PI_KIND_WAVE);
        w->pi_SampleFlags = sampleFlags;
        std::snprintf(w->pi_Folder, sizeof w->pi_Folder, "%s", folder.c_str());
        std::snprintf(w->pi_Name, sizeof w->pi_Name, "%s", name.c_str());
        AddTailLocked(&store_->sb_Projekts.cl_List, w, &store_->sb_Projekts.cl_Count, -2);
        return w;
    }

    std::vector<Found> FileList(const Bytes& file)
    {
        for (const Found& f : TopLevel(file))
            if (f.id == "LIST:phys")
                return Children(file, f.data + 4, f.data + f.size);
        return {};
    }

    halmora::model::ModelHooks old_{};
    ZezReferencedFileLoader oldLoader_ = nullptr;
    std::unique_ptr<ProjectStore> store_;
    ProjectStore* oldStore_ = nullptr;
    TempDir dir_;
};

std::string Text(const Bytes& b, size_t at) { return std::string(reinterpret_cast<const char*>(b.data() + at)); }

// The file numbers of the objects of the first track, from their records.
std::vector<int32_t> ObjectFileNumbers(const Bytes& file)
{
    std::vector<int32_t> numbers;
    for (const Found& f : TopLevel(file))
        if (f.id == "LIST:trks")
            for (const Found& t : Children(file, f.data + 4, f.data + f.size))
                for (const Found& c : Children(file, t.data + 4, t.data + t.size))
                    if (c.id == "LIST:objs")
                        numbers.push_back(static_cast<int32_t>(Le32(file, Children(file, c.data + 4, c.data + c.size).at(0).data)));
    return numbers;
}

ProjektInfo* g_loaderWave = nullptr;
std::vector<std::string> g_loaderPaths;
std::vector<uint64_t> g_loaderOptions;
int RecordingLoader(ProjektInfo*, const ZezFileEntry* entry, LONG, uint64_t options, ProjektInfo** loaded)
{
    g_loaderPaths.emplace_back(entry->zf_Path);
    g_loaderOptions.push_back(options);
    *loaded = g_loaderWave;
    return std::string(entry->zf_Name) == "broken.HDP" ? 0 : 1;
}
} // namespace

TEST_F(ZezFiles, UsedFilesAreNumberedInProjectListOrder)
{
    ProjektInfo* unused = Wave("/audio/", "unused.wav", 0x2);
    ProjektInfo* drums = Wave("/audio", "drums.wav", 0x2); // folder kept without its separator
    const std::string longFolder = "/" + std::string(140, 'f') + "/";
    ProjektInfo* voice = Wave(longFolder, "voice.wav", 0x1);
    (void)unused;
    ProjektInfo* p = NewZezProjekt(100000, 44100);
    SampleInfo* track = AddZezTrack(p, "T");
    AddZezObject(track, 0, 10, 0, "v1")->ple_SourceProjekt = voice;
    AddZezObject(track, 20, 30, 0, "d1")->ple_SourceProjekt = drums;
    AddZezObject(track, 40, 50, 0, "v2")->ple_SourceProjekt = voice;
    PlayListEntry* offline = AddZezObject(track, 60, 70, 0, "offline");
    SetZezObjectFile(p, offline, AddZezFileReference(p, "/video/clip.mov", ZEZ_FILE_OFFLINE));
    AddZezObject(track, 80, 90, 0, "none");

    const std::string path = dir_ / "Files.ZEZ";
    ASSERT_EQ(SaveZezFile(p, path.c_str(), 0), 1);
    const Bytes file = ReadFile(path);
    const std::vector<Found> files = FileList(file);
    ASSERT_EQ(files.size(), 3u);
    for (const Found& f : files)
        ASSERT_EQ(f.id, "file");
    EXPECT_EQ(files[0].size, 520u);
    EXPECT_EQ(Text(file, files[0].data), "/audio");
    EXPECT_EQ(Text(file, files[0].data + 130), "drums.HDP");
    EXPECT_EQ(file[files[0].data + 258] | (file[files[0].data + 259] << 8), 0);
    EXPECT_EQ(Text(file, files[0].data + 260), "/audio/drums.wav");
    EXPECT_EQ(Text(file, files[1].data), longFolder.substr(0, 129)); // the folder is cut
    EXPECT_EQ(Text(file, files[1].data + 130), "voice.rap");
    EXPECT_EQ(file[files[1].data + 258], 1);
    EXPECT_EQ(Text(file, files[1].data + 260), longFolder + "voice.wav");
    EXPECT_EQ(Text(file, files[2].data + 130), "clip.mov");
    EXPECT_EQ(file[files[2].data + 258], 3);
    EXPECT_EQ(ObjectFileNumbers(file), (std::vector<int32_t>{1, 0, 1, 2, -1}));

    // Read back without a loader: the entries stay in the table and the objects keep their
    // numbers; a second save writes the same list and numbers.
    ZezLoadResult result{};
    ProjektInfo* loaded = LoadZez(path.c_str(), 0, &result);
    ASSERT_NE(loaded, nullptr) << result.failure;
    ASSERT_EQ(ZezFileTable(loaded).size(), 3u);
    EXPECT_STREQ(ZezFileTable(loaded)[2].entry.zf_Path, "/video/clip.mov");
    auto* t = static_cast<SampleInfo*>(GetHead(&loaded->pi_Tracks));
    EXPECT_EQ(GetZezObjectFile(loaded, static_cast<PlayListEntry*>(GetHead(&t->si_Objects))), 1);
    ASSERT_EQ(SaveZezFile(loaded, path.c_str(), 0), 1);
    const Bytes again = ReadFile(path);
    const std::vector<Found> filesAgain = FileList(again);
    ASSERT_EQ(filesAgain.size(), files.size());
    for (size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(Slice(again, filesAgain[i]), Slice(file, files[i]));
    EXPECT_EQ(ObjectFileNumbers(again), ObjectFileNumbers(file));
    DeleteProjekt(loaded);
    DeleteProjekt(p);
}

TEST_F(ZezFiles, LongNamesAndTheLoaderSeam)
{
    // An existing file gets its long name in UTF-16 before its record.
    const std::string folder = dir_ / "";
    WriteFile(folder + "t\xC3\xB6ne.wav", Bytes(4, 0));
    ProjektInfo* wave = Wave(folder, "t\xC3\xB6ne.wav", 0x2);
    ProjektInfo* p = NewZezProjekt(100000, 44100);
    AddZezObject(AddZezTrack(p, "T"), 0, 10, 0, "o")->ple_SourceProjekt = wave;
    const std::string path = dir_ / "Long.ZEZ";
    ASSERT_EQ(SaveZezFile(p, path.c_str(), 0), 1);
    Bytes file = ReadFile(path);
    std::vector<Found> files = FileList(file);
    ASSERT_EQ(files.size(), 2u);
    ASSERT_EQ(files[0].id, "ufil");
    const std::string full = folder + "t\xC3\xB6ne.wav";
    std::u16string wide(full.size() + 1, 0);
    const int chars = MultiByteToWideChar(CP_ACP, 0, full.c_str(), -1, reinterpret_cast<LPWSTR>(wide.data()),
                                          static_cast<int>(wide.size()));
    ASSERT_GT(chars, 0);
    EXPECT_EQ(files[0].size, static_cast<uint32_t>(chars * 2));
    EXPECT_EQ(std::memcmp(file.data() + files[0].data, wide.data(), files[0].size), 0);

    // A record whose path the code page mangled is repaired from the long name.
    file[files[1].data + 260 + full.size() - 6] = '?';
    WriteFile(path, file);
    g_loaderWave = wave;
    g_loaderPaths.clear();
    g_loaderOptions.clear();
    SetZezReferencedFileLoader(RecordingLoader);
    ZezLoadResult result{};
    ProjektInfo* loaded = LoadZez(path.c_str(), 0, &result);
    ASSERT_NE(loaded, nullptr) << result.failure;
    ASSERT_EQ(g_loaderPaths.size(), 1u);
    EXPECT_EQ(g_loaderPaths[0], full);
    EXPECT_EQ(g_loaderOptions[0], ZEZ_LOAD_PROJECT_FILES);
    EXPECT_STREQ(ZezFileTable(loaded)[0].entry.zf_Name, "t\xC3\xB6ne.wav"); // split again from the path
    auto* t = static_cast<SampleInfo*>(GetHead(&loaded->pi_Tracks));
    EXPECT_EQ(static_cast<PlayListEntry*>(GetHead(&t->si_Objects))->ple_SourceProjekt, wave);
    DeleteProjekt(loaded);

    // Kinds and options the reader derives, and a file the loader cannot load.
    auto entry = [](const char* path, const char* name) {
        ZezFileEntry e = MakeZezFileEntry(path, ZEZ_FILE_WAVE_DISK);
        std::snprintf(e.zf_Name, sizeof e.zf_Name, "%s", name);
        return e;
    };
    EXPECT_EQ(ZezReferencedFileOptions(entry("/a/x_L.wav", "x_St.HDP"), 0),
              ZEZ_LOAD_PROJECT_FILES | ZEZ_LOAD_LEFT_OF_STEREO_PAIR);
    EXPECT_EQ(ZezReferencedFileOptions(entry("/a/x_Left.wav", "x_Stereo.HDP"), 0) & ZEZ_LOAD_LEFT_OF_STEREO_PAIR,
              ZEZ_LOAD_LEFT_OF_STEREO_PAIR);
    EXPECT_EQ(ZezReferencedFileOptions(entry("/a/x_L.wav", "x.HDP"), 0), ZEZ_LOAD_PROJECT_FILES);
    ZezFileEntry offline = MakeZezFileEntry("/a/b.mov", ZEZ_FILE_OFFLINE);
    EXPECT_EQ(ZezReferencedFileOptions(offline, 0), ZEZ_LOAD_PROJECT_FILES | ZEZ_LOAD_OFFLINE_KIND);

    Bytes header(448, 0);
    header[16] = 0x44;
    header[17] = 0xAC;
    header[20] = 4;
    ZezFileEntry midi = MakeZezFileEntry("/m/song.mid", ZEZ_FILE_WAVE);
    ZezFileEntry broken = MakeZezFileEntry("/m/broken.HDP", ZEZ_FILE_WAVE);
    Bytes midiBytes(reinterpret_cast<BYTE*>(&midi), reinterpret_cast<BYTE*>(&midi) + 520);
    Bytes brokenBytes(reinterpret_cast<BYTE*>(&broken), reinterpret_cast<BYTE*>(&broken) + 520);
    WriteFile(path, Form("RIFF", "QOLF", Cat({Chunk("SZEZ", header), Form("LIST", "phys", Chunk("file", midiBytes))})));
    loaded = LoadZez(path.c_str(), 0, &result);
    ASSERT_NE(loaded, nullptr) << result.failure;
    EXPECT_EQ(ZezFileTable(loaded)[0].entry.zf_Kind, ZEZ_FILE_MIDI);
    DeleteProjekt(loaded);
    WriteFile(path, Form("RIFF", "QOLF",
                         Cat({Chunk("SZEZ", header), Form("LIST", "phys", Cat({Chunk("file", midiBytes),
                                                                              Chunk("file", brokenBytes)}))})));
    EXPECT_EQ(LoadZez(path.c_str(), 0, &result), nullptr);
    EXPECT_EQ(result.status, ZEZ_LOAD_BAD_RECORD);
    DeleteProjekt(p);
}
