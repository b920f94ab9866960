#include "playback/SampleSourceReader.h"

#include "model/records/PlayListEntry.h"
#include "model/records/SampleInfo.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace halmora
{
int32_t SampleSourceReader::Open(SampleInfo* sample)
{
    Close();
    if (!sample || sample->si_Length < 1)
        return 0;
    pointer_ = CreateVPointer(sample, 0, VP_READ, sample->si_ValueSize, __FILE__, __LINE__, 1, &storage_);
    if (!pointer_)
        return 0;
    sample_ = sample;
    nextValue_ = 0;
    return 1;
}

void SampleSourceReader::Close()
{
    if (pointer_)
        FreeVPointer(pointer_, __FILE__, __LINE__);
    pointer_ = nullptr;
    sample_ = nullptr;
    nextValue_ = -1;
}

int32_t SampleSourceReader::Channels() const
{
    return sample_ && sample_->si_Channels == 2 ? 2 : 1;
}

int64_t SampleSourceReader::LengthFrames() const
{
    return sample_ ? sample_->si_Length / Channels() : 0;
}

int32_t SampleSourceReader::Read(int64_t position, int32_t frames, float* destination)
{
    if (frames < 1)
        return 1;
    if (!destination)
        return 0;
    const int32_t c = Channels();
    std::memset(destination, 0, sizeof(float) * static_cast<size_t>(frames) * c);
    if (!pointer_)
        return 0;
    const int64_t length = LengthFrames();
    const int64_t first = std::max<int64_t>(position, 0);
    const int64_t end = std::min<int64_t>(position + frames, length);
    if (first >= end)
        return 1;
    const int64_t value = first * c;
    // MovePointer finds the block from the block list; a read that follows the last one steps on.
    if (value != nextValue_ && !MovePointer(pointer_, value))
    {
        nextValue_ = -1;
        return 0;
    }
    float* out = destination + (first - position) * c;
    const int64_t count = (end - first) * c;
    constexpr float kScale = 1.0f / 32768.0f;
    for (int64_t i = 0; i < count; ++i)
        out[i] = ReadSampleAsFloat(pointer_) * kScale;
    // At the sample's last value the pointer stays where it is instead of stepping past it.
    nextValue_ = value + count < sample_->si_Length ? value + count : -1;
    return 1;
}

int32_t SampleSourceTable::Open(PlayListEntry* const* objects, int32_t count)
{
    Close();
    if (!objects || count < 1)
        return 0;
    readers_.reset(new (std::nothrow) SampleSourceReader[static_cast<size_t>(count)]);
    if (!readers_)
        return 0;
    for (int32_t i = 0; i < count; ++i)
    {
        SampleInfo* source = objects[i] ? objects[i]->ple_SI : nullptr;
        if (!source || ReaderFor(*objects[i]))
            continue;
        if (readers_[count_].Open(source))
            ++count_;
    }
    return count_;
}

void SampleSourceTable::Close()
{
    for (int32_t i = 0; i < count_; ++i)
        readers_[i].Close();
    readers_.reset();
    count_ = 0;
}

ObjectSourceReader* SampleSourceTable::ReaderFor(const PlayListEntry& object)
{
    for (int32_t i = 0; i < count_; ++i)
        if (readers_[i].Source() == object.ple_SI)
            return &readers_[i];
    return nullptr;
}
} // namespace halmora
