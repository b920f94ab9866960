// Opening the wave files of a project file as wave projects, and the referenced-file loader
// that start-up installs.
#include "projectio/ZezSourceFiles.h"

#include "model/base/EngineLocks.h"
#include "model/base/ExecListOps.h"
#include "model/projects/ProjektClose.h"
#include "model/projects/ProjektCreate.h"
#include "model/records/NewProjekt.h"
#include "model/records/ProjectStore.h"
#include "model/records/SampleInfo.h"
#include "model/store/FileNames.h"
#include "model/store/SampleFiles.h"
#include "model/store/VPointer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <vector>

namespace
{
bool ZsfIsFile(const std::string& path)
{
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A listed wave project of one track over the file (hard-disk, in place) or in memory (RAM),
// named after the file so that its path is the file's.
ProjektInfo* ZsfNewWaveProjekt(const char* path, const WaveFileLayout& layout, bool inMemory)
{
    char folder[MAX_PATH];
    char name[MAX_PATH];
    SplitPath(path, folder, name);
    NewProjekt request{};
    request.np_Kind = PI_KIND_WAVE;
    request.np_Tracks = 1;
    request.np_Length = layout.wl_DataBytes / layout.wl_BlockAlign;
    request.np_Bits = inMemory ? 32 : layout.wl_Bits;
    request.np_SampleRate = layout.wl_SampleRate;
    request.np_Tempo = 120.0;
    request.np_TicksPerBeat = 384;
    request.np_Name = name;
    request.np_ProjektDir = folder;
    const DWORD channels = layout.wl_Channels == 2 ? SI_STEREO : SI_ONE_CHANNEL;
    // A file opened in place exists and stays the user's: nothing is written at creation, and
    // deleting the project never takes it along.
    request.np_SampleFlags = (inMemory ? NPS_RAM : NPS_HARD_DISK | NPS_FILES_EXIST | SI_WAVE_FILE) | channels;
    request.np_ExtraFlags = NS_OPT_NO_CODING_HISTORY | NS_OPT_NO_CREATE_MESSAGE;
    request.np_Options = NPO_NO_SPACE_CHECK | NPO_NEVER_REUSE;
    std::snprintf(request.np_SourcePath, sizeof request.np_SourcePath, "%s", path);
    ProjektInfo* wave = CreateProjekt(&request);
    // Read from its file, the memory project has nothing to save.
    if (wave && inMemory)
        wave->pi_WritePending = 0;
    return wave;
}

// One stored value as a float of full scale 1.0.
float ZsfValue(const unsigned char* v, const WaveFileLayout& layout)
{
    switch (layout.wl_Bits)
    {
    case 8: return (static_cast<float>(v[0]) - 128.0f) / 128.0f; // 8-bit wave values are unsigned
    case 16: return static_cast<float>(static_cast<int16_t>(v[0] | (v[1] << 8))) / 32768.0f;
    case 24:
    {
        const int32_t x = static_cast<int32_t>(static_cast<uint32_t>(v[0] | (v[1] << 8) | (v[2] << 16)) << 8) >> 8;
        return static_cast<float>(x) / 8388608.0f;
    }
    default:
    {
        uint32_t bits = v[0] | (v[1] << 8) | (v[2] << 16) | (static_cast<uint32_t>(v[3]) << 24);
        if (layout.wl_FormatTag == 3)
        {
            float f;
            std::memcpy(&f, &bits, 4);
            return f;
        }
        return static_cast<float>(static_cast<int32_t>(bits)) / 2147483648.0f;
    }
    }
}

// Reads the file's values into the memory track, converted to floats.
bool ZsfFillFromFile(SampleInfo* track, const char* path, const WaveFileLayout& layout)
{
    std::ifstream in(path, std::ios::binary);
    if (!in.seekg(layout.wl_DataOffset))
        return false;
    const int32_t bytes = layout.wl_Bits / 8;
    const int64_t values = layout.wl_DataBytes / bytes;
    if (values != track->si_Length)
        return false;
    VPointer* vp = CreateFloatPointer(track, 0, VP_WRITE, __FILE__, __LINE__, 1, nullptr);
    if (!vp)
        return false;
    std::vector<unsigned char> buffer(static_cast<size_t>(bytes) * 16384);
    bool ok = true;
    for (int64_t done = 0; done < values && ok;)
    {
        const int64_t n = std::min<int64_t>(values - done, 16384);
        ok = static_cast<bool>(in.read(reinterpret_cast<char*>(buffer.data()), n * bytes));
        for (int64_t i = 0; i < n && ok; ++i)
            WriteSampleRaw(vp, ZsfValue(buffer.data() + i * bytes, layout));
        done += n;
    }
    FreeVPointer(vp, __FILE__, __LINE__);
    return ok;
}

} // namespace

ProjektInfo* OpenWaveFileAsProjekt(const char* path, std::string* why)
{
    std::string local;
    std::string& reason = why ? *why : local;
    if (ProjektInfo* open = FindProjektByName(path))
        return open;
    if (!ZsfIsFile(path ? path : ""))
    {
        reason = "no such file";
        return nullptr;
    }
    WaveFileLayout layout;
    if (!ReadWaveFileLayout(path, &layout))
    {
        reason = "no wave file of integer or float values";
        return nullptr;
    }
    if (layout.wl_Channels > 2)
    {
        reason = "more than two channels";
        return nullptr;
    }
    const bool inMemory = !IsWaveLayoutPageable(layout);
    if (inMemory && layout.wl_Bits == 64)
    {
        reason = "64-bit values";
        return nullptr;
    }
    ProjektInfo* wave = ZsfNewWaveProjekt(path, layout, inMemory);
    if (!wave)
    {
        reason = "the wave project could not be made";
        return nullptr;
    }
    if (inMemory && !ZsfFillFromFile(static_cast<SampleInfo*>(GetHead(&wave->pi_Tracks)), path, layout))
    {
        DeleteProjekt(wave);
        reason = "the file could not be read";
        return nullptr;
    }
    // Read into memory, the project stands for the user's wave file, which exists: it has been
    // written and is kept as that plain wave file (a save writes it again, a save as offers
    // wave files, no ".rap" appears). Paged in place, the hard-disk project is named after its
    // project file (".HDP"), which a save as makes.
    if (inMemory)
    {
        wave->pi_Named = 1;
        wave->pi_Flags |= PI_F_PLAIN_WAVE;
    }
    return wave;
}
