// The process-wide cache of ini file texts: every skin file is read from disk once and then
// parsed from memory by every reader that opens it.
//
// Any thread: one lock guards the map. A text is handed out as a copy, so a save that replaces
// a cached text never changes the text another thread is parsing.
#pragma once

#include "gui/core/StringContainers.h"

#include <cstdint>
#include <mutex>
#include <string>

// The text encodings of an ini file.
enum IniEncoding : int32_t
{
    IniEncodingUnknown = 0,
    IniEncodingAnsi = 1,
    IniEncodingUtf16LE = 2,
    IniEncodingUtf16BE = 3,
};

// A growable single-byte text: a zero-terminated block, its capacity and its length.
class IniTextBuffer
{
public:
    IniTextBuffer() = default;
    IniTextBuffer(const IniTextBuffer&) = delete;
    IniTextBuffer& operator=(const IniTextBuffer&) = delete;

    // Replaces the text by `length` bytes (a zero is added).
    void Assign(const char* text, size_t length);
    void Append(const char* text, size_t length);
    void Append(const char* text) { Append(text, std::strlen(text)); }
    void Clear();
    const char* Data() const { return m_data ? m_data.get() : ""; }
    size_t Length() const { return m_length; }
    size_t Capacity() const { return m_capacity; }

private:
    // Room for n characters and the zero; grows to about twice the need.
    void Reserve(size_t n, bool keep);

    std::unique_ptr<char[]> m_data;
    size_t m_capacity = 0;
    size_t m_length = 0;
};

class IniFileCache
{
public:
    // Why a file could not be had.
    enum class ReadResult
    {
        Ok,
        CannotOpen,
        CannotRead,
        TooLarge,
    };
    // Files larger than this are not ini files: they are refused instead of read.
    static constexpr uint64_t kMaxFileBytes = 16u << 20;

    // The process's cache, created on first use; it lives to process exit.
    static IniFileCache& Instance();

    // The single-byte text of a file and its encoding: from the cache, or read now and added.
    // UTF-16 files (with their byte-order mark) are converted to the ANSI code page.
    ReadResult Get(const char* path, std::string& text, IniEncoding& encoding);
    // Replaces (or adds) the cached text of a path after a save.
    void Store(const char* path, const std::string& text, IniEncoding encoding);
    // Drops a path, so that its next open reads the file anew.
    static void Remove(const char* path);
    bool Contains(const char* path);
    // The map's data length plus the capacity of every cached text.
    size_t GetMemoryUsage();
    // Empties the cache at once, or when the last use scope ends.
    void Clear();

    // A use of the cache, for instance one parse: while any is open, Clear waits for it.
    class UseScope
    {
    public:
        UseScope();
        ~UseScope();
        UseScope(const UseScope&) = delete;
        UseScope& operator=(const UseScope&) = delete;
    };

private:
    struct Entry
    {
        IniTextBuffer text;
        IniEncoding encoding = IniEncodingUnknown;
    };

    IniFileCache();
    ReadResult ReadFile(const char* path, std::string& text, IniEncoding& encoding);

    std::mutex m_lock;
    CYqStringObjMap<Entry> m_map;
    int32_t m_useCount = 0;
    bool m_pendingClear = false;
};
