// The RIFF file that effect settings are read from and written into: the project file through
// the multimedia file layer, or bytes in memory (a chunk the project reader holds already, a
// settings block being built). The calls keep the multimedia layer's meaning: a chunk is
// found from the current position inside its parent, ascending moves behind it (and, for a
// chunk being written, puts its size and pad byte in place), positions are the file's.
//
// The settings operations of IAudioEffect take an EffectRiffFile* as their file.
//
// Threads: one file is used by one thread at a time (the user interface).
#pragma once

#include "platform/files/Mmio.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class EffectRiffFile
{
public:
    virtual ~EffectRiffFile() = default;
    // The next chunk from the current position, inside `parent` when given (mmioDescend
    // without search flags). MMSYSERR_NOERROR or MMIOERR_CHUNKNOTFOUND.
    virtual MMRESULT Descend(MMCKINFO* chunk, const MMCKINFO* parent) = 0;
    // Behind the chunk and its pad byte; a chunk being written (MMIO_DIRTY) gets its size.
    virtual MMRESULT Ascend(MMCKINFO* chunk) = 0;
    // A chunk header at the current position (MMIO_CREATELIST for a list with chunk->fccType).
    virtual MMRESULT CreateChunk(MMCKINFO* chunk, UINT flags) = 0;
    // Bytes read (0 at the end) or -1.
    virtual LONG Read(void* data, LONG bytes) = 0;
    // Bytes written or -1.
    virtual LONG Write(const void* data, LONG bytes) = 0;
    // The new position, or -1.
    virtual LONG Seek(LONG position) = 0;
};

// The project file (or any file) open through the multimedia layer; the handle stays the
// caller's.
class MmioRiffFile final : public EffectRiffFile
{
public:
    explicit MmioRiffFile(HMMIO file) : file_(file) {}
    MMRESULT Descend(MMCKINFO* chunk, const MMCKINFO* parent) override;
    MMRESULT Ascend(MMCKINFO* chunk) override;
    MMRESULT CreateChunk(MMCKINFO* chunk, UINT flags) override;
    LONG Read(void* data, LONG bytes) override;
    LONG Write(const void* data, LONG bytes) override;
    LONG Seek(LONG position) override;

private:
    HMMIO file_;
};

// Bytes in memory. A reader over a caller's bytes (they must outlive it), or, built without
// bytes, a growing file that Bytes() hands back.
class MemoryRiffFile final : public EffectRiffFile
{
public:
    MemoryRiffFile() = default;
    MemoryRiffFile(const void* data, size_t size);
    MMRESULT Descend(MMCKINFO* chunk, const MMCKINFO* parent) override;
    MMRESULT Ascend(MMCKINFO* chunk) override;
    MMRESULT CreateChunk(MMCKINFO* chunk, UINT flags) override;
    LONG Read(void* data, LONG bytes) override;
    LONG Write(const void* data, LONG bytes) override;
    LONG Seek(LONG position) override;

    // What a growing file holds.
    const std::vector<uint8_t>& Bytes() const { return own_; }
    std::vector<uint8_t> TakeBytes() { return std::move(own_); }
    size_t Size() const { return data_ != nullptr ? size_ : own_.size(); }
    // The chunk record of a list whose data (its form type first) is the whole of this
    // reader's bytes: what the project reader hands over for a LIST it holds in memory.
    MMCKINFO WholeList();

private:
    const uint8_t* Base() const { return data_ != nullptr ? data_ : own_.data(); }

    const uint8_t* data_ = nullptr; // a reader's bytes
    size_t size_ = 0;
    std::vector<uint8_t> own_;      // a growing file's bytes
    size_t position_ = 0;
};

// A list's contents (form type first, as the project reader keeps them) and a chunk's data as
// they stand in the file: cksize bytes from the chunk's data offset.
bool ReadRiffChunkBytes(EffectRiffFile& file, const MMCKINFO& chunk, std::vector<uint8_t>& bytes);
