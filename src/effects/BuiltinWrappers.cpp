#include "effects/BuiltinWrappers.h"

namespace
{
struct WrapperKind
{
    int32_t type;
    const char* name;
    int32_t blockId;
    uint32_t flags;
};

constexpr WrapperKind kWrapperKinds[] = {
    {302, "Equalizer", 2, 7},
    {303, "Distortion", 69, 7},
    {304, "Volume", 71, 771},
    {305, "DirectX / VST  Plugin (Pre)", 70, 7},
    {306, "DirectX / VST  Plugin (Post)", 38, 7},
};

const WrapperKind* FindWrapperKind(int32_t type)
{
    for (const WrapperKind& k : kWrapperKinds)
        if (k.type == type)
            return &k;
    return nullptr;
}

template <class T>
bool ReadRingSamples(T* target, int32_t count, const T* ring, int32_t capacity, const T** readPos)
{
    if (target == nullptr || count == 0 || ring == nullptr || capacity == 0 || readPos == nullptr || count < 0 ||
        capacity < 0)
        return false;
    const T* pos = *readPos;
    if (pos < ring || pos >= ring + capacity)
        pos = ring;
    for (int32_t i = 0; i < count; ++i)
    {
        target[i] = *pos++;
        if (pos == ring + capacity)
            pos = ring;
    }
    *readPos = pos;
    return true;
}
} // namespace

CTavFXWrapper::CTavFXWrapper(int32_t type, const EffectFormat* format)
    : CTavWrapper(FindWrapperKind(type) != nullptr ? FindWrapperKind(type)->flags : 7, format),
      type_(type),
      blockId_(FindWrapperKind(type) != nullptr ? FindWrapperKind(type)->blockId : 0)
{
    SetEffectType(type);
}

const char* CTavFXWrapper::GetName()
{
    const WrapperKind* k = FindWrapperKind(type_);
    return k != nullptr ? k->name : "Corvelane 6.0. fx wrapper basis class";
}

int32_t CTavFXWrapper::ProcessInPlace(void*, int32_t, EffectChannelBuffers*)
{
    return 0;
}

int32_t CTavFXWrapper::OnAttach(void*, IAudioEffect*)
{
    return AE_ERR_FAILED;
}

IAudioEffect* CreateBuiltinWrapper(int32_t type, const EffectFormat* format)
{
    if (FindWrapperKind(type) == nullptr)
        return nullptr;
    return new CTavFXWrapper(type, format);
}

bool ReadRing16(int16_t* target, int32_t count, const int16_t* ring, int32_t capacity, const int16_t** readPos)
{
    return ReadRingSamples(target, count, ring, capacity, readPos);
}

bool ReadRingFloat(float* target, int32_t count, const float* ring, int32_t capacity, const float** readPos)
{
    return ReadRingSamples(target, count, ring, capacity, readPos);
}
