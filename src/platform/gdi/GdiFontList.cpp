// The faces of the system for enumeration, and font files the program adds itself.
#include "platform/gdi/GdiInternal.h"
#include "platform/gdi/GdiSurface.h"

#include "platform/base/Utf.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace
{
struct AddedFont
{
    int id = -1;
    int uses = 0;
    std::vector<std::string> families;      // as Qt names them
    std::vector<std::string> lowerFamilies; // for lookups
};

struct AddedFonts
{
    std::mutex m;
    std::map<std::string, AddedFont> byPath;
};

AddedFonts& Added()
{
    static auto* fonts = new AddedFonts;
    return *fonts;
}

LONG WeightOf(int qtWeight)
{
    if (qtWeight <= QFont::Light) return FW_LIGHT;
    if (qtWeight < QFont::Medium) return FW_NORMAL;
    if (qtWeight < QFont::DemiBold) return FW_MEDIUM;
    if (qtWeight < QFont::Bold) return FW_SEMIBOLD;
    if (qtWeight < QFont::ExtraBold) return FW_BOLD;
    if (qtWeight < QFont::Black) return FW_EXTRABOLD;
    return FW_HEAVY;
}

BYTE FamilyBitsOf(const QString& family)
{
    const QString f = family.toLower();
    if (f.contains(QLatin1String("mono"))) return FIXED_PITCH | FF_MODERN;
    if (f.contains(QLatin1String("serif")) && !f.contains(QLatin1String("sans"))) return VARIABLE_PITCH | FF_ROMAN;
    return VARIABLE_PITCH | FF_SWISS;
}

// Whether a family has the letters of a character set.
bool Covers(const QFontDatabase& db, const QString& family, BYTE charset)
{
    QFontDatabase::WritingSystem ws;
    switch (charset)
    {
    case ANSI_CHARSET:
    case DEFAULT_CHARSET:
    case EASTEUROPE_CHARSET:
    case TURKISH_CHARSET:
    case BALTIC_CHARSET: ws = QFontDatabase::Latin; break;
    case RUSSIAN_CHARSET: ws = QFontDatabase::Cyrillic; break;
    case GREEK_CHARSET: ws = QFontDatabase::Greek; break;
    case HEBREW_CHARSET: ws = QFontDatabase::Hebrew; break;
    case ARABIC_CHARSET: ws = QFontDatabase::Arabic; break;
    case THAI_CHARSET: ws = QFontDatabase::Thai; break;
    case VIETNAMESE_CHARSET: ws = QFontDatabase::Vietnamese; break;
    case SHIFTJIS_CHARSET: ws = QFontDatabase::Japanese; break;
    case HANGUL_CHARSET:
    case JOHAB_CHARSET: ws = QFontDatabase::Korean; break;
    case GB2312_CHARSET: ws = QFontDatabase::SimplifiedChinese; break;
    case CHINESEBIG5_CHARSET: ws = QFontDatabase::TraditionalChinese; break;
    case SYMBOL_CHARSET: ws = QFontDatabase::Symbol; break;
    default: return false;
    }
    return db.writingSystems(family).contains(ws);
}

void CopyName(BYTE* out, size_t size, const std::string& text)
{
    const size_t n = halmora::Utf8CutPoint(text.data(), std::min(text.size(), size - 1));
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}
} // namespace

namespace halmora::gdi::detail
{
const char* PrivateFamily(const QString& lowerFace)
{
    AddedFonts& a = Added();
    std::lock_guard lock(a.m);
    const std::string key = lowerFace.toStdString();
    for (auto& [path, font] : a.byPath)
        for (size_t i = 0; i < font.lowerFamilies.size(); ++i)
            if (font.lowerFamilies[i] == key)
                return font.families[i].c_str();
    return nullptr;
}
} // namespace halmora::gdi::detail

using namespace halmora::gdi::detail;

int AddFontResourceA(LPCSTR fileName)
{
    if (!fileName || !QGuiApplication::instance())
        return 0;
    halmora::gdi::EnsureFonts();
    AddedFonts& a = Added();
    std::lock_guard lock(a.m);
    auto it = a.byPath.find(fileName);
    if (it != a.byPath.end())
    {
        ++it->second.uses;
        return static_cast<int>(it->second.families.size());
    }
    const int id = QFontDatabase::addApplicationFont(QString::fromUtf8(fileName));
    if (id < 0)
        return 0;
    AddedFont font;
    font.id = id;
    font.uses = 1;
    for (const QString& family : QFontDatabase::applicationFontFamilies(id))
    {
        font.families.push_back(family.toStdString());
        font.lowerFamilies.push_back(family.toLower().toStdString());
    }
    const int count = static_cast<int>(font.families.size());
    a.byPath.emplace(fileName, std::move(font));
    return count;
}

BOOL RemoveFontResourceA(LPCSTR fileName)
{
    if (!fileName)
        return FALSE;
    AddedFonts& a = Added();
    std::lock_guard lock(a.m);
    auto it = a.byPath.find(fileName);
    if (it == a.byPath.end())
        return FALSE;
    if (--it->second.uses == 0)
    {
        QFontDatabase::removeApplicationFont(it->second.id);
        a.byPath.erase(it);
    }
    return TRUE;
}

int EnumFontFamiliesExA(HDC, LOGFONTA* logFont, FONTENUMPROCA proc, LPARAM lParam, DWORD)
{
    if (!logFont || !proc || !QGuiApplication::instance())
        return 0;
    halmora::gdi::EnsureFonts();
    QStringList families = {QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("DejaVu Serif")};
    {
        AddedFonts& a = Added();
        std::lock_guard lock(a.m);
        for (auto& [path, font] : a.byPath)
            for (const std::string& f : font.families)
                families << QString::fromStdString(f);
    }
    families.removeDuplicates();
    const QString wanted = QString::fromUtf8(logFont->lfFaceName, static_cast<int>(strnlen(logFont->lfFaceName, LF_FACESIZE)));
    const QFontDatabase db;
    int last = 1;
    for (const QString& family : families)
    {
        if (!wanted.isEmpty() && family.compare(wanted, Qt::CaseInsensitive) != 0)
            continue;
        const BYTE charset = logFont->lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : logFont->lfCharSet;
        if (!Covers(db, family, charset))
            continue;
        for (const QString& style : db.styles(family))
        {
            ENUMLOGFONTEXA elf{};
            NEWTEXTMETRICEXA ntm{};
            LOGFONTA& lf = elf.elfLogFont;
            const int em = halmora::gdi::ScaleForDpi(16);
            lf.lfHeight = -em;
            lf.lfWeight = WeightOf(db.weight(family, style));
            lf.lfItalic = db.italic(family, style) ? 1 : 0;
            lf.lfCharSet = charset;
            lf.lfOutPrecision = OUT_TT_PRECIS;
            lf.lfQuality = DEFAULT_QUALITY;
            lf.lfPitchAndFamily = FamilyBitsOf(family);
            const std::string name = family.toStdString();
            CopyName(reinterpret_cast<BYTE*>(lf.lfFaceName), LF_FACESIZE, name);
            const bool regular = lf.lfWeight == FW_NORMAL && !lf.lfItalic;
            CopyName(elf.elfFullName, LF_FULLFACESIZE, regular ? name : name + " " + style.toStdString());
            CopyName(elf.elfStyle, LF_FACESIZE, style.toStdString());
            CopyName(elf.elfScript, LF_FACESIZE, charset == ANSI_CHARSET ? "Western" : "");
            QFont q = db.font(family, style, 10);
            q.setPixelSize(em);
            const QFontMetrics m(q);
            TEXTMETRICA& tm = ntm.ntmTm.tm;
            tm.tmAscent = m.ascent();
            tm.tmDescent = m.descent();
            tm.tmHeight = m.ascent() + m.descent();
            tm.tmInternalLeading = std::max(0, tm.tmHeight - em);
            tm.tmAveCharWidth = m.averageCharWidth();
            tm.tmMaxCharWidth = m.maxWidth();
            tm.tmWeight = lf.lfWeight;
            tm.tmItalic = lf.lfItalic;
            tm.tmCharSet = charset;
            tm.tmFirstChar = 0x20;
            tm.tmLastChar = 0xFF;
            tm.tmDefaultChar = 0x1F;
            tm.tmBreakChar = 0x20;
            tm.tmDigitizedAspectX = tm.tmDigitizedAspectY = 96;
            tm.tmPitchAndFamily = static_cast<BYTE>((lf.lfPitchAndFamily & 0xF0) | TMPF_TRUETYPE | TMPF_VECTOR |
                                                    ((lf.lfPitchAndFamily & 3) == FIXED_PITCH ? 0 : TMPF_FIXED_PITCH));
            ntm.ntmTm.ntmFlags = (lf.lfItalic ? 0x1u : 0u) | (lf.lfWeight >= FW_BOLD ? 0x20u : 0u) | (regular ? 0x40u : 0u);
            ntm.ntmTm.ntmSizeEM = 2048;
            ntm.ntmTm.ntmCellHeight = static_cast<UINT>(tm.tmHeight);
            ntm.ntmTm.ntmAvgWidth = static_cast<UINT>(tm.tmAveCharWidth);
            last = proc(&elf.elfLogFont, &ntm.ntmTm.tm, TRUETYPE_FONTTYPE, lParam);
            if (last == 0)
                return 0;
        }
    }
    return last;
}
