// Data buffers of the base effect: named byte blocks for settings that are no single number
// (curves, noise prints, display data), with initial contents, a shadow block and a use count.
#include "effects/AudioEffect.h"

#include <algorithm>
#include <cstring>

CAEDataBuffer::~CAEDataBuffer()
{
    FreeEffectMemory(data, size);
    FreeEffectMemory(shadow, shadowSize);
}

namespace effectdata_detail
{
// A block of newSize bytes keeping as much of the old contents as fit (zero-filled beyond);
// false (and the old block kept) when no memory is left.
bool ResizeBlock(uint8_t*& block, int32_t& size, int32_t newSize, bool keep, bool zero)
{
    uint8_t* fresh = newSize > 0 ? static_cast<uint8_t*>(AllocEffectMemory(newSize, zero)) : nullptr;
    if (newSize > 0 && fresh == nullptr)
        return false;
    if (keep && block != nullptr && fresh != nullptr)
        std::memcpy(fresh, block, static_cast<size_t>(std::min(size, newSize)));
    FreeEffectMemory(block, size);
    block = fresh;
    size = newSize;
    return true;
}

// Lowers a use count taken by a lookup when the operation is done.
struct DataBufferUse
{
    CAEDataBuffer* buffer;
    ~DataBufferUse()
    {
        if (buffer != nullptr)
            buffer->useCount.fetch_sub(1);
    }
};
} // namespace effectdata_detail

using effectdata_detail::DataBufferUse;
using effectdata_detail::ResizeBlock;

CAEDataBuffer* CAudioEffect::AddDataBuffer(int32_t id, const char* name, int32_t type, int32_t size,
                                           int32_t elementSize, const void* initial, int32_t initialSize,
                                           uint32_t flags)
{
    auto* buffer = new CAEDataBuffer();
    buffer->id = id;
    std::strncpy(buffer->name, name != nullptr ? name : "", sizeof buffer->name - 1);
    buffer->type = type;
    buffer->flags = flags;
    buffer->elementSize = elementSize;
    if (initial != nullptr && initialSize > 0)
        buffer->initial.assign(static_cast<const uint8_t*>(initial), static_cast<const uint8_t*>(initial) + initialSize);
    if (size > 0 && !ResizeBlock(buffer->data, buffer->size, size, false, true))
    {
        delete buffer;
        return nullptr;
    }
    if (buffer->data != nullptr && !buffer->initial.empty())
        std::memcpy(buffer->data, buffer->initial.data(), std::min(buffer->initial.size(), static_cast<size_t>(size)));
    std::lock_guard<std::recursive_mutex> hold(dataLock_);
    if (!dataBuffers_)
        dataBuffers_ = std::make_unique<CMRList<CAEDataBuffer>>(true, true, true);
    dataBuffers_->AddTail(buffer);
    return buffer;
}

CAEDataBuffer* CAudioEffect::FindDataBuffer(int32_t id)
{
    std::lock_guard<std::recursive_mutex> hold(dataLock_);
    if (!dataBuffers_)
        return nullptr;
    CAEDataBuffer* found = nullptr;
    if (id == -10)
        found = dataBuffers_->GetFirst();
    else if (id == -9)
        found = dataBuffers_->GetNext();
    else if (id == -8)
        found = dataBuffers_->GetCurrent();
    else
    {
        dataBuffers_->BeginIteration(false);
        for (CAEDataBuffer* b = dataBuffers_->GetFirst(); b != nullptr; b = dataBuffers_->GetNext())
            if (b->id == id)
            {
                found = b;
                break;
            }
        dataBuffers_->EndIteration(false);
    }
    if (found != nullptr)
        found->useCount.fetch_add(1);
    return found;
}

int32_t CAudioEffect::GetDataBufferSize(int32_t id)
{
    DataBufferUse use{FindDataBuffer(id)};
    return use.buffer != nullptr ? use.buffer->size : -1;
}

int32_t CAudioEffect::GetDataBufferElementCount(int32_t id)
{
    DataBufferUse use{FindDataBuffer(id)};
    if (use.buffer == nullptr)
        return -1;
    return use.buffer->elementSize > 0 ? use.buffer->size / use.buffer->elementSize : 0;
}

int32_t CAudioEffect::GrowDataBuffer(int32_t id, int32_t bytes)
{
    std::lock_guard<std::recursive_mutex> hold(dataLock_);
    DataBufferUse use{FindDataBuffer(id)};
    if (use.buffer == nullptr)
        return -1;
    const int32_t newSize = use.buffer->size + bytes;
    if (newSize > 0)
        ResizeBlock(use.buffer->data, use.buffer->size, newSize, true, true);
    return use.buffer->size;
}

int32_t CAudioEffect::SetDataBufferString(const char* text, int32_t id, bool shadow)
{
    if (text == nullptr)
        return 0;
    {
        DataBufferUse use{FindDataBuffer(id)};
        if (use.buffer == nullptr || use.buffer->type != 8)
            return 0;
    }
    const int32_t bytes = static_cast<int32_t>(std::strlen(text)) + 1;
    return WriteDataBufferEx(id, text, bytes, 0, 1, true, shadow) == 0 ? bytes : 0;
}

int32_t CAudioEffect::GetDataBufferString(char* target, int32_t id, int32_t length)
{
    if (target == nullptr || length <= 0)
        return 0;
    std::lock_guard<std::recursive_mutex> hold(dataLock_);
    DataBufferUse use{FindDataBuffer(id)};
    if (use.buffer == nullptr || use.buffer->type != 8 || use.buffer->data == nullptr)
        return 0;
    const int32_t n = std::min(length, use.buffer->size);
    std::memcpy(target, use.buffer->data, static_cast<size_t>(n));
    target[std::min(n, length - 1)] = '\0'; // never leave the caller's text unterminated
    return n;
}

void* CAudioEffect::GetDataBuffer(int32_t id, int32_t* size, int32_t minimumBytes, int32_t* idTarget, char* name,
                                  int32_t nameLength)
{
    if (size != nullptr)
        *size = -1;
    if (idTarget != nullptr)
        *idTarget = -1;
    if (name != nullptr && nameLength > 0)
        name[0] = '\0';
    std::lock_guard<std::recursive_mutex> hold(dataLock_);
    CAEDataBuffer* b = FindDataBuffer(id); // stays counted until ReleaseDataBuffer
    if (b == nullptr)
        return nullptr;
    if (idTarget != nullptr)
        *idTarget = b->id;
    if (name != nullptr && nameLength > 0)
    {
        std::strncpy(name, b->name, static_cast<size_t>(nameLength) - 1);
        name[nameLength - 1] = '\0';
    }
    if (b->size < minimumBytes)
    {
        const int32_t element = b->elementSize > 0 ? b->elementSize : 1;
        const int32_t wanted = (minimumBytes / element) * element;
        if (wanted > b->size)
            ResizeBlock(b->data, b->size, wanted, true, true);
    }
    if (b->size < minimumBytes)
    {
        b->useCount.fetch_sub(1);
        return nullptr;
    }
    if (size != nullptr)
        *size = b->size;
    return b->data;
}

int32_t CAudioEffect::ReleaseDataBuffer(int32_t id)
{
    CAEDataBuffer* b = FindDataBuffer(id);
    if (b == nullptr)
        return AE_ERR_FAILED;
    b->useCount.fetch_sub(2); // this lookup's and GetDataBuffer's
    return 0;
}

int32_t CAudioEffect::WriteDataBufferEx(int32_t id, const void* data, int32_t bytes, int32_t offset, int32_t stride,
                                        bool exact, bool shadow)
{
    std::lock_guard<std::recursive_mutex> hold(dataLock_);
    DataBufferUse use{FindDataBuffer(id)};
    if (use.buffer == nullptr)
        return bytes > 0 ? AE_ERR_FAILED : 0;
    if (data == nullptr || bytes <= 0)
        return bytes > 0 ? AE_ERR_FAILED : 0;
    const int64_t start64 = offset > 0 ? static_cast<int64_t>(offset) * std::max(stride, 1) : 0;
    const int64_t needed64 = bytes + start64;
    if (needed64 > INT32_MAX)
        return AE_ERR_FAILED;
    const int32_t start = static_cast<int32_t>(start64);
    const int32_t needed = static_cast<int32_t>(needed64);
    uint8_t*& block = shadow ? use.buffer->shadow : use.buffer->data;
    int32_t& blockSize = shadow ? use.buffer->shadowSize : use.buffer->size;
    if (shadow && block == nullptr)
    {
        if (!ResizeBlock(block, blockSize, needed, false, true))
            return AE_ERR_FAILED;
    }
    else if ((exact && blockSize != needed) || blockSize < needed)
    {
        // The data block keeps its contents; a shadow block starts over.
        if (!ResizeBlock(block, blockSize, needed, !shadow, !shadow))
            return AE_ERR_FAILED;
    }
    const int32_t n = std::max(0, std::min({blockSize - start, needed, bytes}));
    if (n > 0)
        std::memcpy(block + start, data, static_cast<size_t>(n));
    return n == bytes ? 0 : AE_ERR_FAILED;
}

bool CAudioEffect::TestDataBufferFlags(int32_t id, uint32_t bits)
{
    DataBufferUse use{FindDataBuffer(id)};
    return use.buffer != nullptr && (use.buffer->flags & bits) == bits;
}

void CAudioEffect::ClearDataBuffers()
{
    std::lock_guard<std::recursive_mutex> hold(dataLock_);
    if (!dataBuffers_)
        return;
    dataBuffers_->BeginIteration(false);
    for (CAEDataBuffer* b = dataBuffers_->GetFirst(); b != nullptr; b = dataBuffers_->GetNext())
    {
        if (b->data == nullptr)
            continue;
        std::memset(b->data, 0, static_cast<size_t>(b->size));
        if (!b->initial.empty())
            std::memcpy(b->data, b->initial.data(), std::min(b->initial.size(), static_cast<size_t>(b->size)));
    }
    dataBuffers_->EndIteration(false);
}

void* CAudioEffect::LockDisplayData(bool exclusive)
{
    if (displayHolders_.fetch_add(1) > 0 && exclusive)
    {
        displayHolders_.fetch_sub(1);
        return nullptr;
    }
    CAEDataBuffer* b = FindDataBuffer(kDisplayDataBufferId);
    if (b == nullptr || b->data == nullptr ||
        b->size < kDisplayRecordBackPointer + static_cast<int32_t>(sizeof(CAEDataBuffer*)))
    {
        if (b != nullptr)
            b->useCount.fetch_sub(1);
        displayHolders_.fetch_sub(1);
        return nullptr;
    }
    std::memcpy(b->data + kDisplayRecordBackPointer, &b, sizeof b);
    return b->data;
}

void CAudioEffect::UnlockDisplayData(void* record)
{
    if (record == nullptr)
        return;
    CAEDataBuffer* b = nullptr;
    std::memcpy(&b, static_cast<uint8_t*>(record) + kDisplayRecordBackPointer, sizeof b);
    if (b != nullptr)
        b->useCount.fetch_sub(1);
    displayHolders_.fetch_sub(1);
}

bool CAudioEffect::ResetDisplayData()
{
    std::lock_guard<std::recursive_mutex> hold(dataLock_);
    DataBufferUse use{FindDataBuffer(kDisplayDataBufferId)};
    CAEDataBuffer* b = use.buffer;
    if (b == nullptr)
        return false;
    if (b->data != nullptr)
    {
        std::memset(b->data, 0, static_cast<size_t>(b->size));
        if (!b->initial.empty())
            std::memcpy(b->data, b->initial.data(), std::min(b->initial.size(), static_cast<size_t>(b->size)));
        if (b->size >= kDisplayRecordBackPointer + static_cast<int32_t>(sizeof b))
            std::memcpy(b->data + kDisplayRecordBackPointer, &b, sizeof b);
    }
    return true;
}

int32_t CAudioEffect::CopyDataBuffersFrom(IAudioEffect* source, int32_t id)
{
    if (source == nullptr)
        return AE_ERR_FAILED;
    if (source == this)
        return 0;
    source->LockDataBuffers();
    std::lock_guard<std::recursive_mutex> hold(dataLock_);
    std::vector<int32_t> ids;
    if (dataBuffers_)
    {
        dataBuffers_->BeginIteration(false);
        for (CAEDataBuffer* b = dataBuffers_->GetFirst(); b != nullptr; b = dataBuffers_->GetNext())
            if (id < 0 || b->id == id)
                ids.push_back(b->id);
        dataBuffers_->EndIteration(false);
    }
    for (int32_t bufferId : ids)
    {
        int32_t size = 0;
        void* data = source->GetDataBuffer(bufferId, &size, 0, nullptr, nullptr, 0);
        if (data == nullptr)
            continue;
        WriteDataBufferEx(bufferId, data, size, 0, 1, true, false);
        source->ReleaseDataBuffer(bufferId);
        if (id >= 0)
            break;
    }
    source->UnlockDataBuffers();
    return 0;
}

int32_t CAudioEffect::ExportDataBuffers(IAudioEffect* target)
{
    if (target == nullptr)
        return AE_ERR_FAILED;
    std::lock_guard<std::recursive_mutex> hold(dataLock_);
    if (!dataBuffers_)
        return 0;
    dataBuffers_->BeginIteration(false);
    for (CAEDataBuffer* b = dataBuffers_->GetFirst(); b != nullptr; b = dataBuffers_->GetNext())
        if (b->data != nullptr)
            target->WriteDataBuffer(b->id, b->data, b->size, false);
    dataBuffers_->EndIteration(false);
    return 0;
}
