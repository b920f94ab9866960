#include "formats/Mp4TagItems.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace mp4tagitems_detail
{
// "\xA9" is the copyright sign of the list item codes.
constexpr const char* kListCodes[50] = {
    "\xA9nam", "\xA9" "ART", "trkn", "\xA9" "alb", "disk", "\xA9" "day", "aART", "\xA9wrt", "tmpo", "\xA9gen",
    "covr",    "cprt",        "\xA9" "cmt", "rtng", "catg", "keyw", nullptr, "\xA9too", "cpil", "pgap",
    "\xA9grp", "desc",        "\xA9lyr", "tvnn", "tvsh", "tven", "tvsn", "tves", "sonm", "soal",
    "soar",    "soaa",        "soco",    "sosn", "----", "----", "----", "----", "----", "----",
    "----",    "----",        "----",    "----", "----", "----", "----", "----", "----", "----"};
constexpr const char* k3gppCodes[50] = {
    "titl", "perf", nullptr, "albm", nullptr, "yrrc", nullptr, "auth", nullptr, "gnre", nullptr, "cprt", "dscp",
    "rtng", "clsf", "kywd", "loci", nullptr, nullptr, nullptr, nullptr, "dscp", nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
struct FreeForm
{
    const char* name;
    const char* mean;
};
constexpr FreeForm kFreeForm[16] = {
    {"iTunNORM", "com.apple.iTunes"},       {"iTunSMPB", "com.apple.iTunes"},
    {"tool", "com.apple.iTunes"},           {"iTunes_CDDB_IDs", "com.apple.iTunes"},
    {"iTunes_CDDB_TrackNumber", "com.apple.iTunes"}, {"Encoding Params", "com.apple.iTunes"},
    {"ISRC", "com.apple.iTunes"},           {"MIXARTIST", "com.apple.iTunes"},
    {"ORIGARTIST", "com.apple.iTunes"},     {"PUBLISHER", "com.apple.iTunes"},
    {"CONDUCTOR", "com.apple.iTunes"},      {"WWW", "com.apple.iTunes"},
    {"WWWARTIST", "com.apple.iTunes"},      {"gnid", "com.gracenote.cddb"},
    {"gnxd", "com.gracenote.cddb"},         {"publisher", "com.nullsoft.winamp"}};
// Payload sizes of the list items that are not their data's length (0: the length), and the
// data types of the "data" box.
constexpr uint32_t kFixedPayload[50] = {0, 0, 8, 0, 6, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0,
                                        0, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr uint8_t kDataType[50] = {1, 1, 0, 1, 0, 1, 1, 1, 21, 1, 13, 1, 1, 21, 1, 1, 0, 1, 21, 21, 1, 1, 1, 1, 1,
                                   1, 21, 21, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
constexpr uint16_t kLanguageEng = 0x15C7;

struct Item
{
    int32_t kind = 0;
    int32_t index = 0;
    bool hasCustom = false;
    bool borrowedCode = false; // the other kind's code: no entry of this kind exists for it
    char custom[4] = {};
    std::vector<uint8_t> data; // with a zero byte behind
    uint32_t length = 0;
};

const char* CodeOf(int32_t kind, int32_t index)
{
    if (index < 0 || index >= 50)
        return nullptr;
    return kind == kMp4ItemList ? kListCodes[index] : kind == kMp4Item3gpp ? k3gppCodes[index] : nullptr;
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(static_cast<uint8_t>(v >> s));
}
void PutCode(std::vector<uint8_t>& out, const char* code) { out.insert(out.end(), code, code + 4); }

bool IsFreeForm(const Item& item) { return item.kind == kMp4ItemList && item.index >= 34 && item.index < 50; }

// The payload of a list item (kind 0); false for data that cannot be encoded.
bool ListPayload(const Item& item, std::vector<uint8_t>& payload)
{
    const char* text = reinterpret_cast<const char*>(item.data.data());
    const uint32_t fixed = item.index < 50 ? kFixedPayload[item.index] : 0;
    payload.clear();
    if (item.index == 2 || item.index == 4) // "trkn", "disk": "%d/%d"
    {
        payload.assign(fixed, 0);
        int first = 0, second = 0;
        const int got = std::sscanf(text, "%d/%d", &first, &second);
        if (got >= 1)
        {
            const uint32_t a = static_cast<uint32_t>(first) % 65535u, b = got == 2 ? static_cast<uint32_t>(second) % 65535u : 0;
            payload[2] = static_cast<uint8_t>(a >> 8), payload[3] = static_cast<uint8_t>(a);
            payload[4] = static_cast<uint8_t>(b >> 8), payload[5] = static_cast<uint8_t>(b);
        }
        return true;
    }
    if (item.index == 13) // "rtng"
    {
        const long number = std::strtol(text, nullptr, 10);
        int32_t value = 0;
        if (number == 1 || number == 2)
            value = static_cast<int32_t>(number);
        else
        {
            if (!std::isalnum(static_cast<unsigned char>(text[0])))
                return false;
            std::string word;
            for (const char* p = text; std::isalnum(static_cast<unsigned char>(*p)); ++p)
                word += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
            if (word == "g" || word == "pg" || word == "clean")
                value = 2;
            else if (word == "pg13" || word == "r" || word == "nc17" || word == "explicit")
                value = 1;
        }
        payload.push_back(static_cast<uint8_t>(value));
        return true;
    }
    if (item.index == 8 || item.index == 18 || item.index == 19 || item.index == 26 || item.index == 27)
    {
        const uint32_t size = fixed ? fixed : item.length;
        const uint32_t counted = std::min<uint32_t>(size, 4);
        const uint64_t modulus = (uint64_t{1} << (8 * counted)) - 1;
        const uint64_t value = static_cast<uint64_t>(std::strtoull(text, nullptr, 10)) % modulus;
        payload.assign(size, 0);
        for (uint32_t i = 0; i < counted; ++i)
            payload[size - 1 - i] = static_cast<uint8_t>(value >> (8 * i));
        return true;
    }
    payload.assign(item.data.begin(), item.data.begin() + item.length);
    return true;
}

uint32_t ListPayloadSize(const Item& item)
{
    const uint32_t fixed = item.index < 50 ? kFixedPayload[item.index] : 0;
    return item.index == 19 ? item.length : fixed ? fixed : item.length;
}

uint32_t ListItemBytes(const Item& item)
{
    const uint32_t payload = ListPayloadSize(item);
    if (IsFreeForm(item))
    {
        const FreeForm& f = kFreeForm[item.index - 34];
        return payload + 48 + static_cast<uint32_t>(std::strlen(f.mean) + std::strlen(f.name));
    }
    return payload + 24;
}
} // namespace mp4tagitems_detail

namespace mti = mp4tagitems_detail;

struct Mp4TagItemList
{
    std::vector<mti::Item> items;
    int32_t written = 0;
};

int32_t Mp4TagItemListCreate(Mp4TagItemList** list)
{
    if (!list)
        return 1;
    *list = new (std::nothrow) Mp4TagItemList;
    return *list ? 0 : 2;
}

int32_t Mp4TagItemListFree(Mp4TagItemList** list)
{
    if (!list)
        return 1;
    delete *list;
    *list = nullptr;
    return 0;
}

int32_t Mp4TagItemListAdd(Mp4TagItemList* list, int32_t kind, int32_t index, const char* customCode,
                          const void* data, uint32_t length)
{
    if (length == 0)
        return 0;
    if (!list || !data || kind < -1 || kind > 1 || index < 0 || index > kMp4CustomIndex)
        return 1;
    const int32_t count = static_cast<int32_t>(list->items.size());
    if (list->written == count)
        list->written = 0;
    else if (list->written > 0)
        return 6;
    if (index == kMp4CustomIndex && customCode)
        for (int32_t i = 0; i < 50; ++i)
            if (const char* code = mti::CodeOf(kind, i); code && std::memcmp(code, customCode, 4) == 0 && std::memcmp(code, "----", 4) != 0)
            {
                index = i;
                break;
            }
    for (const mti::Item& other : list->items)
        if (other.kind == kind && other.index == index && index != 10
            && (index != kMp4CustomIndex || (customCode && std::memcmp(other.custom, customCode, 4) == 0)))
            return 4;
    if (count >= kMp4MaxItems)
        return 2;
    mti::Item item;
    item.kind = kind;
    item.index = index;
    if (!mti::CodeOf(kind, index))
    {
        if (index == kMp4CustomIndex && !customCode)
            return 1;
        const char* code = customCode;
        if (!code)
        {
            code = mti::CodeOf(kind == kMp4ItemList ? kMp4Item3gpp : kMp4ItemList, index);
            item.borrowedCode = true;
        }
        if (code)
        {
            std::memcpy(item.custom, code, 4);
            item.hasCustom = true;
        }
    }
    try
    {
        item.data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
        item.data.push_back(0);
        item.length = length;
        list->items.push_back(std::move(item));
    }
    catch (const std::bad_alloc&)
    {
        return 2;
    }
    return 0;
}

int32_t Mp4TagItemListMaxUnitSize(Mp4TagItemList* list, uint32_t* size)
{
    if (!list || !size)
        return 1;
    uint32_t largest = 0, meta = 0;
    bool anyList = false;
    for (const mti::Item& item : list->items)
    {
        if (item.kind == kMp4Item3gpp)
            largest = std::max(largest, item.length + 14);
        else if (item.kind == kMp4ItemRaw)
            largest = std::max(largest, item.length);
        else
        {
            anyList = true;
            meta += mti::ListItemBytes(item);
        }
    }
    if (anyList)
        largest = std::max(largest, meta + 45);
    *size = largest;
    return 0;
}

int32_t Mp4TagItemListPending(const Mp4TagItemList* list)
{
    return list ? static_cast<int32_t>(list->items.size()) - list->written : 0;
}

int32_t Mp4TagItemListNextUnit(Mp4TagItemList* list, char type[4], uint8_t* buffer, uint32_t* size)
{
    if (!list || !type || !buffer || !size)
        return 1;
    *size = 0;
    const int32_t count = static_cast<int32_t>(list->items.size());
    if (count == 0)
        return 0;
    if (list->written >= count)
    {
        list->written = 0;
        return 0;
    }
    std::vector<uint8_t> out;
    // The 3GPP and raw boxes first, in the order added.
    int32_t boxesSeen = 0;
    for (const mti::Item& item : list->items)
    {
        if (item.kind == kMp4ItemList)
            continue;
        if (boxesSeen++ < list->written)
            continue;
        ++list->written;
        const char* code = mti::CodeOf(item.kind, item.index);
        if (!code)
            code = item.hasCustom && !item.borrowedCode ? item.custom : nullptr;
        if (!code)
            return 0; // no box of this kind exists for the item: nothing to hand out
        std::memcpy(type, code, 4);
        if (item.kind == kMp4Item3gpp)
        {
            mti::Put32(out, 0);
            out.push_back(static_cast<uint8_t>(mti::kLanguageEng >> 8));
            out.push_back(static_cast<uint8_t>(mti::kLanguageEng));
            if (item.index == 13)
            {
                std::vector<uint8_t> rating;
                if (!mti::ListPayload(item, rating))
                    return 1;
                const char* text = rating[0] == 1 ? "PG13" : rating[0] == 2 ? "G\0\0\0" : "\0\0\0\0";
                out.insert(out.end(), text, text + 4);
            }
            else
                out.insert(out.end(), item.data.begin(), item.data.begin() + item.length);
        }
        else
            out.assign(item.data.begin(), item.data.begin() + item.length);
        std::memcpy(buffer, out.data(), out.size());
        *size = static_cast<uint32_t>(out.size());
        return 0;
    }
    // Then the "meta" entry with every list item.
    std::vector<uint8_t> items, payload;
    for (const mti::Item& item : list->items)
    {
        if (item.kind != kMp4ItemList)
            continue;
        ++list->written;
        const char* code = mti::CodeOf(kMp4ItemList, item.index);
        if (!code)
            continue; // no list item code (index 16, or a custom code): left out
        if (!mti::ListPayload(item, payload))
            return 1;
        const uint32_t p = static_cast<uint32_t>(payload.size());
        if (mti::IsFreeForm(item))
        {
            const mti::FreeForm& f = mti::kFreeForm[item.index - 34];
            const uint32_t m = static_cast<uint32_t>(std::strlen(f.mean)), n = static_cast<uint32_t>(std::strlen(f.name));
            mti::Put32(items, p + 48 + m + n);
            mti::PutCode(items, "----");
            mti::Put32(items, m + 12);
            mti::PutCode(items, "mean");
            mti::Put32(items, 0);
            items.insert(items.end(), f.mean, f.mean + m);
            mti::Put32(items, n + 12);
            mti::PutCode(items, "name");
            mti::Put32(items, 0);
            items.insert(items.end(), f.name, f.name + n);
        }
        else
        {
            mti::Put32(items, p + 24);
            mti::PutCode(items, code);
        }
        mti::Put32(items, p + 16);
        mti::PutCode(items, "data");
        mti::Put32(items, mti::kDataType[item.index]);
        mti::Put32(items, 0);
        items.insert(items.end(), payload.begin(), payload.end());
    }
    mti::Put32(out, 0);
    mti::Put32(out, 33);
    mti::PutCode(out, "hdlr");
    mti::Put32(out, 0);
    mti::Put32(out, 0);
    mti::PutCode(out, "mdir");
    mti::PutCode(out, "appl");
    out.insert(out.end(), 9, 0);
    mti::Put32(out, static_cast<uint32_t>(items.size()) + 8);
    mti::PutCode(out, "ilst");
    out.insert(out.end(), items.begin(), items.end());
    std::memcpy(type, "meta", 4);
    std::memcpy(buffer, out.data(), out.size());
    *size = static_cast<uint32_t>(out.size());
    return 0;
}
