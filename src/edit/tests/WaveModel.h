// The plain-array model of the range edits: what each edit must make of the stored values.
#pragma once

#include "WaveEditTestSupport.h"

namespace edittest
{
inline void SetRange(ProjektInfo* p, int64_t left, int64_t right)
{
    p->pi_RangeInfo.ri_Left = left;
    p->pi_RangeInfo.ri_Right = right;
}

inline ModelProject ModelSlice(const ModelProject& m, int64_t a, int64_t b)
{
    ModelProject out;
    out.length = b - a;
    for (const auto& t : m.tracks)
        out.tracks.push_back({std::vector<float>(t.values.begin() + a * t.channels, t.values.begin() + b * t.channels),
                              t.channels, t.format});
    return out;
}

inline void ModelDelete(ModelProject& m, int64_t a, int64_t b)
{
    for (auto& t : m.tracks)
        t.values.erase(t.values.begin() + a * t.channels, t.values.begin() + b * t.channels);
    m.length -= b - a;
}

inline void ModelInsert(ModelProject& m, int64_t at, const ModelProject& clip, int32_t repeats = 1)
{
    for (size_t i = 0; i < m.tracks.size(); ++i)
    {
        auto& t = m.tracks[i];
        const auto& c = clip.tracks[i % clip.tracks.size()];
        std::vector<float> insert;
        for (int32_t r = 0; r < repeats; ++r)
            for (float v : c.values)
                insert.push_back(ConvertValue(v, c.format, t.format));
        t.values.insert(t.values.begin() + at * t.channels, insert.begin(), insert.end());
    }
    m.length += clip.length * repeats;
}

inline void ModelInsertSilence(ModelProject& m, int64_t at, int64_t n)
{
    for (auto& t : m.tracks)
        t.values.insert(t.values.begin() + at * t.channels, static_cast<size_t>(n * t.channels), 0.0f);
    m.length += n;
}

inline void ModelMix(ModelProject& m, int64_t at, const ModelProject& clip)
{
    const int64_t n = std::min(clip.length, m.length - at);
    for (size_t i = 0; i < m.tracks.size(); ++i)
    {
        auto& t = m.tracks[i];
        const auto& c = clip.tracks[i % clip.tracks.size()];
        for (int64_t k = 0; k < n * t.channels; ++k)
        {
            float& v = t.values[static_cast<size_t>(at * t.channels + k)];
            const float sum = v + c.values[static_cast<size_t>(k)];
            v = t.format == 4 ? sum : ConvertValue(sum, t.format, t.format);
        }
    }
}

inline void ModelOverwrite(ModelProject& m, int64_t at, const ModelProject& clip)
{
    const int64_t n = std::min(clip.length, m.length - at);
    for (size_t i = 0; i < m.tracks.size(); ++i)
    {
        auto& t = m.tracks[i];
        const auto& c = clip.tracks[i % clip.tracks.size()];
        for (int64_t k = 0; k < n * t.channels; ++k)
            t.values[static_cast<size_t>(at * t.channels + k)] = ConvertValue(c.values[static_cast<size_t>(k)], c.format, t.format);
    }
}

// The blend of the data model's crossfade: integers in 1.15 fixed point, floats by running weights.
inline void ModelCrossfade(ModelProject& m, int64_t end, const ModelProject& clip)
{
    const int64_t n = clip.length;
    for (size_t i = 0; i < m.tracks.size() && i < clip.tracks.size(); ++i)
    {
        auto& t = m.tracks[i];
        const auto& c = clip.tracks[i];
        const int64_t count = n * t.channels;
        float* a = t.values.data() + (end - n) * t.channels;
        if (t.format == 4)
        {
            float out = 1.0f;
            float in = 0.0f;
            const float step = 1.0f / static_cast<float>(count);
            for (int64_t k = 0; k < count; ++k)
            {
                const float b = c.values[static_cast<size_t>(k)];
                const float x = b * in;
                const float y = a[k] * out;
                a[k] = x + y;
                out -= step;
                in += step;
            }
            continue;
        }
        const auto step = static_cast<uint32_t>(0x80000000u / static_cast<uint64_t>(count));
        uint32_t in = 0;
        uint32_t out = 0x80000000u;
        for (int64_t k = 0; k < count; ++k)
        {
            const auto b = static_cast<int32_t>(c.values[static_cast<size_t>(k)]);
            const auto x = static_cast<int32_t>(a[k]);
            const int32_t r = (static_cast<int32_t>(in >> 16) * b + static_cast<int32_t>(out >> 16) * x) >> 15;
            a[k] = t.format == 1 ? static_cast<float>(static_cast<int8_t>(r)) : static_cast<float>(static_cast<int16_t>(r));
            in += step;
            out -= step;
        }
    }
}

inline void ModelExtract(ModelProject& m, int64_t a, int64_t b) { m = ModelSlice(m, a, b); }

inline void ModelAppend(ModelProject& m, const ModelProject& source) { ModelInsert(m, m.length, source); }

inline void ModelLengthen(ModelProject& m, int64_t length)
{
    for (auto& t : m.tracks)
        t.values.resize(static_cast<size_t>(length * t.channels), 0.0f);
    m.length = length;
}
} // namespace edittest
