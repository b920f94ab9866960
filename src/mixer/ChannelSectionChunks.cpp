#include "mixer/ChannelSectionChunks.h"

#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "dsp/EngineFormat.h"
#include "playback/ChannelSteps.h"
#include "playback/MixerChannel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace halmora::mixer
{
namespace
{
constexpr DWORD SectionId(const char (&s)[5])
{
    return static_cast<DWORD>(static_cast<uint8_t>(s[0])) | static_cast<DWORD>(static_cast<uint8_t>(s[1])) << 8 |
           static_cast<DWORD>(static_cast<uint8_t>(s[2])) << 16 | static_cast<DWORD>(static_cast<uint8_t>(s[3])) << 24;
}
constexpr DWORD kIdBand[4] = {SectionId("teq1"), SectionId("teq2"), SectionId("teq3"), SectionId("teq4")};
constexpr DWORD kIdFilter[4] = {SectionId("tpq1"), SectionId("tpq3"), SectionId("tpq5"), SectionId("tpq7")};
constexpr DWORD kIdBand2[4] = {SectionId("tsq1"), SectionId("tsq2"), SectionId("tsq3"), SectionId("tsq4")};
constexpr DWORD kIdFilter2[4] = {SectionId("tSq1"), SectionId("tSq2"), SectionId("tSq3"), SectionId("tSq4")};
constexpr DWORD kIdDynamics = SectionId("tcmp");

// The filter flags a file never carries over: the render context's mode, the current-copy mark
// and the automation mark of the last block.
constexpr int32_t kEqRunFlags = EQ_F_CONTEXT_MODE | EQ_F_COPY_CURRENT | EQ_F_AUTOMATED;
constexpr int32_t kOldVersion = 5599;       // files up to here have no switches of their own
constexpr int32_t kSwitchesInFlags = 8500;  // files up to here keep the switches in the channel flags

int32_t IndexOf(DWORD id, const DWORD (&ids)[4])
{
    for (int32_t i = 0; i < 4; ++i)
        if (ids[i] == id)
            return i;
    return -1;
}

// The prepared and run values of the record in the file's order (words 8 to 25); the display's
// reduction sums are not stored.
template <class V, class P>
std::array<V*, 18> PreparedWords(P& p)
{
    return {&p.scale, &p.attackSamples, &p.releaseSamples, &p.segment, &p.thresholdLinear, &p.gateLinear,
            &p.gainLinear, &p.law0, &p.law1, &p.law2, &p.k5, &p.kA, &p.kB, &p.gain, &p.gainStep, &p.peak,
            &p.lastPeak, &p.remaining};
}
static_assert(sizeof(float) == 4 && sizeof(int32_t) == 4);

void CopyPreparedIn(DynamicsParams& p, const BYTE* words)
{
    const auto to = PreparedWords<void>(p);
    for (size_t i = 0; i < to.size(); ++i)
        std::memcpy(to[i], words + 4 * i, 4);
}

void CopyPreparedOut(const DynamicsParams& p, BYTE* words)
{
    const auto from = PreparedWords<const void>(p);
    for (size_t i = 0; i < from.size(); ++i)
        std::memcpy(words + 4 * i, from[i], 4);
}

bool BandActive(const EqBandSettings& b) { return b.gain != 0.0f || b.type == 4 || b.type == 5; }

void ReadBand(EqBandSettings& band, const BYTE* data, size_t size)
{
    // The fourth value (type and spare bytes) is cleared first: a shorter record leaves it 0.
    std::memset(reinterpret_cast<BYTE*>(&band) + 12, 0, 4);
    std::memcpy(&band, data, std::min(size, sizeof band));
}

void ReadFilter(EqRecord& eq, int32_t index, const BYTE* data, size_t size)
{
    std::memcpy(&eq.filters[index], data, std::min(size, sizeof(EqFilterRecord)));
    if (index == 0)
        eq.Flags() &= ~kEqRunFlags;
}

// Older files: switches that stood in the channel flags, or that followed from the values.
void ConvertDynamicsSwitches(DynamicsRecord& d, const seams::MixerChunkLoad* load)
{
    const int32_t version = load ? load->trackVersion : 0;
    if (version <= 0 || version > kSwitchesInFlags)
        return;
    if (version <= kOldVersion)
    {
        if (DynamicsActive(d))
            d.flags |= DYN_F_DYN_EDITOR | DYN_F_DYN_ON;
        if (d.distortionAmount != 0)
            d.flags |= DYN_F_DIST_EDITOR | DYN_F_DIST_ON;
        return;
    }
    uint32_t* channel = load->channelFlags;
    if (!channel)
        return;
    if (*channel & kOldDynamicsOn)
        d.flags |= DYN_F_DYN_EDITOR | DYN_F_DYN_ON;
    else
        d.flags &= ~DYN_F_DYN_ON;
    if (*channel & kOldDistortionOn)
        d.flags |= DYN_F_DIST_EDITOR | DYN_F_DIST_ON;
    else
        d.flags &= ~DYN_F_DIST_ON;
    *channel &= ~(kOldDynamicsOn | kOldDistortionOn);
}
} // namespace

bool IsChannelSectionChunk(DWORD id)
{
    return IndexOf(id, kIdBand) >= 0 || IndexOf(id, kIdFilter) >= 0 || IndexOf(id, kIdBand2) >= 0 ||
           IndexOf(id, kIdFilter2) >= 0 || id == kIdDynamics;
}

void ApplyDynamicsRecord(DynamicsRecord& target, const BYTE* record, size_t size)
{
    BYTE r[kDynamicsChunkSize] = {};
    if (record)
        std::memcpy(r, record, std::min<size_t>(size, sizeof r));
    DynamicsParams& p = target.params;
    std::memcpy(&p.attack, r + 0, 4);
    std::memcpy(&p.release, r + 4, 4);
    std::memcpy(&p.threshold, r + 8, 4);
    std::memcpy(&p.ratio, r + 12, 4);
    std::memcpy(&p.gate, r + 16, 4);
    std::memcpy(&target.distortionAmount, r + 20, 4);
    std::memcpy(&target.distortionShape, r + 24, 4);
    std::memcpy(&p.mode, r + 28, 4);
    if (p.mode == 6)
        p.mode = 4;
    CopyPreparedIn(p, r + 32);
    uint32_t flags;
    std::memcpy(&flags, r + 112, 4);
    target.flags = (target.flags & ~kDynamicsFlagsTaken) | (flags & kDynamicsFlagsTaken);
    uint32_t gain;
    std::memcpy(&gain, r + 108, 4);
    std::memcpy(&p.outputGain, gain ? r + 108 : r + 116, 4);
}

std::array<BYTE, kDynamicsChunkSize> DynamicsChunk(const DynamicsRecord& d)
{
    std::array<BYTE, kDynamicsChunkSize> r{};
    const DynamicsParams& p = d.params;
    std::memcpy(r.data() + 0, &p.attack, 4);
    std::memcpy(r.data() + 4, &p.release, 4);
    std::memcpy(r.data() + 8, &p.threshold, 4);
    std::memcpy(r.data() + 12, &p.ratio, 4);
    std::memcpy(r.data() + 16, &p.gate, 4);
    std::memcpy(r.data() + 20, &d.distortionAmount, 4);
    std::memcpy(r.data() + 24, &d.distortionShape, 4);
    std::memcpy(r.data() + 28, &p.mode, 4);
    CopyPreparedOut(p, r.data() + 32);
    std::memcpy(r.data() + 108, &p.outputGain, 4);
    std::memcpy(r.data() + 112, &d.flags, 4);
    std::memcpy(r.data() + 116, &p.outputGain, 4);
    return r;
}

std::array<BYTE, kDynamicsChunkSize> MasterDynamicsChunk(const ProjektInfo* projekt)
{
    DynamicsRecord prepared = projekt->pi_MasterChannel->mc_Dyn;
    prepared.params.Prepare(projekt->pi_SampleRate, 2, GetEngineSampleFormat(), false);
    return DynamicsChunk(prepared);
}

int32_t ReadChannelSectionChunk(ProjektInfo* /*projekt*/, SampleInfo* track, DWORD id, const BYTE* data, size_t size,
                                seams::MixerChunkLoad* load)
{
    if (!IsChannelSectionChunk(id) || !track || (!data && size))
        return -1;
    MixerChannel* c = track->si_MixerChannel;
    if (!c)
        return -1;
    if (const int32_t i = IndexOf(id, kIdBand); i >= 0)
    {
        ReadBand(c->mc_Eq.bands[i], data, size);
        // Files before the equaliser switch: a band in use switches the equaliser on.
        const int32_t version = load ? load->trackVersion : 0;
        if (version > 0 && version <= kOldVersion && load->channelFlags && BandActive(c->mc_Eq.bands[i]))
            *load->channelFlags &= ~MC_F_EQ_OFF;
    }
    else if (const int32_t f = IndexOf(id, kIdFilter); f >= 0)
        ReadFilter(c->mc_Eq, f, data, size);
    else if (const int32_t b2 = IndexOf(id, kIdBand2); b2 >= 0)
        ReadBand(c->mc_Eq2.bands[b2], data, size);
    else if (const int32_t f2 = IndexOf(id, kIdFilter2); f2 >= 0)
        ReadFilter(c->mc_Eq2, f2, data, size);
    else
    {
        ApplyDynamicsRecord(c->mc_Dyn, data, size);
        ConvertDynamicsSwitches(c->mc_Dyn, load);
    }
    return 1;
}

int32_t WriteChannelSectionChunks(SampleInfo* track, DWORD id, seams::MixerChunkPut put, void* context)
{
    if (id != kIdBand[0])
        return -1;
    const MixerChannel* c = track ? track->si_MixerChannel : nullptr;
    if (!c)
        return 1;
    for (const EqRecord* eq : {&c->mc_Eq, &c->mc_Eq2})
    {
        const bool second = eq == &c->mc_Eq2;
        for (int32_t i = 0; i < 4; ++i)
            if (!put(context, (second ? kIdBand2 : kIdBand)[i], &eq->bands[i], sizeof(EqBandSettings)))
                return 0;
        for (int32_t i = 0; i < 4; ++i)
            if (!put(context, (second ? kIdFilter2 : kIdFilter)[i], &eq->filters[i], sizeof(EqFilterRecord)))
                return 0;
    }
    const ProjektInfo* projekt = track->si_Projekt;
    const bool master = projekt && c == projekt->pi_MasterChannel;
    const auto r = master ? MasterDynamicsChunk(projekt) : DynamicsChunk(c->mc_Dyn);
    return put(context, kIdDynamics, r.data(), static_cast<uint32_t>(r.size())) ? 1 : 0;
}
} // namespace halmora::mixer
