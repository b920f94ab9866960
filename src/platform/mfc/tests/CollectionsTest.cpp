#include "platform/mfc/Collections.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
class CShapeForTest : public CObject
{
    DECLARE_DYNCREATE(CShapeForTest)
};
class CCircleForTest : public CShapeForTest
{
    DECLARE_DYNCREATE(CCircleForTest)
public:
    int radius = 7;
};
} // namespace
IMPLEMENT_DYNCREATE(CShapeForTest, CObject)
IMPLEMENT_DYNCREATE(CCircleForTest, CShapeForTest)

namespace
{
template <class F>
bool ThrowsInvalidArg(F f)
{
    try
    {
        f();
    }
    catch (CException* e)
    {
        bool kind = e->IsKindOf(RUNTIME_CLASS(CInvalidArgException));
        e->Delete();
        return kind;
    }
    return false;
}

TEST(MfcRuntime, KindTestsDynamicCreationAndLookupByName)
{
    CCircleForTest circle;
    EXPECT_TRUE(circle.IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_TRUE(circle.IsKindOf(RUNTIME_CLASS(CShapeForTest)));
    EXPECT_FALSE(CShapeForTest().IsKindOf(RUNTIME_CLASS(CCircleForTest)));
    EXPECT_FALSE(circle.IsKindOf(RUNTIME_CLASS(CPtrArray)));
    EXPECT_STREQ(circle.GetRuntimeClass()->m_lpszClassName, "CCircleForTest");
    EXPECT_EQ(DYNAMIC_DOWNCAST(CCircleForTest, static_cast<CObject*>(&circle)), &circle);

    std::unique_ptr<CObject> made(CRuntimeClass::CreateObject("CCircleForTest"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetRuntimeClass(), RUNTIME_CLASS(CCircleForTest));
    EXPECT_EQ(static_cast<CCircleForTest*>(made.get())->radius, 7);
    EXPECT_EQ(CRuntimeClass::CreateObject("NoSuchClass"), nullptr);
    EXPECT_EQ(RUNTIME_CLASS(CPtrArray)->CreateObject(), nullptr); // DYNAMIC only
}

TEST(MfcArray, GrowsInsertsRemovesAndRejectsBadIndexes)
{
    CArray<int, int> a;
    EXPECT_EQ(a.GetData(), nullptr);
    a.Add(1);
    a.Add(3);
    a.InsertAt(1, 2);
    a.InsertAt(5, 9, 2); // past the end: grows with zeros, then two nines
    EXPECT_EQ(a.GetSize(), 7);
    EXPECT_EQ(a[3], 0);
    EXPECT_EQ(a[6], 9);
    a.RemoveAt(3, 4);
    EXPECT_EQ(a.GetUpperBound(), 2);
    a.SetAtGrow(4, 5);
    EXPECT_EQ(a.GetAt(4), 5);
    EXPECT_EQ(a.GetAt(3), 0);

    CArray<int, int> b;
    b.Copy(a);
    b.Append(b); // appending itself doubles it
    EXPECT_EQ(b.GetSize(), 10);
    EXPECT_EQ(b[9], 5);

    EXPECT_TRUE(ThrowsInvalidArg([&] { (void)a.GetAt(5); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { (void)a[-1]; }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { a.RemoveAt(4, 2); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { a.SetSize(-1); }));
    EXPECT_EQ(a.GetSize(), 5);

    CStringArray strings;
    strings.Add("x");
    strings.InsertAt(0, strings[0]); // an element of the array itself
    EXPECT_STREQ(strings[0], "x");
    EXPECT_STREQ(strings[1], "x");

    CTypedPtrArray<CObArray, CCircleForTest*> typed;
    CCircleForTest circle;
    typed.Add(&circle);
    EXPECT_EQ(typed[0]->radius, 7);
}

TEST(MfcList, PositionsWalkBothWaysAndSurviveOtherRemovals)
{
    CList<std::string> list;
    POSITION b = list.AddTail("b");
    list.AddHead("a");
    POSITION d = list.AddTail("d");
    list.InsertBefore(d, "c");
    list.InsertAfter(d, "e");
    std::string forward;
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
        forward += list.GetNext(pos);
    EXPECT_EQ(forward, "abcde");
    std::string backward;
    for (POSITION pos = list.GetTailPosition(); pos != nullptr;)
        backward += list.GetPrev(pos);
    EXPECT_EQ(backward, "edcba");

    list.RemoveAt(b);
    EXPECT_EQ(list.GetAt(d), "d"); // other positions stay valid
    EXPECT_EQ(list.Find("d"), d);
    EXPECT_EQ(list.Find("a", list.Find("a")), nullptr);
    EXPECT_EQ(list.FindIndex(2), d);
    EXPECT_EQ(list.FindIndex(4), nullptr);
    EXPECT_EQ(list.RemoveHead(), "a");
    EXPECT_EQ(list.RemoveTail(), "e");
    EXPECT_EQ(list.GetCount(), 2);
    list.RemoveAll();
    EXPECT_TRUE(ThrowsInvalidArg([&] { list.RemoveHead(); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { (void)list.GetTail(); }));
}

TEST(MfcMap, LookupIterationAndRemovalWhileIterating)
{
    CMapStringToString map;
    map.SetAt("one", "1");
    map["two"] = "2";
    map.SetAt("one", "uno"); // replaces, keeps its place
    map.SetAt("three", "3");
    CString value;
    EXPECT_TRUE(map.Lookup("one", value));
    EXPECT_STREQ(value, "uno");
    EXPECT_FALSE(map.Lookup("ONE", value)); // keys compare exactly
    EXPECT_EQ(map.GetCount(), 3);

    std::string order;
    for (POSITION pos = map.GetStartPosition(); pos != nullptr;)
    {
        CString key;
        map.GetNextAssoc(pos, key, value);
        order += key.GetString();
        order += ',';
        if (key == "two")
            EXPECT_TRUE(map.RemoveKey(key)); // the pair just returned may go
    }
    EXPECT_EQ(order, "one,two,three,");
    EXPECT_EQ(map.GetCount(), 2);
    EXPECT_FALSE(map.RemoveKey("two"));

    CMap<int, int, CString, LPCSTR> numbers;
    for (int i = 0; i < 1000; ++i)
        numbers[i].Format("%d", i);
    EXPECT_STREQ(numbers.PLookup(777)->value, "777");
    numbers.RemoveAll();
    EXPECT_TRUE(numbers.IsEmpty());

    CTypedPtrMap<CMapStringToOb, CString, CCircleForTest*> typed;
    CCircleForTest circle;
    typed.SetAt("c", &circle);
    CCircleForTest* found = nullptr;
    EXPECT_TRUE(typed.Lookup("c", found));
    EXPECT_EQ(found, &circle);
}
} // namespace
