#include "model/base/OptionWords.h"

#include <atomic>
#include <cstring>

namespace halmora::model
{
namespace
{
std::atomic<uint32_t> g_optionWords[kOptionWordCount + 1];

constexpr const char* kOptionWordKeys[kOptionWordCount + 1] = {
    nullptr, "Flags", "Flags2", "Flags3", "Flags4", "Flags5", "Flags6", "Flags7",
    "Flags8", "Flags9", "Flags10", "Flags11", "Flags12", "SyncFlags"};
} // namespace

uint32_t OptionWord(int32_t word)
{
    return word >= 1 && word <= kOptionWordCount ? g_optionWords[word].load(std::memory_order_relaxed) : 0;
}

void SetOptionWordValue(int32_t word, uint32_t value)
{
    if (word >= 1 && word <= kOptionWordCount)
        g_optionWords[word].store(value, std::memory_order_relaxed);
}

void SetOptionWordBits(int32_t word, uint32_t bits, bool on)
{
    if (word < 1 || word > kOptionWordCount)
        return;
    if (on)
        g_optionWords[word].fetch_or(bits, std::memory_order_relaxed);
    else
        g_optionWords[word].fetch_and(~bits, std::memory_order_relaxed);
}

int32_t OptionWordOfKey(const char* key)
{
    if (!key)
        return 0;
    for (int32_t word = 1; word <= kOptionWordCount; ++word)
        if (std::strcmp(key, kOptionWordKeys[word]) == 0)
            return word;
    return 0;
}
} // namespace halmora::model
