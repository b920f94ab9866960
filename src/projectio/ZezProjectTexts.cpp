// The project's text fields ("INFO") and its broadcast-wave extension ("broa").
#include "projectio/ZezSettings.h"

#include "model/base/Memory.h"
#include "platform/files/Mmio.h"
#include "projectio/ZezChunkWalk.h"
#include "projectio/ZezFile.h"
#include "projectio/ZezKeptChunks.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr const char* kZptIds[ZEZ_INFO_FIELDS] = {"INAM", "ICMT", "ISBJ", "IKEY", "ISFT", "IENG",
                                                  "ITCH", "ICOP", "IART", "TOCC", "TOCW"};
constexpr int kZptModelFields = 9; // the others are kept with the project file's state
} // namespace

FOURCC ZezProjectTextId(int field)
{
    FOURCC id;
    std::memcpy(&id, kZptIds[std::clamp(field, 0, ZEZ_INFO_FIELDS - 1)], 4);
    return id;
}

const char* GetZezProjectText(const ProjektInfo* projekt, int field)
{
    if (field < 0 || field >= ZEZ_INFO_FIELDS)
        return "";
    if (field < kZptModelFields)
        return projekt->pi_InfoTexts[field] ? projekt->pi_InfoTexts[field] : "";
    const ZezKeptState* state = FindZezKeptChunks(projekt);
    return state ? state->tocTexts[field - kZptModelFields].c_str() : "";
}

void SetZezProjectText(ProjektInfo* projekt, int field, const char* text)
{
    if (field < 0 || field >= ZEZ_INFO_FIELDS)
        return;
    if (field >= kZptModelFields)
    {
        ZezKeptChunksFor(projekt).tocTexts[field - kZptModelFields] = text ? text : "";
        return;
    }
    // The texts live in the model's allocator: the project's owned records free them.
    if (projekt->pi_InfoTexts[field])
        MyFree(projekt->pi_InfoTexts[field], halmora::model::kMemTypeGeneral);
    projekt->pi_InfoTexts[field] = nullptr;
    if (!text || !text[0])
        return;
    const size_t n = std::strlen(text);
    auto* copy = static_cast<char*>(MyMalloc(static_cast<int64_t>(n + 1), halmora::model::kMemTypeGeneral));
    if (!copy)
        return;
    std::memcpy(copy, text, n + 1);
    projekt->pi_InfoTexts[field] = copy;
}

int WriteZezProjectTexts(ProjektInfo* projekt, const char* path, HMMIO file)
{
    bool any = false;
    for (int i = 0; i < ZEZ_INFO_FIELDS; ++i)
        any |= GetZezProjectText(projekt, i)[0] != 0;
    if (!any)
        return 1;
    MMCKINFO list{};
    list.fccType = MakeZezId("INFO");
    if (mmioCreateChunk(file, &list, MMIO_CREATELIST) != MMSYSERR_NOERROR)
        return 0;
    for (int i = 0; i < ZEZ_INFO_FIELDS; ++i)
    {
        const char* text = GetZezProjectText(projekt, i);
        if (text[0] && !WriteZezChunk(file, path, ZezProjectTextId(i), text, static_cast<LONG>(std::strlen(text) + 1)))
            return 0;
    }
    return mmioAscend(file, &list, 0) == MMSYSERR_NOERROR ? 1 : 0;
}

bool ReadZezProjectTexts(ProjektInfo* projekt, const std::vector<BYTE>& info)
{
    std::vector<zez_walk::Chunk> children;
    if (!zez_walk::Children(info.data(), info.size(), children))
        return false;
    for (const zez_walk::Chunk& c : children)
        for (int i = 0; i < ZEZ_INFO_FIELDS; ++i)
            if (c.id == ZezProjectTextId(i))
            {
                char text[ZEZ_INFO_TEXT_MAX] = {};
                std::memcpy(text, c.data, std::min(c.size, sizeof text - 1));
                SetZezProjectText(projekt, i, text);
            }
    return true;
}

BYTE* ZezBroadcastExtension(ProjektInfo* projekt)
{
    if (!projekt->pi_BroadcastExtension)
    {
        void* image = MyMalloc(ZEZ_BROADCAST_SIZE, halmora::model::kMemTypeGeneral);
        if (!image)
            return nullptr;
        std::memset(image, 0, ZEZ_BROADCAST_SIZE);
        projekt->pi_BroadcastExtension = image;
    }
    return static_cast<BYTE*>(projekt->pi_BroadcastExtension);
}
