#include "effects/EffectRiff.h"

#include <algorithm>
#include <cstring>

namespace effectriff_detail
{
DWORD LittleEndianWord(const uint8_t* p)
{
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
           (static_cast<DWORD>(p[3]) << 24);
}

void StoreWord(uint8_t* p, DWORD v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// Files above this size are not settings: positions stay LONG-sized.
constexpr size_t kMaxRiffBytes = 0x7FFFFFF0;
} // namespace effectriff_detail

using effectriff_detail::LittleEndianWord;
using effectriff_detail::StoreWord;

MMRESULT MmioRiffFile::Descend(MMCKINFO* chunk, const MMCKINFO* parent)
{
    return mmioDescend(file_, chunk, parent, 0);
}

MMRESULT MmioRiffFile::Ascend(MMCKINFO* chunk)
{
    return mmioAscend(file_, chunk, 0);
}

MMRESULT MmioRiffFile::CreateChunk(MMCKINFO* chunk, UINT flags)
{
    return mmioCreateChunk(file_, chunk, flags);
}

LONG MmioRiffFile::Read(void* data, LONG bytes)
{
    return mmioRead(file_, static_cast<HPSTR>(data), bytes);
}

LONG MmioRiffFile::Write(const void* data, LONG bytes)
{
    return mmioWrite(file_, static_cast<const char*>(data), bytes);
}

LONG MmioRiffFile::Seek(LONG position)
{
    return mmioSeek(file_, position, SEEK_SET);
}

MemoryRiffFile::MemoryRiffFile(const void* data, size_t size)
    : data_(static_cast<const uint8_t*>(data)), size_(std::min(size, effectriff_detail::kMaxRiffBytes))
{
    if (data_ == nullptr)
        size_ = 0;
}

MMCKINFO MemoryRiffFile::WholeList()
{
    MMCKINFO list{};
    list.ckid = FOURCC_LIST;
    list.cksize = static_cast<DWORD>(Size());
    if (Size() >= 4)
        list.fccType = LittleEndianWord(Base());
    list.dwDataOffset = 0;
    Seek(4);
    return list;
}

MMRESULT MemoryRiffFile::Descend(MMCKINFO* chunk, const MMCKINFO* parent)
{
    if (chunk == nullptr)
        return MMSYSERR_INVALPARAM;
    const size_t size = Size();
    const size_t end = parent != nullptr ? std::min<size_t>(size, size_t{parent->dwDataOffset} + parent->cksize) : size;
    const size_t at = position_;
    if (at + 8 > end)
        return MMIOERR_CHUNKNOTFOUND;
    MMCKINFO found{};
    found.ckid = LittleEndianWord(Base() + at);
    found.cksize = LittleEndianWord(Base() + at + 4);
    found.dwDataOffset = static_cast<DWORD>(at + 8);
    size_t next = at + 8;
    if (found.ckid == FOURCC_RIFF || found.ckid == FOURCC_LIST)
    {
        if (at + 12 > end)
            return MMIOERR_CHUNKNOTFOUND;
        found.fccType = LittleEndianWord(Base() + at + 8);
        next = at + 12;
    }
    *chunk = found;
    position_ = next;
    return MMSYSERR_NOERROR;
}

MMRESULT MemoryRiffFile::Ascend(MMCKINFO* chunk)
{
    if (chunk == nullptr)
        return MMSYSERR_INVALPARAM;
    const size_t dataOffset = chunk->dwDataOffset;
    if (chunk->dwFlags & MMIO_DIRTY)
    {
        if (data_ != nullptr || position_ < dataOffset || dataOffset < 4)
            return MMIOERR_CANNOTWRITE;
        const size_t size = position_ - dataOffset;
        if (size > effectriff_detail::kMaxRiffBytes)
            return MMIOERR_CANNOTWRITE;
        StoreWord(own_.data() + dataOffset - 4, static_cast<DWORD>(size));
        chunk->cksize = static_cast<DWORD>(size);
        if (size & 1)
        {
            const uint8_t pad = 0;
            if (Write(&pad, 1) != 1)
                return MMIOERR_CANNOTWRITE;
        }
        chunk->dwFlags &= ~MMIO_DIRTY;
        return MMSYSERR_NOERROR;
    }
    // A chunk that ends behind the bytes is a lie (a missing last pad byte is accepted).
    const size_t end = dataOffset + chunk->cksize;
    if (end > Size())
        return MMIOERR_CANNOTSEEK;
    position_ = std::min(end + (chunk->cksize & 1), Size());
    return MMSYSERR_NOERROR;
}

MMRESULT MemoryRiffFile::CreateChunk(MMCKINFO* chunk, UINT flags)
{
    if (chunk == nullptr)
        return MMSYSERR_INVALPARAM;
    if (data_ != nullptr)
        return MMIOERR_CANNOTWRITE;
    if (flags & MMIO_CREATERIFF)
        chunk->ckid = FOURCC_RIFF;
    else if (flags & MMIO_CREATELIST)
        chunk->ckid = FOURCC_LIST;
    const bool container = chunk->ckid == FOURCC_RIFF || chunk->ckid == FOURCC_LIST;
    uint8_t header[12];
    StoreWord(header, chunk->ckid);
    StoreWord(header + 4, chunk->cksize);
    StoreWord(header + 8, chunk->fccType);
    const size_t at = position_;
    const LONG n = container ? 12 : 8;
    if (Write(header, n) != n)
        return MMIOERR_CANNOTWRITE;
    chunk->dwDataOffset = static_cast<DWORD>(at + 8);
    chunk->dwFlags = MMIO_DIRTY;
    return MMSYSERR_NOERROR;
}

LONG MemoryRiffFile::Read(void* data, LONG bytes)
{
    if (bytes < 0 || (data == nullptr && bytes > 0))
        return -1;
    const size_t size = Size();
    const size_t n = position_ >= size ? 0 : std::min<size_t>(static_cast<size_t>(bytes), size - position_);
    if (n > 0)
        std::memcpy(data, Base() + position_, n);
    position_ += n;
    return static_cast<LONG>(n);
}

LONG MemoryRiffFile::Write(const void* data, LONG bytes)
{
    if (data_ != nullptr || bytes < 0 || (data == nullptr && bytes > 0))
        return -1;
    const size_t end = position_ + static_cast<size_t>(bytes);
    if (end > effectriff_detail::kMaxRiffBytes)
        return -1;
    if (end > own_.size())
        own_.resize(end);
    if (bytes > 0)
        std::memcpy(own_.data() + position_, data, static_cast<size_t>(bytes));
    position_ = end;
    return bytes;
}

LONG MemoryRiffFile::Seek(LONG position)
{
    if (position < 0)
        return -1;
    position_ = static_cast<size_t>(position);
    return position;
}

bool ReadRiffChunkBytes(EffectRiffFile& file, const MMCKINFO& chunk, std::vector<uint8_t>& bytes)
{
    if (chunk.cksize > effectriff_detail::kMaxRiffBytes ||
        file.Seek(static_cast<LONG>(chunk.dwDataOffset)) != static_cast<LONG>(chunk.dwDataOffset))
        return false;
    bytes.resize(chunk.cksize);
    return chunk.cksize == 0 || file.Read(bytes.data(), static_cast<LONG>(chunk.cksize)) == static_cast<LONG>(chunk.cksize);
}
