// Unbuffered files, the sector-size cache and the direct reader and writer of sample files.
#include "devices/DirectDiscAccess.h"

#include "model/base/Diagnostics.h"
#include "model/base/ModelHooks.h"
#include "model/base/SettingsTable.h"
#include "osal/LogWriter.h"
#include "platform/base/WinFormat.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace halmora
{
namespace
{
constexpr int32_t kSettingOldTrackspeedFileOpen = 74;

// File systems reached over a network: the system caches their files better than we can.
bool DirectIsNetworkFileSystem(const char* path)
{
    struct statfs fs{};
    if (statfs(path, &fs) != 0)
        return false;
    switch (static_cast<uint32_t>(fs.f_type))
    {
    case 0x6969u:     // NFS
    case 0x517Bu:     // SMB
    case 0xFF534D42u: // CIFS
    case 0xFE534D42u: // SMB2
    case 0x65735546u: // FUSE (sshfs and the like)
        return true;
    default:
        return false;
    }
}

// The logical block size of the block device behind `dev`, 0 when none is known.
int32_t DirectLogicalBlockSize(dev_t dev)
{
    char path[128];
    for (const char* form : {"/sys/dev/block/%u:%u/queue/logical_block_size",
                             "/sys/dev/block/%u:%u/../queue/logical_block_size"})
    {
        std::snprintf(path, sizeof path, form, major(dev), minor(dev));
        if (FILE* f = std::fopen(path, "r"))
        {
            int value = 0;
            const bool ok = std::fscanf(f, "%d", &value) == 1;
            std::fclose(f);
            if (ok && value > 0)
                return value;
        }
    }
    return 0;
}

// The sector sizes asked so far, one per device; entries are written once and then only read.
struct SectorCacheEntry
{
    std::atomic<uint64_t> device{0}; // device number + 1; 0 = free
    std::atomic<int32_t> size{0};
};
SectorCacheEntry g_sectorCache[64];

int32_t DirectAskSectorSize(const char* path, dev_t* deviceOut)
{
    struct statx stx{};
    if (statx(AT_FDCWD, path, 0, STATX_BASIC_STATS | STATX_DIOALIGN, &stx) != 0)
        return 0;
    *deviceOut = makedev(stx.stx_dev_major, stx.stx_dev_minor);
    if ((stx.stx_mask & STATX_DIOALIGN) && stx.stx_dio_offset_align > 0)
        return static_cast<int32_t>(std::max(stx.stx_dio_offset_align, stx.stx_dio_mem_align));
    return -1; // asked, but the file system does not say: the device decides
}
} // namespace

void* AllocateAlignedBuffer(int64_t bytes)
{
    if (bytes <= 0)
        return nullptr;
    const size_t size = (static_cast<size_t>(bytes) + kDirectBufferAlignment - 1) / kDirectBufferAlignment *
                        kDirectBufferAlignment;
    return std::aligned_alloc(kDirectBufferAlignment, size);
}

void FreeAlignedBuffer(void* buffer) { std::free(buffer); }

// ---- sector sizes ---------------------------------------------------------------------------
int32_t GetSectorSize(const char* path)
{
    if (!path || !*path)
        return 512;
    dev_t device = 0;
    int32_t asked = DirectAskSectorSize(path, &device);
    if (asked == 0)
    {
        // A file about to be made: its folder's file system.
        char folder[4096];
        std::snprintf(folder, sizeof folder, "%s", path);
        char* slash = std::strrchr(folder, '/');
        if (!slash)
            std::snprintf(folder, sizeof folder, ".");
        else if (slash == folder)
            folder[1] = '\0';
        else
            *slash = '\0';
        asked = DirectAskSectorSize(folder, &device);
        if (asked == 0)
            return 512;
    }
    const uint64_t key = static_cast<uint64_t>(device) + 1;
    for (SectorCacheEntry& e : g_sectorCache)
    {
        const uint64_t d = e.device.load(std::memory_order_acquire);
        if (d == key)
        {
            const int32_t size = e.size.load(std::memory_order_acquire);
            if (size > 0)
                return size;
            break;
        }
        if (d == 0)
            break;
    }
    int32_t size = asked > 0 ? asked : DirectLogicalBlockSize(device);
    if (size <= 0)
        size = 512;
    for (SectorCacheEntry& e : g_sectorCache)
    {
        uint64_t expected = 0;
        if (e.device.compare_exchange_strong(expected, key) || expected == key)
        {
            e.size.store(size, std::memory_order_release);
            break;
        }
    }
    return size;
}

void ResetSectorSizeCache()
{
    for (SectorCacheEntry& e : g_sectorCache)
    {
        e.size.store(0);
        e.device.store(0);
    }
}

// ---- unbuffered files -------------------------------------------------------------------------
bool UnbufferedFile::Open(const char* path, int32_t access, bool create, bool direct)
{
    Close();
    if (!path || !*path || std::strlen(path) >= sizeof path_)
        return false;
    std::snprintf(path_, sizeof path_, "%s", path);
    access_ = access;
    int flags = O_CLOEXEC | (access == kReadWrite ? O_RDWR : access == kWrite ? O_WRONLY : O_RDONLY);
    if (create)
        flags |= O_CREAT;
    if (direct)
    {
        fd_ = ::open(path, flags | O_DIRECT, 0644);
        // A file system without direct I/O answers EINVAL: buffered, then.
        if (fd_ >= 0)
            direct_ = true;
        else if (errno != EINVAL)
            return false;
    }
    if (fd_ < 0)
    {
        fd_ = ::open(path, flags, 0644);
        direct_ = false;
    }
    if (fd_ < 0)
        return false;
    alignment_ = GetSectorSize(path);
    return true;
}

bool UnbufferedFile::Reopen(bool direct)
{
    const int flags = (access_ == kReadWrite ? O_RDWR : access_ == kWrite ? O_WRONLY : O_RDONLY) | O_CLOEXEC |
                      (direct ? O_DIRECT : 0);
    const int fd = ::open(path_, flags);
    if (fd < 0)
        return false;
    ::close(fd_);
    fd_ = fd;
    direct_ = direct;
    return true;
}

void UnbufferedFile::Close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    direct_ = false;
}

int64_t UnbufferedFile::Transfer(bool write, uint8_t* buffer, int64_t bytes, int64_t position)
{
    if (fd_ < 0 || bytes < 0 || position < 0 || (write && !(access_ & kWrite)))
        return -1;
    int64_t done = 0;
    while (done < bytes)
    {
        const size_t want = static_cast<size_t>(bytes - done);
        const ssize_t n = write ? ::pwrite(fd_, buffer + done, want, position + done)
                                : ::pread(fd_, buffer + done, want, position + done);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            // The device wants another alignment than we were told: buffered from now on.
            if (errno == EINVAL && direct_ && Reopen(false))
                continue;
            return done > 0 ? done : -1;
        }
        if (n == 0)
            break;
        done += n;
        // A direct read that ends inside the file's last sector ends there.
        if (!write && direct_ && n % alignment_ != 0)
            break;
    }
    return done;
}

int64_t UnbufferedFile::ReadAt(void* buffer, int64_t bytes, int64_t position)
{
    return Transfer(false, static_cast<uint8_t*>(buffer), bytes, position);
}

int64_t UnbufferedFile::WriteAt(const void* buffer, int64_t bytes, int64_t position)
{
    return Transfer(true, static_cast<uint8_t*>(const_cast<void*>(buffer)), bytes, position);
}

int64_t UnbufferedFile::Size() const
{
    struct stat st{};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0)
        return -1;
    return st.st_size;
}

UnbufferedFile* OpenTrackSpeedHandle(const char* path, bool writeRequired)
{
    if (!path || !*path)
        return nullptr;
    const bool old = halmora::model::Hooks().factorSetting(kSettingOldTrackspeedFileOpen) != 0;
    const bool direct = old || !DirectIsNetworkFileSystem(path);
    auto* file = new UnbufferedFile;
    bool ok = file->Open(path, UnbufferedFile::kReadWrite, false, direct);
    if (!ok && !writeRequired)
        ok = file->Open(path, UnbufferedFile::kRead, false, direct);
    if (ok && direct && !file->IsDirect())
        halmora::model::CountDiagnosticMessage("TrackSpeed UnBuffered Handles open failed");
    if (!ok)
    {
        delete file;
        return nullptr;
    }
    return file;
}

void CloseTrackSpeedHandle(UnbufferedFile* handle) { delete handle; }

// ---- CDirectDiscAccess --------------------------------------------------------------------------
CDirectDiscAccess::CDirectDiscAccess(int32_t bufferSize)
{
    const int32_t size = std::max(bufferSize, kDirectBufferAlignment);
    m_nBufferSize = (size + kDirectBufferAlignment - 1) / kDirectBufferAlignment * kDirectBufferAlignment;
    m_pWriteBuffer = static_cast<uint8_t*>(AllocateAlignedBuffer(m_nBufferSize));
}

CDirectDiscAccess::~CDirectDiscAccess()
{
    Flush();
    FreeAlignedBuffer(m_pWriteBuffer);
    FreeAlignedBuffer(m_pReadBuffer);
}

int32_t CDirectDiscAccess::SectorFor(const char* path) const
{
    const int32_t s = GetSectorSize(path);
    return s < 32 || s > m_nBufferSize / 4 ? 512 : s;
}

void CDirectDiscAccess::CloseWrite()
{
    Flush();
    m_hWriteDirect.Close();
    m_hWrite.Close();
    m_szWriteName[0] = '\0';
}

void CDirectDiscAccess::CloseRead()
{
    m_hReadDirect.Close();
    m_hRead.Close();
    m_szReadName[0] = '\0';
}

int32_t CDirectDiscAccess::OpenForWrite(const char* path)
{
    if (!path || !*path)
        return 0;
    if (m_szWriteName[0] && strcasecmp(m_szWriteName, path) == 0)
        return 1;
    CloseWrite();
    std::snprintf(m_szWriteName, sizeof m_szWriteName, "%s", path);
    if (!m_hWriteDirect.Open(path, UnbufferedFile::kReadWrite, true, true))
        m_hWriteDirect.Open(path, UnbufferedFile::kWrite, true, true);
    if (!m_hWriteDirect.IsDirect())
        m_hWriteDirect.Close();
    m_hWrite.Open(path, UnbufferedFile::kReadWrite, true, false);
    m_nWriteSector = SectorFor(path);
    m_nWriteBufferPos = 0;
    m_nWriteFill = 0;
    return m_hWriteDirect.IsOpen() ? 1 : 0;
}

int32_t CDirectDiscAccess::OpenForRead(const char* path)
{
    if (!path || !*path)
        return 0;
    if (!m_pReadBuffer)
        m_pReadBuffer = static_cast<uint8_t*>(AllocateAlignedBuffer(m_nBufferSize));
    if (m_szReadName[0] && strcasecmp(m_szReadName, path) == 0)
        return m_hReadDirect.IsOpen() ? 1 : 0;
    CloseRead();
    std::snprintf(m_szReadName, sizeof m_szReadName, "%s", path);
    m_hReadDirect.Open(path, UnbufferedFile::kRead, false, true);
    if (!m_hReadDirect.IsDirect())
        m_hReadDirect.Close();
    m_hRead.Open(path, UnbufferedFile::kRead, false, false);
    m_nReadSector = SectorFor(path);
    return m_hReadDirect.IsOpen() ? 1 : 0;
}

int64_t CDirectDiscAccess::Read(void* destination, int64_t bytes, int64_t position, const char* path)
{
    if (path)
        OpenForRead(path);
    if (!destination || bytes <= 0 || position < 0)
        return 0;
    auto* out = static_cast<uint8_t*>(destination);
    if (m_pReadBuffer && m_hReadDirect.IsOpen())
    {
        const int64_t sector = m_nReadSector;
        int64_t delivered = 0;
        while (delivered < bytes)
        {
            const int64_t want = position + delivered;
            const int64_t start = want / sector * sector;
            const int64_t skip = want - start;
            const int64_t end = (position + bytes + sector - 1) / sector * sector;
            const int64_t run = std::min<int64_t>(end - start, m_nBufferSize);
            m_nLastDirectRead = start;
            const int64_t got = m_hReadDirect.ReadAt(m_pReadBuffer, run, start);
            if (got <= skip)
                break;
            const int64_t n = std::min(got - skip, bytes - delivered);
            std::memcpy(out + delivered, m_pReadBuffer + skip, static_cast<size_t>(n));
            delivered += n;
            if (got < run)
                break;
        }
        return delivered;
    }
    const int64_t got = m_hRead.ReadAt(out, bytes, position);
    return got > 0 ? got : 0;
}

int64_t CDirectDiscAccess::BufferedWrite(const void* source, int64_t bytes, int64_t position, const char* step)
{
    const int64_t written = m_hWrite.WriteAt(source, bytes, position);
    if (written != bytes && step)
    {
        char line[512];
        halmora::Format(line, sizeof line, "CDirectDiscAccess::%s Error %d  FilePos 0x%08x  Bytes 0x%08x  %s", step,
                        errno, static_cast<uint32_t>(position), static_cast<uint32_t>(bytes), m_szWriteName);
        WriteLogFile(line, 0);
    }
    return written;
}

int32_t CDirectDiscAccess::WriteFile(const void* source, int64_t bytes, int64_t position, const char* path)
{
    if (path)
        OpenForWrite(path);
    if (!source || bytes <= 0 || position < 0)
        return bytes == 0 ? 1 : 0;
    const auto* in = static_cast<const uint8_t*>(source);
    if (!m_pWriteBuffer || !m_hWriteDirect.IsOpen())
        return BufferedWrite(in, bytes, position, "WriteFile3") == bytes ? 1 : 0;

    const int64_t sector = m_nWriteSector;
    if (position != m_nWriteBufferPos + m_nWriteFill)
    {
        Flush();
        // The head up to the next sector boundary goes through the buffered handle (a whole
        // sector when the position is aligned), so that the buffer starts on a boundary.
        const int64_t boundary = position / sector * sector + sector;
        const int64_t head = std::min(boundary - position, bytes);
        BufferedWrite(in, head, position, "WriteFile4");
        m_nWriteBufferPos = boundary;
        m_nWriteFill = 0;
        in += head;
        bytes -= head;
    }
    while (bytes > 0)
    {
        const int64_t n = std::min<int64_t>(bytes, m_nBufferSize - m_nWriteFill);
        std::memcpy(m_pWriteBuffer + m_nWriteFill, in, static_cast<size_t>(n));
        m_nWriteFill += static_cast<int32_t>(n);
        in += n;
        bytes -= n;
        if (m_nWriteFill < m_nBufferSize)
            break;
        const int64_t written = m_hWriteDirect.WriteAt(m_pWriteBuffer, m_nBufferSize, m_nWriteBufferPos);
        if (written != m_nBufferSize)
        {
            char line[512];
            halmora::Format(line, sizeof line, "CDirectDiscAccess::WriteFile1 Error %d  FilePos 0x%08x  Bytes 0x%08x  %s",
                            errno, static_cast<uint32_t>(m_nWriteBufferPos), static_cast<uint32_t>(m_nBufferSize),
                            m_szWriteName);
            WriteLogFile(line, 0);
            if (BufferedWrite(m_pWriteBuffer, m_nBufferSize, m_nWriteBufferPos, "WriteFile2") != m_nBufferSize)
                return 0;
        }
        m_nWriteBufferPos += m_nBufferSize;
        m_nWriteFill = 0;
    }
    return 1;
}

void CDirectDiscAccess::Flush()
{
    if (m_nWriteFill <= 0)
        return;
    BufferedWrite(m_pWriteBuffer, m_nWriteFill, m_nWriteBufferPos, nullptr);
    m_nWriteBufferPos += m_nWriteFill;
    m_nWriteFill = 0;
}
} // namespace halmora
