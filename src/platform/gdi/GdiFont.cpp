// Fonts: LOGFONT to the pinned font set, metrics, and the text conversions.
#include "platform/gdi/GdiInternal.h"
#include "platform/gdi/GdiSurface.h"

#include "platform/base/Utf.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace halmora::gdi
{
QFont FontToQFont(HFONT font)
{
    auto* f = detail::As<detail::Font>(font, detail::Kind::Font);
    if (!f)
        f = static_cast<detail::Font*>(detail::Stock(DEFAULT_GUI_FONT));
    detail::BuildFont(*f);
    return f->qfont;
}

void EnsureFonts()
{
    static std::once_flag once;
    if (!QGuiApplication::instance()) return;
    std::call_once(once, [] {
        // The same faces on every machine, so that text metrics and pixels are repeatable.
        const char* dir = "/usr/share/fonts/truetype/dejavu/";
        for (const char* file : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf",
                                 "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf", "DejaVuSansMono-Oblique.ttf",
                                 "DejaVuSansMono-BoldOblique.ttf", "DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf",
                                 "DejaVuSerif-Italic.ttf", "DejaVuSerif-BoldItalic.ttf"})
            QFontDatabase::addApplicationFont(QString::fromLatin1(dir) + QString::fromLatin1(file));
    });
}
} // namespace halmora::gdi

namespace halmora::gdi::detail
{
namespace
{
const char* const kSans = "DejaVu Sans";
const char* const kMono = "DejaVu Sans Mono";
const char* const kSerif = "DejaVu Serif";

const char* FamilyFor(const LOGFONTW& lf)
{
    const QString face = QString::fromUtf16(lf.lfFaceName).toLower();
    if (const char* added = PrivateFamily(face))
        return added;
    const int pitch = lf.lfPitchAndFamily & 0x03;
    const int family = lf.lfPitchAndFamily & 0xF0;
    if (pitch == FIXED_PITCH || family == FF_MODERN || face.contains(QLatin1String("mono")) ||
        face.contains(QLatin1String("fixed")) || face.contains(QLatin1String("courier")) ||
        face.contains(QLatin1String("typewriter")))
        return kMono;
    if (family == FF_ROMAN || (face.contains(QLatin1String("serif")) && !face.contains(QLatin1String("sans"))))
        return kSerif;
    return kSans;
}

HFONT NewFont(const LOGFONTW& lf)
{
    auto f = std::make_unique<Font>();
    f->lf = lf;
    f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
    return reinterpret_cast<HFONT>(Register(std::move(f)));
}
} // namespace

void BuildFont(Font& f)
{
    if (f.built) return;
    EnsureFonts();
    const LOGFONTW& lf = f.lf;
    QFont q(QString::fromLatin1(FamilyFor(lf)));
    f.antialias = lf.lfQuality == ANTIALIASED_QUALITY || lf.lfQuality == CLEARTYPE_QUALITY || lf.lfQuality == CLEARTYPE_NATURAL_QUALITY;
    q.setStyleStrategy(static_cast<QFont::StyleStrategy>((f.antialias ? QFont::PreferAntialias : QFont::NoAntialias) | QFont::NoSubpixelAntialias | QFont::PreferOutline));
    q.setHintingPreference(QFont::PreferNoHinting);
    q.setBold(lf.lfWeight >= FW_SEMIBOLD);
    q.setItalic(lf.lfItalic != 0);
    q.setUnderline(lf.lfUnderline != 0);
    q.setStrikeOut(lf.lfStrikeOut != 0);
    // Cell metrics are the rounded design metrics, so that a cell height asked for is met.
    auto cellAt = [&q](int px, int* ascent, int* descent) {
        QFont probe(q);
        probe.setPixelSize(px);
        const QFontMetricsF m(probe);
        const int a = static_cast<int>(std::lround(m.ascent())), d = static_cast<int>(std::lround(m.descent()));
        if (ascent) *ascent = a;
        if (descent) *descent = d;
        return a + d;
    };
    int em = 13;
    if (lf.lfHeight < 0) em = -lf.lfHeight;
    else if (lf.lfHeight > 0)
    {
        // A positive height is the cell height (ascent + descent), not the character height:
        // the largest character height whose cell fits.
        const int target = std::min(lf.lfHeight, 2000);
        em = std::max(1, static_cast<int>(target * 1000.0 / std::max(1, cellAt(1000, nullptr, nullptr))));
        while (em > 1 && cellAt(em, nullptr, nullptr) > target) --em;
        while (em < 2000 && cellAt(em + 1, nullptr, nullptr) <= target) ++em;
    }
    em = std::clamp(em, 1, 2000);
    q.setPixelSize(em);
    if (lf.lfWidth > 0)
    {
        const int natural = QFontMetrics(q).averageCharWidth();
        if (natural > 0) q.setStretch(std::clamp(static_cast<int>(std::lround(lf.lfWidth * 100.0 / natural)), 1, 4000));
    }
    f.qfont = q;
    cellAt(em, &f.ascent, &f.descent);
    f.emHeight = em;
    f.built = true;
}

Font* FontOf(Dc& dc)
{
    if (!QGuiApplication::instance() || !dc.st.font) return nullptr;
    BuildFont(*dc.st.font);
    return dc.st.font;
}

QString ToQString(const char* text, int length)
{
    if (!text) return {};
    const size_t n = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
    return QString::fromUtf8(text, static_cast<int>(n));
}

QString ToQString(const char16_t* text, int length)
{
    if (!text) return {};
    const size_t n = length < 0 ? halmora::Utf16Length(text) : static_cast<size_t>(length);
    return QString::fromUtf16(text, static_cast<int>(n));
}

int TextWidth(const Font& f, const QString& text) { return QFontMetrics(f.qfont).horizontalAdvance(text); }
} // namespace halmora::gdi::detail

using namespace halmora::gdi::detail;

HFONT CreateFontIndirectW(const LOGFONTW* lf) { return lf ? NewFont(*lf) : nullptr; }

HFONT CreateFontIndirectA(const LOGFONTA* lf)
{
    if (!lf) return nullptr;
    LOGFONTW w{};
    std::memcpy(&w, lf, offsetof(LOGFONTA, lfFaceName));
    const size_t len = strnlen(lf->lfFaceName, LF_FACESIZE);
    const std::u16string face = halmora::Utf8ToUtf16(std::string_view(lf->lfFaceName, len));
    std::copy_n(face.begin(), std::min<size_t>(face.size(), LF_FACESIZE - 1), w.lfFaceName);
    return NewFont(w);
}

namespace
{
LOGFONTW LogFont(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                 DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily)
{
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = static_cast<BYTE>(italic);
    lf.lfUnderline = static_cast<BYTE>(underline);
    lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
    lf.lfCharSet = static_cast<BYTE>(charSet);
    lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    return lf;
}
} // namespace

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCSTR face)
{
    const LOGFONTW w = LogFont(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
                               outPrecision, clipPrecision, quality, pitchAndFamily);
    LOGFONTA a{};
    std::memcpy(&a, &w, offsetof(LOGFONTA, lfFaceName));
    if (face)
    {
        const size_t n = halmora::Utf8CutPoint(face, strnlen(face, LF_FACESIZE - 1));
        std::memcpy(a.lfFaceName, face, n);
    }
    return CreateFontIndirectA(&a);
}

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCWSTR face)
{
    LOGFONTW w = LogFont(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
                         outPrecision, clipPrecision, quality, pitchAndFamily);
    for (int i = 0; face && face[i] && i < LF_FACESIZE - 1; ++i) w.lfFaceName[i] = face[i];
    return CreateFontIndirectW(&w);
}

namespace
{
template <class TM> BOOL FillMetrics(HDC hdc, TM* tm)
{
    Dc* dc = DcOf(hdc);
    if (!dc || !tm) return FALSE;
    Font* f = FontOf(*dc);
    if (!f) return FALSE;
    const QFontMetrics m(f->qfont);
    *tm = TM{};
    tm->tmAscent = f->ascent;
    tm->tmDescent = f->descent;
    tm->tmHeight = f->ascent + f->descent;
    tm->tmInternalLeading = std::max(0, tm->tmHeight - f->emHeight);
    tm->tmExternalLeading = std::max(0, m.leading());
    tm->tmAveCharWidth = m.averageCharWidth();
    tm->tmMaxCharWidth = m.maxWidth();
    tm->tmWeight = f->qfont.bold() ? FW_BOLD : FW_NORMAL;
    tm->tmDigitizedAspectX = 96;
    tm->tmDigitizedAspectY = 96;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFF;
    tm->tmDefaultChar = 0x1F;
    tm->tmBreakChar = 0x20;
    tm->tmItalic = f->lf.lfItalic ? 1 : 0;
    tm->tmUnderlined = f->lf.lfUnderline ? 1 : 0;
    tm->tmStruckOut = f->lf.lfStrikeOut ? 1 : 0;
    const char* family = FamilyFor(f->lf);
    const BYTE familyBits = family == kMono ? FF_MODERN : family == kSerif ? FF_ROMAN : FF_SWISS;
    // The pitch bit is set for a variable-pitch font, as the original defines it.
    tm->tmPitchAndFamily = static_cast<BYTE>(familyBits | TMPF_TRUETYPE | TMPF_VECTOR | (family == kMono ? 0 : TMPF_FIXED_PITCH));
    tm->tmCharSet = f->lf.lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : f->lf.lfCharSet;
    return TRUE;
}
} // namespace

BOOL GetTextMetricsA(HDC hdc, TEXTMETRICA* metrics) { return FillMetrics(hdc, metrics); }
BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* metrics) { return FillMetrics(hdc, metrics); }

int GetTextFaceA(HDC hdc, int size, LPSTR face)
{
    Dc* dc = DcOf(hdc);
    if (!dc || !dc->st.font) return 0;
    const std::string name = FamilyFor(dc->st.font->lf);
    if (!face) return static_cast<int>(name.size()) + 1;
    if (size <= 0) return 0;
    const size_t n = std::min(name.size(), static_cast<size_t>(size - 1));
    std::memcpy(face, name.data(), n);
    face[n] = 0;
    return static_cast<int>(n);
}

namespace
{
BOOL Extent(HDC hdc, const QString& text, LPSIZE size)
{
    Dc* dc = DcOf(hdc);
    if (!dc || !size) return FALSE;
    Font* f = FontOf(*dc);
    if (!f) return FALSE;
    size->cx = TextWidth(*f, text);
    size->cy = f->ascent + f->descent;
    return TRUE;
}
} // namespace

BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int length, LPSIZE size)
{
    if (length < 0 || (!text && length > 0)) return FALSE;
    return Extent(hdc, ToQString(text, length), size);
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int length, LPSIZE size)
{
    if (length < 0 || (!text && length > 0)) return FALSE;
    return Extent(hdc, ToQString(text, length), size);
}
