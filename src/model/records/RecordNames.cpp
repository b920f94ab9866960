#include "model/records/RecordNames.h"

#include "model/base/Memory.h"
#include "model/records/ModelTypes.h"
#include "model/records/PlayListEntry.h"
#include "platform/base/Utf.h"

#include <cstring>

namespace halmora::model
{
namespace
{
constexpr int32_t kRecordNameMemType = 1;
} // namespace

void CopyNameBounded(char* target, int32_t size, const char* text)
{
    if (!target || size <= 0)
        return;
    const size_t length = text ? std::strlen(text) : 0;
    size_t n = length < static_cast<size_t>(size - 1) ? length : static_cast<size_t>(size - 1);
    if (n < length)
        n = Utf8CutPoint(text, n);
    if (n)
        std::memmove(target, text, n);
    target[n] = '\0';
}

void ClearRecordName(char** name, char* inlineName)
{
    if (*name && *name != inlineName)
        MyGlobalFreeMemPtr(*name, LONG_NAME_SIZE, kRecordNameMemType);
    *name = inlineName;
    inlineName[0] = '\0';
}

void StoreRecordName(char** name, char* inlineName, const char* text)
{
    if (!text)
        return;
    const bool hasBuffer = *name && *name != inlineName;
    if (std::strlen(text) < static_cast<size_t>(INLINE_NAME_SIZE))
    {
        if (hasBuffer)
            MyGlobalFreeMemPtr(*name, LONG_NAME_SIZE, kRecordNameMemType);
        *name = inlineName;
        CopyNameBounded(inlineName, INLINE_NAME_SIZE, text);
        return;
    }
    char* buffer = hasBuffer ? *name : static_cast<char*>(MyGlobalAllocMemPtr(LONG_NAME_SIZE, kRecordNameMemType));
    if (!buffer)
    {
        *name = inlineName;
        CopyNameBounded(inlineName, INLINE_NAME_SIZE, text);
        return;
    }
    // The text may be this record's own name: fill the buffer first, inline from the buffer.
    CopyNameBounded(buffer, LONG_NAME_SIZE, text);
    CopyNameBounded(inlineName, INLINE_NAME_SIZE, buffer);
    *name = buffer;
}
} // namespace halmora::model

const char* GetPlayListEntryName(const PlayListEntry* entry, int32_t emptyAsNull)
{
    if (!entry)
        return nullptr;
    const char* name = entry->ple_Name ? entry->ple_Name : entry->ple_NameBuffer;
    if (emptyAsNull && name[0] == '\0')
        return nullptr;
    return name;
}
