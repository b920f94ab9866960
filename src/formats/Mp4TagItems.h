// The tag items of an MP4 file's user data: `Mp4TagItemList` collects items and serialises
// them into ready-made user-data entries: one "meta" entry in the layout music players read (a
// handler box and an "ilst" list of items with "data" boxes) holding every list item (kind 0),
// and one box per 3GPP asset item (kind 1) or raw item (kind -1). Entries come out without
// their own size and type words; the type is handed out beside them. No file input or output.
//
// Results: 0 success, 1 bad argument, 2 no memory, 4 duplicate item, 6 the list is in the
// middle of an iteration. One thread at a time per list.
#pragma once

#include <cstdint>

struct Mp4TagItemList;

constexpr int32_t kMp4ItemList = 0;   // an item of the "ilst" list
constexpr int32_t kMp4Item3gpp = 1;   // a 3GPP asset box
constexpr int32_t kMp4ItemRaw = -1;   // a box with the data as its content
constexpr int32_t kMp4CustomIndex = 50;
constexpr int32_t kMp4MaxItems = 256;

int32_t Mp4TagItemListCreate(Mp4TagItemList** list);
// Frees the list and clears the pointer; a null list is fine.
int32_t Mp4TagItemListFree(Mp4TagItemList** list);
// One item: `index` 0..49 into the code tables, or 50 with `customCode` (4 bytes). A length of
// 0 adds nothing. Adding more than kMp4MaxItems items answers 2.
int32_t Mp4TagItemListAdd(Mp4TagItemList* list, int32_t kind, int32_t index, const char* customCode,
                          const void* data, uint32_t length);
// The size of the largest entry Mp4TagItemListNextUnit can produce.
int32_t Mp4TagItemListMaxUnitSize(Mp4TagItemList* list, uint32_t* size);
// The next entry into `buffer` (at least the size above): its four-character type and size. 3GPP
// and raw boxes first, in the order added, then the "meta" entry; size 0 ends an iteration.
int32_t Mp4TagItemListNextUnit(Mp4TagItemList* list, char type[4], uint8_t* buffer, uint32_t* size);
// Items not yet serialised in this iteration.
int32_t Mp4TagItemListPending(const Mp4TagItemList* list);
