// Typed skin values (integers, colours, rectangles, fonts, prefixed file names) read from
// profile-style ini files: each read has a default written as text, a file and section that
// fall back to defaults of the object, and an optional fallback section. With a reader set,
// values come from that in-memory reader instead of the profile functions.
//
// Embedded in every control and in dialogs that read older skin files. User-interface thread.
#pragma once

#include "gui/core/IniFileReader.h"

#include "platform/base/WinTypes.h"
#include "platform/gdi/Gdi.h"

#include <cstdint>

class CYQLegacyIniFileSupport
{
public:
    static constexpr size_t kTextSize = 260;

    CYQLegacyIniFileSupport() = default;
    virtual ~CYQLegacyIniFileSupport() = default;

    virtual void SetStoredPrefix(const char* prefix);
    // Copies the stored prefix into `destination` (kTextSize bytes).
    virtual void GetStoredPrefix(char* destination) const;
    // The file and section used when a read passes empty texts for them.
    virtual void SetDefaultFileAndSection(const char* file, const char* section);

    // Every read fills its destination (with the default when the key is missing or empty) and
    // returns 1 when the key was found (and, where said, read completely), else 0. Section,
    // file and fallback section must not be null; empty texts mean the defaults (no fallback).

    // prefix + value into `destination` (kTextSize bytes).
    virtual int32_t ReadIniPrefixedString(char* destination, const char* prefix, const char* def, const char* key,
                                          const char* section, const char* file, const char* fallbackSection);
    // "left top right bottom": 1 only with four numbers.
    virtual int32_t ReadIniRect(RECT* destination, const char* def, const char* key, const char* section,
                                const char* file, const char* fallbackSection);
    // The face and "height weight italic underline nonAntialiased charSet quality"; a face the
    // system cannot use falls back to the keys with ".alternative" appended.
    virtual int32_t ReadIniFont(LOGFONTA* font, const char* defaultFace, const char* defaultSize, const char* faceKey,
                                const char* sizeKey, const char* section, const char* file,
                                const char* fallbackSection);
    // "red green blue" as a Windows RGB value: 1 only with three numbers.
    virtual int32_t ReadIniColor(COLORREF* destination, const char* def, const char* key, const char* section,
                                 const char* file, const char* fallbackSection);
    virtual int32_t ReadIniInt(int32_t* destination, int32_t def, const char* key, const char* section,
                               const char* file, const char* fallbackSection);

    // The common lookup into `destination` (kTextSize bytes).
    int32_t ReadIniString(char* destination, const char* def, const char* key, const char* section, const char* file,
                          const char* fallbackSection);
    // Borrows a reader (null: the profile functions); the previous one.
    CYQIniFileReader* SetReader(CYQIniFileReader* reader);

private:
    // One font read with the given keys; whether both keys were found.
    bool ReadFontOnce(LOGFONTA& font, const char* defaultFace, const char* defaultSize, const char* faceKey,
                      const char* sizeKey, const char* section, const char* file, const char* fallbackSection);

    char m_defaultFile[kTextSize] = {};
    char m_defaultSection[kTextSize] = {};
    char m_storedPrefix[kTextSize] = {};
    CYQIniFileReader* m_reader = nullptr;
};
