// The program's texts by string id, with the product name put in for "%v".
//
// GetProgramText is called from every thread, real-time ones included, and takes no lock:
// threads with a thread slot (the "Play" thread, render and driver workers) and the "Cache"
// thread have a buffer of their own; all other threads share eight buffers used in turn, so a
// text must be used or copied before eight more texts are loaded.
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/mfc/CString.h"

#include <string>

constexpr int PROGRAM_TEXT_CHARS = 2048;

// The text of string id; never null. A missing id gives the default (or an empty text).
const char* GetProgramText(unsigned id, const char* def = nullptr);
// The symbolic resource name of an id (effect-rack dialogs and effect texts); false and an
// empty name for ids without one.
bool GetDialogTemplateName(unsigned id, CString& name);
// The product name (text 179) up to its first blank.
const char* GetProductShortName();
// The caption rewrite of ApplyProductTextToControl on the text itself: "%v", the family name or
// "%V" replaced, "%yyyy" the release year, and for items 4332 and 4334 the fixed words replaced
// by text 42142. item is the dialog item (0 for a window's own caption).
void ApplyProductTextToCaption(std::string& text, int item);

namespace halmora::osal
{
// Seams to the subsystems above, installed at start-up; empty ones give empty texts.
// The effect-preset translation of a key (false or empty: none).
using ProgramTextTranslationFn = bool (*)(const char* key, std::string& text);
// The value of a key of the language configuration file ("WEB"/"ProgramText" for "%V").
using LanguageConfigFn = bool (*)(const char* section, const char* key, std::string& value);
void SetProgramTextTranslation(ProgramTextTranslationFn fn);
void SetLanguageConfigReader(LanguageConfigFn fn);

// Called once by the "Cache" thread when it starts: its texts get a buffer of their own.
void MarkProgramTextCacheThread();
} // namespace halmora::osal
