// A whole INI-style file read into memory once, answering key lookups from that copy
// without the private-profile functions. In remember mode the reader continues from the
// place of the last key found, so reading a file key by key in file order visits each line
// once; a key before that place is still found by wrapping around to the start.
//
// Main thread (or one thread at a time); no internal locking. One allocation per file, none
// per lookup.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

class MemIniInterface
{
public:
    MemIniInterface(const char* path = nullptr, int32_t maxLength = 0, int32_t rememberMode = 0);
    ~MemIniInterface();
    MemIniInterface(const MemIniInterface&) = delete;
    MemIniInterface& operator=(const MemIniInterface&) = delete;

    // Reads the file (its first maxLength bytes when maxLength > 0). False when it cannot be
    // opened; the object is then unchanged. An empty file loads as no text.
    bool Load(const char* path, int32_t maxLength);
    void Free();

    // Length of the value copied to out, or 0 when the key is missing (out then holds the
    // default, or is empty without one).
    int32_t GetString(const char* section, const char* key, const char* def, char* out, int32_t outSize);
    // The value read as a number; the default when missing, empty or not beginning with one.
    int32_t GetInt(const char* section, const char* key, int32_t def);
    double GetDouble(const char* section, const char* key, double def);

    bool IsLoaded() const { return m_pText != nullptr; }
    const char* GetPath() const { return m_szPath; }

private:
    enum class ScanResult
    {
        NotFound,
        Found
    };
    ScanResult Scan(int64_t from, int64_t to, bool insideSection, const char* section, const char* key,
                    size_t keyLen, char* out, int32_t outSize, int32_t* valueLen);

    char* m_pText = nullptr;
    uint64_t m_nLength = 0;
    char m_szPath[MAX_PATH] = {};
    char m_szRememberedSection[256] = {};
    int32_t m_nSectionOffset = 0;
    int32_t m_nResumeOffset = 0;
    int32_t m_bRemember = 0;
};
