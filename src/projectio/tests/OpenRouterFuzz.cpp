// Any bytes opened through the router under every extension the program opens: the file typed,
// then opened as a project, a wave project or an import into a multitrack project, as the first
// bytes choose. Every outcome is a project or a refusal: no crash, no hang, no allocation the
// file does not account for.
#include "FuzzModel.h"
#include "model/store/PagedMemory.h"
#include "projectio/ImportRouter.h"
#include "projectio/ZezProjektRecords.h"

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>

namespace
{
const char* const kExtensions[] = {".ZEZ", ".wav", ".bwf", ".MIX", ".TRK", ".MTRK", ".OBJ", ".EDL", ".HDP",
                                   ".rap", ".mp3", ".mp2", ".aif", ".aiff", ".flac", ".ogg", ".mid", ".m3u",
                                   ".cue", ".TAV", ".TAVX", ".wma", ".mp4", ".m4a", ".sd2", ".raw", ".load", ""};
const int32_t kModes[] = {IMPORT_MODE_PROJECT_FILE, IMPORT_MODE_WAVE, IMPORT_MODE_MIDI, IMPORT_MODE_AUDIO,
                          IMPORT_MODE_PROJECT_FILE | IMPORT_MODE_WAVE | IMPORT_MODE_AUDIO};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string folder = fuzzmodel::SetUp("open-router-fuzz");
    if (folder.empty() || size < 2)
        return 0;
    const char* extension = kExtensions[data[0] % std::size(kExtensions)];
    const int32_t mode = kModes[(data[1] & 0x7F) % std::size(kModes)];
    const bool intoZez = (data[1] & 0x80) != 0;
    const std::string path = folder + "/in" + extension;
    if (!halmora::testing::FuzzWriteFile(path, data + 2, size - 2))
        return 0;
    ProjektInfo* zez = nullptr;
    if (intoZez)
    {
        zez = NewZezProjekt(480000, 48000);
        AddZezTrack(zez, "T");
    }
    WaveLoadInfo info;
    ImportFileIntoZez(path.c_str(), 0, mode, 0, &info, zez, nullptr, 0, 0, 0, 0.0);
    ImportFileIntoZez(path.c_str(), 0, mode, 0, nullptr, zez, nullptr, intoZez ? 1 : 0, 0, 0, 0.0);
    if (zez)
        DeleteProjekt(zez);
    fuzzmodel::DropAll();
    FreePagePool();
    std::remove(path.c_str());
    return 0;
}
