#include "metering/VisuDataEngine.h"
#include "metering/VisuViews.h"

#include "metering/VisuAnalyzer.h"
#include "playback/PlayState.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>

namespace halmora
{
namespace
{
std::atomic<bool> g_visuDataFed{false};
std::atomic<int32_t> g_visuRefreshInterval{0};

char VisuLetterOfType(int32_t type) { return type == 1 ? 'P' : type == 2 ? 'R' : '?'; }

float VisuSampleAsFloat(const uint8_t* p, int32_t format)
{
    switch (format)
    {
    case kVisuFormat16:
    {
        int16_t v;
        std::memcpy(&v, p, 2);
        return static_cast<float>(v) / 32768.0f;
    }
    case kVisuFormat24Packed:
    {
        // The three bytes become the upper three of a 32-bit value.
        const uint32_t u = (uint32_t{p[0]} << 8) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 24);
        return static_cast<float>(static_cast<double>(static_cast<int32_t>(u)) / 2147483648.0);
    }
    case kVisuFormat32:
    {
        int32_t v;
        std::memcpy(&v, p, 4);
        return static_cast<float>(static_cast<double>(v) / 2147483648.0);
    }
    case kVisuFormatEngineFloat:
    {
        float v;
        std::memcpy(&v, p, 4);
        return v / 32768.0f;
    }
    default:
    {
        float v;
        std::memcpy(&v, p, 4);
        return v;
    }
    }
}

int32_t VisuBytesOfFormat(int32_t format)
{
    switch (format)
    {
    case kVisuFormat16: return 2;
    case kVisuFormat24Packed: return 3;
    case kVisuFormat32:
    case kVisuFormatFloat:
    case kVisuFormatEngineFloat: return 4;
    default: return 0;
    }
}
} // namespace

bool VisuTakeDataFedFlag() { return g_visuDataFed.exchange(false); }

int32_t VisuGetRefreshInterval()
{
    const int32_t ms = g_visuRefreshInterval.load();
    return ms > 0 ? ms : 30;
}

void VisuSetRefreshInterval(int32_t milliseconds)
{
    if (milliseconds != 0)
        g_visuRefreshInterval.store(milliseconds);
}

CVisuDataEngine::CVisuDataEngine(int32_t type) : m_type(type), m_letter(VisuLetterOfType(type))
{
    m_armed.store(type == 1);
    if (type == 1)
        m_clock = &GetEngineClockPosition;
    SetChannelLayout(2, true);
}

CVisuDataEngine::~CVisuDataEngine() { Shutdown(); }

CVisuDataEngine& CVisuDataEngine::Instance(int32_t index)
{
    // The engines keep their meter views.
    static CVisuMain playback(1);
    static CVisuMain recording(2);
    return index == 1 ? recording : playback;
}

int32_t CVisuDataEngine::IndexOfType(int32_t type) { return type == 1 ? 0 : type == 2 ? 1 : -1; }

void CVisuDataEngine::Shutdown()
{
    std::lock_guard lock(m_lock);
    FreeRing();
    for (auto& r : m_readers)
    {
        std::erase(m_parked, r->analyzer);
        delete r->analyzer;
    }
    m_readers.clear();
    m_parked.clear();
    m_scratch.store(nullptr);
    m_scratchFloats.store(0);
    m_scratchBuffers.clear();
}

bool CVisuDataEngine::HoldFeedsOff()
{
    // A feed holds the guard for one block at most; wait for it rather than free under it.
    for (int32_t tries = 0; tries < 1000; ++tries)
    {
        int32_t expected = 0;
        if (m_feedGuard.compare_exchange_weak(expected, 1))
            return true;
        std::this_thread::yield();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    int32_t expected = 0;
    return m_feedGuard.compare_exchange_strong(expected, 1);
}

void CVisuDataEngine::LetFeedsIn() { m_feedGuard.fetch_sub(1); }

int32_t CVisuDataEngine::SetRingFormat(int32_t frames, int32_t channels)
{
    std::lock_guard lock(m_lock);
    if (channels < 1)
        return m_ring ? m_ringFrames * m_channels.load() * 4 : 0;
    // Feeds write without the engine lock: keep them out while the ring changes (they return 0
    // and record nothing meanwhile).
    if (!HoldFeedsOff())
        return m_ring ? m_ringFrames * m_channels.load() * 4 : 0;
    const int32_t oldChannels = m_channels.load();
    const bool channelsChanged = channels != oldChannels;
    m_channels.store(channels);
    m_requestedFrames = frames;
    if (frames >= 0)
    {
        const int64_t floats = int64_t{channels} * std::max(frames, kVisuMinRingFrames);
        const int64_t current = m_ring ? int64_t{m_ringFrames} * oldChannels : -1;
        if (floats != current)
        {
            m_ring.reset(new (std::nothrow) float[static_cast<size_t>(floats)]);
            m_ringFrames = m_ring ? static_cast<int32_t>(floats / channels) : 0;
        }
    }
    ResetRingLocked(channelsChanged);
    LetFeedsIn();
    return m_ring ? m_ringFrames * channels * 4 : 0;
}

bool CVisuDataEngine::ResetRing(bool unpark)
{
    std::lock_guard lock(m_lock);
    if (!m_ring)
        return false;
    const bool held = HoldFeedsOff();
    ResetRingLocked(unpark);
    if (held)
        LetFeedsIn();
    return true;
}

void CVisuDataEngine::ResetRingLocked(bool unpark)
{
    if (!m_ring)
        return;
    m_startReference.store(-1);
    m_fedBlocks.store(0);
    std::fill(m_ring.get(), m_ring.get() + int64_t{m_ringFrames} * m_channels.load(), 0.0f);
    m_writeFrame.store(0);
    for (auto& r : m_readers)
    {
        VisuAnalyzer* a = r->analyzer;
        bool clear = !(a->flags & VISU_ANA_KEEP_ON_RESET);
        if (a->flags & VISU_ANA_PARKED)
        {
            if (unpark)
            {
                a->flags &= ~VISU_ANA_PARKED;
                std::erase(m_parked, a);
            }
            else
                clear = false;
        }
        a->Prepare(clear ? 1u : 0u);
        r->frame = 0;
    }
}

bool CVisuDataEngine::FreeRing()
{
    std::lock_guard lock(m_lock);
    if (!m_ring)
        return false;
    const bool held = HoldFeedsOff();
    if (!held)
        return false;
    m_ring.reset();
    m_ringFrames = 0;
    LetFeedsIn();
    return true;
}

bool CVisuDataEngine::FreeRingIfUnused()
{
    std::lock_guard lock(m_lock);
    if (!m_parked.empty() || GetPainterCount() != 0 || m_outsideReaders.load() > 0)
        return false;
    return FreeRing();
}

int32_t CVisuDataEngine::Refresh()
{
    const int32_t frames = m_pendingFrames.exchange(-1);
    const int32_t channels = m_pendingChannels.exchange(-1);
    if (frames >= 0 && channels > 0)
    {
        SetRingFormat(frames, channels);
        SetChannelLayout(channels, false);
    }
    if (const int32_t layout = m_pendingLayout.exchange(-1); layout > 0)
        SetChannelLayout(layout, false);
    if (const int32_t floats = m_pendingScratch.exchange(0); floats > m_scratchFloats.load())
    {
        std::lock_guard lock(m_lock);
        if (float* buffer = new (std::nothrow) float[static_cast<size_t>(floats)]())
        {
            m_scratchBuffers.emplace_back(buffer);
            m_scratchFloats.store(0); // no feeder takes the new buffer before its size is known
            m_scratch.store(buffer);
            m_scratchFloats.store(floats);
        }
    }
    if (m_resetRequested.load())
    {
        std::lock_guard lock(m_lock);
        if (m_ring && HoldFeedsOff())
        {
            ResetRingLocked(false);
            m_offset.store(m_requestedOffset.load());
            m_armed.store(false);
            m_resetRequested.store(false);
            LetFeedsIn();
        }
        else if (!m_ring)
            m_resetRequested.store(false);
    }
    std::vector<VisuAnalyzer*> parked;
    {
        std::lock_guard lock(m_lock);
        parked = m_parked;
    }
    int32_t active = 0;
    for (VisuAnalyzer* a : parked)
        active += a->Analyze() ? 1 : 0;
    return active;
}

float* CVisuDataEngine::GetScratchBuffer(int32_t channels, int32_t frames)
{
    if (channels <= 0 || frames <= 0)
        return m_scratch.load();
    const int64_t floats = int64_t{channels} * frames;
    if (floats <= m_scratchFloats.load())
        return m_scratch.load();
    // Growing would allocate on the audio thread: ask the main thread to do it.
    int32_t asked = m_pendingScratch.load();
    while (asked < floats && !m_pendingScratch.compare_exchange_weak(asked, static_cast<int32_t>(floats)))
    {
    }
    return nullptr;
}

int32_t CVisuDataEngine::Feed(bool startFlag, bool silence, const void* data, int32_t format, int32_t channels,
                              int32_t blockFrames, int32_t offsetInBlock, int32_t frames, int32_t offset,
                              int64_t blockPosition)
{
    if (m_feedGuard.fetch_add(1) != 0)
    {
        m_feedGuard.fetch_sub(1);
        return 0;
    }
    // Whatever the readers copied before their last delivery ended is theirs: the slots may
    // be written again.
    m_readsDone.load(std::memory_order_acquire);
    int32_t written = 0;
    if (format < 0)
        silence = true;
    const bool pending = m_pendingFrames.load() >= 0 || m_resetRequested.load();
    const int32_t required = std::max(8 * blockFrames, kVisuMinRingFrames);
    if (pending)
    {
    }
    else if (m_ringFrames != required || m_channels.load() != channels)
    {
        m_pendingChannels.store(channels);
        m_pendingFrames.store(required);
    }
    else if (m_ring && data && frames > 0 && offsetInBlock + frames <= blockFrames)
    {
        if (m_armed.exchange(false) && blockPosition < 0)
            startFlag = true;
        const bool rising = startFlag && !m_lastStartFlag.load();
        m_lastStartFlag.store(startFlag);
        if (offset != m_offset.load() || rising)
        {
            // A reset empties the ring under the engine lock: leave it to the main thread and
            // write nothing until it is done.
            m_requestedOffset.store(offset);
            m_resetRequested.store(true);
        }
        else
        {
            if (m_type == 1 && m_startReference.load() == -1)
                m_startReference.store(blockPosition < 0 ? -2 : blockPosition + offset);
            WriteFrames(data, format, channels, offsetInBlock, frames, silence);
            written = silence ? frames * channels : frames;
            m_fedBlocks.fetch_add(1);
        }
    }
    g_visuDataFed.store(true);
    m_feedGuard.fetch_sub(1);
    return written;
}

void CVisuDataEngine::WriteFrames(const void* data, int32_t format, int32_t channels, int32_t offsetInBlock,
                                  int32_t frames, bool silence)
{
    const int32_t bytes = VisuBytesOfFormat(format);
    const int64_t first = m_writeFrame.load(std::memory_order_relaxed);
    const auto* src = static_cast<const uint8_t*>(data) + int64_t{offsetInBlock} * channels * bytes;
    // At most two spans: up to the ring's end, then from its start.
    for (int32_t done = 0; done < frames;)
    {
        const auto slot = static_cast<int32_t>((first + done) % m_ringFrames);
        const int32_t span = std::min(frames - done, m_ringFrames - slot);
        float* dst = m_ring.get() + int64_t{slot} * channels;
        const int64_t samples = int64_t{span} * channels;
        const uint8_t* from = src + int64_t{done} * channels * bytes;
        if (silence || bytes == 0)
            std::fill(dst, dst + samples, 0.0f);
        else if (format == kVisuFormatFloat)
            std::memcpy(dst, from, static_cast<size_t>(samples) * sizeof(float));
        else
            for (int64_t i = 0; i < samples; ++i)
                dst[i] = VisuSampleAsFloat(from + i * bytes, format);
        done += span;
    }
    m_writeFrame.store(first + frames, std::memory_order_release);
}

int32_t CVisuDataEngine::RegisterAnalyzer(VisuAnalyzer* analyzer, int32_t overlapPercent)
{
    std::lock_guard lock(m_lock);
    if (!analyzer || FindReaderOf(analyzer, true))
        return 0;
    int32_t greatest = 0;
    for (const auto& r : m_readers)
        greatest = std::max(greatest, r->id);
    auto reader = std::make_unique<VisuReader>();
    reader->overlapPercent = overlapPercent;
    reader->analyzer = analyzer;
    reader->id = greatest + 1;
    int64_t w = 0;
    if (const int64_t limit = GetReadLimit(&w); limit >= 0)
        reader->frame = limit;
    m_readers.push_back(std::move(reader));
    return greatest + 1;
}

VisuAnalyzer* CVisuDataEngine::UnregisterAnalyzer(int32_t id)
{
    std::lock_guard lock(m_lock);
    const auto it = std::find_if(m_readers.begin(), m_readers.end(), [id](const auto& r) { return r->id == id; });
    if (it == m_readers.end())
        return nullptr;
    VisuAnalyzer* a = (*it)->analyzer;
    m_readers.erase(it);
    std::erase(m_parked, a);
    return a;
}

VisuReader* CVisuDataEngine::FindReader(int32_t id)
{
    std::lock_guard lock(m_lock);
    for (auto& r : m_readers)
        if (r->id == id)
            return r.get();
    return nullptr;
}

VisuReader* CVisuDataEngine::FindReaderOf(const VisuAnalyzer* analyzer, bool followHome)
{
    std::lock_guard lock(m_lock);
    for (auto& r : m_readers)
        if (r->analyzer == analyzer)
            return r.get();
    if (followHome && analyzer && analyzer->homeEngine && analyzer->homeEngine != this)
        return analyzer->homeEngine->FindReaderOf(analyzer, false);
    return nullptr;
}

bool CVisuDataEngine::ParkAnalyzer(int32_t key, int32_t id)
{
    std::lock_guard lock(m_lock);
    VisuReader* r = FindReader(id);
    if (!r || !r->analyzer || (r->analyzer->flags & VISU_ANA_PARKED))
        return false;
    r->analyzer->flags |= VISU_ANA_PARKED;
    r->analyzer->parkKey = key;
    m_parked.push_back(r->analyzer);
    return true;
}

VisuAnalyzer* CVisuDataEngine::UnparkAnalyzer(int32_t key, int32_t* idOut)
{
    std::lock_guard lock(m_lock);
    for (auto it = m_parked.begin(); it != m_parked.end(); ++it)
    {
        VisuAnalyzer* a = *it;
        if (!(a->flags & VISU_ANA_PARKED) || a->parkKey != key)
            continue;
        if (idOut)
            if (const VisuReader* r = FindReaderOf(a, true))
                *idOut = r->id;
        a->flags &= ~VISU_ANA_PARKED;
        m_parked.erase(it);
        return a;
    }
    return nullptr;
}

int32_t CVisuDataEngine::AddReader(VisuAnalyzer*)
{
    const int32_t old = m_outsideReaders.fetch_add(1);
    if (old >= 0 && !m_ring)
        SetRingFormat(2 * 44100, m_channels.load());
    return old + 1;
}

int32_t CVisuDataEngine::ReleaseReader(VisuAnalyzer*)
{
    const int32_t now = m_outsideReaders.fetch_sub(1) - 1;
    if (now == 0)
        FreeRingIfUnused();
    return now;
}

int64_t CVisuDataEngine::GetReadLimit(int64_t* writeFrame)
{
    const int64_t w = m_writeFrame.load(std::memory_order_acquire);
    if (writeFrame)
        *writeFrame = w;
    int64_t limit = -1;
    if (m_type == 1)
    {
        const int64_t start = m_startReference.load();
        if (m_unclocked.load() || start == -2 || !m_clock)
            limit = w - 1;
        else
            limit = m_clock() - std::max<int64_t>(start, 0);
    }
    else if (m_type == 2)
        limit = w - 1;
    else
        return -1;
    return m_fedBlocks.load() > 0 && limit > 0 ? limit : -1;
}

int32_t CVisuDataEngine::DeliverBlocks(VisuAnalyzer* analyzer, VisuBlock* dst, int32_t channels, int32_t frames)
{
    if (!m_ring || channels <= 0 || !analyzer || !dst || !dst->data || frames <= 0 || frames > m_ringFrames)
        return 0;
    std::lock_guard lock(m_lock);
    if (!m_ring)
        return 0;
    int64_t w = 0;
    const int64_t limit = GetReadLimit(&w);
    m_lastLimit = limit;
    if (limit < 0 || w <= limit)
        return 0;
    VisuReader* reader = FindReaderOf(analyzer, true);
    if (!reader || reader->frame > w)
        return 0;
    if (analyzer->flags & VISU_ANA_SNAPSHOT)
        reader->frame = std::max<int64_t>(0, limit - frames);
    else
    {
        if (reader->overlapPercent > 0)
        {
            reader->overlapPercent = std::min(reader->overlapPercent, 75);
            const auto back = static_cast<int64_t>(reader->overlapPercent / -100.0 * frames);
            reader->frame = std::clamp<int64_t>(reader->frame + back, 0, std::max<int64_t>(w - 1, 0));
        }
        // Overtaken: resume at the oldest frames that the next feed does not overwrite while
        // they are copied (the ring holds at least eight feed blocks; its oldest block is the
        // one being written next).
        if (w - reader->frame - 1 > SafeLag())
            reader->frame = w - SafeLag();
    }
    if (w - reader->frame - 1 <= 0)
    {
        analyzer->flags |= VISU_ANA_CAUGHT_UP;
        return 0;
    }
    if (reader->frame >= limit)
    {
        // Already at what was heard: a frame past the limit would run ahead of the play clock
        // by one frame per call.
        analyzer->flags |= VISU_ANA_AT_LIMIT;
        return 0;
    }
    const int32_t ringChannels = m_channels.load();
    const int32_t outChannels = std::min(channels, dst->channels);
    const int32_t count = std::min(frames, dst->capacity);
    const int64_t first = reader->frame;
    int32_t delivered = 0;
    while (delivered < count)
    {
        const float* src = m_ring.get() + (reader->frame % m_ringFrames) * ringChannels;
        for (int32_t c = 0; c < outChannels; ++c)
            dst->data[c][delivered] = c < ringChannels ? src[c] : ringChannels == 1 ? src[0] : 0.0f;
        ++delivered;
        ++reader->frame;
        if (reader->frame >= limit)
        {
            analyzer->flags |= VISU_ANA_AT_LIMIT;
            break;
        }
        if (reader->frame >= w)
        {
            analyzer->flags |= VISU_ANA_CAUGHT_UP;
            break;
        }
    }
    // Feeds that came meanwhile may have reached the frames copied (a main thread stalled in
    // the middle of a copy): those frames are dropped and read again from a safe distance.
    const int64_t now = m_writeFrame.load(std::memory_order_acquire);
    m_readsDone.fetch_add(1, std::memory_order_release);
    if (now - first > SafeLag())
    {
        reader->frame = now - SafeLag();
        analyzer->flags &= ~(VISU_ANA_AT_LIMIT | VISU_ANA_CAUGHT_UP);
        return 0;
    }
    return delivered;
}

int64_t CVisuDataEngine::GetStartReference() const { return std::max<int64_t>(m_startReference.load(), 0); }

bool CVisuDataEngine::SetChannelLayout(int32_t channels, bool force)
{
    std::lock_guard lock(m_channelLock);
    if (!force && channels == static_cast<int32_t>(m_channelNames.size()))
        return false;
    channels = std::max(channels, 0);
    const auto n = static_cast<size_t>(channels);
    m_channelNames.assign(n, {});
    m_channelShortNames.assign(n, {});
    m_speakerWords.assign(n, 0);
    m_channelAngles.assign(n, 0.0);
    m_channelWeights.assign(n, 1.0);
    m_channelMap.resize(n);
    for (int32_t c = 0; c < channels; ++c)
    {
        char name[16];
        std::snprintf(name, sizeof name, "CH%02d", c + 1);
        m_channelNames[static_cast<size_t>(c)] = name;
        m_channelMap[static_cast<size_t>(c)] = c;
    }
    if (channels == 1)
    {
        m_channelNames = {"Mono"};
        m_channelShortNames = {"M"};
        m_speakerWords = {0x6400};
    }
    else if (channels == 2)
    {
        m_channelNames = {"Left", "Right"};
        m_channelShortNames = {"L", "R"};
        m_channelAngles = {-30.0, 30.0};
        m_speakerWords = {0x649C, 0x6464};
    }
    return true;
}

bool CVisuDataEngine::GetChannelName(int32_t index, std::string* out) const
{
    std::lock_guard lock(m_channelLock);
    if (index < 0 || index >= static_cast<int32_t>(m_channelNames.size()))
    {
        out->clear();
        return false;
    }
    *out = m_channelNames[static_cast<size_t>(index)];
    return true;
}

bool CVisuDataEngine::GetChannelShortName(int32_t index, std::string* out) const
{
    std::lock_guard lock(m_channelLock);
    const auto n = static_cast<int32_t>(m_channelNames.size());
    if (index >= 0 && index < static_cast<int32_t>(m_channelShortNames.size()) &&
        !m_channelShortNames[static_cast<size_t>(index)].empty())
    {
        *out = m_channelShortNames[static_cast<size_t>(index)];
        return true;
    }
    if (n == 2 && (index == 0 || index == 1))
        *out = index == 0 ? "L" : "R";
    else if (n == 1 && index == 0)
        *out = "M";
    else
    {
        out->clear();
        return false;
    }
    return true;
}

double CVisuDataEngine::GetChannelAngle(int32_t index) const
{
    std::lock_guard lock(m_channelLock);
    return index >= 0 && index < static_cast<int32_t>(m_channelAngles.size()) ? m_channelAngles[static_cast<size_t>(index)]
                                                                              : 0.0;
}

double CVisuDataEngine::GetChannelWeight(int32_t index) const
{
    std::lock_guard lock(m_channelLock);
    return index >= 0 && index < static_cast<int32_t>(m_channelWeights.size())
               ? m_channelWeights[static_cast<size_t>(index)]
               : 1.0;
}

bool CVisuDataEngine::IsLfeChannel(int32_t index) const
{
    std::lock_guard lock(m_channelLock);
    return index >= 0 && index < static_cast<int32_t>(m_speakerWords.size()) &&
           (m_speakerWords[static_cast<size_t>(index)] & 0x1000000) != 0;
}

int32_t CVisuDataEngine::GetChannelNameCount() const
{
    std::lock_guard lock(m_channelLock);
    return static_cast<int32_t>(m_channelNames.size());
}

bool CVisuDataEngine::SetUnclocked(bool unclocked, bool resetNow)
{
    // The feeds switch the mode on audio threads: the reset is left to Refresh.
    if (m_unclocked.exchange(unclocked) == unclocked)
        return false;
    if (resetNow)
        m_resetRequested.store(true);
    return true;
}

void VisuAnalyzer::Configure(uint32_t newFlags, int32_t frames, int32_t channels)
{
    flags = newFlags;
    channelCount = channels > 0 ? channels : 2;
    blockFrames = std::max(frames, 0);
    m_buffers.assign(static_cast<size_t>(channelCount), std::vector<float>(static_cast<size_t>(blockFrames)));
    m_pointers.clear();
    for (auto& b : m_buffers)
        m_pointers.push_back(b.data());
    block.channels = channelCount;
    block.capacity = blockFrames;
    block.data = m_pointers.data();
}

int32_t VisuAnalyzer::ReadBlock()
{
    flags &= ~VISU_ANA_STATUS;
    CVisuDataEngine* engine = GetEngine();
    return engine ? engine->DeliverBlocks(this, &block, channelCount, blockFrames) : 0;
}
bool CVisuDataEngine::SelectOutput(int32_t pair)
{
    if (m_outputPair.load() == pair && m_track.load() == -1)
        return false;
    m_outputPair.store(pair);
    m_track.store(-1);
    m_sourceProject.store(GetPlayProjekt(0));
    ResetRing(true);
    return true;
}

bool CVisuDataEngine::SelectTrack(ProjektInfo* project, int32_t track, bool force)
{
    bool changed = force;
    bool valueChanged = false;
    if (m_outputPair.load() != -1)
    {
        m_outputPair.store(-1);
        changed = valueChanged = true;
    }
    if (m_track.load() != track)
    {
        m_track.store(track);
        changed = valueChanged = true;
    }
    if (m_sourceProject.load() != project)
    {
        m_sourceProject.store(project);
        ResetRing(true);
        return true;
    }
    if (changed)
        ResetRing(valueChanged);
    return changed;
}

int32_t CVisuDataEngine::GetSelectedTrack(const ProjektInfo* project) const
{
    return project && project == m_sourceProject.load() ? m_track.load() : -1;
}
} // namespace halmora
