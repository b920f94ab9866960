// Any bytes as a RIFF or RF64 file for the chunk access of wave files: the chunk search for the
// chunks the program looks for (with and without the stop at "data"), a walk of every chunk of
// the form with its lists entered, the small probes and the multimedia-layer header walk. Every
// outcome is a chunk or a refusal: no crash, no hang, no read outside the file.
#include "model/store/RiffAccess.h"
#include "platform/files/FileApi.h"
#include "platform/files/Mmio.h"
#include "platform/testing/FuzzFiles.h"

#include <cstdint>
#include <string>
#include <vector>

namespace
{
void RiffFuzzSearch(const std::string& path)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;
    static const DWORD kIds[] = {mmioFOURCC('f', 'm', 't', ' '), mmioFOURCC('d', 'a', 't', 'a'), mmioFOURCC('b', 'e', 'x', 't'),
                                 mmioFOURCC('d', 's', '6', '4'), mmioFOURCC('L', 'I', 'S', 'T'), mmioFOURCC('l', 'e', 'v', 'l'),
                                 mmioFOURCC('r', '6', '4', 'm'), mmioFOURCC('n', 'o', 'n', 'e')};
    for (const DWORD id : kIds)
        for (int32_t stop = 0; stop < 2; ++stop)
        {
            int64_t size = 0, position = 0;
            FindRiffChunk(h, id, &size, stop, &position);
        }
    CloseHandle(h);
}

void RiffFuzzWalk(const std::string& path)
{
    RiffChunkWalker walker;
    walker.Init();
    if (walker.OpenFile(path.c_str()) && walker.valid)
    {
        // Every step moves forward or fails; the bound only keeps a slow input short.
        for (int32_t n = 0; n < 100000 && walker.NextChunkInForm(); ++n)
            if (walker.chunkOpen) // a list: its sub-chunks follow
                walker.CloseChunk(0);
    }
    walker.Close();
}

void RiffFuzzProbes(const std::string& path)
{
    IsRf64File(path.c_str());
    HasRf64Reserve(path.c_str(), 0);
    HasRf64Reserve(path.c_str(), 1);
    int32_t rate = 0;
    ReadWaveChannelsAndRate(path.c_str(), &rate);
    BYTE format[16];
    int64_t dataPosition = 0;
    ReadFmtAndDataPos(path.c_str(), format, &dataPosition);
    HasAdmChunks(path.c_str());
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    if (HMMIO file = mmioOpenA(name.data(), nullptr, MMIO_READ | MMIO_DENYNONE))
    {
        WaveChunkRecords records{};
        BYTE wide[64];
        DescendWaveChunks(file, &records, wide, sizeof wide);
        mmioClose(file, 0);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& folder = halmora::testing::FuzzFolder("riff-access-fuzz");
    if (folder.empty())
        return 0;
    const std::string path = folder + "/in.wav";
    if (!halmora::testing::FuzzWriteFile(path, data, size))
        return 0;
    RiffFuzzSearch(path);
    RiffFuzzWalk(path);
    RiffFuzzProbes(path);
    return 0;
}
