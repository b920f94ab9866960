#include "playback/SourceCallbacks.h"

#include "model/effectchains/ObjectStretch.h"
#include "model/records/PlayListEntry.h"
#include "playback/SampleConvert.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace halmora
{
namespace
{
void AddMarker(SourceJob& job, int64_t position, const char* text, double value)
{
    if (job.markerCount >= kMaxJobMarkers)
        return;
    EngineMarker& m = job.markers[job.markerCount++];
    m.position = position;
    std::snprintf(m.text, sizeof m.text, "%s", text);
    m.value = value;
}

void AddFirstCallMarkers(SourceJob& job, const PlayListEntry& o)
{
    char text[40];
    if (std::fabs(job.writtenTempo) >= 1e-6)
    {
        std::snprintf(text, sizeof text, "%s_%s_%g", "BPM", "W", job.writtenTempo);
        AddMarker(job, 0, text, -2.0);
    }
    else if (std::fabs(job.analysedTempo) >= 1e-6)
    {
        std::snprintf(text, sizeof text, "%s_%s_%g", "BPM", "A", job.analysedTempo);
        AddMarker(job, 0, text, -2.0);
    }
    if (job.hasSourceProject)
    {
        std::snprintf(text, sizeof text, "%s_%s_%lld", "LEN", "F", static_cast<long long>(job.sourceProjectLength));
        AddMarker(job, 0, text, -2.0);
    }
    if (o.ple_Flags & 0x2000000u)
        AddMarker(job, 0, "RMX", -2.0);
    std::snprintf(text, sizeof text, "%s_%s_%lld", "LEN", "O",
                  static_cast<long long>(o.ple_SourceEnd - o.ple_SourceStart));
    AddMarker(job, 0, text, -2.0);
}

// Reads frames source frames into the output at frame `at`, converting to the job's channels.
int32_t ReadPiece(SourceJob& job, ObjectSourceReader* reader, int64_t position, int32_t frames, int32_t c,
                  int64_t at)
{
    const PlayListEntry& o = *job.object;
    const int32_t n = reader ? (reader->Channels() == 1 ? 1 : 2) : 2;
    float* out = job.buffer + at * c;
    float* tmp = job.scratch;
    if (!ReadObjectSource(*job.env, o, reader, tmp, position, frames))
        return 0;
    if (n == c)
        std::memcpy(out, tmp, sizeof(float) * static_cast<size_t>(frames) * c);
    else if (n == 1)
        for (int32_t i = 0; i < frames; ++i)
            out[2 * i] = out[2 * i + 1] = tmp[i];
    else
    {
        const uint32_t u = job.track.userFlags;
        const int32_t mode = (u & TrackUserMonoLeft) ? 1 : (u & TrackUserMonoRight) ? 2 : (u & TrackUserMonoDifference) ? 7 : 3;
        ExtractStereoChannel(out, tmp, frames, mode);
    }
    return 1;
}

void Advance(SourceJob& job, int64_t frames)
{
    if (job.forward)
    {
        job.currentPosition += frames;
        job.sourcePosition += frames;
        job.enginePosition += frames;
    }
    else
        job.enginePosition -= frames;
}
} // namespace

int64_t AdvanceJobCounter(SourceJob* job, int64_t frames)
{
    if (!job)
        return -1;
    job->counter += frames;
    return job->counter;
}

int32_t ObjectSourceCallback(SourceJob& job)
{
    if (!job.object || !job.env)
        return 0;
    if (job.sampleKind != 6 && job.sampleKind != 7)
        return -1;
    job.flags &= ~SourceJobCleared;
    FeedObjectSource(job);
    job.flags |= SourceJobFilled;
    return 1;
}

int32_t FeedObjectSource(SourceJob& job)
{
    job.markerCount = 0;
    PlayListEntry& o = *job.object;
    const int32_t c = job.sampleKind == 7 ? 2 : 1;
    int32_t n = job.bufferBytes / static_cast<int32_t>(sizeof(float) * c);
    if (!job.buffer || n < 1 || !job.scratch || job.pieceFrames < 1)
        return 1;
    if (!(job.flags & SourceJobInitialised))
    {
        int64_t position = job.sourcePosition;
        if (job.stretch)
        {
            double x = -1.0;
            float rate = 1.0f;
            MapObjectStretchPosition(*job.stretch, &o, job.sourcePosition, &x, &rate, nullptr, -1);
            position = x > 0.0 ? static_cast<int64_t>(x) : static_cast<int64_t>(job.sourcePosition * rate);
        }
        job.flags |= SourceJobInitialised;
        job.sourcePosition = job.startPosition = job.currentPosition = position;
        AddFirstCallMarkers(job, o);
    }
    ObjectSourceReader* reader = job.env->host ? job.env->host->SourceOf(o) : nullptr;
    const int64_t s0 = o.ple_SourceStart, s1 = o.ple_SourceEnd;
    const int64_t remaining = job.startPosition > s0 && job.startPosition < s1 ? s1 - job.startPosition : s1 - s0;
    const bool loop = (o.ple_Flags & ObjectFlagLoop) && o.ple_LoopEnd > o.ple_LoopStart;
    std::memset(job.buffer, 0, sizeof(float) * static_cast<size_t>(n) * c);

    int32_t cut = 0;
    if (!loop && job.currentPosition + n > s1)
    {
        const int64_t keep = s1 - job.currentPosition;
        if (keep < 0)
        {
            Advance(job, n);
            return 1;
        }
        cut = n - static_cast<int32_t>(keep);
        n = static_cast<int32_t>(keep);
        if (n < 1)
            return 1; // the call that reached the end wrote its "Data end"

    }

    bool dataEnd = false;
    int32_t done = 0;
    while (done < n)
    {
        const int32_t g = std::min(n - done, job.pieceFrames);
        if (loop)
        {
            const int64_t l0 = o.ple_LoopStart, l1 = o.ple_LoopEnd, length = l1 - l0;
            int32_t pieceDone = 0;
            while (pieceDone < g)
            {
                int64_t p = job.currentPosition;
                if (p >= l1)
                {
                    // Wrapping back into the loop: the stretch engine aligns on this frame.
                    p = l0 + (p - l0) % length;
                    AddMarker(job, job.outputFrame + done + pieceDone, "Loop end", -1.0);
                    AddMarker(job, job.outputFrame + done + pieceDone, "Beat", -1.0);
                }
                const int64_t limit = p < l0 ? l0 : l1;
                const int32_t take = static_cast<int32_t>(std::min<int64_t>(g - pieceDone, limit - p));
                if (!ReadPiece(job, reader, p, take, c, done + pieceDone))
                    return 0;
                pieceDone += take;
                job.currentPosition = p;
                Advance(job, take);
            }
        }
        else
        {
            const int32_t take = static_cast<int32_t>(std::min<int64_t>(s1 - job.currentPosition, g));
            if (take > 0 && !ReadPiece(job, reader, job.currentPosition, take, c, done))
                return 0;
            if (job.currentPosition + take >= s1 && !dataEnd)
            {
                AddMarker(job, job.outputFrame + done + (s1 - job.currentPosition), "Data end",
                          static_cast<double>(remaining));
                AddMarker(job, job.outputFrame + done + (s1 - job.currentPosition), "Beat", -1.0);
                dataEnd = true;
            }
            Advance(job, g);
        }
        done += g;
    }
    // The cut frames at the end were zeroed with the buffer.
    job.outputFrame += n + cut;
    return 1;
}
int32_t UnitRenderCallback(UnitSourceJob& job)
{
    if (!job.renderer)
        return 0;
    if (job.sampleKind != 6 && job.sampleKind != 7)
        return -1;
    job.flags &= ~SourceJobCleared;
    const int32_t channels = job.sampleKind == 7 ? 2 : 1;
    const int32_t frames = job.buffer ? job.bufferBytes / (4 * channels) : 0;
    if (job.automationParameter >= 0 || job.automationCount > 0)
    {
        const double rate = std::fabs(job.rate) < 1e-6 ? 1.0 : job.rate;
        job.renderer->PrepareAutomation(static_cast<int64_t>(static_cast<double>(job.enginePosition) / rate));
    }
    if (frames < 1)
        return 1;
    std::memset(job.buffer, 0, sizeof(float) * static_cast<size_t>(frames) * channels);
    const int32_t piece = job.pieceFrames > 0 ? job.pieceFrames : frames;
    int64_t position = job.enginePosition;
    for (int32_t done = 0; done < frames; done += piece)
    {
        const int32_t n = std::min(piece, frames - done);
        position = job.renderer->RenderSpan(job.buffer + static_cast<int64_t>(done) * channels, channels, position, n,
                                            job.forward);
    }
    job.enginePosition = position;
    return 1;
}
} // namespace halmora
