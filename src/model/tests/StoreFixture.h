// A program-wide store with empty pools and project lists for the record tests, and small
// builders of projects and tracks. Pool blocks are never freed (as in the program); the leak
// check looks at the records handed out and the bytes outside the pools.
#pragma once

#include "HookCapture.h"
#include "PoolTestSupport.h"
#include "model/base/ExecListOps.h"
#include "model/program/CurrentProject.h"
#include "model/records/LeakCheck.h"
#include "model/records/NewProjekt.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/records/StorePools.h"
#include "model/store/SampleRecords.h"
#include "model/tracks/SampleLife.h"
#include "platform/base/ServiceTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace halmora::model::test
{
class StoreFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pools_ = FreshStorePools();
        store_ = std::make_unique<ProjectStore>();
        InitList(&store_->sb_Projekts.cl_List, &store_->sb_Projekts.cl_Count);
        InitList(&store_->sb_PLProjekts.cl_List, &store_->sb_PLProjekts.cl_Count);
        g_ProjectStore = store_.get();
    }

    void TearDown() override
    {
        for (auto& projekt : projekts_)
        {
            // Opening a view makes it the current project; a later test must not find it freed.
            if (GetCurrentProject() == projekt.get())
                SetCurrentProject(nullptr);
            while (ListNode* node = RemHeadLocked(&projekt->pi_Tracks, &projekt->pi_Mode, -2))
                DeleteSample(projekt.get(), static_cast<SampleInfo*>(node), 0);
        }
        projekts_.clear();
        g_ProjectStore = nullptr;
        SetStorePools(nullptr);
        // What a test installed in the owners' tables does not reach the next test.
        seams::ResetAllTables();
    }

    // A project listed in sb_Projekts (wave) or sb_PLProjekts (virtual), without tracks.
    ProjektInfo* MakeProjekt(LONG kind)
    {
        auto projekt = std::make_unique<ProjektInfo>();
        projekt->pi_Kind = kind;
        InitList(&projekt->pi_Tracks, nullptr);
        InitList(&projekt->pi_Markers[0], &projekt->pi_MarkerCount[0]);
        InitList(&projekt->pi_Markers[1], &projekt->pi_MarkerCount[1]);
        InitList(&projekt->pi_BlockList, &projekt->pi_BlockCount);
        InitList(&projekt->pi_Children, &projekt->pi_ChildCount);
        CountedList& list = kind == PI_KIND_WAVE ? store_->sb_Projekts : store_->sb_PLProjekts;
        AddTailLocked(&list.cl_List, projekt.get(), &list.cl_Count, -2);
        projekts_.push_back(std::move(projekt));
        return projekts_.back().get();
    }

    // A track of the project: a memory sample of `length` 16-bit values (or a length-only
    // placeholder), appended to its track list.
    SampleInfo* AddTrack(ProjektInfo* projekt, int64_t length = 1000, DWORD flags = SI_KIND_MEMORY | SI_MEM_RAM)
    {
        NewSample request{};
        request.ns_Length = length;
        request.ns_Bits = 16;
        request.ns_Flags = flags;
        SampleInfo* track = CreateSample(projekt, &request, nullptr, 0);
        if (track)
        {
            AddTailLocked(&projekt->pi_Tracks, track, &projekt->pi_Mode, -2);
            track->si_Projekt = projekt;
        }
        return track;
    }

    HookCapture hooks_;
    StorePools* pools_ = nullptr;
    std::unique_ptr<ProjectStore> store_;
    std::vector<std::unique_ptr<ProjektInfo>> projekts_;
};
} // namespace halmora::model::test
