// The user-interface language the program runs in: the language code the command line's
// "-lang" sets (YQ_LANGUAGE), compared by its first two letters. Any thread.
#pragma once

namespace halmora::osal
{
// Whether the interface language is the one of `code` ("ja", "de", ...), case-insensitive.
bool UiLanguageIs(const char* code);
inline bool IsJapaneseUI() { return UiLanguageIs("ja"); }
// German interfaces also read dates day before month.
inline bool IsGermanUI() { return UiLanguageIs("de"); }
} // namespace halmora::osal
