// Code-page conversion between the narrow code pages and UTF-16 (WCHAR).
//
// The ANSI code page (CP_ACP, CP_THREAD_ACP) is UTF-8 (65001). The OEM code page is 850;
// the Windows single-byte pages 1250-1258, the East Asian double-byte pages 932, 936, 949,
// 950 and the other pages iconv knows by a "CPnnn" name convert through iconv. Every
// function may be called from any thread; none of them is meant for real-time threads
// (iconv may allocate).
#pragma once

#include "platform/base/Charsets.h"
#include "platform/base/WinTypes.h"

constexpr UINT CP_ACP = 0;
constexpr UINT CP_OEMCP = 1;
constexpr UINT CP_MACCP = 2;
constexpr UINT CP_THREAD_ACP = 3;
constexpr UINT CP_SYMBOL = 42;
constexpr UINT CP_UTF7 = 65000;
constexpr UINT CP_UTF8 = 65001;

constexpr DWORD MB_PRECOMPOSED = 0x00000001;
constexpr DWORD MB_COMPOSITE = 0x00000002;
constexpr DWORD MB_USEGLYPHCHARS = 0x00000004;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008;

constexpr DWORD WC_DISCARDNS = 0x00000010;
constexpr DWORD WC_SEPCHARS = 0x00000020;
constexpr DWORD WC_DEFAULTCHAR = 0x00000040;
constexpr DWORD WC_ERR_INVALID_CHARS = 0x00000080;
constexpr DWORD WC_COMPOSITECHECK = 0x00000200;
constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x00000400;

// The ANSI code page: 65001.
UINT GetACP();
// The OEM code page: 850.
UINT GetOEMCP();
// TRUE when the code page can be converted here.
BOOL IsValidCodePage(UINT CodePage);

// CP_ACP and CP_THREAD_ACP take the flags and arguments of a single-byte page (callers were
// written for one) and convert UTF-8; an explicit CP_UTF8 has the strict UTF-8 rules.

// Converts cbMultiByte bytes (-1: up to and including the terminating NUL) to UTF-16.
// With cchWideChar 0 only the needed size is returned. Returns the WCHARs written, or 0 with
// the last error ERROR_INSUFFICIENT_BUFFER, ERROR_NO_UNICODE_TRANSLATION (invalid input with
// MB_ERR_INVALID_CHARS), ERROR_INVALID_FLAGS or ERROR_INVALID_PARAMETER. Without
// MB_ERR_INVALID_CHARS an invalid sequence becomes U+FFFD. When the output does not fit,
// the buffer holds the whole characters that fit (a surrogate pair is never split).
int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar);

// Converts cchWideChar WCHARs (-1: up to and including the terminating NUL) to the code page.
// With cbMultiByte 0 only the needed size is returned. A character the code page lacks (and
// a lone surrogate) becomes lpDefaultChar's character ("?" when null) and sets
// *lpUsedDefaultChar; for CP_UTF8 both pointers must be null, a lone surrogate becomes U+FFFD,
// or fails with ERROR_NO_UNICODE_TRANSLATION under WC_ERR_INVALID_CHARS. Through CP_ACP a
// lone surrogate becomes lpDefaultChar's character when given, else U+FFFD. When the output
// does not fit, the buffer holds the whole characters that fit and 0 is returned with
// ERROR_INSUFFICIENT_BUFFER: a fixed field is never left with half a character.
int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                        LPBOOL lpUsedDefaultChar);

// ---- character sets of fonts ----------------------------------------------------------------
constexpr DWORD TCI_SRCCHARSET = 1;
constexpr DWORD TCI_SRCCODEPAGE = 2;
constexpr DWORD TCI_SRCFONTSIG = 3;
struct CHARSETINFO
{
    UINT ciCharset;
    UINT ciACP;
    FONTSIGNATURE fs;
};
using LPCHARSETINFO = CHARSETINFO*;
// The font character set of a Windows ANSI code page (TCI_SRCCODEPAGE: lpSrc is the code page
// number made into a pointer), of a character set (TCI_SRCCHARSET) or of the first code-page
// bit of a DWORD[2] signature (TCI_SRCFONTSIG). FALSE for anything else (UTF-8 has no
// character set of its own).
BOOL TranslateCharsetInfo(DWORD* lpSrc, LPCHARSETINFO lpCs, DWORD dwFlags);
