#include "gui/core/StringContainers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::string PoolBytes(const CYqStringList& list)
{
    return list.GetPool() ? std::string(list.GetPool(), list.GetUsedLength()) : std::string();
}

struct Counted
{
    explicit Counted(int* deaths) : deaths(deaths) {}
    ~Counted() { ++*deaths; }
    int* deaths;
};
} // namespace

TEST(StringContainers, EmptyContainerAnswersNothing)
{
    CYqStringMap map(true);
    CYqStringObjMap<int> objects(true, false);
    EXPECT_EQ(map.Find("a"), -1);
    EXPECT_EQ(map.FindKeyOf(map, 0), -1);
    EXPECT_EQ(map.GetValue("a"), nullptr);
    EXPECT_EQ(map.GetKeyAt(0), nullptr);
    EXPECT_EQ(map.GetValueLength("a"), -1);
    EXPECT_FALSE(map.Remove("a"));
    EXPECT_FALSE(map.RemoveAt(0));
    EXPECT_FALSE(map.SetValue("a", -1, "x"));
    EXPECT_EQ(objects.Lookup("a"), nullptr);
    EXPECT_EQ(objects.GetAt(0), nullptr);
    EXPECT_EQ(map.GetCount(), 0u);
}

TEST(StringContainers, UnusableKeysFail)
{
    CYqStringList list(false);
    ASSERT_TRUE(list.Add("x"));
    EXPECT_FALSE(list.Add(""));
    EXPECT_FALSE(list.Add("abc", 0));
    EXPECT_FALSE(list.Add(nullptr));
    EXPECT_EQ(list.Find(""), -1);
    EXPECT_EQ(list.GetValueLength(""), 0);
    EXPECT_EQ(list.GetCount(), 1u);
}

TEST(StringContainers, DuplicateKeysAndPoolLayout)
{
    CYqStringList list(false);
    ASSERT_TRUE(list.Add("abc"));
    ASSERT_TRUE(list.Add("abc"));
    EXPECT_EQ(list.GetCount(), 2u);
    EXPECT_EQ(PoolBytes(list), std::string("abc\0abc\0\0", 9));
    ASSERT_TRUE(list.Remove("abc"));
    EXPECT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(PoolBytes(list), std::string("abc\0\0", 5));

    CYqStringList one(false);
    ASSERT_TRUE(one.Add("a"));
    EXPECT_EQ(one.GetUsedLength(), 3u);
    ASSERT_TRUE(one.Remove("a"));
    EXPECT_EQ(one.GetUsedLength(), 0u);
    EXPECT_EQ(one.GetCount(), 0u);
}

TEST(StringContainers, CaseRules)
{
    CYqStringList insensitive(true);
    ASSERT_TRUE(insensitive.Add("Section"));
    EXPECT_EQ(insensitive.Find("sECTION"), 0);
    EXPECT_EQ(PoolBytes(insensitive), std::string("Section\0\0", 9)); // kept as added

    CYqStringList sensitive(false);
    ASSERT_TRUE(sensitive.Add("Section"));
    EXPECT_EQ(sensitive.Find("section"), -1);
    EXPECT_EQ(sensitive.Find("Section"), 0);

    // An explicit length uses only that many bytes.
    ASSERT_TRUE(sensitive.Add("keyword", 3));
    EXPECT_EQ(sensitive.Find("key"), 1);
    EXPECT_EQ(sensitive.Find("keyword"), -1);
}

TEST(StringContainers, HashSignExtendsHighBytes)
{
    const char high[] = {static_cast<char>(0x80), 0};
    // 0 * m XOR 0xFFFFFF80 (the byte widened with its sign).
    EXPECT_EQ(CYqStringList::HashText(high, 1), 0xFFFFFF80u);
    EXPECT_EQ(CYqStringList::HashText("a", 1), 0x61u);
    EXPECT_EQ(CYqStringList::HashText("ab", 2), (0x61u * 0x811C9DC5u) ^ 0x62u);

    CYqStringMap map(true);
    ASSERT_TRUE(map.AddWithValue("\xC3\x9C" "ber", -1, "v"));
    EXPECT_STREQ(map.GetValue("\xC3\x9C" "ber"), "v");
}

TEST(StringContainers, MapValuesReplaceAndStayReadable)
{
    CYqStringMap map(true);
    map.SetUnindexed(true);
    for (const char* k : {"alpha", "beta", "gamma"})
        ASSERT_TRUE(map.AddWithValue(k, -1, k));
    ASSERT_TRUE(map.SetValue("beta", -1, "a much longer value than before"));
    EXPECT_STREQ(map.GetValue("alpha"), "alpha");
    EXPECT_STREQ(map.GetValue("beta"), "a much longer value than before");
    EXPECT_STREQ(map.GetValue("gamma"), "gamma");
    ASSERT_TRUE(map.SetValue("BETA", -1, "b"));
    EXPECT_STREQ(map.GetValue("beta"), "b");
    EXPECT_EQ(map.GetValueLength("beta"), 1);
    EXPECT_STREQ(map.GetValue("gamma"), "gamma");
    EXPECT_EQ(PoolBytes(map), std::string("alpha\0alpha\0beta\0b\0gamma\0gamma\0\0", 32));
    EXPECT_FALSE(map.SetValue("delta", -1, "x")); // never adds
    // A value may come from the map's own pool.
    ASSERT_TRUE(map.SetValue("alpha", -1, map.GetValue("gamma")));
    EXPECT_STREQ(map.GetValue("alpha"), "gamma");
}

TEST(StringContainers, InsertBeforeAndIterationOrders)
{
    CYqStringMap map(false); // case-sensitive: pool order
    ASSERT_TRUE(map.AddWithValue("b", -1, "2"));
    ASSERT_TRUE(map.AddWithValue("d", -1, "4"));
    ASSERT_TRUE(map.InsertBefore("c", -1, "d"));
    ASSERT_TRUE(map.InsertBefore("a", -1, "missing")); // absent: appended
    std::vector<std::string> keys;
    for (int32_t i = 0; i < static_cast<int32_t>(map.GetCount()); ++i)
        keys.emplace_back(map.GetKeyAt(i));
    EXPECT_EQ(keys, (std::vector<std::string>{"b", "c", "d", "a"}));
    EXPECT_STREQ(map.GetValue("d"), "4");
    EXPECT_EQ(map.Find("c"), 1);

    CYqStringList named(true); // case-insensitive: name order
    for (const char* k : {"Zeta", "alpha", "Mu"})
        ASSERT_TRUE(named.Add(k));
    EXPECT_STREQ(named.GetKeyAt(0, nullptr), "alpha");
    EXPECT_STREQ(named.GetKeyAt(2, nullptr), "Zeta");
    ASSERT_TRUE(named.RemoveAt(1)); // Mu
    EXPECT_EQ(named.Find("mu"), -1);
    EXPECT_EQ(named.Find("zeta"), 1);

    CYqStringList other(true); // the search uses the other container's stored hash
    ASSERT_TRUE(other.Add("ZETA"));
    EXPECT_EQ(named.FindKeyOf(other, 0), 1);
    EXPECT_EQ(named.FindKeyOf(other, 5), -1);
}

TEST(StringContainers, BufferFillAndRelease)
{
    CYqStringMap map(true);
    const char image[] = "a=1\0b=2\0";
    char* block = map.GetBuffer(sizeof image);
    std::memcpy(block, image, sizeof image);
    ASSERT_TRUE(map.ReleaseBuffer('='));
    EXPECT_EQ(map.GetCount(), 2u);
    EXPECT_STREQ(map.GetValue("a"), "1");
    EXPECT_STREQ(map.GetValue("B"), "2");

    const char bad[] = "c=3\0nothing\0";
    block = map.GetBuffer(sizeof bad);
    std::memcpy(block, bad, sizeof bad);
    EXPECT_FALSE(map.ReleaseBuffer('='));
    EXPECT_STREQ(map.GetValue("a"), "1"); // untouched
    EXPECT_EQ(map.GetValue("c"), nullptr);

    // A block without its final zeros is refused, not read past.
    CYqStringList list(false);
    block = list.GetBuffer(4);
    std::memcpy(block, "abcd", 4);
    EXPECT_FALSE(list.ReleaseBuffer());
    EXPECT_EQ(list.GetCount(), 0u);
}

TEST(StringContainers, CopyFromKeepsOwnCaseRule)
{
    CYqStringMap source(false);
    ASSERT_TRUE(source.AddWithValue("Key", -1, "v"));
    CYqStringMap copy(true);
    copy.CopyFrom(source);
    EXPECT_STREQ(copy.GetValue("KEY"), "v");
    EXPECT_EQ(source.GetValue("KEY"), nullptr);
}

TEST(StringContainers, ObjectMapOwnership)
{
    int deaths = 0;
    {
        CYqStringObjMap<Counted> map(true, true);
        map.SetUnindexed(true);
        ASSERT_TRUE(map.Add("one", -1, new Counted(&deaths)));
        EXPECT_FALSE(map.Add("two", -1, nullptr));
        auto slot = map.GetOrAdd("Two");
        ASSERT_TRUE(slot.IsValid());
        EXPECT_EQ(slot.Get(), CYqStringObjMap<Counted>::UnsetMarker());
        slot.Set(new Counted(&deaths));
        EXPECT_EQ(map.GetOrAdd("two").Get(), map.Lookup("TWO")); // found, not added again
        EXPECT_EQ(map.GetCount(), 2u);
        EXPECT_FALSE(map.GetOrAdd("").IsValid());
        EXPECT_EQ(map.GetAt(7), nullptr);
        ASSERT_TRUE(map.Remove("one"));
        EXPECT_EQ(deaths, 1);
        EXPECT_FALSE(map.Add("x"));
        EXPECT_FALSE(map.InsertBefore("x", -1, "two"));
    }
    EXPECT_EQ(deaths, 2);

    CYqStringObjMap<Counted> holder(true, true);
    holder.GetOrAdd("empty").Set(nullptr);
    EXPECT_FALSE(holder.Remove("empty")); // a null object cannot be removed by key
}
