// A store with a page pool and file-backed wave samples cut into blocks, for the paged
// memory and sample pointer tests.
#pragma once

#include "SampleStoreTestSupport.h"
#include "StoreFixture.h"

#include "model/store/FileLayer.h"
#include "model/store/PagedMemory.h"
#include "model/store/SampleCancel.h"
#include "model/store/VPointer.h"
#include "platform/files/FileApi.h"

#include <memory>
#include <string>
#include <vector>

namespace halmora::model::test
{
class PagedSampleFixture : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        InitList(&store_->sb_Pages.cl_List, &store_->sb_Pages.cl_Count);
        store_->sb_PageLimit = 2;
        store_->sb_ReleaseClock = 0;
        ResetSampleCancelState();
    }
    void TearDown() override
    {
        samples_.clear();
        FreePagePool();
        SetPageWriteObserver(nullptr);
        StoreFixture::TearDown();
    }

    // A wave file sample of `values` values with its file sized and its blocks cut.
    SampleInfo* FileSample(const std::string& name, int32_t bits, int64_t values, int32_t channels = 1,
                           bool plain = false)
    {
        auto s = MakeWaveSample(dir_ / name, bits, channels, 48000, plain);
        SampleInfo* si = &s->si;
        InitList(&si->si_BlockList, &si->si_Blocks);
        InitList(&si->si_Pointers, &si->si_PointerCount);
        if (!AllocFileBlocks(si, si->si_ValueSize, values))
            return nullptr;
        const int64_t end = s->ext.ext_DataOffset + values * si->si_ValueSize;
        if (plain)
        {
            LARGE_INTEGER at{};
            at.QuadPart = end;
            SetFilePointerEx(s->ext.ext_FileHandle, at, nullptr, FILE_BEGIN);
            SetEndOfFile(s->ext.ext_FileHandle);
        }
        else
            MySetFileSize(&s->ext.ext_Handle, end, s->ext.ext_FileName, 0);
        samples_.push_back(std::move(s));
        return si;
    }

    SampleTempDir dir_;
    std::vector<std::unique_ptr<TestSample>> samples_;
};
} // namespace halmora::model::test
