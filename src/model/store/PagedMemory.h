// Paged sample memory: the blocks of file-backed samples are loaded on demand into pages of
// one program-wide pool (in the ProjectStore); a page holds exactly one block. Pointers pin
// the page of their block; unpinned pages stay cached and are reused least recently released
// first, written back before reuse. Writes of adjoining pages go out in ascending file order.
//
// Threads: page loads, releases and write-backs run under the PageAccess lock; the bulk
// operations walk the list without it and skip or report pinned pages. Not for real-time
// threads.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

struct PageEntry;
struct ProjektInfo;
struct SampleInfo;
struct BlockEntry;
struct VPointer;

constexpr int32_t PAGE_RECORD_MEM_TYPE = 5;
constexpr int32_t PAGE_MEMORY_MEM_TYPE = 6;
constexpr LONG kDefaultMaxBlockNumber = 256;

PageEntry* CreatePage(bool beyondLimit);
PageEntry* GetPage();
int32_t AllocPage(VPointer* vp);
void FreePage(VPointer* vp);
PageEntry* FindthisPage(VPointer* vp);
PageEntry* FindPageOfBlock(SampleInfo* si, BlockEntry* block);
int32_t WritePage(PageEntry* page);
int32_t WritePageChain(PageEntry* page);
int32_t WriteAllPagesForSI(ProjektInfo* pi, SampleInfo* si, int32_t finish);
int32_t WriteAllPagesForProjekt(ProjektInfo* pi);
int32_t FreeAllPagesForSI(SampleInfo* si);
void FreeAllPagesForProjekt(ProjektInfo* pi);
int32_t ReReadAllPagesForSI(SampleInfo* si, int64_t newLength);
// After the project's data file changed on disk: drops the cached pages of every track and
// its first overview level and gives them the file's length. The length in frames; 0 when
// the file cannot be opened or its header read (the samples are then left as they were).
int64_t ReReadAllPagesForProjekt(ProjektInfo* pi);
// Bytes of the sample's file data read (the buffer is cleared behind the data's end).
int64_t ReadSampleBytes(SampleInfo* si, void* buffer, int64_t count, int64_t position);
// kind 1 read, 2 write; 1 when all bytes were transferred.
int32_t ReadPosition(SampleInfo* si, void* buffer, int64_t count, int64_t position, int32_t kind, int32_t extra);
int32_t WritePosition(SampleInfo* si, const void* buffer, int64_t count, int64_t position, int32_t ignored,
                      int32_t extra);
// Writes count bytes at a data position of the sample's file; the bytes written. A decoded
// sample is written by its format's reader (WriteReaderRawData): -1 when it cannot.
int64_t WritePositionBlock(SampleInfo* si, const void* buffer, int64_t position, int64_t count, int32_t report,
                           int32_t extra, void* directWriter, int32_t packed);
// From now on WritePositionBlock writes at most `bytes` more bytes in all (a disk that fills);
// negative: no limit. Tests.
void SetBlockWriteAllowanceForTesting(int64_t bytes);
// 1 when the first and the last byte of the value range both lie in pages of the sample.
int32_t IsSampleRangeInPages(SampleInfo* si, int64_t first, int64_t count);
void FreePagePool();
// At program exit, once: the main frame's curves, the workspace table, the page pool, the
// listener object and the record pools of the store, then the store itself (memory type 0).
// Later calls do nothing.
void FreeProjectStore();
// Reads that went ahead without the sample's access counter (read and reset by playback).
int32_t TakeSampleReadMisses();

namespace halmora::model
{
// Called before every page write-back with the sample and the byte range (tests watch the
// write order through it). Null: nothing.
using PageWriteObserver = void (*)(SampleInfo* si, int64_t filePosition, int64_t count);
PageWriteObserver SetPageWriteObserver(PageWriteObserver observer);
} // namespace halmora::model
