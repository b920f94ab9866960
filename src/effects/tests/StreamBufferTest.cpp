#include "effects/StreamBuffer.h"
#include "effects/ChannelBuffers.h"
#include "model/base/Memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

namespace
{
TAEMarker MakeMarker(int32_t kind, int64_t position, const char* name = "")
{
    TAEMarker m;
    m.kind = kind;
    m.position = position;
    std::strncpy(m.name, name, sizeof m.name - 1);
    return m;
}

std::vector<uint8_t> Bytes(int32_t n, uint8_t first)
{
    std::vector<uint8_t> v(static_cast<size_t>(n));
    std::iota(v.begin(), v.end(), first);
    return v;
}

int32_t CountMarkers(EffectStreamBuffer& b)
{
    return GetMarkers(b, 0, -1, nullptr, 0, 1);
}
} // namespace

TEST(StreamBuffer, ReadKeepReleaseAndRewind)
{
    EffectStreamBuffer b;
    ASSERT_TRUE(InitStreamBuffer(b, 64));
    const auto data = Bytes(48, 1);
    ASSERT_EQ(WriteStream(b, data.data(), 48, 7, nullptr), 0);
    EXPECT_EQ(b.tag, 7);
    EXPECT_EQ(GetUnread(b), 48);

    // More than is unread: nothing, flag 8, the data stays.
    EXPECT_EQ(ReadStream(b, 49, nullptr), nullptr);
    EXPECT_TRUE(b.bufferFlags & kStreamShortRead);
    EXPECT_EQ(GetUnread(b), 48);

    const uint8_t* block = ReadStream(b, 32, nullptr);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[0], 1);
    EXPECT_EQ(GetKept(b), 32);
    EXPECT_EQ(GetUnread(b), 16);

    // Releasing half of the block and rewinding makes the kept half readable again.
    EXPECT_EQ(ReleaseStream(b, 16, 1.0, 1), 16);
    EXPECT_EQ(RewindRead(b), 16);
    EXPECT_TRUE(b.bufferFlags & kStreamRewound);
    EXPECT_EQ(GetUnread(b), 32);
    const uint8_t* again = ReadStream(b, 16, nullptr);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again[0], 17);

    // Write errors.
    EXPECT_EQ(WriteStream(b, nullptr, 4, 0, nullptr), -3);
    EXPECT_EQ(WriteStream(b, data.data(), 0, 0, nullptr), -3);
}

TEST(StreamBuffer, WritesReuseReleasedRoomAndGrowKeepingStreamOrder)
{
    EffectStreamBuffer b;
    ASSERT_TRUE(InitStreamBuffer(b, 32));
    uint8_t next = 0;
    uint8_t expected = 0;
    // Many rounds of write 24 / read 16 / release 16: the held bytes move to the front
    // instead of the buffer growing.
    for (int round = 0; round < 20; ++round)
    {
        const auto chunk = Bytes(24, next);
        next = static_cast<uint8_t>(next + 24);
        ASSERT_EQ(WriteStream(b, chunk.data(), 24, 0, nullptr), 0) << round;
        while (GetUnread(b) >= 16)
        {
            const uint8_t* block = ReadStream(b, 16, nullptr);
            ASSERT_NE(block, nullptr);
            for (int i = 0; i < 16; ++i)
                ASSERT_EQ(block[i], static_cast<uint8_t>(expected + i)) << round;
            expected = static_cast<uint8_t>(expected + 16);
            ReleaseStream(b, 16, 1.0, 1);
        }
    }
    EXPECT_EQ(b.capacity, 32);
    // A block larger than the capacity grows the buffer and keeps what is held.
    const int32_t held = GetUnread(b);
    const auto big = Bytes(100, next);
    ASSERT_EQ(WriteStream(b, big.data(), 100, 0, nullptr), 0);
    EXPECT_GE(b.capacity, held + 100);
    const uint8_t* all = ReadStream(b, held + 100, nullptr);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all[0], expected);
    EXPECT_EQ(all[held], next);
}

TEST(StreamBuffer, SpeedScaledReleaseKeepsWholeGranules)
{
    EffectStreamBuffer b;
    ASSERT_TRUE(InitStreamBuffer(b, 256));
    const auto data = Bytes(200, 0);
    ASSERT_EQ(WriteStream(b, data.data(), 200, 0, nullptr), 0);
    ASSERT_NE(ReadStream(b, 40, nullptr), nullptr);
    // 30 x 1.5 = 45 bytes, in granules of 4: 44 released, 1 carried over.
    EXPECT_EQ(ReleaseStream(b, 30, 1.5, 4), 40); // the excess of 4 over the kept 40 waits
    EXPECT_DOUBLE_EQ(b.fraction, 1.0);
    EXPECT_EQ(GetKept(b), 0);
    EXPECT_EQ(GetUnread(b), 160);
}

TEST(StreamBuffer, MarkersAtOnePosition)
{
    EffectStreamBuffer b;
    ASSERT_TRUE(InitStreamBuffer(b, 64));
    const auto data = Bytes(16, 0);
    uint8_t* region = GetWriteRegion(b, 16, 0, nullptr);
    ASSERT_NE(region, nullptr);
    const TAEMarker first[] = {MakeMarker(kMarkerLoopEnd, 4), MakeMarker(kMarkerBeat, 4), MakeMarker(kMarkerBeat, 4),
                               MakeMarker(kMarkerBar, 4), MakeMarker(kMarkerBar, 4),
                               MakeMarker(kMarkerNamed, 6, "Verse"), MakeMarker(kMarkerOther, 6)};
    // A beat after a loop end at one position is added; a second beat there is dropped; a
    // second bar at the bar's position too; unnamed other markers never enter.
    EXPECT_EQ(AddMarkers(b, region, first, 7), 4);
    EXPECT_EQ(CommitWrite(b, region, 16), 16);
    TAEMarker out[8];
    ASSERT_EQ(GetMarkers(b, 0, -1, out, 8, 1), 4);
    EXPECT_STREQ(GetMarkerKindName(out[0]), "Loop end");
    EXPECT_STREQ(GetMarkerKindName(out[1]), "Beat");
    EXPECT_STREQ(GetMarkerKindName(out[3]), "Verse");
    // Positions of a later block count from the bytes written before it.
    region = GetWriteRegion(b, 16, 0, nullptr);
    const TAEMarker second[] = {MakeMarker(kMarkerBeat, 2)};
    EXPECT_EQ(AddMarkers(b, region, second, 1), 1);
    CommitWrite(b, region, 16);
    ASSERT_EQ(GetMarkers(b, 17, 20, out, 8, 2 | 1), 1);
    EXPECT_EQ(out[0].position, 1); // 16 + 2, relative to 17
    // A pointer that is not the write position adds nothing.
    EXPECT_EQ(AddMarkers(b, data.data(), second, 1), 0);
}

TEST(StreamBuffer, NothingEntersAfterDataEndUntilEverythingIsReleased)
{
    EffectStreamBuffer b;
    ASSERT_TRUE(InitStreamBuffer(b, 64));
    uint8_t* region = GetWriteRegion(b, 8, 0, nullptr);
    const TAEMarker end[] = {MakeMarker(kMarkerDataEnd, 8), MakeMarker(kMarkerBeat, 9)};
    EXPECT_EQ(AddMarkers(b, region, end, 2), 1);
    CommitWrite(b, region, 8);
    region = GetWriteRegion(b, 8, 0, nullptr);
    const TAEMarker later[] = {MakeMarker(kMarkerBeat, 1), MakeMarker(kMarkerNamed, 2, "Late")};
    EXPECT_EQ(AddMarkers(b, region, later, 2), 0);
    CommitWrite(b, region, 8);
    ASSERT_NE(ReadStream(b, 16, nullptr), nullptr);
    EXPECT_EQ(ReleaseStream(b, 16, 1.0, 1), 16);
    EXPECT_EQ(CountMarkers(b), 0);
    EXPECT_EQ(b.written, 0);
    region = GetWriteRegion(b, 8, 0, nullptr);
    EXPECT_EQ(AddMarkers(b, region, later, 2), 2);
    CommitWrite(b, region, 8);
}

TEST(StreamBuffer, MarkerKindsOfProjectMarkers)
{
    struct Case
    {
        uint32_t flags;
        const char* name;
        int32_t kind;
    } cases[] = {{0x40000000u, "Beat", kMarkerNamed}, {0, "", kMarkerOther},       {0, "data END", kMarkerDataEnd},
                 {0, "Loop end", kMarkerLoopEnd},     {0, "beat", kMarkerBeat},    {0, "QUAR", kMarkerQuarter},
                 {0, "Bar 12", kMarkerBar},           {0, "Chorus", kMarkerOther}, {0, nullptr, kMarkerOther}};
    for (const Case& c : cases)
        EXPECT_EQ(GetMarkerKind(c.flags, c.name), c.kind) << (c.name != nullptr ? c.name : "null");
    EXPECT_EQ(GetMarkerKindName(MakeMarker(kMarkerOther, 0, "x")), nullptr);
}

TEST(StreamBuffer, ScratchPoolRowsBySlot)
{
    ScratchBuffer out[2] = {};
    EXPECT_FALSE(GetScratchBuffers(out, 64, 32, 0, 1, false)); // slot 32 and beyond: none
    EXPECT_FALSE(GetScratchBuffers(out, 64, 1, 0, 0, false));
    EXPECT_FALSE(GetScratchBuffers(out, 64, 1, 0, 32, false));
    ASSERT_TRUE(GetScratchBuffers(out, 64, 1, 0, 2, true));
    EXPECT_GE(out[0].size, 64);
    EXPECT_NE(out[0].pointer, out[1].pointer);
    EXPECT_EQ(static_cast<uint8_t*>(out[1].pointer)[63], 0);
    ScratchBuffer same[1] = {};
    ASSERT_TRUE(GetScratchBuffers(same, 32, 1, 0, 1, false)); // smaller: the entry is reused
    EXPECT_EQ(same[0].pointer, out[0].pointer);
    EXPECT_GE(FreeScratchBuffers(), 128);
    EXPECT_EQ(FreeScratchBuffers(), 0);
}

TEST(StreamBuffer, EffectMemoryIsCountedAndGivenBack)
{
    const int64_t before = halmora::model::GetMemTypeUsage(kEffectMemoryType);
    {
        EffectStreamBuffer b;
        ASSERT_TRUE(InitStreamBuffer(b, 1000));
        EXPECT_EQ(halmora::model::GetMemTypeUsage(kEffectMemoryType), before + 1000);
        EXPECT_EQ(AllocEffectMemory(0, true), nullptr);
    }
    EXPECT_EQ(halmora::model::GetMemTypeUsage(kEffectMemoryType), before);
}

TEST(ChannelBuffers, AttachLengthsOffsetsAndCopies)
{
    uint8_t a[64] = {};
    uint8_t shortBlock[32] = {};
    uint8_t longBlock[96] = {};
    EffectChannelBuffers set;
    EXPECT_FALSE(set.AttachChannel(32, a, 64));
    ASSERT_TRUE(set.AttachChannel(0, a, 64));
    EXPECT_FALSE(set.AttachChannel(0, longBlock, 96)); // not empty
    EXPECT_FALSE(set.AttachChannel(1, shortBlock, 32)); // shorter than the set
    EXPECT_TRUE(set.AttachChannel(1, longBlock, 96));
    EXPECT_FALSE(set.AttachChannel(2, nullptr, 48));   // own storage must match exactly
    ASSERT_TRUE(set.AttachChannel(2, nullptr, 64));
    EXPECT_EQ(set.GetChannelCount(), 3);
    EXPECT_EQ(set.GetChannelBytes(), 64);
    EXPECT_EQ(set.GetChannel(2)[63], 0);
    EXPECT_EQ(set.GetChannel(2, 65), nullptr);

    // The first offset stays; a second of another size reports false.
    EXPECT_TRUE(set.ApplyOffset(16));
    EXPECT_FALSE(set.ApplyOffset(8));
    EXPECT_EQ(set.GetChannel(0), a + 16);
    EXPECT_EQ(set.GetChannelBytes(), 48);
    EXPECT_TRUE(set.RemoveOffset(16));
    EXPECT_EQ(set.GetChannel(0), a);

    // Copies between sets and from one block.
    std::memset(a, 5, sizeof a);
    EffectChannelBuffers other;
    ASSERT_TRUE(other.AttachChannel(0, nullptr, 64));
    EXPECT_EQ(other.CopyIn(&set, nullptr, 0, 64), 0);
    EXPECT_EQ(other.GetChannel(0)[10], 5);
    EXPECT_EQ(other.CopyIn(&set, nullptr, 0, 65), -2);
    EXPECT_EQ(other.CopyIn(nullptr, nullptr, 0, 8), -2);
    const uint8_t single[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_EQ(other.CopyIn(nullptr, single, 8, 8), 0);
    uint8_t back[8] = {};
    EXPECT_EQ(other.CopyOut(nullptr, back, 8, 8), 0);
    EXPECT_EQ(back[7], 9);
    other.ZeroChannels(1000);
    EXPECT_EQ(other.GetChannel(0)[10], 0);

    // Flags and counts.
    set.SetChannelFlags(1, 0x10);
    set.SetChannelFlags(2, 0x10 | 0x20);
    EXPECT_EQ(set.CountChannels(0x10), 2);
    EXPECT_EQ(set.CountChannels(0x10 | 2), 0); // bit 2 is part of the asked flags too
    set.SetChannelFlags(1, 2);
    EXPECT_EQ(set.CountChannels(0x10 | 2), 1);
    EXPECT_FALSE(set.HasChannelFlags(40, 0x10));
    EXPECT_EQ(set.GetChannelFlags(40), 0u);

    // Detaching the last channel resets the length for a new first channel.
    EXPECT_EQ(set.DetachChannel(0), a);
    EXPECT_EQ(set.DetachChannel(1), longBlock);
    set.DetachChannel(2);
    EXPECT_EQ(set.GetChannelBytes(), 0);
    EXPECT_TRUE(set.AttachChannel(0, shortBlock, 32));
    EXPECT_EQ(set.GetChannelBytes(), 32);
    set.SetStatus(-15);
    EXPECT_EQ(set.GetStatus(true), -15);
    EXPECT_EQ(set.GetStatus(false), 0);
}
