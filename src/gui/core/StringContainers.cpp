#include "gui/core/StringContainers.h"

#include <algorithm>
#include <strings.h>

namespace
{
char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

size_t RoundUp4(size_t n)
{
    return (n + 3) & ~size_t{3};
}

// The growth steps keep small pools from re-allocating often and large ones from
// over-allocating.
size_t GrownCapacity(size_t need)
{
    if (need < 0x10000)
        return need * 8;
    if (need < 0x100000)
        return need * 4;
    if (need < 0xA00000)
        return need * 2;
    return need + need / 2;
}

constexpr size_t kMaxPool = 0xFFFFFFF0u; // offsets are 32-bit
} // namespace

// ---- CYqStringList ----------------------------------------------------------------------------

CYqStringList::CYqStringList(bool caseInsensitive)
    : m_caseInsensitive(caseInsensitive), m_mode(caseInsensitive ? NameOrder : PoolOrder)
{
}

CYqStringList::~CYqStringList() = default;

uint32_t CYqStringList::HashText(const char* text, size_t length)
{
    uint32_t h = 0;
    for (size_t i = 0; i < length; ++i)
        h = (h * 0x811C9DC5u) ^ static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(text[i])));
    return h;
}

uint32_t CYqStringList::HashKey(const char* text, size_t length) const
{
    if (!m_caseInsensitive)
        return HashText(text, length);
    uint32_t h = 0;
    for (size_t i = 0; i < length; ++i)
        h = (h * 0x811C9DC5u) ^
            static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(LowerAscii(text[i]))));
    return h;
}

bool CYqStringList::KeysEqual(const char* a, const char* b, size_t length) const
{
    return m_caseInsensitive ? strncasecmp(a, b, length) == 0 : std::strncmp(a, b, length) == 0;
}

bool CYqStringList::PrepareKey(const char* key, int64_t length, PreparedKey& out) const
{
    if (!key || length == 0)
        return false;
    // An explicit length never reaches past the text's own zero: a key holds no zero byte.
    const size_t n = length < 0 ? std::strlen(key) : strnlen(key, static_cast<size_t>(length));
    if (n == 0)
        return false;
    out.text = key;
    out.length = n;
    out.hash = HashKey(key, n);
    return true;
}

int64_t CYqStringList::FindRecord(const PreparedKey& key) const
{
    auto it = std::lower_bound(m_records.begin(), m_records.end(), key.hash,
                               [](const Record& r, uint32_t h) { return r.hash < h; });
    for (; it != m_records.end() && it->hash == key.hash; ++it)
        if (it->keyLength == key.length && KeysEqual(m_pool.get() + it->offset, key.text, key.length))
            return it - m_records.begin();
    return -1;
}

int64_t CYqStringList::FindKey(const char* key, int64_t length) const
{
    PreparedKey k;
    if (m_records.empty() || !PrepareKey(key, length, k))
        return -1;
    return FindRecord(k);
}

bool CYqStringList::ReservePool(size_t needed)
{
    needed = RoundUp4(needed);
    if (needed > kMaxPool)
        return false;
    if (m_pool && m_capacity >= needed)
        return true;
    const size_t capacity = std::min(GrownCapacity(needed), kMaxPool);
    std::unique_ptr<char[]> block(new char[capacity]());
    if (m_pool && m_used)
        std::memcpy(block.get(), m_pool.get(), m_used);
    m_pool = std::move(block);
    m_capacity = capacity;
    return true;
}

bool CYqStringList::AppendEntry(const std::string& entry, uint64_t valueLength)
{
    const size_t start = (m_used ? m_used : 1) - 1; // over the old final zero
    if (!ReservePool(start + entry.size() + 1))
        return false;
    std::memcpy(m_pool.get() + start, entry.data(), entry.size());
    m_pool[start + entry.size()] = '\0';
    m_used = static_cast<uint32_t>(start + entry.size() + 1);
    RegisterEntry(static_cast<uint32_t>(start), std::strlen(entry.c_str()), valueLength);
    return true;
}

bool CYqStringList::InsertEntryAt(uint32_t at, const std::string& entry, uint64_t valueLength)
{
    if (!ReservePool(size_t{m_used} + entry.size()))
        return false;
    char* pool = m_pool.get();
    std::memmove(pool + at + entry.size(), pool + at, m_used - at);
    std::memcpy(pool + at, entry.data(), entry.size());
    m_used += static_cast<uint32_t>(entry.size());
    for (Record& r : m_records)
        if (r.offset >= at)
            r.offset += static_cast<uint32_t>(entry.size());
    RegisterEntry(at, std::strlen(entry.c_str()), valueLength);
    return true;
}

void CYqStringList::RegisterEntry(uint32_t offset, size_t keyLength, uint64_t valueLength)
{
    Record rec;
    rec.hash = HashKey(m_pool.get() + offset, keyLength);
    rec.keyLength = keyLength;
    rec.valueLength = valueLength;
    rec.offset = offset;
    auto it = std::lower_bound(m_records.begin(), m_records.end(), rec.hash,
                               [](const Record& r, uint32_t h) { return r.hash < h; });
    const auto place = static_cast<uint32_t>(it - m_records.begin());
    if (!m_unindexed && place != m_records.size())
    {
        for (uint32_t& n : m_nameIndex)
            if (n >= place)
                ++n;
        for (uint32_t& n : m_poolIndex)
            if (n >= place)
                ++n;
    }
    m_records.insert(it, rec);
    if (m_unindexed)
        return;
    const char* key = m_pool.get() + offset;
    auto byName = std::lower_bound(m_nameIndex.begin(), m_nameIndex.end(), key, [&](uint32_t n, const char* k) {
        const char* other = m_pool.get() + m_records[n].offset;
        return (m_caseInsensitive ? strcasecmp(other, k) : std::strcmp(other, k)) < 0;
    });
    m_nameIndex.insert(byName, place);
    auto byPlace = std::lower_bound(m_poolIndex.begin(), m_poolIndex.end(), offset,
                                    [&](uint32_t n, uint32_t off) { return m_records[n].offset < off; });
    m_poolIndex.insert(byPlace, place);
}

void CYqStringList::RemoveRecord(uint32_t record)
{
    if (!m_unindexed)
    {
        for (std::vector<uint32_t>* index : {&m_nameIndex, &m_poolIndex})
        {
            auto it = std::find(index->rbegin(), index->rend(), record);
            if (it != index->rend())
                index->erase(std::next(it).base());
            for (uint32_t& n : *index)
                if (n > record)
                    --n;
        }
    }
    const size_t size = GetEntrySize(record);
    const uint32_t offset = m_records[record].offset;
    char* pool = m_pool.get();
    std::memmove(pool + offset, pool + offset + size, m_used - offset - size);
    m_used -= static_cast<uint32_t>(size);
    m_records.erase(m_records.begin() + record);
    if (m_records.empty())
        m_used = 0;
    for (Record& r : m_records)
        if (r.offset > offset)
            r.offset -= static_cast<uint32_t>(size);
}

int64_t CYqStringList::RecordOfPosition(int32_t position) const
{
    if (position < 0 || static_cast<size_t>(position) >= m_records.size())
        return -1;
    switch (m_mode)
    {
    case PoolOrder:
        return m_poolIndex[static_cast<size_t>(position)];
    case NameOrder:
        return m_nameIndex[static_cast<size_t>(position)];
    case HashOrder:
        break;
    }
    return position;
}

int32_t CYqStringList::PositionOfRecord(uint32_t record) const
{
    const std::vector<uint32_t>* index = nullptr;
    if (m_mode == PoolOrder)
        index = &m_poolIndex;
    else if (m_mode == NameOrder)
        index = &m_nameIndex;
    if (!index)
        return static_cast<int32_t>(record);
    auto it = std::find(index->rbegin(), index->rend(), record);
    if (it == index->rend())
        return -1;
    return static_cast<int32_t>(index->rend() - it - 1);
}

size_t CYqStringList::GetEntrySize(uint32_t record) const
{
    return m_records[record].keyLength + 1;
}

void CYqStringList::FreeAll()
{
    m_pool.reset();
    m_capacity = 0;
    m_used = 0;
    m_records.clear();
    m_records.shrink_to_fit();
    m_nameIndex.clear();
    m_nameIndex.shrink_to_fit();
    m_poolIndex.clear();
    m_poolIndex.shrink_to_fit();
}

char* CYqStringList::LocateValue(char*, size_t, uint64_t* valueLength) const
{
    if (valueLength)
        *valueLength = 0;
    return nullptr;
}

bool CYqStringList::RemoveAt(int32_t position)
{
    const int64_t record = RecordOfPosition(position);
    if (record < 0)
        return false;
    RemoveRecord(static_cast<uint32_t>(record));
    return true;
}

bool CYqStringList::Add(const char* key, int64_t length)
{
    PreparedKey k;
    if (!PrepareKey(key, length, k))
        return false;
    std::string entry(k.text, k.length);
    entry.push_back('\0');
    return AppendEntry(entry, 0);
}

bool CYqStringList::InsertBeforeEntry(const char* key, int64_t length, const char* before, int64_t beforeLength,
                                      bool withValue)
{
    PreparedKey k;
    if (!PrepareKey(key, length, k))
        return false;
    std::string entry(k.text, k.length);
    entry.push_back('\0');
    if (withValue)
        entry.push_back('\0');
    PreparedKey b;
    int64_t record = -1;
    if (before && !m_records.empty() && PrepareKey(before, beforeLength, b))
        record = FindRecord(b);
    if (record < 0)
        return AppendEntry(entry, 0);
    return InsertEntryAt(m_records[static_cast<size_t>(record)].offset, entry, 0);
}

bool CYqStringList::InsertBefore(const char* key, int64_t length, const char* before, int64_t beforeLength)
{
    return InsertBeforeEntry(key, length, before, beforeLength, false);
}

bool CYqStringList::Remove(const char* key, int64_t length)
{
    const int64_t record = FindKey(key, length);
    if (record < 0)
        return false;
    RemoveRecord(static_cast<uint32_t>(record));
    return true;
}

void CYqStringList::RemoveAll()
{
    FreeAll();
}

int32_t CYqStringList::Find(const char* key, int64_t length) const
{
    const int64_t record = FindKey(key, length);
    return record < 0 ? -1 : PositionOfRecord(static_cast<uint32_t>(record));
}

int32_t CYqStringList::FindKeyOf(const CYqStringList& other, int32_t position) const
{
    if (m_records.empty())
        return -1;
    const int64_t otherRecord = other.RecordOfPosition(position);
    if (otherRecord < 0)
        return -1;
    const Record& r = other.m_records[static_cast<size_t>(otherRecord)];
    PreparedKey k;
    k.text = other.m_pool.get() + r.offset;
    k.length = r.keyLength;
    k.hash = r.hash;
    const int64_t record = FindRecord(k);
    return record < 0 ? -1 : PositionOfRecord(static_cast<uint32_t>(record));
}

const char* CYqStringList::GetKeyAt(int32_t position, char** value) const
{
    const int64_t record = RecordOfPosition(position);
    if (record < 0)
        return nullptr;
    const Record& r = m_records[static_cast<size_t>(record)];
    char* key = m_pool.get() + r.offset;
    if (value)
        *value = LocateValue(key, r.keyLength, nullptr);
    return key;
}

char* CYqStringList::GetValue(const char* key, int64_t length) const
{
    const int64_t record = FindKey(key, length);
    if (record < 0)
        return nullptr;
    const Record& r = m_records[static_cast<size_t>(record)];
    return LocateValue(m_pool.get() + r.offset, r.keyLength, nullptr);
}

int64_t CYqStringList::GetValueLength(const char* key, int64_t length) const
{
    if (m_records.empty())
        return -1;
    PreparedKey k;
    if (!PrepareKey(key, length, k))
        return 0;
    const int64_t record = FindRecord(k);
    return record < 0 ? -1 : static_cast<int64_t>(m_records[static_cast<size_t>(record)].valueLength);
}

bool CYqStringList::SetValue(const char* key, int64_t length, const char* value, int64_t valueLength)
{
    const int64_t record = FindKey(key, length);
    if (record < 0)
        return false;
    return ReplaceValueAt(static_cast<uint32_t>(record), value, valueLength);
}

bool CYqStringList::ReplaceValueAt(uint32_t record, const char* value, int64_t valueLength)
{
    if (record >= m_records.size())
        return false;
    Record& r = m_records[record];
    if (!LocateValue(m_pool.get() + r.offset, r.keyLength, nullptr))
        return true; // a plain list has no value part
    // Copy first: the value may lie in this pool, which can move below.
    const std::string text = value ? std::string(value, valueLength < 0 ? std::strlen(value)
                                                                       : strnlen(value, static_cast<size_t>(valueLength)))
                                   : std::string();
    const int64_t delta = static_cast<int64_t>(text.size()) - static_cast<int64_t>(r.valueLength);
    if (delta > 0 && !ReservePool(size_t{m_used} + static_cast<size_t>(delta)))
        return false;
    char* pool = m_pool.get();
    const size_t valueAt = r.offset + r.keyLength + 1;
    const size_t oldEnd = valueAt + r.valueLength; // the old value's zero
    std::memmove(pool + valueAt + text.size(), pool + oldEnd, m_used - oldEnd);
    std::memcpy(pool + valueAt, text.data(), text.size());
    m_used = static_cast<uint32_t>(static_cast<int64_t>(m_used) + delta);
    r.valueLength = text.size();
    if (delta != 0)
    {
        const uint32_t offset = r.offset;
        for (Record& other : m_records)
            if (other.offset > offset)
                other.offset = static_cast<uint32_t>(static_cast<int64_t>(other.offset) + delta);
    }
    return true;
}

char* CYqStringList::GetBuffer(size_t size)
{
    m_pending.reset();
    m_pendingSize = RoundUp4(std::max<size_t>(size, 4));
    m_pending.reset(new char[m_pendingSize]());
    if (!m_records.empty())
        std::memcpy(m_pending.get(), m_pool.get(), std::min<size_t>(m_used, m_pendingSize));
    return m_pending.get();
}

bool CYqStringList::ReleaseBuffer()
{
    if (!m_pending)
        return false;
    std::unique_ptr<char[]> block = std::move(m_pending);
    const size_t size = m_pendingSize;
    m_pendingSize = 0;
    FreeAll();
    if (block[0] == '\0')
        return true;
    m_pool = std::move(block);
    m_capacity = size;
    if (RebuildOrders(size))
        return true;
    // Not a complete image: stay empty rather than read past the block.
    FreeAll();
    return false;
}

bool CYqStringList::RebuildOrders(size_t size)
{
    m_records.clear();
    char* pool = m_pool.get();
    size_t at = 0;
    while (at < size && pool[at] != '\0')
    {
        const size_t keyLength = strnlen(pool + at, size - at);
        if (at + keyLength >= size)
            return false;
        Record r;
        r.offset = static_cast<uint32_t>(at);
        r.keyLength = keyLength;
        r.hash = HashKey(pool + at, keyLength);
        char* value = LocateValue(pool + at, keyLength, nullptr);
        at += keyLength + 1;
        if (value)
        {
            const size_t valueLength = strnlen(value, size - at);
            if (at + valueLength >= size)
                return false;
            r.valueLength = valueLength;
            at += valueLength + 1;
        }
        m_records.push_back(r);
    }
    if (at >= size)
        return false;
    m_used = static_cast<uint32_t>(at + 1);
    std::stable_sort(m_records.begin(), m_records.end(),
                     [](const Record& a, const Record& b) { return a.hash < b.hash; });
    if (!m_unindexed)
        FillIndexes();
    return true;
}

void CYqStringList::FillIndexes()
{
    const auto count = static_cast<uint32_t>(m_records.size());
    m_nameIndex.resize(count);
    m_poolIndex.resize(count);
    for (uint32_t i = 0; i < count; ++i)
        m_nameIndex[i] = m_poolIndex[i] = i;
    const char* pool = m_pool.get();
    std::stable_sort(m_nameIndex.begin(), m_nameIndex.end(), [&](uint32_t a, uint32_t b) {
        return strcasecmp(pool + m_records[a].offset, pool + m_records[b].offset) < 0;
    });
    std::sort(m_poolIndex.begin(), m_poolIndex.end(),
              [&](uint32_t a, uint32_t b) { return m_records[a].offset < m_records[b].offset; });
}

void CYqStringList::SetUnindexed(bool unindexed)
{
    if (unindexed == m_unindexed)
        return;
    m_unindexed = unindexed;
    if (unindexed)
    {
        m_nameIndex.clear();
        m_nameIndex.shrink_to_fit();
        m_poolIndex.clear();
        m_poolIndex.shrink_to_fit();
        m_mode = HashOrder;
        return;
    }
    // Indexing back on: the order the container had from construction.
    m_mode = m_caseInsensitive ? NameOrder : PoolOrder;
    if (!m_records.empty())
        FillIndexes();
}

// ---- CYqStringMap -----------------------------------------------------------------------------

CYqStringMap::CYqStringMap(bool caseInsensitive) : CYqStringList(caseInsensitive) {}

CYqStringMap::~CYqStringMap() = default;

size_t CYqStringMap::GetEntrySize(uint32_t record) const
{
    return m_records[record].keyLength + m_records[record].valueLength + 2;
}

char* CYqStringMap::LocateValue(char* entry, size_t keyLength, uint64_t* valueLength) const
{
    char* value = entry + keyLength + 1;
    if (valueLength)
        *valueLength = std::strlen(value);
    return value;
}

bool CYqStringMap::Add(const char* key, int64_t length)
{
    return AddWithValue(key, length, "", 0);
}

bool CYqStringMap::AddWithValue(const char* key, int64_t length, const char* value, int64_t valueLength)
{
    PreparedKey k;
    if (!PrepareKey(key, length, k))
        return false;
    const size_t n = !value ? 0 : valueLength < 0 ? std::strlen(value) : strnlen(value, static_cast<size_t>(valueLength));
    std::string entry(k.text, k.length);
    entry.push_back('\0');
    entry.append(value ? value : "", n);
    entry.push_back('\0');
    return AppendEntry(entry, n);
}

bool CYqStringMap::InsertBefore(const char* key, int64_t length, const char* before, int64_t beforeLength)
{
    return InsertBeforeEntry(key, length, before, beforeLength, true);
}

bool CYqStringMap::ReleaseBuffer()
{
    return CYqStringList::ReleaseBuffer();
}

bool CYqStringMap::ReleaseBuffer(char separator)
{
    if (!m_pending)
        return false;
    char* block = m_pending.get();
    const size_t size = m_pendingSize;
    // Check every entry first, so that a failure leaves the block as it was.
    std::vector<size_t> splits;
    size_t at = 0;
    while (at < size && block[at] != '\0')
    {
        const size_t length = strnlen(block + at, size - at);
        if (at + length >= size)
            return false;
        const void* sep = std::memchr(block + at, separator, length);
        if (!sep || sep == block + at)
            return false; // no separator, or an empty key
        splits.push_back(static_cast<size_t>(static_cast<const char*>(sep) - block));
        at += length + 1;
    }
    for (size_t s : splits)
        block[s] = '\0';
    return ReleaseBuffer();
}

void CYqStringMap::CopyFrom(const CYqStringMap& other)
{
    FreeAll();
    if (other.m_records.empty())
        return;
    m_pool.reset(new char[other.m_capacity]());
    std::memcpy(m_pool.get(), other.m_pool.get(), other.m_used);
    m_capacity = other.m_capacity;
    // Rebuilt rather than copied: this map's case rule decides the hashes.
    RebuildOrders(other.m_used);
}
