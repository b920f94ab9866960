// The run-time library's and the window system's small string and number helpers that the
// program calls by their original names, with the original rules (UTF-8 text, so the
// case-insensitive forms fold ASCII letters and compare other bytes as they are, as the
// original's "C" locale does).
// Threads: any thread; none allocates except where a result is a std::string.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdarg>
#include <cstddef>

// Text literals: the program is built with narrow text, so _T("x") is "x".
#define _T(x) x
#define TEXT(x) x

// number * numerator / denominator with a 64-bit intermediate, rounded half away from zero.
// -1 when the denominator is 0 or the result does not fit in 32 bits.
int MulDiv(int nNumber, int nNumerator, int nDenominator);

// Case-insensitive comparisons: < 0, 0 or > 0.
int _stricmp(const char* a, const char* b);
int _strnicmp(const char* a, const char* b, size_t count);
// Collated comparison ignoring case, in the user's collation (the "C" collation orders by
// code point, which for UTF-8 is byte order). Here: _stricmp with letters folded first.
int _stricoll(const char* a, const char* b);
inline int stricmp(const char* a, const char* b) { return _stricmp(a, b); }
inline int strnicmp(const char* a, const char* b, size_t n) { return _strnicmp(a, b, n); }
// In place; ASCII letters only (bytes of multi-byte characters stay). Returns `text`.
char* _strlwr(char* text);
char* _strupr(char* text);
// Leading blanks, an optional sign, decimal digits; stops at the first other character.
// Out of range: INT64_MAX or INT64_MIN.
int64_t _atoi64(const char* text);

// Formats with the platform's rules (platform/base/WinFormat.h). The original's return rule:
// the length when the output fits with room for the terminator (written); `count` when it
// fits exactly (no terminator); -1 when it was cut (no terminator, unless the cut stops
// short of `count` to keep a character whole, in which case one follows the last whole
// character).
int _snprintf(char* buffer, size_t count, const char* format, ...);
int _vsnprintf(char* buffer, size_t count, const char* format, va_list args);
// At most 1024 bytes including the terminator, as the original; returns the length written.
int wvsprintfA(LPSTR buffer, LPCSTR format, va_list args);
int wsprintfA(LPSTR buffer, LPCSTR format, ...);
inline int wvsprintf(LPSTR buffer, LPCSTR format, va_list args) { return wvsprintfA(buffer, format, args); }
