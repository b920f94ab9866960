// The class library's collections: arrays, lists and maps as templates, and the named
// classes of pointers, objects, strings and numbers. Positions (POSITION) of lists and maps
// stay valid until their element is removed. Out-of-range indexes of GetAt/SetAt/ElementAt
// and operator[] throw CInvalidArgException (the original asserts in some and throws in
// others; a caller never gets memory outside the array). Not thread-safe.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/mfc/Exceptions.h"
#include "platform/mfc/Object.h"

#include <cstddef>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

struct __POSITION
{
};
using POSITION = __POSITION*;

#define BEFORE_START_POSITION (reinterpret_cast<POSITION>(static_cast<intptr_t>(-1)))

// ---- arrays --------------------------------------------------------------------------------
template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject
{
public:
    CArray() = default;
    CArray(const CArray&) = delete;
    CArray& operator=(const CArray&) = delete;

    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_data.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    BOOL IsEmpty() const { return m_data.empty(); }
    INT_PTR GetUpperBound() const { return GetSize() - 1; }
    // New elements are value-initialised; nGrowBy is a hint the vector does not need.
    void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1)
    {
        (void)nGrowBy;
        if (nNewSize < 0)
            AfxThrowInvalidArgException();
        m_data.resize(static_cast<size_t>(nNewSize));
    }
    void FreeExtra() { m_data.shrink_to_fit(); }
    void RemoveAll() { m_data.clear(); }

    const TYPE& GetAt(INT_PTR nIndex) const { return m_data[Checked(nIndex)]; }
    TYPE& GetAt(INT_PTR nIndex) { return m_data[Checked(nIndex)]; }
    void SetAt(INT_PTR nIndex, ARG_TYPE newElement) { m_data[Checked(nIndex)] = newElement; }
    TYPE& ElementAt(INT_PTR nIndex) { return m_data[Checked(nIndex)]; }
    const TYPE& ElementAt(INT_PTR nIndex) const { return m_data[Checked(nIndex)]; }
    TYPE& operator[](INT_PTR nIndex) { return m_data[Checked(nIndex)]; }
    const TYPE& operator[](INT_PTR nIndex) const { return m_data[Checked(nIndex)]; }
    // Null for an empty array.
    TYPE* GetData() { return m_data.empty() ? nullptr : m_data.data(); }
    const TYPE* GetData() const { return m_data.empty() ? nullptr : m_data.data(); }

    // The array grows to hold nIndex; a negative index throws.
    void SetAtGrow(INT_PTR nIndex, ARG_TYPE newElement)
    {
        if (nIndex < 0)
            AfxThrowInvalidArgException();
        if (nIndex >= GetSize())
            m_data.resize(static_cast<size_t>(nIndex) + 1);
        m_data[static_cast<size_t>(nIndex)] = newElement;
    }
    INT_PTR Add(ARG_TYPE newElement)
    {
        m_data.push_back(newElement);
        return GetSize() - 1;
    }
    INT_PTR Append(const CArray& src)
    {
        INT_PTR old = GetSize();
        if (&src == this)
        {
            std::vector<TYPE> copy(m_data);
            m_data.insert(m_data.end(), copy.begin(), copy.end());
        }
        else
            m_data.insert(m_data.end(), src.m_data.begin(), src.m_data.end());
        return old;
    }
    void Copy(const CArray& src)
    {
        if (&src != this)
            m_data = src.m_data;
    }
    // Inserting past the end grows the array (as SetAtGrow); a negative index or count throws.
    void InsertAt(INT_PTR nIndex, ARG_TYPE newElement, INT_PTR nCount = 1)
    {
        if (nIndex < 0 || nCount < 0)
            AfxThrowInvalidArgException();
        TYPE value = newElement; // may refer into the array
        if (nIndex >= GetSize())
            m_data.resize(static_cast<size_t>(nIndex));
        m_data.insert(m_data.begin() + nIndex, static_cast<size_t>(nCount), value);
    }
    void InsertAt(INT_PTR nStartIndex, const CArray* pNewArray)
    {
        if (pNewArray == nullptr || nStartIndex < 0)
            AfxThrowInvalidArgException();
        std::vector<TYPE> copy(pNewArray->m_data);
        if (nStartIndex > GetSize())
            m_data.resize(static_cast<size_t>(nStartIndex));
        m_data.insert(m_data.begin() + nStartIndex, copy.begin(), copy.end());
    }
    void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1)
    {
        if (nIndex < 0 || nCount < 0 || nIndex + nCount > GetSize())
            AfxThrowInvalidArgException();
        m_data.erase(m_data.begin() + nIndex, m_data.begin() + nIndex + nCount);
    }

private:
    size_t Checked(INT_PTR nIndex) const
    {
        if (nIndex < 0 || nIndex >= GetSize())
            AfxThrowInvalidArgException();
        return static_cast<size_t>(nIndex);
    }
    std::vector<TYPE> m_data;
};

#define HALMORA_DECLARE_ARRAY_(name, type, arg)                                                \
    class name : public CArray<type, arg>                                                      \
    {                                                                                          \
        DECLARE_DYNAMIC(name)                                                                  \
    };

HALMORA_DECLARE_ARRAY_(CPtrArray, void*, void*)
HALMORA_DECLARE_ARRAY_(CObArray, CObject*, CObject*)
HALMORA_DECLARE_ARRAY_(CStringArray, CString, LPCSTR)
HALMORA_DECLARE_ARRAY_(CByteArray, BYTE, BYTE)
HALMORA_DECLARE_ARRAY_(CWordArray, WORD, WORD)
HALMORA_DECLARE_ARRAY_(CDWordArray, DWORD, DWORD)
HALMORA_DECLARE_ARRAY_(CUIntArray, UINT, UINT)

// An array of typed pointers over one of the pointer arrays.
template <class BASE_CLASS, class TYPE>
class CTypedPtrArray : public BASE_CLASS
{
public:
    TYPE GetAt(INT_PTR nIndex) const { return static_cast<TYPE>(BASE_CLASS::GetAt(nIndex)); }
    TYPE& ElementAt(INT_PTR nIndex) { return reinterpret_cast<TYPE&>(BASE_CLASS::ElementAt(nIndex)); }
    void SetAt(INT_PTR nIndex, TYPE ptr) { BASE_CLASS::SetAt(nIndex, ptr); }
    void SetAtGrow(INT_PTR nIndex, TYPE ptr) { BASE_CLASS::SetAtGrow(nIndex, ptr); }
    INT_PTR Add(TYPE ptr) { return BASE_CLASS::Add(ptr); }
    void InsertAt(INT_PTR nIndex, TYPE ptr, INT_PTR nCount = 1) { BASE_CLASS::InsertAt(nIndex, ptr, nCount); }
    TYPE operator[](INT_PTR nIndex) const { return GetAt(nIndex); }
    TYPE& operator[](INT_PTR nIndex) { return ElementAt(nIndex); }
};

// ---- lists ---------------------------------------------------------------------------------
template <class TYPE, class ARG_TYPE = const TYPE&>
class CList : public CObject
{
    struct CNode : __POSITION
    {
        explicit CNode(ARG_TYPE value) : data(value) {}
        CNode* pNext = nullptr;
        CNode* pPrev = nullptr;
        TYPE data;
    };
    static CNode* Node(POSITION pos)
    {
        if (pos == nullptr || pos == BEFORE_START_POSITION)
            AfxThrowInvalidArgException();
        return static_cast<CNode*>(pos);
    }

public:
    CList() = default;
    explicit CList(INT_PTR nBlockSize) { (void)nBlockSize; }
    CList(const CList&) = delete;
    CList& operator=(const CList&) = delete;
    ~CList() override { RemoveAll(); }

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    // GetHead/GetTail/RemoveHead/RemoveTail on an empty list throw CInvalidArgException.
    TYPE& GetHead() { return Node(m_pHead)->data; }
    const TYPE& GetHead() const { return Node(m_pHead)->data; }
    TYPE& GetTail() { return Node(m_pTail)->data; }
    const TYPE& GetTail() const { return Node(m_pTail)->data; }
    TYPE RemoveHead()
    {
        CNode* node = Node(m_pHead);
        TYPE value = node->data;
        Unlink(node);
        return value;
    }
    TYPE RemoveTail()
    {
        CNode* node = Node(m_pTail);
        TYPE value = node->data;
        Unlink(node);
        return value;
    }
    POSITION AddHead(ARG_TYPE newElement) { return InsertBefore(m_pHead, newElement); }
    POSITION AddTail(ARG_TYPE newElement) { return InsertAfter(m_pTail, newElement); }
    void AddHead(const CList* pNewList)
    {
        for (CNode* n = pNewList->m_pTail; n != nullptr; n = n->pPrev)
            AddHead(n->data);
    }
    void AddTail(const CList* pNewList)
    {
        for (CNode* n = pNewList->m_pHead; n != nullptr; n = n->pNext)
            AddTail(n->data);
    }
    void RemoveAll()
    {
        while (m_pHead != nullptr)
            Unlink(m_pHead);
    }

    POSITION GetHeadPosition() const { return m_pHead; }
    POSITION GetTailPosition() const { return m_pTail; }
    // The element at rPosition; rPosition moves on (null after the last).
    TYPE& GetNext(POSITION& rPosition)
    {
        CNode* node = Node(rPosition);
        rPosition = node->pNext;
        return node->data;
    }
    const TYPE& GetNext(POSITION& rPosition) const
    {
        CNode* node = Node(rPosition);
        rPosition = node->pNext;
        return node->data;
    }
    TYPE& GetPrev(POSITION& rPosition)
    {
        CNode* node = Node(rPosition);
        rPosition = node->pPrev;
        return node->data;
    }
    const TYPE& GetPrev(POSITION& rPosition) const
    {
        CNode* node = Node(rPosition);
        rPosition = node->pPrev;
        return node->data;
    }
    TYPE& GetAt(POSITION position) { return Node(position)->data; }
    const TYPE& GetAt(POSITION position) const { return Node(position)->data; }
    void SetAt(POSITION pos, ARG_TYPE newElement) { Node(pos)->data = newElement; }
    void RemoveAt(POSITION position) { Unlink(Node(position)); }
    // A null position inserts at the head (InsertBefore) or the tail (InsertAfter).
    POSITION InsertBefore(POSITION position, ARG_TYPE newElement)
    {
        CNode* node = new CNode(newElement);
        CNode* next = position == nullptr ? m_pHead : Node(position);
        node->pNext = next;
        node->pPrev = next != nullptr ? next->pPrev : m_pTail;
        Link(node);
        return node;
    }
    POSITION InsertAfter(POSITION position, ARG_TYPE newElement)
    {
        CNode* node = new CNode(newElement);
        CNode* prev = position == nullptr ? m_pTail : Node(position);
        node->pPrev = prev;
        node->pNext = prev != nullptr ? prev->pNext : m_pHead;
        Link(node);
        return node;
    }
    // The first element equal to searchValue after startAfter (from the head when null).
    POSITION Find(ARG_TYPE searchValue, POSITION startAfter = nullptr) const
    {
        CNode* n = startAfter == nullptr ? m_pHead : Node(startAfter)->pNext;
        for (; n != nullptr; n = n->pNext)
            if (n->data == searchValue)
                return n;
        return nullptr;
    }
    // Null for an index outside the list.
    POSITION FindIndex(INT_PTR nIndex) const
    {
        if (nIndex < 0 || nIndex >= m_nCount)
            return nullptr;
        CNode* n = m_pHead;
        while (nIndex-- > 0)
            n = n->pNext;
        return n;
    }

private:
    void Link(CNode* node)
    {
        (node->pPrev != nullptr ? node->pPrev->pNext : m_pHead) = node;
        (node->pNext != nullptr ? node->pNext->pPrev : m_pTail) = node;
        ++m_nCount;
    }
    void Unlink(CNode* node)
    {
        (node->pPrev != nullptr ? node->pPrev->pNext : m_pHead) = node->pNext;
        (node->pNext != nullptr ? node->pNext->pPrev : m_pTail) = node->pPrev;
        --m_nCount;
        delete node;
    }
    CNode* m_pHead = nullptr;
    CNode* m_pTail = nullptr;
    INT_PTR m_nCount = 0;
};

#define HALMORA_DECLARE_LIST_(name, type, arg)                                                 \
    class name : public CList<type, arg>                                                       \
    {                                                                                          \
        DECLARE_DYNAMIC(name)                                                                  \
    public:                                                                                    \
        name() = default;                                                                      \
        explicit name(INT_PTR nBlockSize) : CList<type, arg>(nBlockSize) {}                    \
    };

HALMORA_DECLARE_LIST_(CPtrList, void*, void*)
HALMORA_DECLARE_LIST_(CObList, CObject*, CObject*)
HALMORA_DECLARE_LIST_(CStringList, CString, LPCSTR)

template <class BASE_CLASS, class TYPE>
class CTypedPtrList : public BASE_CLASS
{
public:
    TYPE GetHead() const { return static_cast<TYPE>(BASE_CLASS::GetHead()); }
    TYPE GetTail() const { return static_cast<TYPE>(BASE_CLASS::GetTail()); }
    TYPE RemoveHead() { return static_cast<TYPE>(BASE_CLASS::RemoveHead()); }
    TYPE RemoveTail() { return static_cast<TYPE>(BASE_CLASS::RemoveTail()); }
    TYPE GetNext(POSITION& rPosition) const { return static_cast<TYPE>(BASE_CLASS::GetNext(rPosition)); }
    TYPE GetPrev(POSITION& rPosition) const { return static_cast<TYPE>(BASE_CLASS::GetPrev(rPosition)); }
    TYPE GetAt(POSITION position) const { return static_cast<TYPE>(BASE_CLASS::GetAt(position)); }
    POSITION AddHead(TYPE p) { return BASE_CLASS::AddHead(p); }
    POSITION AddTail(TYPE p) { return BASE_CLASS::AddTail(p); }
};

// ---- maps ----------------------------------------------------------------------------------
// The hash of a key; a program may add overloads for its own key types.
template <class ARG_KEY>
inline UINT HashKey(ARG_KEY key)
{
    if constexpr (std::is_pointer_v<ARG_KEY>)
        return static_cast<UINT>(reinterpret_cast<uintptr_t>(key) >> 4);
    else
        return static_cast<UINT>(static_cast<uint64_t>(key) ^ (static_cast<uint64_t>(key) >> 32));
}
UINT HashKey(LPCSTR key);
inline UINT HashKey(const CString& key) { return HashKey(key.GetString()); }

// Iteration (GetStartPosition/GetNextAssoc) visits the pairs in the order they were added.
template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap : public CObject
{
public:
    struct CPair : __POSITION
    {
        CPair(const KEY& k) : key(k), value() {}
        const KEY key;
        VALUE value;
        CPair* pNext = nullptr;
        CPair* pPrev = nullptr;
    };

    CMap() = default;
    explicit CMap(INT_PTR nBlockSize) { (void)nBlockSize; }
    CMap(const CMap&) = delete;
    CMap& operator=(const CMap&) = delete;
    ~CMap() override { RemoveAll(); }

    INT_PTR GetCount() const { return static_cast<INT_PTR>(m_index.size()); }
    INT_PTR GetSize() const { return GetCount(); }
    BOOL IsEmpty() const { return m_index.empty(); }
    // A hint for the table size.
    void InitHashTable(UINT hashSize, BOOL bAllocNow = TRUE)
    {
        (void)bAllocNow;
        m_index.reserve(hashSize);
    }

    BOOL Lookup(ARG_KEY key, VALUE& rValue) const
    {
        const CPair* pair = PLookup(key);
        if (pair == nullptr)
            return FALSE;
        rValue = pair->value;
        return TRUE;
    }
    CPair* PLookup(ARG_KEY key)
    {
        auto it = m_index.find(KEY(key));
        return it == m_index.end() ? nullptr : it->second;
    }
    const CPair* PLookup(ARG_KEY key) const
    {
        auto it = m_index.find(KEY(key));
        return it == m_index.end() ? nullptr : it->second;
    }
    // The value of key, added (value-initialised) when missing.
    VALUE& operator[](ARG_KEY key)
    {
        CPair*& slot = m_index[KEY(key)];
        if (slot == nullptr)
        {
            slot = new CPair(KEY(key));
            slot->pPrev = m_pTail;
            (m_pTail != nullptr ? m_pTail->pNext : m_pHead) = slot;
            m_pTail = slot;
        }
        return slot->value;
    }
    void SetAt(ARG_KEY key, ARG_VALUE newValue) { (*this)[key] = newValue; }
    BOOL RemoveKey(ARG_KEY key)
    {
        auto it = m_index.find(KEY(key));
        if (it == m_index.end())
            return FALSE;
        CPair* pair = it->second;
        m_index.erase(it);
        (pair->pPrev != nullptr ? pair->pPrev->pNext : m_pHead) = pair->pNext;
        (pair->pNext != nullptr ? pair->pNext->pPrev : m_pTail) = pair->pPrev;
        delete pair;
        return TRUE;
    }
    void RemoveAll()
    {
        m_index.clear();
        while (m_pHead != nullptr)
        {
            CPair* next = m_pHead->pNext;
            delete m_pHead;
            m_pHead = next;
        }
        m_pTail = nullptr;
    }

    POSITION GetStartPosition() const { return m_pHead; }
    // The pair at rNextPosition; rNextPosition moves on (null after the last). Removing the
    // pair just returned is allowed.
    void GetNextAssoc(POSITION& rNextPosition, KEY& rKey, VALUE& rValue) const
    {
        if (rNextPosition == nullptr || rNextPosition == BEFORE_START_POSITION)
            AfxThrowInvalidArgException();
        const CPair* pair = static_cast<const CPair*>(rNextPosition);
        rKey = pair->key;
        rValue = pair->value;
        rNextPosition = pair->pNext;
    }
    CPair* PGetFirstAssoc() { return m_pHead; }
    CPair* PGetNextAssoc(const CPair* pAssoc) { return pAssoc != nullptr ? pAssoc->pNext : nullptr; }

private:
    struct Hasher
    {
        size_t operator()(const KEY& key) const { return HashKey(static_cast<ARG_KEY>(key)); }
    };
    std::unordered_map<KEY, CPair*, Hasher> m_index;
    CPair* m_pHead = nullptr;
    CPair* m_pTail = nullptr;
};

#define HALMORA_DECLARE_MAP_(name, key, argkey, value, argvalue)                               \
    class name : public CMap<key, argkey, value, argvalue>                                     \
    {                                                                                          \
        DECLARE_DYNAMIC(name)                                                                  \
    };

HALMORA_DECLARE_MAP_(CMapStringToPtr, CString, LPCSTR, void*, void*)
HALMORA_DECLARE_MAP_(CMapStringToOb, CString, LPCSTR, CObject*, CObject*)
HALMORA_DECLARE_MAP_(CMapStringToString, CString, LPCSTR, CString, LPCSTR)
HALMORA_DECLARE_MAP_(CMapPtrToPtr, void*, void*, void*, void*)
HALMORA_DECLARE_MAP_(CMapPtrToWord, void*, void*, WORD, WORD)
HALMORA_DECLARE_MAP_(CMapWordToPtr, WORD, WORD, void*, void*)
HALMORA_DECLARE_MAP_(CMapWordToOb, WORD, WORD, CObject*, CObject*)

template <class BASE_CLASS, class KEY, class VALUE>
class CTypedPtrMap : public BASE_CLASS
{
public:
    BOOL Lookup(KEY key, VALUE& rValue) const
    {
        std::remove_cv_t<decltype(std::declval<typename BASE_CLASS::CPair&>().value)> v{};
        BOOL found = BASE_CLASS::Lookup(key, v);
        rValue = static_cast<VALUE>(v);
        return found;
    }
    void SetAt(KEY key, VALUE newValue) { BASE_CLASS::SetAt(key, newValue); }
};
