// Layout rules the record code relies on: every pooled record is a list node at offset 0,
// and the kind lies at one offset in markers, objects and saved-object proxies, because the
// object pool hands out marker entries as objects and releases proxies through the object path.
#include "model/records/ExtensionBlocks.h"
#include "model/records/MarkerListEntry.h"
#include "model/records/NewProjekt.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace
{
template <typename R, typename F>
ptrdiff_t FieldOffset(F R::*field)
{
    static R record{};
    return reinterpret_cast<const char*>(&(record.*field)) - reinterpret_cast<const char*>(&record);
}

template <typename R>
ptrdiff_t NodeOffset()
{
    static R record{};
    return reinterpret_cast<const char*>(static_cast<ListNode*>(&record)) -
           reinterpret_cast<const char*>(&record);
}
} // namespace

TEST(RecordLayout, PooledRecordsAreNodesAtOffsetZero)
{
    EXPECT_EQ(NodeOffset<PlayListEntry>(), 0);
    EXPECT_EQ(NodeOffset<MarkerListEntry>(), 0);
    EXPECT_EQ(NodeOffset<UndoPlayListEntry>(), 0);
    EXPECT_EQ(NodeOffset<BlockEntry>(), 0);
    EXPECT_EQ(NodeOffset<PageEntry>(), 0);
    EXPECT_EQ(NodeOffset<SampleInfo>(), 0);
    EXPECT_EQ(NodeOffset<ProjektInfo>(), 0);
}

TEST(RecordLayout, KindSharesOneOffsetAfterTheLinkWord)
{
    const ptrdiff_t kind = FieldOffset(&PlayListEntry::ple_Kind);
    EXPECT_EQ(kind, static_cast<ptrdiff_t>(3 * sizeof(void*)));
    EXPECT_EQ(FieldOffset(&MarkerListEntry::mle_Kind), kind);
    EXPECT_EQ(FieldOffset(&UndoPlayListEntry::uple_Kind), kind);
}
