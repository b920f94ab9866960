// The metering data engine: one ring of interleaved float frames that the audio threads write
// (Feed) and the registered analysers read on the main thread (DeliverBlocks), each from its own
// read position. The playback engine hands frames out only up to the play clock, so meters show
// what is heard rather than what was rendered ahead. Feeds never wait, lock or allocate: a
// needed change of ring length, channel count or a reset is recorded and applied by Refresh on
// the main thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct ProjektInfo;

namespace halmora
{
class VisuAnalyzer;

// The planar block an engine delivers into (owned by the analyser).
struct VisuBlock
{
    int32_t channels = 0;
    int32_t capacity = 0; // frames
    float** data = nullptr;
};

// One registered analyser's read position (an absolute frame since the last reset).
struct VisuReader
{
    int64_t frame = 0;
    int32_t overlapPercent = 0; // 0 to 75
    VisuAnalyzer* analyzer = nullptr;
    int32_t id = 0;
};

// Sample formats of Feed; a negative format writes silence.
constexpr int32_t kVisuFormat16 = 0;
constexpr int32_t kVisuFormat24Packed = 4;
constexpr int32_t kVisuFormat32 = 5;
constexpr int32_t kVisuFormatFloat = 16;
// The render engine's floats, whose full scale is 32768.
constexpr int32_t kVisuFormatEngineFloat = 17;

constexpr int32_t kVisuMinRingFrames = 131072;

// Set by every feed; the main frame's 30 ms timer takes it to refresh the recording meters.
bool VisuTakeDataFedFlag();

// The meters' refresh interval in milliseconds (30 until the main frame sets its timer; 0 is
// not taken). The loudness histories hold a minute of refreshes.
int32_t VisuGetRefreshInterval();
void VisuSetRefreshInterval(int32_t milliseconds);

class CVisuDataEngine
{
public:
    // type 1 playback ('P'), 2 recording ('R'), other: an engine without a ring ('?').
    explicit CVisuDataEngine(int32_t type);
    virtual ~CVisuDataEngine();
    CVisuDataEngine(const CVisuDataEngine&) = delete;
    CVisuDataEngine& operator=(const CVisuDataEngine&) = delete;

    // The program's engines: 0 playback, 1 recording (any other index gives 0).
    static CVisuDataEngine& Instance(int32_t index);
    // 1 gives 0, 2 gives 1, other types -1.
    static int32_t IndexOfType(int32_t type);

    int32_t Type() const { return m_type; }
    char Letter() const { return m_letter; }

    // Main thread. Frees the ring and deletes every registered analyser.
    void Shutdown();

    // Main thread: a ring of max(frames, 131072) frames of `channels`; feeds are held off while
    // the ring is replaced. Returns the ring's size in bytes (0: none).
    int32_t SetRingFormat(int32_t frames, int32_t channels);
    // Main thread: empties the ring and rewinds every reader (unpark: parked analysers return to
    // their views' keeping). False without a ring.
    bool ResetRing(bool unpark);
    bool FreeRing();
    // Frees the ring when no view, parked analyser or outside reader needs it.
    bool FreeRingIfUnused();
    // Main thread, from the 30 ms timer: applies a format, channel count, scratch size or reset
    // that a feed asked for, then lets parked analysers read. Returns the parked analysers that
    // found new frames.
    int32_t Refresh();

    // Audio threads. Writes `frames` frames from offsetInBlock of a block of blockFrames frames;
    // returns the frames written (samples for silence), 0 when nothing was written.
    int32_t Feed(bool startFlag, bool silence, const void* data, int32_t format, int32_t channels,
                 int32_t blockFrames, int32_t offsetInBlock, int32_t frames, int32_t offset, int64_t blockPosition);
    // Audio threads: an interleaving buffer of at least channels x frames floats, or null while
    // the main thread has not yet grown it (the request is recorded for Refresh).
    float* GetScratchBuffer(int32_t channels, int32_t frames);

    // Main thread. The id of the new reader (0: already registered here or at its home).
    int32_t RegisterAnalyzer(VisuAnalyzer* analyzer, int32_t overlapPercent);
    // The reader's analyser, which the caller then owns; null for an unknown id.
    VisuAnalyzer* UnregisterAnalyzer(int32_t id);
    VisuReader* FindReader(int32_t id);
    VisuReader* FindReaderOf(const VisuAnalyzer* analyzer, bool followHome);
    bool ParkAnalyzer(int32_t key, int32_t id);
    VisuAnalyzer* UnparkAnalyzer(int32_t key, int32_t* idOut);
    int32_t ParkedCount() const { return static_cast<int32_t>(m_parked.size()); }
    // Analysers of other engines reading this ring.
    int32_t AddReader(VisuAnalyzer* analyzer);
    int32_t ReleaseReader(VisuAnalyzer* analyzer);
    int32_t GetReaderCount() const { return m_outsideReaders.load(); }

    // The newest frame that may be read, -1 when nothing may; writeFrame receives the write
    // position.
    int64_t GetReadLimit(int64_t* writeFrame);
    // Main thread: up to `frames` new frames (less the reader's overlap) into dst.
    int32_t DeliverBlocks(VisuAnalyzer* analyzer, VisuBlock* dst, int32_t channels, int32_t frames);
    // The block position of the first frame after the last reset (at least 0).
    int64_t GetStartReference() const;

    // Channels (any thread; channel lock). Without a speaker layout: mono "Mono"/"M", stereo
    // "Left"/"Right", "L"/"R", at ±30°; otherwise "CH01"....
    bool SetChannelLayout(int32_t channels, bool force);
    bool GetChannelName(int32_t index, std::string* out) const;
    bool GetChannelShortName(int32_t index, std::string* out) const;
    double GetChannelAngle(int32_t index) const;
    double GetChannelWeight(int32_t index) const;
    bool IsLfeChannel(int32_t index) const;
    int32_t GetChannelNameCount() const;

    int32_t Channels() const { return m_channels.load(); }
    int32_t RingFrames() const { return m_ringFrames; }
    bool HasRing() const { return m_ring != nullptr; }
    // Any thread: deliver up to the newest frame instead of up to the play clock; a reset asked
    // for here is applied by Refresh.
    bool SetUnclocked(bool unclocked, bool resetNow);
    // Playback: arms the next feed to treat a negative block position as a start.
    void Arm() { m_armed.store(true); }
    void Disarm() { m_armed.store(false); }
    bool IsArmed() const { return m_armed.load(); }

    // The playback engine's source (main thread): an output pair (-1 the master output) of the
    // play project, or one track of a project. Each change resets the ring.
    bool SelectOutput(int32_t pair);
    bool SelectTrack(ProjektInfo* project, int32_t track, bool force);
    // Any thread: the selected track when project is the source project, else -1.
    int32_t GetSelectedTrack(const ProjektInfo* project) const;
    int32_t GetSelectedOutput() const { return m_outputPair.load(); }
    ProjektInfo* GetSourceProject() const { return m_sourceProject.load(); }
    // Main thread: the project whose selection the engine shows (null: none).
    void SetSourceProject(ProjektInfo* project) { m_sourceProject.store(project); }
    // Any thread: the views the feeds write for (the base engine has none to count: -1).
    int32_t FeedViewCount() const { return m_feedViews.load(); }

    // The play clock the playback engine reads (samples since the start of playback).
    using ClockSource = int64_t (*)();
    void SetClockSource(ClockSource clock) { m_clock = clock; }

    // The meter views (none in the base: -1 counts as views present).
    virtual int32_t GetPainterCount() const { return -1; }

protected:
    void SetFeedViewCount(int32_t views) { m_feedViews.store(views); }

private:
    // How far a reader may lag behind the writer: the ring less one feed block.
    int64_t SafeLag() const { return int64_t{m_ringFrames} - m_ringFrames / 8; }
    bool HoldFeedsOff();
    void LetFeedsIn();
    void ResetRingLocked(bool unpark);
    void WriteFrames(const void* data, int32_t format, int32_t channels, int32_t offsetInBlock, int32_t frames,
                     bool silence);

    const int32_t m_type;
    const char m_letter;
    mutable std::recursive_mutex m_lock;
    mutable std::mutex m_channelLock;

    std::unique_ptr<float[]> m_ring;
    int32_t m_ringFrames = 0;
    int32_t m_requestedFrames = 0;
    std::atomic<int32_t> m_channels{2};
    std::atomic<int64_t> m_writeFrame{0}; // frames written since the reset
    std::atomic<int32_t> m_fedBlocks{0};
    std::atomic<int32_t> m_feedGuard{0};
    // Counts finished deliveries; the feeds read it so that a ring slot is written again only
    // after the reads that came before it.
    std::atomic<uint32_t> m_readsDone{0};
    std::atomic<int32_t> m_pendingFrames{-1};
    std::atomic<int32_t> m_pendingChannels{-1};
    std::atomic<int32_t> m_pendingLayout{-1};
    std::atomic<int32_t> m_pendingScratch{0};
    std::atomic<bool> m_resetRequested{false};
    std::atomic<int32_t> m_requestedOffset{0};
    std::atomic<int32_t> m_offset{0};
    std::atomic<bool> m_lastStartFlag{false};
    std::atomic<bool> m_armed{false};
    std::atomic<int64_t> m_startReference{-1}; // -1 not yet set, -2 no clock
    std::atomic<bool> m_unclocked{false};
    std::atomic<int32_t> m_outsideReaders{0};
    std::atomic<int32_t> m_feedViews{-1};
    std::atomic<int32_t> m_outputPair{-1};
    std::atomic<int32_t> m_track{-1};
    std::atomic<ProjektInfo*> m_sourceProject{nullptr};
    int64_t m_lastLimit = -1;
    ClockSource m_clock = nullptr;

    std::vector<std::unique_ptr<VisuReader>> m_readers;
    std::vector<VisuAnalyzer*> m_parked;

    std::vector<std::string> m_channelNames;
    std::vector<std::string> m_channelShortNames;
    std::vector<int32_t> m_speakerWords; // one per channel, however many
    std::vector<double> m_channelAngles;
    std::vector<int32_t> m_channelMap;
    std::vector<double> m_channelWeights;

    // A feeder may still hold an older buffer when a larger one replaces it: the old ones are
    // kept until Shutdown (they only grow, so there are few).
    std::vector<std::unique_ptr<float[]>> m_scratchBuffers;
    std::atomic<float*> m_scratch{nullptr};
    std::atomic<int32_t> m_scratchFloats{0};
};
} // namespace halmora
