#include "EffectTestKit.h"

#include "effects/DspDll.h"

#include <atomic>
#include <map>
#include <mutex>

namespace fxtest
{
namespace
{
std::mutex g_recipeLock;
std::map<int32_t, EffectRecipe> g_recipes;
std::atomic<int32_t> g_live{0};

bool FindRecipe(int32_t type, EffectRecipe& recipe)
{
    std::lock_guard<std::mutex> hold(g_recipeLock);
    const auto it = g_recipes.find(type);
    if (it == g_recipes.end())
        return false;
    recipe = it->second;
    return true;
}

IAudioEffect* CreateFromRecipe(int32_t type, EffectFormat* format, int32_t*, int32_t*, int32_t, int32_t*)
{
    EffectRecipe recipe;
    if (!FindRecipe(type, recipe))
        return nullptr;
    if (recipe.effectClass == AE_CLASS_CHAIN || recipe.effectClass == 3 || recipe.effectClass == 4)
        return new TestContainerEffect(type, recipe, format);
    return new TestSettingsEffect(type, recipe, format);
}

} // namespace

void RegisterTestEffect(int32_t type, EffectRecipe recipe)
{
    {
        std::lock_guard<std::mutex> hold(g_recipeLock);
        g_recipes[type] = std::move(recipe);
    }
    halmora::effects::RegisterLinkedDspDll(type, &CreateFromRecipe);
}

void UnregisterTestEffect(int32_t type)
{
    {
        std::lock_guard<std::mutex> hold(g_recipeLock);
        g_recipes.erase(type);
    }
    halmora::effects::RegisterLinkedDspDll(type, nullptr);
}

int32_t LiveTestEffects()
{
    return g_live.load();
}

TestSettingsEffect::TestSettingsEffect(int32_t type, const EffectRecipe& recipe, const EffectFormat* format)
    : CAudioEffect(recipe.mode, recipe.effectFlags, format), type_(type), recipe_(recipe)
{
    SetEffectType(type);
    for (const ParameterSpec& p : recipe.parameters)
        AddCheckedParameter(p.id, p.name.c_str(), p.minimum, p.maximum, p.defaultValue, p.flags);
    for (const BufferSpec& b : recipe.buffers)
        AddDataBuffer(b.id, b.name.c_str(), b.type, b.size, b.elementSize, b.initial.empty() ? nullptr : b.initial.data(),
                      static_cast<int32_t>(b.initial.size()), b.flags);
    for (int32_t n = 0; n < recipe.extraChunks; ++n)
        extras.push_back({static_cast<uint8_t>('a' + n), static_cast<uint8_t>(n), 7});
    g_live.fetch_add(1);
}

TestSettingsEffect::~TestSettingsEffect()
{
    g_live.fetch_sub(1);
}

int32_t TestSettingsEffect::ProcessInPlace(void* buffer, int32_t length, EffectChannelBuffers*)
{
    if (recipe_.gainParameter < 0)
        return 0;
    auto* s = static_cast<float*>(buffer);
    const float gain = GetParameterValueById(recipe_.gainParameter);
    for (int32_t i = 0; i < length / 4; ++i)
        s[i] *= gain;
    return 0;
}

const void* TestSettingsEffect::GetExtraChunkAt(int32_t index, int32_t* size)
{
    if (index < 0 || index >= static_cast<int32_t>(extras.size()) || extras[static_cast<size_t>(index)].empty())
    {
        if (size != nullptr)
            *size = 0;
        return nullptr;
    }
    if (size != nullptr)
        *size = static_cast<int32_t>(extras[static_cast<size_t>(index)].size());
    return extras[static_cast<size_t>(index)].data();
}

int32_t TestSettingsEffect::ReadExtraChunk(const void* data, int32_t size, int32_t blockId)
{
    if (blockId < 0 || blockId > 64 || size < 0)
        return -1;
    if (static_cast<int32_t>(extras.size()) <= blockId)
        extras.resize(static_cast<size_t>(blockId) + 1);
    const auto* bytes = static_cast<const uint8_t*>(data);
    extras[static_cast<size_t>(blockId)].assign(bytes, bytes + size);
    return 0;
}

IAudioEffect* TestSettingsEffect::CloneNew()
{
    auto* copy = new TestSettingsEffect(type_, recipe_, &format_);
    copy->extras = extras;
    return copy;
}

TestContainerEffect::TestContainerEffect(int32_t type, const EffectRecipe& recipe, const EffectFormat* format)
    : CAudioEffChain(format), type_(type), recipe_(recipe)
{
    SetEffectType(type);
    for (const ParameterSpec& p : recipe.parameters)
        AddCheckedParameter(p.id, p.name.c_str(), p.minimum, p.maximum, p.defaultValue, p.flags);
    for (int32_t member : recipe.members)
        if (IAudioEffect* e = CreateAudioEffect(member, format, 0))
            AddEffect(e);
    g_live.fetch_add(1);
}

TestContainerEffect::~TestContainerEffect()
{
    g_live.fetch_sub(1);
}

IAudioEffect* TestContainerEffect::CloneNew()
{
    EffectRecipe empty = recipe_;
    empty.members.clear(); // the chain's clone copies its members itself
    return new TestContainerEffect(type_, empty, &format_);
}

EffectRecipe PlainRecipe(int32_t parameterCount)
{
    EffectRecipe r;
    for (int32_t id = 0; id < parameterCount; ++id)
        r.parameters.push_back({id, "P" + std::to_string(id), -100.0f, 100.0f, 0.0f, 0x20});
    return r;
}

EffectRecipe GainRecipe()
{
    EffectRecipe r;
    r.parameters.push_back({0, "Gain", 0.0f, 8.0f, 1.0f, 0});
    r.gainParameter = 0;
    r.name = "Test Gain";
    return r;
}

void RegisterStretchCarriers()
{
    EffectRecipe tempo;
    tempo.name = "tempo-pitch";
    tempo.parameters = {{0, "Speed", 0.01f, 100.0f, 1.0f, 0},  {1, "Offset", -100.0f, 100.0f, 0.0f, 0},
                        {3, "Mode", 0.0f, 13.0f, 0.0f, 0},      {6, "Beat", 0.0f, 1.0f, 0.0f, 0},
                        {8, "Stretch", 0.01f, 100.0f, 1.0f, 0}, {9, "S2", 0.0f, 1.0f, 0.0f, 0},
                        {14, "Smooth", 0.0f, 1.0f, 0.0f, 0},    {17, "S4", 0.0f, 1.0f, 0.0f, 0},
                        {18, "S8", 0.0f, 1.0f, 0.0f, 0},        {19, "Pitch", 0.01f, 100.0f, 1.0f, 0},
                        {22, "S10", 0.0f, 1.0f, 0.0f, 0},       {23, "S20", 0.0f, 1.0f, 0.0f, 0},
                        {25, "S100", 0.0f, 1.0f, 0.0f, 0},      {1010, "Option", -1.0f, 1000.0f, 0.0f, 0},
                        {1012, "Formant", -100.0f, 100.0f, 0.0f, 0}, {1015, "S40", 0.0f, 1.0f, 0.0f, 0},
                        {1016, "S80", 0.0f, 1.0f, 0.0f, 0}};
    RegisterTestEffect(148, tempo);
    EffectRecipe resample;
    resample.name = "resample";
    resample.parameters = {{0, "Speed", 0.01f, 100.0f, 1.0f, 0},
                           {1, "Offset", -100.0f, 100.0f, 0.0f, 0},
                           {3, "Mode", 0.0f, 1.0f, 0.0f, 0}};
    RegisterTestEffect(149, resample);
    EffectRecipe invisible = resample;
    invisible.name = "Invisible Resample";
    invisible.parameters.push_back({22, "Float", 0.0f, 1.0f, 0.0f, 0});
    RegisterTestEffect(156, invisible);
    EffectRecipe container;
    container.name = "Tempo-Pitch/Resample";
    container.effectClass = AE_CLASS_CHAIN;
    container.parameters = {{5, "Working", 0.0f, 1.0f, 0.0f, 0}};
    container.members = {148, 149};
    RegisterTestEffect(150, container);
}
} // namespace fxtest
