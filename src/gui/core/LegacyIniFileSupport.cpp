#include "gui/core/LegacyIniFileSupport.h"

#include "gui/core/GuiUtils.h"

#include "platform/profile/PrivateProfile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <utility>

namespace
{
void CopyLegacyText(char* destination, const char* text)
{
    std::snprintf(destination, CYQLegacyIniFileSupport::kTextSize, "%s", text ? text : "");
}
} // namespace

void CYQLegacyIniFileSupport::SetStoredPrefix(const char* prefix)
{
    CopyLegacyText(m_storedPrefix, prefix);
}

void CYQLegacyIniFileSupport::GetStoredPrefix(char* destination) const
{
    if (destination)
        CopyLegacyText(destination, m_storedPrefix);
}

void CYQLegacyIniFileSupport::SetDefaultFileAndSection(const char* file, const char* section)
{
    CopyLegacyText(m_defaultFile, file);
    CopyLegacyText(m_defaultSection, section);
}

CYQIniFileReader* CYQLegacyIniFileSupport::SetReader(CYQIniFileReader* reader)
{
    return std::exchange(m_reader, reader);
}

int32_t CYQLegacyIniFileSupport::ReadIniString(char* destination, const char* def, const char* key,
                                               const char* section, const char* file, const char* fallbackSection)
{
    if (!destination || !def || !key || !section || !file || !fallbackSection)
        return 0;
    CopyLegacyText(destination, def);
    if (!*key)
        return 0;
    const char* useFile = *file ? file : m_defaultFile;
    const char* useSection = *section ? section : m_defaultSection;
    if (!*useFile)
        return 0;
    auto lookUp = [&](const char* inSection) {
        char value[kTextSize] = {};
        if (m_reader)
            m_reader->GetProfileString(inSection, key, "", value, sizeof value);
        else
            GetPrivateProfileStringA(inSection, key, "", value, sizeof value, useFile);
        if (!value[0])
            return false;
        CopyLegacyText(destination, value);
        return true;
    };
    if (*useSection && lookUp(useSection))
        return 1;
    if (*fallbackSection && lookUp(fallbackSection))
        return 1;
    CopyLegacyText(destination, def);
    return 0;
}

int32_t CYQLegacyIniFileSupport::ReadIniInt(int32_t* destination, int32_t def, const char* key, const char* section,
                                            const char* file, const char* fallbackSection)
{
    char defText[16];
    std::snprintf(defText, sizeof defText, "%d", def);
    char value[kTextSize];
    const int32_t found = ReadIniString(value, defText, key, section, file, fallbackSection);
    if (destination)
        *destination = DecimalValueOf(value);
    return found;
}

int32_t CYQLegacyIniFileSupport::ReadIniColor(COLORREF* destination, const char* def, const char* key,
                                              const char* section, const char* file, const char* fallbackSection)
{
    char value[kTextSize] = {};
    const int32_t found = ReadIniString(value, def ? def : "", key, section, file, fallbackSection);
    int32_t rgb[3] = {};
    const int32_t n = ReadDecimalIntegers(value, ",", rgb, 3);
    if (destination)
        *destination = ParseColor(value);
    return (found && n == 3) ? 1 : 0;
}

int32_t CYQLegacyIniFileSupport::ReadIniRect(RECT* destination, const char* def, const char* key,
                                             const char* section, const char* file, const char* fallbackSection)
{
    char value[kTextSize] = {};
    const int32_t found = ReadIniString(value, def ? def : "", key, section, file, fallbackSection);
    int32_t v[4] = {};
    const int32_t n = ReadDecimalIntegers(value, ",", v, 4);
    ParseRect(value, destination);
    return (found && n == 4) ? 1 : 0;
}

int32_t CYQLegacyIniFileSupport::ReadIniPrefixedString(char* destination, const char* prefix, const char* def,
                                                       const char* key, const char* section, const char* file,
                                                       const char* fallbackSection)
{
    char value[kTextSize] = {};
    const int32_t found = ReadIniString(value, def ? def : "", key, section, file, fallbackSection);
    if (destination)
        std::snprintf(destination, kTextSize, "%s%s", prefix ? prefix : "", value);
    return found;
}

bool CYQLegacyIniFileSupport::ReadFontOnce(LOGFONTA& font, const char* defaultFace, const char* defaultSize,
                                           const char* faceKey, const char* sizeKey, const char* section,
                                           const char* file, const char* fallbackSection)
{
    char face[kTextSize] = {};
    const int32_t faceFound = ReadIniString(face, defaultFace ? defaultFace : "", faceKey, section, file, fallbackSection);
    const char* start = face;
    while (*start == ' ' || *start == '\t')
        ++start;
    font = LOGFONTA{};
    std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "%s", start);

    char size[kTextSize] = {};
    const int32_t sizeFound = ReadIniString(size, defaultSize ? defaultSize : "", sizeKey, section, file, fallbackSection);
    for (char& c : size)
        if (c == ',')
            c = ' ';
    // "%f %d %d %d %d %d %d": height, weight, italic, underline, non-antialiased, character set,
    // quality; the first value that does not read ends the list.
    float height = 0.0f;
    int32_t ints[6] = {0, 0, 0, 1, 0, -1};
    std::istringstream in(size);
    std::string token;
    if (in >> token)
    {
        const auto r = std::from_chars(token.data(), token.data() + token.size(), height);
        if (r.ec == std::errc())
        {
            for (int32_t& v : ints)
            {
                if (!(in >> token))
                    break;
                const auto ri = std::from_chars(token.data(), token.data() + token.size(), v);
                if (ri.ec != std::errc())
                    break;
            }
        }
        else
        {
            height = 0.0f;
        }
    }
    font.lfHeight = static_cast<LONG>(std::isfinite(height) ? std::trunc(std::clamp(height, -1e9f, 1e9f)) : 0.0f);
    font.lfWeight = ints[0];
    font.lfItalic = ints[1] ? 1 : 0;
    font.lfUnderline = ints[2] ? 1 : 0;
    if (ints[3])
        font.lfQuality = NONANTIALIASED_QUALITY;
    if (ints[5] >= 0)
        font.lfQuality = static_cast<BYTE>(ints[5]);
    font.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    font.lfCharSet = ints[4] ? static_cast<BYTE>(ints[4]) : GetLibraryDefaultCharSet();
    return faceFound && sizeFound;
}

int32_t CYQLegacyIniFileSupport::ReadIniFont(LOGFONTA* font, const char* defaultFace, const char* defaultSize,
                                             const char* faceKey, const char* sizeKey, const char* section,
                                             const char* file, const char* fallbackSection)
{
    if (!font || !faceKey || !sizeKey)
        return 0;
    LOGFONTA first{};
    if (ReadFontOnce(first, defaultFace, defaultSize, faceKey, sizeKey, section, file, fallbackSection) &&
        IsFontFaceUsable(first.lfFaceName))
    {
        *font = first;
        return 1;
    }
    const std::string altFace = std::string(faceKey) + ".alternative";
    const std::string altSize = std::string(sizeKey) + ".alternative";
    LOGFONTA alternative{};
    if (ReadFontOnce(alternative, defaultFace, defaultSize, altFace.c_str(), altSize.c_str(), section, file,
                     fallbackSection))
    {
        *font = alternative;
        return 1;
    }
    *font = first;
    return 0;
}
