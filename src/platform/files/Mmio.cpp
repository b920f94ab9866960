// Buffered file I/O and RIFF chunks over our file handles. All file access goes through
// positioned reads and writes (OVERLAPPED offsets), so the handle's own file pointer never
// matters and the logical position lives here.
//
// An HMMIO is a handle of the kernel's table (kind Mmio): a closed HMMIO stays invalid even
// when its slot is reused, and every call holds the object for its whole run, so a close on
// another thread cannot free it under the call.
#include "platform/files/Mmio.h"

#include "platform/files/FileApi.h"
#include "platform/files/LastError.h"
#include "platform/kernel/Handles.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace
{
struct MmioFile
{
    HANDLE file = INVALID_HANDLE_VALUE;
    bool canRead = false;
    bool canWrite = false;
    int64_t position = 0; // the logical position, buffered or not

    // The buffer is a window of the file at windowStart; its first `valid` bytes hold file
    // contents (read or written), bytes [dirtyFrom, dirtyTo) still have to be written.
    std::unique_ptr<char[]> ownBuffer;
    char* buffer = nullptr;
    int64_t bufferSize = 0; // 0: unbuffered
    int64_t windowStart = 0;
    int64_t valid = 0;
    int64_t dirtyFrom = 0;
    int64_t dirtyTo = 0;
};

bool FlushWindow(MmioFile& m);

// An open HMMIO. Its lock serialises the calls on one handle: callers should not share an
// HMMIO between threads, but if they do, the buffer and position stay consistent.
class MmioObject final : public halmora::kernel::KernelObject
{
public:
    MmioObject() = default;
    ~MmioObject() override
    {
        // Only an object that never got a handle still has its file here.
        if (state.file != INVALID_HANDLE_VALUE)
            CloseHandle(state.file);
    }
    halmora::kernel::ObjectKind Kind() const override { return halmora::kernel::ObjectKind::Mmio; }

    // mmioClose and CloseHandle both end here, on the closing thread: the buffer is written
    // and the file closed at once, so the file can be opened again when the close returns.
    void OnHandleClosed() override
    {
        std::lock_guard guard(lock);
        const bool flushed = FlushWindow(state);
        const bool closed = CloseHandle(state.file) != FALSE;
        state.file = INVALID_HANDLE_VALUE;
        open = false;
        closeResult = !flushed ? MMIOERR_CANNOTWRITE : !closed ? MMIOERR_CANNOTCLOSE : MMSYSERR_NOERROR;
    }

    std::mutex lock;
    MmioFile state;                          // guarded by `lock`
    bool open = true;                        // guarded by `lock`; false once the handle is closed
    MMRESULT closeResult = MMSYSERR_NOERROR; // guarded by `lock`
};

std::shared_ptr<MmioObject> LookupMmio(HMMIO h)
{
    return halmora::kernel::LookupObjectAs<MmioObject>(reinterpret_cast<HANDLE>(h),
                                                       halmora::kernel::ObjectKind::Mmio);
}

// One call's hold on an open HMMIO: the object and its lock, until the call returns. Empty
// for a handle that is not an open HMMIO, also when a close on another thread came first.
class MmioCall
{
public:
    explicit MmioCall(HMMIO h) : object_(LookupMmio(h))
    {
        if (!object_)
            return;
        guard_ = std::unique_lock(object_->lock);
        if (!object_->open)
        {
            guard_.unlock();
            object_.reset();
        }
    }
    explicit operator bool() const { return object_ != nullptr; }
    MmioFile& operator*() const { return object_->state; }
    MmioFile* operator->() const { return &object_->state; }

private:
    std::shared_ptr<MmioObject> object_;
    std::unique_lock<std::mutex> guard_;
};

OVERLAPPED OverlappedAt(int64_t offset)
{
    OVERLAPPED o{};
    o.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset) & 0xFFFFFFFFu);
    o.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
    return o;
}

// Bytes read at `offset`, or -1.
int64_t ReadAt(MmioFile& m, int64_t offset, char* dest, int64_t count)
{
    int64_t done = 0;
    while (done < count)
    {
        const DWORD part = static_cast<DWORD>(std::min<int64_t>(count - done, 1 << 30));
        OVERLAPPED o = OverlappedAt(offset + done);
        DWORD got = 0;
        if (!ReadFile(m.file, dest + done, part, &got, &o))
            return done > 0 ? done : -1;
        done += got;
        if (got < part)
            break;
    }
    return done;
}

bool WriteAt(MmioFile& m, int64_t offset, const char* src, int64_t count)
{
    int64_t done = 0;
    while (done < count)
    {
        const DWORD part = static_cast<DWORD>(std::min<int64_t>(count - done, 1 << 30));
        OVERLAPPED o = OverlappedAt(offset + done);
        DWORD put = 0;
        if (!WriteFile(m.file, src + done, part, &put, &o) || put != part)
            return false;
        done += put;
    }
    return true;
}

bool FlushWindow(MmioFile& m)
{
    if (m.dirtyTo <= m.dirtyFrom)
        return true;
    const bool ok = WriteAt(m, m.windowStart + m.dirtyFrom, m.buffer + m.dirtyFrom, m.dirtyTo - m.dirtyFrom);
    m.dirtyFrom = m.dirtyTo = 0;
    return ok;
}

// Writes what is dirty and places an empty window at the current position.
bool ResetWindow(MmioFile& m)
{
    const bool ok = FlushWindow(m);
    m.windowStart = m.position;
    m.valid = 0;
    return ok;
}

int64_t FileSizeOf(MmioFile& m)
{
    LARGE_INTEGER size;
    int64_t onDisk = GetFileSizeEx(m.file, &size) ? size.QuadPart : 0;
    if (m.bufferSize > 0)
        onDisk = std::max(onDisk, m.windowStart + m.valid);
    return onDisk;
}

int64_t ReadBytes(MmioFile& m, char* dest, int64_t count)
{
    if (!m.canRead)
        return -1;
    if (m.bufferSize == 0)
    {
        const int64_t got = ReadAt(m, m.position, dest, count);
        if (got > 0)
            m.position += got;
        return got;
    }
    int64_t done = 0;
    while (done < count)
    {
        const int64_t inWindow = m.position - m.windowStart;
        if (inWindow >= 0 && inWindow < m.valid)
        {
            const int64_t n = std::min(count - done, m.valid - inWindow);
            std::memcpy(dest + done, m.buffer + inWindow, static_cast<size_t>(n));
            done += n;
            m.position += n;
            continue;
        }
        if (!ResetWindow(m))
            return -1;
        if (count - done >= m.bufferSize)
        {
            // Large reads bypass the buffer.
            const int64_t got = ReadAt(m, m.position, dest + done, count - done);
            if (got < 0)
                return done > 0 ? done : -1;
            done += got;
            m.position += got;
            m.windowStart = m.position;
            break;
        }
        const int64_t got = ReadAt(m, m.position, m.buffer, m.bufferSize);
        if (got < 0)
            return done > 0 ? done : -1;
        m.valid = got;
        if (got == 0)
            break; // end of file
    }
    return done;
}

int64_t WriteBytes(MmioFile& m, const char* src, int64_t count)
{
    if (!m.canWrite)
        return -1;
    if (m.bufferSize == 0)
    {
        if (!WriteAt(m, m.position, src, count))
            return -1;
        m.position += count;
        return count;
    }
    int64_t done = 0;
    while (done < count)
    {
        int64_t inWindow = m.position - m.windowStart;
        if (inWindow < 0 || inWindow > m.valid || inWindow >= m.bufferSize)
        {
            if (!ResetWindow(m))
                return done > 0 ? done : -1;
            inWindow = 0;
            if (count - done >= m.bufferSize)
            {
                if (!WriteAt(m, m.position, src + done, count - done))
                    return done > 0 ? done : -1;
                m.position += count - done;
                m.windowStart = m.position;
                return count;
            }
        }
        const int64_t n = std::min(count - done, m.bufferSize - inWindow);
        std::memcpy(m.buffer + inWindow, src + done, static_cast<size_t>(n));
        if (m.dirtyTo <= m.dirtyFrom)
            m.dirtyFrom = inWindow, m.dirtyTo = inWindow + n;
        else
            m.dirtyFrom = std::min(m.dirtyFrom, inWindow), m.dirtyTo = std::max(m.dirtyTo, inWindow + n);
        m.valid = std::max(m.valid, inWindow + n);
        done += n;
        m.position += n;
    }
    return done;
}

// Moves the logical position; the window stays and is used again when the position is in it.
bool SeekTo(MmioFile& m, int64_t target)
{
    if (target < 0)
        return false;
    m.position = target;
    return true;
}

bool ReadExactly(MmioFile& m, void* dest, int64_t count)
{
    return ReadBytes(m, static_cast<char*>(dest), count) == count;
}

DWORD LittleEndianDword(const unsigned char* p)
{
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
           (static_cast<DWORD>(p[3]) << 24);
}

void StoreLittleEndian(unsigned char* p, DWORD v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

MMRESULT OpenErrorFromLastError()
{
    switch (GetLastError())
    {
    case ERROR_FILE_NOT_FOUND: return MMIOERR_FILENOTFOUND;
    case ERROR_PATH_NOT_FOUND: return MMIOERR_PATHNOTFOUND;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT: return MMIOERR_ACCESSDENIED;
    case ERROR_SHARING_VIOLATION: return MMIOERR_SHARINGVIOLATION;
    case ERROR_TOO_MANY_OPEN_FILES: return MMIOERR_TOOMANYOPENFILES;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return MMIOERR_OUTOFMEMORY;
    default: return MMIOERR_CANNOTOPEN;
    }
}

HMMIO FailOpen(LPMMIOINFO info, MMRESULT error)
{
    if (info)
        info->wErrorRet = error;
    return nullptr;
}

// The non-null answer of the open modes that open nothing.
HMMIO MmioTrue()
{
    return reinterpret_cast<HMMIO>(static_cast<intptr_t>(1));
}
} // namespace

HMMIO mmioOpenA(LPSTR szFilename, LPMMIOINFO lpmmioinfo, DWORD dwOpenFlags)
{
    if (lpmmioinfo)
        lpmmioinfo->wErrorRet = MMSYSERR_NOERROR;
    if (!szFilename)
        return FailOpen(lpmmioinfo, MMSYSERR_INVALPARAM);
    // Only the plain file procedure exists here.
    if (lpmmioinfo && (lpmmioinfo->pIOProc || (lpmmioinfo->fccIOProc && lpmmioinfo->fccIOProc != FOURCC_DOS)))
        return FailOpen(lpmmioinfo, MMSYSERR_INVALPARAM);
    if (dwOpenFlags & MMIO_PARSE)
    {
        char full[MAX_PATH];
        const DWORD n = GetFullPathNameA(szFilename, MAX_PATH, full, nullptr);
        if (n == 0 || n >= static_cast<DWORD>(MAX_PATH))
            return FailOpen(lpmmioinfo, MMIOERR_PATHNOTFOUND);
        std::memcpy(szFilename, full, n + 1);
        return MmioTrue();
    }
    if (dwOpenFlags & MMIO_EXIST)
    {
        const DWORD a = GetFileAttributesA(szFilename);
        if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_DIRECTORY))
            return FailOpen(lpmmioinfo, a == INVALID_FILE_ATTRIBUTES ? OpenErrorFromLastError() : MMIOERR_CANNOTOPEN);
        return MmioTrue();
    }
    if (dwOpenFlags & MMIO_DELETE)
        return DeleteFileA(szFilename) ? MmioTrue() : FailOpen(lpmmioinfo, OpenErrorFromLastError());
    if (dwOpenFlags & MMIO_GETTEMP)
        return FailOpen(lpmmioinfo, MMSYSERR_INVALFLAG);

    const DWORD mode = dwOpenFlags & 0x3;
    if (mode == 3)
        return FailOpen(lpmmioinfo, MMSYSERR_INVALFLAG);
    std::shared_ptr<MmioObject> object(new (std::nothrow) MmioObject);
    if (!object)
        return FailOpen(lpmmioinfo, MMIOERR_OUTOFMEMORY);
    MmioFile* m = &object->state; // not shared yet: no lock needed
    m->canRead = mode != MMIO_WRITE;
    m->canWrite = mode != MMIO_READ;
    DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    switch (dwOpenFlags & 0x70)
    {
    case MMIO_EXCLUSIVE: share = 0; break;
    case MMIO_DENYWRITE: share = FILE_SHARE_READ; break;
    case MMIO_DENYREAD: share = FILE_SHARE_WRITE; break;
    default: break;
    }
    const DWORD access = (m->canRead ? GENERIC_READ : 0) | (m->canWrite ? GENERIC_WRITE : 0);
    m->file = CreateFileA(szFilename, access, share, nullptr, (dwOpenFlags & MMIO_CREATE) ? CREATE_ALWAYS : OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m->file == INVALID_HANDLE_VALUE)
        return FailOpen(lpmmioinfo, OpenErrorFromLastError());

    const bool allocate = (dwOpenFlags & MMIO_ALLOCBUF) || (lpmmioinfo && (lpmmioinfo->dwFlags & MMIO_ALLOCBUF));
    if (lpmmioinfo && lpmmioinfo->pchBuffer && lpmmioinfo->cchBuffer > 0)
    {
        m->buffer = lpmmioinfo->pchBuffer;
        m->bufferSize = lpmmioinfo->cchBuffer;
    }
    else if (allocate)
    {
        const LONG size = lpmmioinfo && lpmmioinfo->cchBuffer > 0 ? lpmmioinfo->cchBuffer : MMIO_DEFAULTBUFFER;
        m->ownBuffer.reset(new (std::nothrow) char[static_cast<size_t>(size)]);
        if (!m->ownBuffer)
            return FailOpen(lpmmioinfo, MMIOERR_OUTOFMEMORY); // the object closes the file
        m->buffer = m->ownBuffer.get();
        m->bufferSize = size;
    }
    const HMMIO h = reinterpret_cast<HMMIO>(halmora::kernel::RegisterObject(std::move(object)));
    if (!h)
        return FailOpen(lpmmioinfo, MMIOERR_OUTOFMEMORY);
    if (lpmmioinfo)
        lpmmioinfo->hmmio = h;
    return h;
}

MMRESULT mmioClose(HMMIO hmmio, UINT)
{
    const std::shared_ptr<MmioObject> m = LookupMmio(hmmio);
    if (!m)
        return MMSYSERR_INVALHANDLE;
    // The table lets exactly one closer take the handle; it runs OnHandleClosed on this
    // thread, after any call that holds the lock has finished.
    if (!CloseHandle(reinterpret_cast<HANDLE>(hmmio)))
        return MMSYSERR_INVALHANDLE;
    std::lock_guard guard(m->lock);
    return m->closeResult;
}

LONG mmioRead(HMMIO hmmio, HPSTR pch, LONG cch)
{
    MmioCall m(hmmio);
    if (!m || cch < 0 || (!pch && cch > 0))
        return -1;
    return static_cast<LONG>(ReadBytes(*m, pch, cch));
}

LONG mmioWrite(HMMIO hmmio, const char* pch, LONG cch)
{
    MmioCall m(hmmio);
    if (!m || cch < 0 || (!pch && cch > 0))
        return -1;
    return static_cast<LONG>(WriteBytes(*m, pch, cch));
}

LONG mmioSeek(HMMIO hmmio, LONG lOffset, int iOrigin)
{
    MmioCall m(hmmio);
    if (!m)
        return -1;
    int64_t base = 0;
    switch (iOrigin)
    {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = m->position; break;
    case SEEK_END: base = FileSizeOf(*m); break;
    default: return -1;
    }
    const int64_t target = base + lOffset;
    // The result is a LONG: a position it cannot tell is refused, the position stays.
    if (target < 0 || target > INT32_MAX)
        return -1;
    SeekTo(*m, target);
    return static_cast<LONG>(target);
}

MMRESULT mmioFlush(HMMIO hmmio, UINT fuFlush)
{
    MmioCall m(hmmio);
    if (!m)
        return MMSYSERR_INVALHANDLE;
    const bool ok = (fuFlush & MMIO_EMPTYBUF) ? ResetWindow(*m) : FlushWindow(*m);
    return ok ? MMSYSERR_NOERROR : MMIOERR_CANNOTWRITE;
}

MMRESULT mmioDescend(HMMIO hmmio, LPMMCKINFO lpck, LPCMMCKINFO lpckParent, UINT wFlags)
{
    MmioCall m(hmmio);
    if (!m)
        return MMSYSERR_INVALHANDLE;
    if (!lpck)
        return MMSYSERR_INVALPARAM;
    const FOURCC wantId = lpck->ckid;
    const FOURCC wantType = lpck->fccType;
    const int64_t end = lpckParent ? int64_t(lpckParent->dwDataOffset) + lpckParent->cksize : INT64_MAX;
    for (;;)
    {
        const int64_t at = m->position;
        // Every step moves forward by at least a header, so a zero-length chunk cannot loop.
        if (at + 8 > end)
            return MMIOERR_CHUNKNOTFOUND;
        unsigned char header[12];
        if (!ReadExactly(*m, header, 8))
            return MMIOERR_CHUNKNOTFOUND;
        MMCKINFO ck{};
        ck.ckid = LittleEndianDword(header);
        ck.cksize = LittleEndianDword(header + 4);
        const int64_t dataOffset = at + 8;
        if (dataOffset > UINT32_MAX)
            return MMIOERR_CHUNKNOTFOUND; // not expressible in MMCKINFO
        ck.dwDataOffset = static_cast<DWORD>(dataOffset);
        const bool container = ck.ckid == FOURCC_RIFF || ck.ckid == FOURCC_LIST;
        if (container)
        {
            if (dataOffset + 4 > end || !ReadExactly(*m, header + 8, 4))
                return MMIOERR_CHUNKNOTFOUND;
            ck.fccType = LittleEndianDword(header + 8);
        }
        bool match = true;
        if (wFlags & MMIO_FINDCHUNK)
            match = ck.ckid == wantId;
        else if (wFlags & MMIO_FINDRIFF)
            match = ck.ckid == FOURCC_RIFF && ck.fccType == wantType;
        else if (wFlags & MMIO_FINDLIST)
            match = ck.ckid == FOURCC_LIST && ck.fccType == wantType;
        if (match)
        {
            *lpck = ck;
            return MMSYSERR_NOERROR;
        }
        const int64_t next = dataOffset + ck.cksize + (ck.cksize & 1);
        if (next > end)
            return MMIOERR_CHUNKNOTFOUND;
        SeekTo(*m, next);
    }
}

MMRESULT mmioAscend(HMMIO hmmio, LPMMCKINFO lpck, UINT)
{
    MmioCall m(hmmio);
    if (!m)
        return MMSYSERR_INVALHANDLE;
    if (!lpck)
        return MMSYSERR_INVALPARAM;
    const int64_t dataOffset = lpck->dwDataOffset;
    if (lpck->dwFlags & MMIO_DIRTY)
    {
        const int64_t size = m->position - dataOffset;
        if (size < 0 || size > UINT32_MAX || dataOffset < 4)
            return MMIOERR_CANNOTWRITE;
        if (static_cast<DWORD>(size) != lpck->cksize)
        {
            unsigned char bytes[4];
            StoreLittleEndian(bytes, static_cast<DWORD>(size));
            SeekTo(*m, dataOffset - 4);
            if (WriteBytes(*m, reinterpret_cast<const char*>(bytes), 4) != 4)
                return MMIOERR_CANNOTWRITE;
            lpck->cksize = static_cast<DWORD>(size);
        }
        SeekTo(*m, dataOffset + size);
        if (size & 1)
        {
            const char pad = 0;
            if (WriteBytes(*m, &pad, 1) != 1)
                return MMIOERR_CANNOTWRITE;
        }
        lpck->dwFlags &= ~MMIO_DIRTY;
        return MMSYSERR_NOERROR;
    }
    // A file we only read cannot grow: a chunk that ends behind its end is a lie. A missing
    // final pad byte is common and accepted.
    if (!m->canWrite && dataOffset + lpck->cksize > FileSizeOf(*m))
        return MMIOERR_CANNOTSEEK;
    SeekTo(*m, dataOffset + lpck->cksize + (lpck->cksize & 1));
    return MMSYSERR_NOERROR;
}

MMRESULT mmioCreateChunk(HMMIO hmmio, LPMMCKINFO lpck, UINT wFlags)
{
    MmioCall m(hmmio);
    if (!m)
        return MMSYSERR_INVALHANDLE;
    if (!lpck)
        return MMSYSERR_INVALPARAM;
    if (wFlags & MMIO_CREATERIFF)
        lpck->ckid = FOURCC_RIFF;
    else if (wFlags & MMIO_CREATELIST)
        lpck->ckid = FOURCC_LIST;
    const bool container = lpck->ckid == FOURCC_RIFF || lpck->ckid == FOURCC_LIST;
    const int64_t at = m->position;
    if (at + 8 > UINT32_MAX)
        return MMIOERR_CANNOTSEEK;
    unsigned char header[12];
    StoreLittleEndian(header, lpck->ckid);
    StoreLittleEndian(header + 4, lpck->cksize);
    StoreLittleEndian(header + 8, lpck->fccType);
    const int64_t n = container ? 12 : 8;
    if (WriteBytes(*m, reinterpret_cast<const char*>(header), n) != n)
    {
        SeekTo(*m, at);
        return MMIOERR_CANNOTWRITE;
    }
    lpck->dwDataOffset = static_cast<DWORD>(at + 8);
    lpck->dwFlags = MMIO_DIRTY;
    return MMSYSERR_NOERROR;
}
