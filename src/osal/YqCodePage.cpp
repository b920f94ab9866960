#include "osal/YqCodePage.h"

#include "platform/base/Utf.h"
#include "platform/files/CodePage.h"

#include <cstring>

namespace YqOSAL
{
namespace
{
WCHAR* YqCpCopyWide(const WCHAR* text)
{
    if (!text || !*text) return nullptr;
    size_t n = halmora::Utf16Length(text);
    auto* copy = new WCHAR[n + 1];
    std::memcpy(copy, text, (n + 1) * sizeof(WCHAR));
    return copy;
}

char* YqCpCopyNarrow(const char* text)
{
    if (!text || !*text) return nullptr;
    size_t n = std::strlen(text);
    auto* copy = new char[n + 1];
    std::memcpy(copy, text, n + 1);
    return copy;
}
} // namespace

char* WideToMultiByte(const WCHAR* text, int32_t codePage)
{
    if (!text || !*text) return nullptr;
    if (codePage == kCodePageAscii)
    {
        size_t n = halmora::Utf16Length(text);
        auto* out = new char[n + 1];
        for (size_t i = 0; i < n; ++i)
            out[i] = text[i] < 128 ? static_cast<char>(text[i]) : '?';
        out[n] = '\0';
        return out;
    }
    UINT page = static_cast<UINT>(codePage);
    int size = WideCharToMultiByte(page, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return nullptr;
    auto* out = new char[size_t(size)];
    if (WideCharToMultiByte(page, 0, text, -1, out, size, nullptr, nullptr) <= 0)
    {
        delete[] out;
        return nullptr;
    }
    return out;
}

WCHAR* MultiByteToWide(const char* text, int32_t codePage)
{
    if (!text || !*text) return nullptr;
    if (codePage == kCodePageAscii)
    {
        size_t n = std::strlen(text);
        auto* out = new WCHAR[n + 1];
        for (size_t i = 0; i < n; ++i)
            out[i] = static_cast<unsigned char>(text[i]) < 128 ? static_cast<WCHAR>(text[i]) : u'?';
        out[n] = 0;
        return out;
    }
    UINT page = static_cast<UINT>(codePage);
    int size = MultiByteToWideChar(page, 0, text, -1, nullptr, 0);
    if (size <= 0) return nullptr;
    auto* out = new WCHAR[size_t(size)];
    if (MultiByteToWideChar(page, 0, text, -1, out, size) <= 0)
    {
        delete[] out;
        return nullptr;
    }
    return out;
}

char* ConvertCodePage(const char* text, int32_t sourceCodePage, int32_t targetCodePage)
{
    if (!text || !*text) return nullptr;
    if (sourceCodePage == targetCodePage) return YqCpCopyNarrow(text);
    WCHAR* wide = MultiByteToWide(text, sourceCodePage);
    char* out = WideToMultiByte(wide ? wide : u"", targetCodePage);
    delete[] wide;
    return out;
}

// ---- YqAString ------------------------------------------------------------------------

YqAString::YqAString(const WCHAR* text, int32_t codePage)
    : m_text(WideToMultiByte(text, codePage)), m_targetCodePage(codePage), m_sourceCodePage(codePage)
{
}

YqAString::YqAString(const char* text, int32_t targetCodePage, int32_t sourceCodePage)
    : m_text(ConvertCodePage(text, sourceCodePage, targetCodePage)), m_targetCodePage(targetCodePage),
      m_sourceCodePage(sourceCodePage)
{
}

YqAString::YqAString(const YqAString& other)
    : m_text(YqCpCopyNarrow(other.m_text)), m_targetCodePage(other.m_targetCodePage),
      m_sourceCodePage(other.m_sourceCodePage)
{
}

YqAString& YqAString::operator=(const YqAString& other)
{
    if (this == &other) return *this;
    char* text = YqCpCopyNarrow(other.m_text);
    delete[] m_text;
    m_text = text;
    m_targetCodePage = other.m_targetCodePage;
    m_sourceCodePage = other.m_sourceCodePage;
    return *this;
}

YqAString::~YqAString()
{
    delete[] m_text;
    delete[] m_auxiliary;
}

int32_t YqAString::GetLength() const
{
    return m_text ? static_cast<int32_t>(std::strlen(m_text)) : 0;
}

// ---- YqWString ------------------------------------------------------------------------

YqWString::YqWString(int32_t codePage) : m_codePage(codePage) {}

YqWString::YqWString(const WCHAR* text) : m_text(YqCpCopyWide(text)), m_codePage(0) {}

YqWString::YqWString(const char* text, int32_t codePage)
    : m_text(MultiByteToWide(text, codePage)), m_codePage(codePage)
{
}

YqWString::YqWString(const YqWString& other)
    : m_text(YqCpCopyWide(other.m_text)), m_codePage(other.m_codePage)
{
}

YqWString& YqWString::operator=(const YqWString& other)
{
    if (this == &other) return *this;
    WCHAR* text = YqCpCopyWide(other.m_text);
    delete[] m_text;
    m_text = text;
    m_codePage = other.m_codePage;
    return *this;
}

YqWString& YqWString::operator=(const WCHAR* text)
{
    WCHAR* copy = YqCpCopyWide(text); // the text may be our own
    delete[] m_text;
    m_text = copy;
    return *this;
}

YqWString& YqWString::operator=(const char* text)
{
    WCHAR* converted = MultiByteToWide(text, m_codePage);
    delete[] m_text;
    m_text = converted;
    return *this;
}

YqWString::~YqWString()
{
    delete[] m_text;
    delete[] m_auxiliary;
}

int32_t YqWString::GetLength() const
{
    return m_text ? static_cast<int32_t>(halmora::Utf16Length(m_text)) : 0;
}
} // namespace YqOSAL
