// printf-style formatting with the original platform's rules, for every format string the
// program's texts and files carry:
//   %ld %lu %lx %li   32-bit (LONG/DWORD), like %d/%u/%x
//   %I64d %I64u %I64x %lld %llu   64-bit;  %I32d 32-bit;  %Id %Iu %zu %zd pointer-sized
//   %hs %hS  narrow (UTF-8) text;  %S %ls %ws  UTF-16 text (WCHAR*), written as UTF-8
//   %c  narrow character;  %C %lc %wc  UTF-16 character
//   %p  pointer as 16 upper-case hex digits;  %n is refused (consumes its argument, writes nothing)
// Widths and precisions of text count characters, not bytes. Output never passes the buffer:
// at most cap-1 bytes and a NUL are written, cut on a UTF-8 character boundary.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

namespace halmora
{
// Returns the length the complete output has (without the NUL). The output was cut when the
// result is >= cap. With cap == 0 nothing is written (buf may be null).
int FormatV(char* buf, size_t cap, const char* fmt, va_list ap);
int Format(char* buf, size_t cap, const char* fmt, ...);

std::string FormatStringV(const char* fmt, va_list ap);
std::string FormatString(const char* fmt, ...);
} // namespace halmora
