#include "playback/SampleSourceReader.h"

#include "model/records/CurveRecords.h"
#include "model/records/ModelTypes.h"
#include "model/tracks/AutomationPreview.h"
#include "model/records/PlayListEntry.h"
#include "model/records/SampleInfo.h"
#include "osal/SampleConvert.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include <pthread.h>

namespace halmora
{
// The program's source reading thread: it loads the blocks the readers want next, each into
// the page its reader's second pointer pins. It lives from the first reader to the end of the
// program. The registry lock is taken by the set-up thread and by the reading thread only.
class SourceReadAhead
{
public:
    static SourceReadAhead& Get()
    {
        static SourceReadAhead instance;
        return instance;
    }
    void Register(SampleSourceReader* reader)
    {
        std::lock_guard<std::mutex> guard(lock_);
        readers_.push_back(reader);
        if (!thread_.joinable())
            thread_ = std::thread([this] { Run(); });
    }
    // Waits while the thread is busy with the reader's wish.
    void Unregister(SampleSourceReader* reader)
    {
        std::lock_guard<std::mutex> guard(lock_);
        readers_.erase(std::remove(readers_.begin(), readers_.end(), reader), readers_.end());
    }
    // Any thread: a wish was posted.
    void Wake()
    {
        signal_.fetch_add(1, std::memory_order_release);
        signal_.notify_one();
    }
    ~SourceReadAhead()
    {
        ending_.store(true, std::memory_order_release);
        Wake();
        if (thread_.joinable())
            thread_.join();
    }

private:
    SourceReadAhead() = default;
    void Run()
    {
        pthread_setname_np(pthread_self(), "SourceReadAhead");
        while (!ending_.load(std::memory_order_acquire))
        {
            const uint32_t seen = signal_.load(std::memory_order_acquire);
            {
                std::lock_guard<std::mutex> guard(lock_);
                for (SampleSourceReader* r : readers_)
                {
                    VPointer* vp = r->spare_.exchange(nullptr, std::memory_order_acq_rel);
                    if (!vp)
                        continue;
                    // Moving pins the wanted block's page (loading it) and lets the last one go.
                    // A pointer that could not move is ready where it stood: the render thread
                    // sees it is in the wrong block and steps on itself.
                    MovePointer(vp, r->wanted_.load(std::memory_order_acquire));
                    r->ready_.store(vp, std::memory_order_release);
                }
            }
            signal_.wait(seen, std::memory_order_acquire);
        }
    }

    std::mutex lock_;
    std::vector<SampleSourceReader*> readers_;
    std::atomic<uint32_t> signal_{0};
    std::atomic<bool> ending_{false};
    std::thread thread_;
};

int32_t SampleSourceReader::Open(SampleInfo* sample)
{
    Close();
    if (!sample || sample->si_Length < 1)
        return 0;
    pointer_ = CreateVPointer(sample, 0, VP_READ, sample->si_ValueSize, __FILE__, __LINE__, 1, &storage_[0]);
    if (!pointer_)
        return 0;
    created_[0] = true;
    sample_ = sample;
    nextValue_ = 0;
    // A file-backed sample of more than one block is read ahead, from its second block on.
    const int64_t second = pointer_->vp_Block->be_End;
    if (!(pointer_->vp_Block->be_Flags & BE_RESIDENT) && second < sample->si_Length)
    {
        VPointer* ahead =
            CreateVPointer(sample, second, VP_READ, sample->si_ValueSize, __FILE__, __LINE__, 1, &storage_[1]);
        created_[1] = ahead != nullptr;
        readsAhead_ = created_[1];
        ready_.store(ahead, std::memory_order_release);
        if (readsAhead_)
            SourceReadAhead::Get().Register(this);
    }
    return 1;
}

void SampleSourceReader::Close()
{
    if (readsAhead_)
        SourceReadAhead::Get().Unregister(this);
    readsAhead_ = false;
    ready_.store(nullptr, std::memory_order_relaxed);
    spare_.store(nullptr, std::memory_order_relaxed);
    wanted_.store(-1, std::memory_order_relaxed);
    idle_ = nullptr;
    for (int32_t i = 0; i < 2; ++i)
        if (created_[i])
            FreeVPointer(&storage_[i], __FILE__, __LINE__);
    created_[0] = created_[1] = false;
    pointer_ = nullptr;
    sample_ = nullptr;
    nextValue_ = -1;
}

void SampleSourceReader::HandAhead(VPointer* pointer, int64_t want)
{
    if (!pointer)
        return;
    if (want >= sample_->si_Length)
    {
        idle_ = pointer;
        return;
    }
    idle_ = nullptr;
    wanted_.store(want, std::memory_order_relaxed);
    spare_.store(pointer, std::memory_order_release);
    SourceReadAhead::Get().Wake();
}

bool SampleSourceReader::EnterNextBlock()
{
    if (!readsAhead_)
        return NextPage(pointer_) != 0;
    const int64_t next = pointer_->vp_Block->be_End;
    VPointer* ready = ready_.exchange(nullptr, std::memory_order_acq_rel);
    // A pointer the reading thread could not move (no page for its block) has an empty window
    // and is not ready, whatever block it names.
    if (ready && ready->vp_Current && ready->vp_Block->be_Start == next && ready->vp_Current == ready->vp_BlockStart)
    {
        // The next block is in memory: the pointers change places, the old one goes on ahead.
        VPointer* old = pointer_;
        pointer_ = ready;
        HandAhead(old, pointer_->vp_Block->be_End);
        return true;
    }
    // Late or elsewhere: step on here, and want the other pointer after the new block.
    VPointer* other = ready ? ready : idle_;
    if (!NextPage(pointer_))
    {
        HandAhead(other, next);
        return false;
    }
    HandAhead(other, pointer_->vp_Block->be_End);
    return true;
}

void SampleSourceReader::RedirectAhead()
{
    if (!readsAhead_)
        return;
    VPointer* other = ready_.exchange(nullptr, std::memory_order_acq_rel);
    if (!other)
        other = idle_;
    // A pointer still with the reading thread is redirected at the next block change.
    HandAhead(other, pointer_->vp_Block->be_End);
}

int32_t SampleSourceReader::Channels() const
{
    return sample_ && sample_->si_Channels == 2 ? 2 : 1;
}

int64_t SampleSourceReader::LengthFrames() const
{
    return sample_ ? sample_->si_Length / Channels() : 0;
}

bool SampleSourceReader::ReadsIntegerValues() const
{
    return pointer_ && (pointer_->vp_Format == 1 || pointer_->vp_Format == 2);
}

int32_t SampleSourceReader::Read(int64_t position, int32_t frames, float* destination)
{
    if (frames < 1)
        return 1;
    if (!destination)
        return 0;
    const int32_t c = Channels();
    const int64_t length = pointer_ ? LengthFrames() : 0;
    const int64_t first = std::clamp<int64_t>(position, 0, std::max<int64_t>(length, 0));
    const int64_t end = std::clamp<int64_t>(position + frames, first, std::max<int64_t>(length, 0));
    // Frames outside the sample are silence; the rest is written by the conversion.
    const size_t before = static_cast<size_t>(std::min<int64_t>(first - position, frames)) * c;
    if (before > 0)
        std::memset(destination, 0, sizeof(float) * before);
    const int64_t behind = position + frames - std::max(end, first);
    if (behind > 0)
        std::memset(destination + (frames - behind) * c, 0, sizeof(float) * static_cast<size_t>(behind) * c);
    if (!pointer_)
        return 0;
    if (first >= end)
        return 1;
    const int64_t value = first * c;
    // MovePointer finds the block from the block list; a read that follows the last one steps on.
    if (value != nextValue_)
    {
        if (!MovePointer(pointer_, value))
        {
            nextValue_ = -1;
            std::memset(destination + before, 0, sizeof(float) * static_cast<size_t>(end - first) * c);
            return 0;
        }
        RedirectAhead();
    }
    float* out = destination + (first - position) * c;
    int64_t left = (end - first) * c;
    const int32_t format = pointer_->vp_Format;
    // Whole runs of the pointer's block at a time; the pointer rests at a block's end between
    // reads and enters the next block when the next value is wanted.
    while (left > 0)
    {
        int64_t run = (pointer_->vp_Limit - pointer_->vp_Current) / format;
        if (run <= 0)
        {
            if (!EnterNextBlock())
            {
                nextValue_ = -1;
                std::memset(out, 0, sizeof(float) * static_cast<size_t>(left));
                return 0;
            }
            continue;
        }
        run = std::min(run, left);
        StoredValuesToFloat(out, pointer_->vp_Current, static_cast<int32_t>(run), format);
        pointer_->vp_Current += run * format;
        out += run;
        left -= run;
    }
    nextValue_ = value + (end - first) * c;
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
const AutomationCurve* SampleSourceHost::ObjectCurve(const PlayListEntry& object, int32_t kind)
{
    if (!curves_)
        return nullptr;
    const auto it = curves_->find(&object);
    if (it == curves_->end())
        return nullptr;
    AutomationCurve* curve = FindCurveInList(&it->second.cl_List, &it->second.cl_Count, kind, 0);
    if (!curve || (kind == kCurveIdVolume && !(curve->ac_Flags & kCurveActive)))
        return nullptr;
    return curve->ac_Shared && model::IsEntryEditFlagged(nullptr, curve->ac_Shared) ? nullptr : curve;
}
} // namespace halmora
