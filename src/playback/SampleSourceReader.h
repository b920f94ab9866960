// The engine's reader of an object's source sample: a sample pointer of the sample store,
// opened once on the set-up thread and moved by the render thread. Values of any stored
// format (8-bit, 16-bit, float) come out as interleaved floats of full scale +-1, converted a
// run of the pointer's block at a time.
//
// Reading ahead: a file-backed sample is read through two sample pointers. While the render
// thread reads through one, the program's source reading thread moves the other into the
// block after it, which loads and pins that block's page. When the render thread reaches the
// end of its block it takes the other pointer, which stands at the start of the next block, and
// hands its own over to be moved on: it never reads the file and never waits for the page lock
// while the reading thread keeps up. When it is late, or after a jump, the render thread steps
// into the next block itself, as without reading ahead (an offline render never plays a block it
// has not read).
#pragma once

#include "model/records/AutomationCurve.h"
#include "model/store/VPointer.h"
#include "playback/ObjectRender.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_map>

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
    // nothing is allocated for it) and, for a file-backed sample, registers the reader with the
    // reading thread. 1 done; 0 for no sample, an empty one, or no pointer.
    int32_t Open(SampleInfo* sample);
    // Set-up thread. Releases the pointers and the pages they pin.
    void Close();
    // Pages the reader may pin at once: the render thread's and the one read ahead.
    static constexpr int32_t kPinnedPages = 2;
    bool IsOpen() const { return pointer_ != nullptr; }
    const SampleInfo* Source() const { return sample_; }

    int32_t Channels() const override;
    int64_t LengthFrames() const override;
    bool ReadsIntegerValues() const override;
    // Render thread. Moves the pointer only when the read does not continue where the last one
    // ended. Frames outside the sample are silence; 0 when the store has no block for the
    // position (the rest of the block is silence then).
    int32_t Read(int64_t position, int32_t frames, float* destination) override;

private:
    friend class SourceReadAhead;
    // Render thread: the pointer into the block after the one the render pointer stands in,
    // when the reading thread has it ready; else it steps the render pointer on itself.
    bool EnterNextBlock();
    // Render thread: gives a pointer to the reading thread to be moved to the block at `want`
    // (none beyond the sample: it then waits unused).
    void HandAhead(VPointer* pointer, int64_t want);
    // Render thread, after a jump: the other pointer is wanted in the block after the new one.
    void RedirectAhead();

    SampleInfo* sample_ = nullptr;
    VPointer storage_[2] = {};
    bool created_[2] = {false, false};
    VPointer* pointer_ = nullptr; // the render thread's
    int64_t nextValue_ = -1; // value index the pointer stands on after the last read
    // The other pointer is in one of three hands: ready_ (the reading thread moved it and lets
    // go), spare_ (handed to the reading thread, to be moved to wanted_) or idle_ (the render
    // thread keeps it: nothing lies ahead).
    std::atomic<VPointer*> ready_{nullptr};
    std::atomic<VPointer*> spare_{nullptr};
    std::atomic<int64_t> wanted_{-1};
    VPointer* idle_ = nullptr;
    bool readsAhead_ = false;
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

// The object renderer's host for the objects of one track: their sources are the track's
// table of readers. The object services of owners not built yet (object plug-in arrays,
// object curves, nested projects as sources) are absent: the preparation marks them pending
// for the objects that have them, and such objects play their plain source (a nested project
// plays silence).
struct ChannelEffectSet;
// The inserts of an object's chains in a prepared set (playback/EffectChains.h).
ChannelInsert* FindObjectEffects(const ChannelEffectSet& set, const PlayListEntry& object);

// The copies of objects' curves the render reads (taken when the project is prepared: the
// render never reads a list the main thread edits).
using ObjectCurveSnapshots = std::unordered_map<const PlayListEntry*, CurveList>;

class SampleSourceHost final : public ObjectRenderHost
{
public:
    explicit SampleSourceHost(SampleSourceTable& table, const ChannelEffectSet* effects = nullptr,
                              ObjectCurveSnapshots* curves = nullptr)
        : table_(table), effects_(effects), curves_(curves)
    {
    }
    ObjectSourceReader* SourceOf(const PlayListEntry& object) override { return table_.ReaderFor(object); }
    // The object's effect chains, as the effect set-up made them.
    ChannelInsert* InsertsOf(const PlayListEntry& object) override
    {
        return effects_ != nullptr ? FindObjectEffects(*effects_, object) : nullptr;
    }
    // The object's curve of the kind; a volume curve only while it is active. A curve marked
    // in the automation preview counts as absent.
    const AutomationCurve* ObjectCurve(const PlayListEntry& object, int32_t kind) override;

private:
    SampleSourceTable& table_;
    const ChannelEffectSet* effects_;
    ObjectCurveSnapshots* curves_;
};
} // namespace halmora
