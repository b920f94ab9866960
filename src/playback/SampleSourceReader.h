// The engine's reader of an object's source sample: a sample pointer of the sample store,
// opened once on the set-up thread and moved by the render thread. Values of any stored
// format (8-bit, 16-bit, float) come out as interleaved floats of full scale +-1.
#pragma once

#include "model/store/VPointer.h"
#include "playback/ObjectRender.h"

#include <cstdint>
#include <memory>

struct PlayListEntry;
struct SampleInfo;

namespace halmora
{
class SampleSourceReader final : public ObjectSourceReader
{
public:
    SampleSourceReader() = default;
    SampleSourceReader(const SampleSourceReader&) = delete;
    SampleSourceReader& operator=(const SampleSourceReader&) = delete;
    ~SampleSourceReader() override { Close(); }

    // Set-up thread. Opens a read pointer on the sample (the record is this reader's own, so
    // nothing is allocated for it). 1 done; 0 for no sample, an empty one, or no pointer.
    int32_t Open(SampleInfo* sample);
    // Set-up thread. Releases the pointer and the page it pins.
    void Close();
    bool IsOpen() const { return pointer_ != nullptr; }
    const SampleInfo* Source() const { return sample_; }

    int32_t Channels() const override;
    int64_t LengthFrames() const override;
    // Render thread. Moves the pointer only when the read does not continue where the last one
    // ended. Frames outside the sample are silence; 0 when the store has no block for the
    // position (the rest of the block is silence then).
    int32_t Read(int64_t position, int32_t frames, float* destination) override;

private:
    SampleInfo* sample_ = nullptr;
    VPointer storage_{};
    VPointer* pointer_ = nullptr;
    int64_t nextValue_ = -1; // value index the pointer stands on after the last read
};

// The readers of the sources of one track's objects. A sample pointer belongs to one thread,
// so every track (rendered by one thread at a time) keeps its own table even when tracks share
// a source.
class SampleSourceTable
{
public:
    SampleSourceTable() = default;
    SampleSourceTable(const SampleSourceTable&) = delete;
    SampleSourceTable& operator=(const SampleSourceTable&) = delete;

    // Set-up thread (allocates). Opens one reader per distinct source sample of the objects
    // (objects without a source track are left out). Returns the readers opened; an object
    // whose source could not be opened plays nothing.
    int32_t Open(PlayListEntry* const* objects, int32_t count);
    // Set-up thread. Closes every reader.
    void Close();
    // Render thread. The reader of the object's source track, or null.
    ObjectSourceReader* ReaderFor(const PlayListEntry& object);
    int32_t Count() const { return count_; }

private:
    std::unique_ptr<SampleSourceReader[]> readers_;
    int32_t count_ = 0;
};
} // namespace halmora
