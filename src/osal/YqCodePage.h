// Conversions between UTF-16 and the narrow code pages: three free functions that hand a new
// array to the caller (free it with delete[]) and two small owning buffers. Code page 0 is
// the ANSI code page (UTF-8 here), 65001 UTF-8, 65002 plain 7-bit ASCII (every other
// character becomes '?'); the others are the operating system's code pages.
//
// Every failure yields no text: null from the free functions, the empty text from
// GetString. Any thread; not for real-time threads (conversions may allocate).
#pragma once

#include "platform/base/WinTypes.h"

namespace YqOSAL
{
constexpr int32_t kCodePageAscii = 65002;

// New narrow array, or null for a null or empty text or a failed conversion.
char* WideToMultiByte(const WCHAR* text, int32_t codePage);
// New UTF-16 array, or null for a null or empty text or a failed conversion.
WCHAR* MultiByteToWide(const char* text, int32_t codePage);
// New narrow array in the target page; a plain copy when both pages are equal.
char* ConvertCodePage(const char* text, int32_t sourceCodePage, int32_t targetCodePage);

class YqBaseString
{
public:
    virtual ~YqBaseString() = default;
    virtual int32_t GetLength() const = 0;
    bool IsEmpty() const { return GetLength() < 1; }
};

// Narrow text converted from UTF-16 or from another code page.
class YqAString : public YqBaseString
{
public:
    YqAString(const WCHAR* text, int32_t codePage);
    YqAString(const char* text, int32_t targetCodePage, int32_t sourceCodePage);
    // The text is already in the target page, so a copy copies it unchanged.
    YqAString(const YqAString& other);
    YqAString& operator=(const YqAString& other);
    ~YqAString() override;

    const char* GetString() const { return m_text ? m_text : ""; }
    int32_t GetLength() const override; // bytes
    int32_t GetCodePage() const { return m_targetCodePage; }
    int32_t GetSourceCodePage() const { return m_sourceCodePage; }

private:
    char* m_text = nullptr;
    int32_t m_targetCodePage = 0;
    int32_t m_sourceCodePage = 0;
    char* m_auxiliary = nullptr;
};

// UTF-16 text converted from narrow text.
class YqWString : public YqBaseString
{
public:
    // No text yet; narrow text assigned later converts with this page.
    explicit YqWString(int32_t codePage);
    // A copy of the text; code page 0.
    explicit YqWString(const WCHAR* text);
    YqWString(const char* text, int32_t codePage);
    YqWString(const YqWString& other);
    YqWString& operator=(const YqWString& other);
    YqWString& operator=(const WCHAR* text);
    YqWString& operator=(const char* text);
    ~YqWString() override;

    const WCHAR* GetString() const { return m_text ? m_text : u""; }
    int32_t GetLength() const override; // UTF-16 units
    int32_t GetCodePage() const { return m_codePage; }

private:
    WCHAR* m_text = nullptr;
    int32_t m_codePage = 0;
    WCHAR* m_auxiliary = nullptr;
};
} // namespace YqOSAL
