// Iterators over the tracks of a project, the objects of a track, the markers and the blocks
// of a project. Each holds its current element (null at the end), a step limit that guards
// against a damaged list (-1 none) and the steps taken; robust variants read one element
// ahead so that the current element may be removed and freed during the walk. Built on the
// stack by their users; the caller tests `current` after construction and after each Advance.
// Not locked: the caller holds what guards the list.
#pragma once

#include "model/base/ExecList.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;
struct MarkerListEntry;
struct BlockEntry;

// ---- tracks -----------------------------------------------------------------------------
class SiIteratorBase
{
public:
    SampleInfo* current = nullptr;
    int32_t limit = -1;
    int32_t steps = 0;

    virtual bool IsAtLimit() const;
    virtual bool Skip() const = 0;
    virtual bool Advance() = 0;

protected:
    SiIteratorBase() = default;
    ~SiIteratorBase() = default;
    SiIteratorBase(const SiIteratorBase&) = default;
    SiIteratorBase& operator=(const SiIteratorBase&) = default;
};

class SiIterator : public SiIteratorBase
{
public:
    // Starts at the first track, steps over `skip` tracks (counting them) and stops after
    // `limit` steps in all (-1: no limit).
    explicit SiIterator(ProjektInfo* projekt, int32_t skip = 0, int32_t limit = -1);

    bool Skip() const override;
    bool Advance() override;

protected:
    SiIterator() = default;
};

// The tracks of the channel group of a start track. Without a group (group number 0) the
// walk ends at the first step.
class SiIteratorWithChannelGrouping : public SiIterator
{
public:
    SiIteratorWithChannelGrouping(ProjektInfo* projekt, SampleInfo* startTrack, int32_t groupingMode);

    bool IsAtLimit() const override;
    bool Skip() const override;

    int32_t groupingMode = 0;
    int32_t group = 0;
    SampleInfo* startTrack = nullptr;
};

// ---- objects ----------------------------------------------------------------------------
class PleIteratorBase
{
public:
    PlayListEntry* current = nullptr;
    int32_t limit = -1;
    int32_t steps = 0;

    virtual bool IsAtLimit() const;
    virtual bool Advance() = 0;

protected:
    PleIteratorBase() = default;
    ~PleIteratorBase() = default;
    PleIteratorBase(const PleIteratorBase&) = default;
    PleIteratorBase& operator=(const PleIteratorBase&) = default;
    bool Step(PlayListEntry* to);
};

class PleIterator : public PleIteratorBase
{
public:
    explicit PleIterator(SampleInfo* track);
    bool Advance() override;
};

class PleIteratorWithUndo : public PleIterator
{
public:
    using PleIterator::PleIterator;
};

class PleIteratorRobust : public PleIteratorBase
{
public:
    explicit PleIteratorRobust(SampleInfo* track);
    bool Advance() override;

    PlayListEntry* next = nullptr;

protected:
    PleIteratorRobust(ListHeader* list, int32_t limit);
};

// A temporary object list of a project view, removal-safe.
class PleIteratorRobustInTempList : public PleIteratorRobust
{
public:
    explicit PleIteratorRobustInTempList(ListHeader* list);
};

class PleIteratorReverse : public PleIteratorBase
{
public:
    explicit PleIteratorReverse(SampleInfo* track);
    bool Advance() override;
};

// ---- markers (marker list 0) ------------------------------------------------------------
class MleIteratorBase
{
public:
    MarkerListEntry* current = nullptr;
    int32_t limit = -1;
    int32_t steps = 0;

    virtual bool IsAtLimit() const;
    virtual bool Advance() = 0;

protected:
    MleIteratorBase() = default;
    ~MleIteratorBase() = default;
    MleIteratorBase(const MleIteratorBase&) = default;
    MleIteratorBase& operator=(const MleIteratorBase&) = default;
    bool Step(MarkerListEntry* to);
};

class MleIterator : public MleIteratorBase
{
public:
    // limited: stop after as many steps as marker list 0 counts (0 for a null project).
    explicit MleIterator(ProjektInfo* projekt, bool limited = false);
    bool Advance() override;
};

class MleIteratorRobust : public MleIteratorBase
{
public:
    explicit MleIteratorRobust(ProjektInfo* projekt);
    bool Advance() override;

    MarkerListEntry* next = nullptr;
};

class MleIteratorReverse : public MleIteratorBase
{
public:
    explicit MleIteratorReverse(ProjektInfo* projekt);
    bool Advance() override;
};

// ---- the project's block list -----------------------------------------------------------
class BleIteratorBase
{
public:
    BlockEntry* current = nullptr;
    int32_t limit = -1;
    int32_t steps = 0;

    virtual bool IsAtLimit() const;
    virtual bool Advance() = 0;

protected:
    BleIteratorBase() = default;
    ~BleIteratorBase() = default;
    BleIteratorBase(const BleIteratorBase&) = default;
    BleIteratorBase& operator=(const BleIteratorBase&) = default;
};

class BleIterator : public BleIteratorBase
{
public:
    explicit BleIterator(ProjektInfo* projekt);
    bool Advance() override;
};
