// Arbitrary bytes loaded as a wave project: typed as raw data (with a header and format from the
// raw-format question taken from the first bytes), as a legacy sample file and as a wave; and
// the same bytes as a hidden wave-project file, as a RAM wave project file (as they are and as
// the header and audio of one), as a legacy sample file over a wave beside it, and as an objects
// file dropped on a multitrack project. Every outcome is a project or a refusal: no crash, no
// hang, no allocation the file does not account for.
#include "model/base/ExecListOps.h"
#include "model/base/ModelHooks.h"
#include "model/base/Prompts.h"
#include "model/projects/ProjektClose.h"
#include "model/records/ProjectStore.h"
#include "model/records/StorePools.h"
#include "model/store/PagedMemory.h"
#include "platform/testing/FuzzFiles.h"
#include "projectio/ImportRouter.h"
#include "projectio/ProjectFileServicesInstall.h"
#include "projectio/WaveFileLoad.h"
#include "projectio/WaveFileLoadSteps.h"
#include "projectio/ZezProjektRecords.h"
#include "FuzzModel.h"
#include "projectio/seams/ImportDialogServices.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
halmora::seams::RawFormatAnswer g_answer;

std::string FuzzSetUp()
{
    const std::string folder = fuzzmodel::SetUp("waveload-fuzz");
    halmora::seams::ImportDialogServices dialogs{};
    dialogs.askRawFormat = [](const char*, halmora::seams::RawFormatAnswer* answer) { *answer = g_answer; };
    halmora::seams::Install(dialogs);
    return folder;
}

void FuzzPut32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void FuzzChunk(std::vector<uint8_t>& b, const char* id, const uint8_t* data, size_t size)
{
    b.insert(b.end(), id, id + 4);
    FuzzPut32(b, static_cast<uint32_t>(size));
    b.insert(b.end(), data, data + size);
    if (size & 1)
        b.push_back(0);
}

// A short 16-bit mono wave, the audio a legacy sample file describes.
std::vector<uint8_t> FuzzWave()
{
    std::vector<uint8_t> fmt;
    for (uint32_t v : {0x00010001u, 8000u, 16000u, 0x00100002u})
        FuzzPut32(fmt, v);
    std::vector<uint8_t> data(200, 0x11);
    std::vector<uint8_t> body = {'W', 'A', 'V', 'E'};
    FuzzChunk(body, "fmt ", fmt.data(), fmt.size());
    FuzzChunk(body, "data", data.data(), data.size());
    std::vector<uint8_t> file;
    FuzzChunk(file, "RIFF", body.data(), body.size());
    return file;
}

void FuzzLoad(const std::string& path, const uint8_t* data, size_t size, int32_t flags)
{
    if (!halmora::testing::FuzzWriteFile(path, data, size))
        return;
    LoadFileAsProjekt(nullptr, path.c_str(), 0, 0, flags);
    fuzzmodel::DropAll();
    std::remove(path.c_str());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string folder = FuzzSetUp();
    if (folder.empty() || size < 8)
        return 0;
    // The raw-format answer from the first eight bytes: format, stereo, RAM, header bytes.
    uint32_t word;
    std::memcpy(&word, data, 4);
    int32_t header;
    std::memcpy(&header, data + 4, 4);
    g_answer = {};
    g_answer.word = static_cast<int32_t>((word & 7) | (word & 0xC000));
    g_answer.sampleRate = 44100;
    g_answer.headerBytes = header;
    const int32_t ram = LFP_TYPE_CHECK | LFP_RAM | LFP_NO_SIZE_QUESTION;
    FuzzLoad(folder + "/in.raw", data + 8, size - 8, (word & 0x4000) ? ram : LFP_TYPE_CHECK);

    // A legacy sample file: its signature in front of the bytes.
    std::vector<uint8_t> legacy = {'Q', 'O', 'L', 'F', 'T', 'A', 'V', 'H'};
    legacy.insert(legacy.end(), data, data + size);
    FuzzLoad(folder + "/in.smp", legacy.data(), legacy.size(), ram);

    // A wave, as RAM project.
    FuzzLoad(folder + "/in.wav", data, size, ram);

    // The hidden wave-project file.
    const std::string hidden = folder + "/in.HDP";
    if (halmora::testing::FuzzWriteFile(hidden, data, size))
    {
        HiddenWaveHeader header2;
        ReadHiddenWaveHeader(data, size, &header2);
        OpenHiddenWaveProjekt(nullptr, hidden.c_str(), nullptr, 0, nullptr, nullptr);
        fuzzmodel::DropAll();
        std::remove(hidden.c_str());
    }

    // A RAM wave project file: the bytes as they are, and as its header and audio.
    const std::string rap = folder + "/in.rap";
    if (halmora::testing::FuzzWriteFile(rap, data, size))
    {
        halmora::projectio::detail::ReadRamWaveProjectFile(rap.c_str());
        fuzzmodel::DropAll();
    }
    {
        const size_t head = std::min<size_t>(size, 824);
        std::vector<uint8_t> body = {'Q', 'O', 'L', 'F'};
        FuzzChunk(body, "SRAP", data, head);
        FuzzChunk(body, "data", data + head, size - head);
        std::vector<uint8_t> file;
        FuzzChunk(file, "RIFF", body.data(), body.size());
        if (halmora::testing::FuzzWriteFile(rap, file.data(), file.size()))
        {
            halmora::projectio::detail::ReadRamWaveProjectFile(rap.c_str());
            fuzzmodel::DropAll();
        }
    }
    std::remove(rap.c_str());

    // A legacy sample file with its wave beside it (the silent answer opens it and renames it).
    const std::string legacyPath = folder + "/old.HDP";
    const std::string legacyWave = folder + "/old.wav";
    const std::vector<uint8_t> wave = FuzzWave();
    if (halmora::testing::FuzzWriteFile(legacyPath, legacy.data(), legacy.size())
        && halmora::testing::FuzzWriteFile(legacyWave, wave.data(), wave.size()))
    {
        OpenWaveFileAsProjekt(nullptr, nullptr, 0, OWF_KIND_LEGACY, legacyPath.c_str(), nullptr, 0);
        fuzzmodel::DropAll();
    }
    std::remove(legacyPath.c_str());
    std::remove((folder + "/old.HDO").c_str());
    std::remove(legacyWave.c_str());

    // An objects file dropped on a multitrack project.
    const std::string objects = folder + "/in.OBJ";
    if (halmora::testing::FuzzWriteFile(objects, data, size))
    {
        ProjektInfo* zez = NewZezProjekt(480000, 48000);
        AddZezTrack(zez, "T");
        halmora::projectio::detail::LoadObjectsFileIntoZez(zez, objects.c_str(), static_cast<int64_t>(word & 0xFFFF));
        fuzzmodel::DropAll();
        std::remove(objects.c_str());
    }
    FreePagePool();
    return 0;
}
