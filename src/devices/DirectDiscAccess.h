// Direct disc access: sample files are read and written in long runs, so the program goes
// around the system's page cache where the file system allows it.
//
// - UnbufferedFile: one file opened with O_DIRECT (transfers at the file's direct-I/O
//   alignment, from aligned memory), falling back to a buffered descriptor where the file
//   system refuses O_DIRECT. The disk streaming cache reads through it and the record cache
//   writes its aligned runs through it (OpenTrackSpeedHandle).
// - GetSectorSize: the direct-I/O alignment of a file's file system (statx, else the block
//   device's logical block size), cached per device.
// - CDirectDiscAccess: an unbuffered reader and writer of one file each that gathers writes
//   into a sector-aligned buffer; only unaligned heads and the last partial buffer take the
//   buffered descriptor.
// - CopySampleBlockForward / CopySampleBlockBackward: moves of sample data inside or between
//   sample files in 4 MiB steps (destructive edits of wave projects).
//
// Threads: an UnbufferedFile or CDirectDiscAccess belongs to one thread at a time (the
// cache thread, or the main thread for the block moves). The sector-size cache may be read
// and filled by any thread. Nothing here is for real-time threads.
#pragma once

#include <cstdint>

struct SampleInfo;

namespace halmora
{
// Buffers for direct transfers are aligned to this (a page: every device alignment divides it).
constexpr int32_t kDirectBufferAlignment = 4096;
void* AllocateAlignedBuffer(int64_t bytes);
void FreeAlignedBuffer(void* buffer);

class UnbufferedFile
{
public:
    UnbufferedFile() = default;
    UnbufferedFile(const UnbufferedFile&) = delete;
    UnbufferedFile& operator=(const UnbufferedFile&) = delete;
    ~UnbufferedFile() { Close(); }

    enum Access
    {
        kRead = 1,
        kWrite = 2,
        kReadWrite = 3,
    };
    // Opens an existing file (or creates it with `create`). direct: try O_DIRECT first (a file
    // system that refuses it gives a buffered descriptor). False when nothing opened.
    bool Open(const char* path, int32_t access, bool create, bool direct);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    bool IsDirect() const { return direct_; }
    bool IsWritable() const { return (access_ & kWrite) != 0; }
    // The alignment a direct transfer needs of its position and length (the sector size).
    int32_t Alignment() const { return alignment_; }
    const char* Path() const { return path_; }

    // Bytes transferred, or -1 on an error. Direct transfers need a position and length that
    // are multiples of Alignment() and a buffer aligned to kDirectBufferAlignment; a transfer
    // the device refuses for its alignment turns the file buffered for good and is retried.
    int64_t ReadAt(void* buffer, int64_t bytes, int64_t position);
    int64_t WriteAt(const void* buffer, int64_t bytes, int64_t position);
    // The file's size in bytes, -1 when unknown.
    int64_t Size() const;

private:
    bool Reopen(bool direct);
    int64_t Transfer(bool write, uint8_t* buffer, int64_t bytes, int64_t position);
    int fd_ = -1;
    int32_t access_ = 0;
    bool direct_ = false;
    int32_t alignment_ = 512;
    char path_[4096] = "";
};

// The direct-I/O alignment of the file system that holds `path` (or would hold it: the folder
// of a missing file); 512 when it cannot be asked. Cached per device.
int32_t GetSectorSize(const char* path);
// Forgets the cached answers (tests).
void ResetSectorSizeCache();

// The handle the disk streaming cache reads from and the record cache writes aligned blocks to.
// Read-write, O_DIRECT unless the setting "OldTrackspeedFileOpen" is off and the file lies on a
// network file system; without write access (and none required) read-only. A file that opens
// only buffered counts the diagnostic message "TrackSpeed UnBuffered Handles open failed".
// Null when the file cannot be opened at all. Release with CloseTrackSpeedHandle.
UnbufferedFile* OpenTrackSpeedHandle(const char* path, bool writeRequired);
void CloseTrackSpeedHandle(UnbufferedFile* handle);

class CDirectDiscAccess
{
public:
    // Commits the write buffer of bufferSize bytes (rounded up to the alignment of buffers).
    explicit CDirectDiscAccess(int32_t bufferSize);
    // Flushes, releases both buffers and closes the files.
    ~CDirectDiscAccess();
    CDirectDiscAccess(const CDirectDiscAccess&) = delete;
    CDirectDiscAccess& operator=(const CDirectDiscAccess&) = delete;

    // 1 when the unbuffered handle of the file is valid (the same path, compared without
    // regard to case, stays open).
    int32_t OpenForWrite(const char* path);
    int32_t OpenForRead(const char* path);
    // Bytes delivered. Opens path first when one is given.
    int64_t Read(void* destination, int64_t bytes, int64_t position, const char* path);
    // 1, or 0 when a full buffer fell short on both handles. Opens path first when given.
    int32_t WriteFile(const void* source, int64_t bytes, int64_t position, const char* path);
    // Writes what the write buffer holds through the buffered handle.
    void Flush();

    int32_t WriteSector() const { return m_nWriteSector; }
    int32_t ReadSector() const { return m_nReadSector; }
    // Where the last direct read of the read file began (-1 none).
    int64_t LastDirectReadPosition() const { return m_nLastDirectRead; }

private:
    void CloseWrite();
    void CloseRead();
    int32_t SectorFor(const char* path) const;
    int64_t BufferedWrite(const void* source, int64_t bytes, int64_t position, const char* step);

    UnbufferedFile m_hWriteDirect;
    UnbufferedFile m_hReadDirect;
    UnbufferedFile m_hWrite;
    UnbufferedFile m_hRead;
    char m_szWriteName[260] = "";
    char m_szReadName[260] = "";
    uint8_t* m_pWriteBuffer = nullptr;
    uint8_t* m_pReadBuffer = nullptr;
    int32_t m_nBufferSize = 0;
    int32_t m_nWriteSector = 512;
    int32_t m_nReadSector = 512;
    int64_t m_nWriteBufferPos = -1;
    int32_t m_nWriteFill = 0;
    int64_t m_nLastDirectRead = -1;
};

// Moves `frames` frames of src from srcFrame to dstFrame of dst (the same or another sample of
// the same frame size, both file-backed) in 4 MiB steps, with a status-bar progress; the
// backward move runs from the end of the block towards its start, so that a block can move to a
// later place inside its own file; into one channel of an interleaved two-channel file it keeps
// the other channel. 1 when copied (an abort by the user keeps what was copied), 0 when a
// precondition fails. Main thread.
int32_t CopySampleBlockForward(SampleInfo* src, SampleInfo* dst, int64_t srcFrame, int64_t dstFrame, int64_t frames,
                               const char* progressText, int32_t checkAbort);
int32_t CopySampleBlockBackward(SampleInfo* src, SampleInfo* dst, int64_t srcFrame, int64_t dstFrame, int64_t frames,
                                const char* progressText, int32_t checkAbort);
} // namespace halmora
