// The reader and writer of every ini file of the control library (skin files, dialog layouts,
// control templates), in place of the private-profile functions.
//
// Beyond the profile rules it keeps comments and unparsed lines in their place when a file is
// written back, reads ANSI and UTF-16 files, and understands the directive
//     $include <name>
// which reads another file into the text at that place; a write-back keeps the directive
// instead of copying the included text.
//
// Skin files are outside input. An include is resolved against the folder of the file the
// reader opened and must name a file inside that folder (or below it); includes nest at most
// kMaxIncludeDepth deep, at most kMaxIncludes are read per file, a file that is already being
// read is not included again (a cycle), and a line longer than kMaxLineLength is kept as text
// but never read as a key. Every such refusal leaves the directive or line in the text, logs a
// warning and is listed by GetWarnings.
//
// Texts are single-byte in the ANSI code page (UTF-8 here). One reader serves one thread at a
// time; the file cache behind it is shared by all threads (IniFileCache.h).
#pragma once

#include "gui/core/IniFileCache.h"

#include "osal/YqString.h"
#include "platform/base/WinTypes.h"
#include "platform/kernel/Handles.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct IniFileData;

class CYQIniFileReader
{
public:
    using CBuffer = IniTextBuffer;

    static constexpr int32_t kMaxIncludeDepth = 16;
    static constexpr int32_t kMaxIncludes = 256;
    static constexpr size_t kMaxLineLength = 32768;

    explicit CYQIniFileReader(const SECURITY_ATTRIBUTES* securityAttributes = nullptr);
    // Writes a modified reader back to its file (Save with encoding 0, no suffix, no force).
    virtual ~CYQIniFileReader();
    CYQIniFileReader(const CYQIniFileReader&) = delete;
    CYQIniFileReader& operator=(const CYQIniFileReader&) = delete;

    // Parse a text from memory (length -1: up to the zero). Only a reader that is not open
    // yet loads; an open one answers true and stays as it is.
    virtual bool LoadFromWideText(const WCHAR* text, int64_t length);
    virtual bool LoadFromText(const char* text, int64_t length);
    // Binds the reader to a file and parses it. A missing file opens empty (a save creates
    // it); a null path opens an empty reader without a file. False when the file cannot be
    // read; the reader is then not open. Unsaved edits of an open reader are dropped.
    virtual bool Open(const char* path);
    virtual bool IsOpen() const;
    virtual bool IsValid() const;
    // Path and folder (with its trailing separator) of the bound file; null when not open.
    virtual const char* GetFilePath() const;
    virtual const char* GetFolder() const;
    // Adds the other reader's sections and entries; values present in both take the other's.
    virtual bool Merge(const CYQIniFileReader& other);
    // Writes the text (encoding 0: the reader's own, ANSI when unknown). A file read as UTF-16
    // is written only when ANSI is asked for explicitly. With a suffix the file title gets it
    // appended (a sibling file). True without writing when nothing changed and force is 0.
    virtual bool Save(const SECURITY_ATTRIBUTES* securityAttributes, int32_t encoding, const char* titleSuffix,
                      bool force);
    virtual int32_t GetEncoding() const;
    // GetProfileString into 260 bytes, assigned to out; the count.
    virtual DWORD GetShortString(const char* section, const char* key, const char* def, YqOSAL::YqString& out);
    // The value without a length limit (null section or key: the first name of the list).
    virtual bool GetString(const char* section, const char* key, const char* def, YqOSAL::YqString& out);
    // The private-profile rules: a null section lists the section names, a null key the keys
    // of a section (name, zero, ..., one more zero; the count includes the last zero).
    virtual DWORD GetProfileString(const char* section, const char* key, const char* def, char* buffer, DWORD size);
    virtual int32_t GetProfileInt(const char* section, const char* key, int32_t def);
    // Sets a value; a null value deletes the key, a null key the section.
    virtual bool WriteProfileString(const char* section, const char* key, const char* value);
    virtual DWORD GetSectionNames(char* buffer, DWORD size);
    // The entries of a section as "key=value" texts, each ended by a zero, one more zero last.
    virtual DWORD GetSection(const char* section, char* buffer, DWORD size);
    // Adds or replaces the "key=value" texts of a zero-separated block (ended by two zeros).
    virtual bool WriteSection(const char* section, const char* block);
    // 1 (the default): enclosing double quotes are taken off values; other values keep them.
    virtual void SetQuoteMode(int32_t mode);

    // Walk the key entries of a section (comments and other kept lines are skipped).
    bool GetFirstKey(const char* section, char* key, char* value, DWORD size);
    bool GetNextKey(const char* section, char* key, char* value, DWORD size);
    bool HasSection(const char* name) const;
    // Bytes of the reader's text (and of the whole file cache when asked).
    size_t GetMemoryUsage(bool withCache) const;
    // What the last open or load refused or could not read (also logged).
    const std::vector<std::string>& GetWarnings() const;

    // Skin checks: called for every value looked up by section and key, with whether the
    // reader holds it. Empty: none. User-interface thread.
    using LookupObserver = std::function<void(const char* path, const char* section, const char* key, bool found)>;
    static void SetLookupObserver(LookupObserver observer);

private:
    friend struct IniParser;
    friend struct IniWriter;

    void Reset();
    bool Parse(const std::string& text, const std::string& rootPath);
    std::string Serialise() const;
    size_t SerialisedSize() const;
    void Warn(std::string text);

    std::unique_ptr<IniFileData> m_data;
    int32_t m_quoteMode = 1;
};
