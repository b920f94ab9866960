#include "model/base/CountedText.h"

#include "model/base/Memory.h"
#include "platform/kernel/Interlocked.h"

#include <climits>
#include <cstddef>

namespace halmora::model
{
namespace
{
constexpr int32_t kCountedTextMemType = 8;
constexpr int32_t kCountedTextHeaderBytes = static_cast<int32_t>(sizeof(CountedText));
static_assert(sizeof(CountedText) == 8);
} // namespace
} // namespace halmora::model

void AllocCountedText(CountedText** slot, int32_t capacity)
{
    using namespace halmora::model;
    if (!slot || capacity <= 0 || capacity > INT32_MAX - kCountedTextHeaderBytes)
        return;
    auto* text = static_cast<CountedText*>(MyGlobalAllocMemPtr(capacity + kCountedTextHeaderBytes, kCountedTextMemType));
    if (!text)
        return;
    text->ct_Capacity = capacity;
    text->ct_RefCount = 1;
    *slot = text;
}

void FreeCountedText(CountedText** slot)
{
    using namespace halmora::model;
    if (!slot || !*slot)
        return;
    CountedText* text = *slot;
    *slot = nullptr;
    if (InterlockedDecrement(&text->ct_RefCount) <= 0)
        MyGlobalFreeMemPtr(text, text->ct_Capacity + kCountedTextHeaderBytes, kCountedTextMemType);
}

CountedText* ShareCountedText(CountedText* text)
{
    if (text)
        InterlockedIncrement(&text->ct_RefCount);
    return text;
}
