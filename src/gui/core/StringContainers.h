// Containers of short strings by key for the ini reader: a list of keys, a map of key/value
// texts and a map of keys to object pointers.
//
// All text of a container lives in one block, the pool, as a double-null-terminated list:
// each entry's text and a zero byte, one more zero byte after the last entry, so the pool can
// be handed out as such a list. Entries stay in the pool in the order they were added
// (InsertBefore excepted), whatever the iteration order. Lookups go through records sorted by
// a 32-bit hash of the key; two optional indexes give the iteration orders by key and by pool
// place. Keys may occur more than once: callers that need unique keys look up first.
//
// A key is a text and a length; the length -1 means up to the zero byte. A null, empty or
// zero-length key is unusable and every operation treats it as failure.
// Addresses into the pool stay valid only until the pool grows or an entry is removed or
// inserted before them. One thread at a time; nothing here locks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

class CYqStringList
{
public:
    // Iteration orders of positions.
    enum IterationMode : int32_t
    {
        PoolOrder = 0,
        NameOrder = 1,
        HashOrder = 2,
    };

    explicit CYqStringList(bool caseInsensitive);
    CYqStringList(const CYqStringList&) = delete;
    CYqStringList& operator=(const CYqStringList&) = delete;

    // Bytes the entry of a record takes in the pool.
    virtual size_t GetEntrySize(uint32_t record) const;
    // Frees pool, records and indexes (the pending and scratch blocks stay).
    virtual void FreeAll();
    // The value part of the entry at `entry` whose key has `keyLength` bytes, and its length:
    // null and 0 in a list.
    virtual char* LocateValue(char* entry, size_t keyLength, uint64_t* valueLength) const;
    virtual ~CYqStringList();
    // Removes the entry at a position of the current iteration order.
    virtual bool RemoveAt(int32_t position);
    // Appends a key (a map: with an empty value). No check for an equal key.
    virtual bool Add(const char* key, int64_t length = -1);
    // Inserts a key right before the entry `before` in the pool; appends when `before` is
    // null, empty or absent.
    virtual bool InsertBefore(const char* key, int64_t length, const char* before, int64_t beforeLength = -1);
    // Removes the entry of a key.
    virtual bool Remove(const char* key, int64_t length = -1);
    // Makes the block of GetBuffer the pool; false when none is pending.
    virtual bool ReleaseBuffer();
    virtual void RemoveAll();

    // Position of a key, or -1.
    int32_t Find(const char* key, int64_t length = -1) const;
    // Position in this container of the key at `position` of another container, or -1.
    int32_t FindKeyOf(const CYqStringList& other, int32_t position) const;
    // The key at a position and the address of its value part; null when out of range (the
    // value address is then untouched).
    const char* GetKeyAt(int32_t position, char** value) const;
    // Address of the value part of a key (the byte after the key's zero), or null.
    char* GetValue(const char* key, int64_t length = -1) const;
    // The stored value length: -1 for an empty container or an absent key, 0 for an unusable key.
    int64_t GetValueLength(const char* key, int64_t length = -1) const;
    // Replaces the value of an existing key; never adds one.
    bool SetValue(const char* key, int64_t length, const char* value, int64_t valueLength = -1);
    // Replaces the value of one record (value length -1: up to the zero).
    bool ReplaceValueAt(uint32_t record, const char* value, int64_t valueLength = -1);
    // A writable block of at least `size` bytes for a whole pool image; see ReleaseBuffer.
    char* GetBuffer(size_t size);
    // Unindexed containers keep no indexes and iterate in hash order.
    void SetUnindexed(bool unindexed);

    uint32_t GetCount() const { return static_cast<uint32_t>(m_records.size()); }
    // The pool as a double-null-terminated list; null when the container is empty.
    const char* GetPool() const { return m_records.empty() ? nullptr : m_pool.get(); }
    uint32_t GetUsedLength() const { return m_used; }
    size_t GetPoolCapacity() const { return m_capacity; }
    bool IsCaseInsensitive() const { return m_caseInsensitive; }
    bool IsUnindexed() const { return m_unindexed; }
    IterationMode GetIterationMode() const { return m_mode; }
    // Record number of a position of the current iteration order, or -1.
    int64_t RecordOfPosition(int32_t position) const;
    // Pool offset of a record.
    uint32_t OffsetOfRecord(uint32_t record) const { return m_records[record].offset; }

    // The hash of a text: h = h * 0x811C9DC5 XOR the byte, the byte sign-extended.
    static uint32_t HashText(const char* text, size_t length);

protected:
    struct Record
    {
        uint32_t hash = 0;
        uint64_t keyLength = 0;
        uint64_t valueLength = 0;
        uint32_t offset = 0;
    };
    // A key ready for lookup: the caller's text (not copied), its length without any zero
    // byte, and its hash under the container's case rule.
    struct PreparedKey
    {
        const char* text = nullptr;
        size_t length = 0;
        uint32_t hash = 0;
    };

    bool PrepareKey(const char* key, int64_t length, PreparedKey& out) const;
    uint32_t HashKey(const char* text, size_t length) const;
    bool KeysEqual(const char* a, const char* b, size_t length) const;
    // Record number of a prepared key, or -1.
    int64_t FindRecord(const PreparedKey& key) const;
    // Record number of a key, or -1 (also for an empty container or an unusable key).
    int64_t FindKey(const char* key, int64_t length) const;
    bool ReservePool(size_t needed);
    // Appends an entry (key, zero, value part) at the end of the pool and registers it.
    bool AppendEntry(const std::string& entry, uint64_t valueLength);
    // Inserts an entry before the pool offset `at` and registers it.
    bool InsertEntryAt(uint32_t at, const std::string& entry, uint64_t valueLength);
    void RegisterEntry(uint32_t offset, size_t keyLength, uint64_t valueLength);
    void RemoveRecord(uint32_t record);
    int32_t PositionOfRecord(uint32_t record) const;
    // Rebuilds the records and indexes from the pool; false when the pool is not a complete
    // double-null-terminated image within `size` bytes.
    bool RebuildOrders(size_t size);
    void FillIndexes();
    bool InsertBeforeEntry(const char* key, int64_t length, const char* before, int64_t beforeLength,
                           bool withValue);

    bool m_caseInsensitive;
    bool m_unindexed = false;
    IterationMode m_mode;
    std::unique_ptr<char[]> m_pool;
    size_t m_capacity = 0;
    uint32_t m_used = 0;
    std::vector<Record> m_records;
    std::vector<uint32_t> m_nameIndex;
    std::vector<uint32_t> m_poolIndex;
    std::unique_ptr<char[]> m_pending;
    size_t m_pendingSize = 0;
};

// Key/value texts: each entry is key, zero, value, zero.
class CYqStringMap : public CYqStringList
{
public:
    explicit CYqStringMap(bool caseInsensitive);
    ~CYqStringMap() override;

    size_t GetEntrySize(uint32_t record) const override;
    char* LocateValue(char* entry, size_t keyLength, uint64_t* valueLength) const override;
    bool Add(const char* key, int64_t length = -1) override;
    bool InsertBefore(const char* key, int64_t length, const char* before, int64_t beforeLength = -1) override;
    bool ReleaseBuffer() override;

    bool AddWithValue(const char* key, int64_t length, const char* value, int64_t valueLength = -1);
    // Splits each entry of the pending block at the first `separator` into key and value and
    // makes it the pool; an entry without the separator fails with nothing changed.
    bool ReleaseBuffer(char separator);
    // Copies the other map's content (this map keeps its own case rule and indexing).
    void CopyFrom(const CYqStringMap& other);
    // The key at a position, or null.
    const char* GetKeyAt(int32_t position) const { return CYqStringList::GetKeyAt(position, nullptr); }
    using CYqStringList::GetKeyAt;
};

// Keys with an object each: key, zero, and 8 bytes that name the entry's object slot. The
// objects themselves sit in an array of aligned slots beside the pool, so every stored pointer
// stays visible as a pointer (to leak checkers too) and a slot address never moves. With
// `owning` the map deletes its objects when they are removed by key and when it is emptied.
template <typename T>
class CYqStringObjMap : public CYqStringList
{
public:
    // The object slot of an entry; an invalid slot reads null and ignores Set.
    class Slot
    {
    public:
        explicit Slot(T** where = nullptr) : m_where(where) {}
        T* Get() const { return m_where ? *m_where : nullptr; }
        void Set(T* object) const
        {
            if (m_where)
                *m_where = object;
        }
        bool IsValid() const { return m_where != nullptr; }

    private:
        T** m_where;
    };

    CYqStringObjMap(bool caseInsensitive, bool owning) : CYqStringList(caseInsensitive), m_owning(owning) {}
    ~CYqStringObjMap() override { DeleteObjects(); }

    size_t GetEntrySize(uint32_t record) const override { return kObjectSize + m_records[record].keyLength + 1; }
    void FreeAll() override
    {
        DeleteObjects();
        m_slots.clear();
        m_freeSlots.clear();
        CYqStringList::FreeAll();
    }
    char* LocateValue(char* entry, size_t keyLength, uint64_t* valueLength) const override
    {
        if (valueLength)
            *valueLength = kObjectSize;
        return entry + keyLength + 1;
    }
    bool Add(const char*, int64_t = -1) override { return false; }
    bool InsertBefore(const char*, int64_t, const char*, int64_t = -1) override { return false; }
    bool ReleaseBuffer() override { return false; }
    bool Remove(const char* key, int64_t length = -1) override;
    bool RemoveAt(int32_t position) override;

    // Adds a key with its object; false for an unusable key or a null object.
    bool Add(const char* key, int64_t length, T* object);
    // The slot of a key, adding the key with the unset marker when it is absent; an invalid
    // slot when the key is unusable. The caller stores the real object at once.
    Slot GetOrAdd(const char* key, int64_t length = -1);
    // The stored object of a key, or null.
    T* Lookup(const char* key, int64_t length = -1) const;
    // The object at a position of the iteration order, or null when out of range.
    T* GetAt(int32_t position) const;
    // Deletes every stored object that is neither null nor the unset marker (owning maps only).
    void DeleteObjects();

    static T* UnsetMarker() { return reinterpret_cast<T*>(~uintptr_t{0}); }
    static constexpr size_t kObjectSize = 8;

    // Walks the pool in pool order: fn(key, object).
    template <typename Fn>
    void ForEachInPoolOrder(Fn&& fn) const;

private:
    uint64_t SlotNumberAt(const char* where) const
    {
        uint64_t n = 0;
        std::memcpy(&n, where, sizeof n);
        return n;
    }
    T** SlotOfRecord(size_t record) const
    {
        const Record& r = m_records[record];
        return const_cast<T**>(&m_slots[SlotNumberAt(m_pool.get() + r.offset + r.keyLength + 1)]);
    }
    uint64_t NewSlot(T* object)
    {
        if (!m_freeSlots.empty())
        {
            const uint64_t n = m_freeSlots.back();
            m_freeSlots.pop_back();
            m_slots[n] = object;
            return n;
        }
        m_slots.push_back(object);
        return m_slots.size() - 1;
    }
    void ForgetRecord(size_t record)
    {
        const Record& r = m_records[record];
        const uint64_t n = SlotNumberAt(m_pool.get() + r.offset + r.keyLength + 1);
        m_slots[n] = nullptr;
        m_freeSlots.push_back(n);
        RemoveRecord(static_cast<uint32_t>(record));
    }

    bool m_owning;
    std::deque<T*> m_slots; // a deque: slot addresses stay put as it grows
    std::vector<uint64_t> m_freeSlots;
};

// ---- template members ----

template <typename T>
bool CYqStringObjMap<T>::Add(const char* key, int64_t length, T* object)
{
    PreparedKey k;
    if (!object || !PrepareKey(key, length, k))
        return false;
    std::string entry(k.text, k.length);
    const uint64_t slot = NewSlot(object);
    entry.push_back('\0');
    entry.append(reinterpret_cast<const char*>(&slot), sizeof slot);
    if (AppendEntry(entry, kObjectSize))
        return true;
    m_slots[slot] = nullptr;
    m_freeSlots.push_back(slot);
    return false;
}

template <typename T>
typename CYqStringObjMap<T>::Slot CYqStringObjMap<T>::GetOrAdd(const char* key, int64_t length)
{
    PreparedKey k;
    if (!PrepareKey(key, length, k))
        return Slot();
    int64_t record = m_records.empty() ? -1 : FindRecord(k);
    if (record < 0)
    {
        const std::string copy(k.text, k.length); // the caller's key may lie in our own pool
        if (!Add(copy.c_str(), static_cast<int64_t>(copy.size()), UnsetMarker()))
            return Slot();
        PrepareKey(copy.c_str(), static_cast<int64_t>(copy.size()), k);
        record = FindRecord(k);
        if (record < 0)
            return Slot();
    }
    return Slot(SlotOfRecord(static_cast<size_t>(record)));
}

template <typename T>
T* CYqStringObjMap<T>::Lookup(const char* key, int64_t length) const
{
    const int64_t record = FindKey(key, length);
    return record < 0 ? nullptr : *SlotOfRecord(static_cast<size_t>(record));
}

template <typename T>
T* CYqStringObjMap<T>::GetAt(int32_t position) const
{
    const int64_t record = RecordOfPosition(position);
    return record < 0 ? nullptr : *SlotOfRecord(static_cast<size_t>(record));
}

template <typename T>
bool CYqStringObjMap<T>::Remove(const char* key, int64_t length)
{
    const int64_t record = FindKey(key, length);
    if (record < 0)
        return false;
    T* object = *SlotOfRecord(static_cast<size_t>(record));
    if (!object)
        return false;
    if (m_owning && object != UnsetMarker())
        delete object;
    ForgetRecord(static_cast<size_t>(record));
    return true;
}

template <typename T>
bool CYqStringObjMap<T>::RemoveAt(int32_t position)
{
    const int64_t record = RecordOfPosition(position);
    if (record < 0)
        return false;
    ForgetRecord(static_cast<size_t>(record)); // the caller deletes the object it took out
    return true;
}

template <typename T>
void CYqStringObjMap<T>::DeleteObjects()
{
    if (!m_owning)
        return;
    for (T*& object : m_slots)
    {
        if (object && object != UnsetMarker())
            delete object;
        object = nullptr;
    }
}

template <typename T>
template <typename Fn>
void CYqStringObjMap<T>::ForEachInPoolOrder(Fn&& fn) const
{
    if (m_records.empty())
        return;
    const char* p = m_pool.get();
    const char* end = p + m_used;
    while (p < end && *p)
    {
        const size_t keyLength = std::strlen(p);
        fn(p, m_slots[SlotNumberAt(p + keyLength + 1)]);
        p += keyLength + 1 + kObjectSize;
    }
}
