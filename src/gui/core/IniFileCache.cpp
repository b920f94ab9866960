#include "gui/core/IniFileCache.h"

#include "platform/files/CodePage.h"
#include "platform/files/FileApi.h"
#include "platform/kernel/Kernel.h"

#include <algorithm>
#include <vector>

// ---- IniTextBuffer ---------------------------------------------------------------------------

void IniTextBuffer::Reserve(size_t n, bool keep)
{
    if (m_data && m_capacity >= n + 1)
        return;
    const size_t capacity = (n & ~size_t{1}) * 2 + 4;
    std::unique_ptr<char[]> block(new char[capacity]());
    if (keep && m_data)
        std::memcpy(block.get(), m_data.get(), m_length);
    m_data = std::move(block);
    m_capacity = capacity;
}

void IniTextBuffer::Assign(const char* text, size_t length)
{
    Reserve(length, false);
    std::memcpy(m_data.get(), text, length);
    m_data[length] = '\0';
    m_length = length;
}

void IniTextBuffer::Append(const char* text, size_t length)
{
    Reserve(m_length + length, true);
    std::memcpy(m_data.get() + m_length, text, length);
    m_length += length;
    m_data[m_length] = '\0';
}

void IniTextBuffer::Clear()
{
    m_length = 0;
    if (m_data)
        m_data[0] = '\0';
}

// ---- IniFileCache ----------------------------------------------------------------------------

IniFileCache::IniFileCache() : m_map(true, true)
{
    m_map.SetUnindexed(true);
}

IniFileCache& IniFileCache::Instance()
{
    // Never destroyed: readers held by other static objects may still save at exit.
    static IniFileCache* cache = new IniFileCache();
    return *cache;
}

IniFileCache::ReadResult IniFileCache::ReadFile(const char* path, std::string& text, IniEncoding& encoding)
{
    HANDLE file = INVALID_HANDLE_VALUE;
    // Another program may hold the file for a moment; wait for it, but not for ever.
    for (int attempt = 0; attempt < 2000; ++attempt)
    {
        file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            break;
        const DWORD error = GetLastError();
        if (error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION)
            return ReadResult::CannotOpen;
        Sleep(1);
    }
    if (file == INVALID_HANDLE_VALUE)
        return ReadResult::CannotOpen;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size) || size.QuadPart < 0)
    {
        CloseHandle(file);
        return ReadResult::CannotRead;
    }
    if (static_cast<uint64_t>(size.QuadPart) > kMaxFileBytes)
    {
        CloseHandle(file);
        return ReadResult::TooLarge;
    }
    std::vector<char> bytes(static_cast<size_t>(size.QuadPart) + 2, '\0');
    DWORD read = 0;
    const bool ok = size.QuadPart == 0 ||
                    (::ReadFile(file, bytes.data(), static_cast<DWORD>(size.QuadPart), &read, nullptr) &&
                     read == static_cast<DWORD>(size.QuadPart));
    CloseHandle(file);
    if (!ok)
        return ReadResult::CannotRead;
    encoding = IniEncodingUnknown;
    text.clear();
    if (read == 0)
        return ReadResult::Ok;
    const auto b0 = static_cast<unsigned char>(bytes[0]);
    const auto b1 = static_cast<unsigned char>(bytes[1]);
    if (read >= 2 && ((b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF)))
    {
        encoding = b0 == 0xFF ? IniEncodingUtf16LE : IniEncodingUtf16BE;
        const size_t units = (read - 2) / 2;
        std::vector<WCHAR> wide(units + 1, 0);
        for (size_t i = 0; i < units; ++i)
        {
            const auto lo = static_cast<unsigned char>(bytes[2 + 2 * i]);
            const auto hi = static_cast<unsigned char>(bytes[3 + 2 * i]);
            wide[i] = encoding == IniEncodingUtf16LE ? static_cast<WCHAR>(lo | (hi << 8))
                                                     : static_cast<WCHAR>(hi | (lo << 8));
        }
        if (units == 0 || wide[0] == 0)
            return ReadResult::Ok;
        const int need = WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, nullptr, 0, nullptr, nullptr);
        if (need <= 0)
            return ReadResult::CannotRead;
        text.resize(static_cast<size_t>(need));
        WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, text.data(), need, nullptr, nullptr);
        text.resize(std::strlen(text.c_str()));
        return ReadResult::Ok;
    }
    encoding = IniEncodingAnsi;
    text.assign(bytes.data(), read);
    // The text ends at its first zero byte; one that starts with a zero is no text at all.
    text.resize(std::strlen(text.c_str()));
    return text.empty() ? ReadResult::CannotRead : ReadResult::Ok;
}

IniFileCache::ReadResult IniFileCache::Get(const char* path, std::string& text, IniEncoding& encoding)
{
    if (!path || !*path)
        return ReadResult::CannotOpen;
    std::lock_guard lock(m_lock);
    if (const Entry* entry = m_map.Lookup(path))
    {
        text.assign(entry->text.Data(), entry->text.Length());
        encoding = entry->encoding;
        return ReadResult::Ok;
    }
    // The lock is held for the read: concurrent first reads of files are serialised.
    const ReadResult result = ReadFile(path, text, encoding);
    if (result != ReadResult::Ok)
        return result;
    auto entry = std::make_unique<Entry>();
    entry->text.Assign(text.data(), text.size());
    entry->encoding = encoding;
    if (m_map.Add(path, -1, entry.get()))
        entry.release();
    return ReadResult::Ok;
}

void IniFileCache::Store(const char* path, const std::string& text, IniEncoding encoding)
{
    if (!path || !*path)
        return;
    std::lock_guard lock(m_lock);
    Entry* entry = m_map.Lookup(path);
    if (!entry)
    {
        auto fresh = std::make_unique<Entry>();
        if (!m_map.Add(path, -1, fresh.get()))
            return;
        entry = fresh.release();
    }
    entry->text.Assign(text.data(), text.size());
    entry->encoding = encoding;
}

void IniFileCache::Remove(const char* path)
{
    if (!path || !*path)
        return;
    IniFileCache& cache = Instance();
    std::lock_guard lock(cache.m_lock);
    cache.m_map.Remove(path);
}

bool IniFileCache::Contains(const char* path)
{
    std::lock_guard lock(m_lock);
    return path && m_map.Lookup(path) != nullptr;
}

size_t IniFileCache::GetMemoryUsage()
{
    std::lock_guard lock(m_lock);
    size_t bytes = m_map.GetUsedLength();
    m_map.ForEachInPoolOrder([&](const char*, const Entry* entry) {
        if (entry)
            bytes += entry->text.Capacity();
    });
    return bytes;
}

void IniFileCache::Clear()
{
    std::lock_guard lock(m_lock);
    if (m_useCount > 0)
    {
        m_pendingClear = true;
        return;
    }
    m_map.RemoveAll();
}

IniFileCache::UseScope::UseScope()
{
    IniFileCache& cache = Instance();
    std::lock_guard lock(cache.m_lock);
    ++cache.m_useCount;
}

IniFileCache::UseScope::~UseScope()
{
    IniFileCache& cache = Instance();
    std::lock_guard lock(cache.m_lock);
    if (--cache.m_useCount == 0 && cache.m_pendingClear)
    {
        cache.m_pendingClear = false;
        cache.m_map.RemoveAll();
    }
}
