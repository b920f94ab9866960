// Walks any input as a RIFF file: descends into every chunk it finds (RIFF and LIST chunks
// recursively), reads a little of each and ascends again. The input lives in a memory file
// opened by its /proc path, so the whole open path is exercised without touching the disk.
#include "platform/files/Mmio.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
int chunksLeft = 0;

void Walk(HMMIO h, const MMCKINFO* parent, int depth)
{
    MMCKINFO ck{};
    while (chunksLeft-- > 0 && mmioDescend(h, &ck, parent, 0) == MMSYSERR_NOERROR)
    {
        const bool container = ck.ckid == FOURCC_RIFF || ck.ckid == FOURCC_LIST;
        // After a descent the position is the chunk's data (behind a form type).
        if (mmioSeek(h, 0, SEEK_CUR) != static_cast<LONG>(ck.dwDataOffset + (container ? 4 : 0)))
            __builtin_trap();
        if (container && depth < 8)
            Walk(h, &ck, depth + 1);
        else
        {
            char buf[64];
            const LONG want = static_cast<LONG>(ck.cksize < sizeof buf ? ck.cksize : sizeof buf);
            const LONG got = mmioRead(h, buf, want);
            if (got > want)
                __builtin_trap();
        }
        if (mmioAscend(h, &ck, 0) != MMSYSERR_NOERROR)
            return;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int fd = memfd_create("riff", 0);
    if (fd < 0)
        return 0;
    if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size))
    {
        close(fd);
        return 0;
    }
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    MMIOINFO info{};
    // The first byte picks the buffer: none, tiny or the usual size.
    const uint8_t pick = size > 0 ? data[0] % 3 : 0;
    info.cchBuffer = pick == 0 ? 0 : pick == 1 ? 7 : 8192;
    HMMIO h = mmioOpenA(path.data(), &info, MMIO_READ | (pick ? MMIO_ALLOCBUF : 0));
    if (h)
    {
        chunksLeft = 4096;
        Walk(h, nullptr, 0);
        // Searches by id and by form type from the start, too.
        MMCKINFO riff{};
        riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
        mmioSeek(h, 0, SEEK_SET);
        if (mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF) == MMSYSERR_NOERROR)
        {
            MMCKINFO ck{};
            ck.ckid = mmioFOURCC('d', 'a', 't', 'a');
            if (mmioDescend(h, &ck, &riff, MMIO_FINDCHUNK) == MMSYSERR_NOERROR)
                mmioAscend(h, &ck, 0);
            mmioAscend(h, &riff, 0);
        }
        mmioClose(h, 0);
    }
    close(fd);
    return 0;
}
