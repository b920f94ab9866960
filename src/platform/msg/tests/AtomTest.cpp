#include "platform/msg/MessageQueue.h"

#include <gtest/gtest.h>

#include <string>

TEST(Atoms, RegisteredMessagesShareOneNumberPerName)
{
    UINT a = RegisterWindowMessageA("AtomTest.Message");
    EXPECT_GE(a, 0xC000u);
    EXPECT_LE(a, 0xFFFFu);
    EXPECT_EQ(RegisterWindowMessageA("atomtest.MESSAGE"), a);
    EXPECT_NE(RegisterWindowMessageA("AtomTest.Other"), a);
    EXPECT_EQ(RegisterWindowMessageA(""), 0u);
    EXPECT_EQ(RegisterWindowMessageA(nullptr), 0u);
    // Deleting the atom of a registered message leaves the message registered.
    GlobalDeleteAtom(static_cast<ATOM>(a));
    EXPECT_EQ(GlobalFindAtomA("AtomTest.Message"), a);
}

TEST(Atoms, GlobalAtomsAreCounted)
{
    ATOM a = GlobalAddAtomA("AtomTest.Counted");
    ASSERT_GE(a, 0xC000);
    EXPECT_EQ(GlobalAddAtomA("ATOMTEST.COUNTED"), a);
    char name[64];
    EXPECT_EQ(GlobalGetAtomNameA(a, name, sizeof name), 16u);
    EXPECT_STREQ(name, "AtomTest.Counted"); // as first added
    EXPECT_EQ(GlobalDeleteAtom(a), 0);
    EXPECT_EQ(GlobalFindAtomA("atomtest.counted"), a); // one reference left
    EXPECT_EQ(GlobalDeleteAtom(a), 0);
    EXPECT_EQ(GlobalFindAtomA("AtomTest.Counted"), 0);
    EXPECT_EQ(GlobalDeleteAtom(a), a); // no longer there
    EXPECT_EQ(GlobalGetAtomNameA(a, name, sizeof name), 0u);
}

TEST(Atoms, IntegerAndBadNames)
{
    EXPECT_EQ(GlobalAddAtomA("#123"), 123);
    EXPECT_EQ(GlobalFindAtomA("#123"), 123);
    char name[16];
    EXPECT_EQ(GlobalGetAtomNameA(123, name, sizeof name), 4u);
    EXPECT_STREQ(name, "#123");
    EXPECT_EQ(GlobalAddAtomA("#0"), 0);
    EXPECT_EQ(GlobalAddAtomA("#49152"), 0); // 0xC000 is not an integer atom
    EXPECT_EQ(GlobalAddAtomA(std::string(256, 'x').c_str()), 0);
    EXPECT_NE(GlobalAddAtomA(std::string(255, 'x').c_str()), 0);
    EXPECT_EQ(GlobalAddAtomA(""), 0);
    // A short buffer gets a cut, terminated name.
    ATOM a = GlobalAddAtomA("AtomTest.Long");
    EXPECT_EQ(GlobalGetAtomNameA(a, name, 5), 4u);
    EXPECT_STREQ(name, "Atom");
}
