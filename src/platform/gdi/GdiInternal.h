// Inside the drawing interface: the objects behind the handles, the pixel surfaces and the
// device context state. Shared by the library's own files only.
#pragma once

#include "platform/gdi/Gdi.h"

#include <QFont>
#include <QImage>
#include <QRegion>

#include <memory>
#include <vector>

namespace halmora::gdi::detail
{
enum class Kind
{
    Icon,
    Pen,
    Brush,
    Font,
    Bitmap,
    Region,
    Palette,
    Dc
};

// Every handle points at one of these. `refs` counts the DC states (current and saved) that
// hold the object; DeleteObject of a held object is carried out when the last one lets go.
struct Object
{
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object() = default;
    Kind kind;
    bool stock = false;
    int refs = 0;
    bool deletePending = false;
};

struct Pen : Object
{
    Pen() : Object(Kind::Pen) {}
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
    bool dcPen = false; // DC_PEN: the colour is the DC's
};

struct Brush : Object
{
    Brush() : Object(Kind::Brush) {}
    UINT style = BS_SOLID;
    COLORREF color = 0;
    int hatch = 0;
    bool dcBrush = false; // DC_BRUSH: the colour is the DC's
    // Pattern brushes keep a copy of their bitmap: RGB pixels, or 0/1 bits for a
    // monochrome one (drawn in the DC's text and background colours).
    int patWidth = 0;
    int patHeight = 0;
    bool patMono = false;
    std::vector<uint32_t> pattern;
};

struct Font : Object
{
    Font() : Object(Kind::Font) {}
    LOGFONTW lf{};
    // Built on first use: a QFont needs the application object, the handle does not.
    bool built = false;
    QFont qfont;
    bool antialias = false;
    int ascent = 0;
    int descent = 0;
    int emHeight = 0;
};

struct Palette : Object
{
    Palette() : Object(Kind::Palette) {}
    std::vector<PALETTEENTRY> entries;
};

struct Region : Object
{
    Region() : Object(Kind::Region) {}
    QRegion rgn;
};

// Pixel memory of a bitmap: DDBs (rows WORD-aligned, top-down) and DIB sections (rows
// DWORD-aligned, in the order the header asked for; the memory is what ppvBits points to).
struct Bitmap : Object
{
    Bitmap() : Object(Kind::Bitmap) {}
    int width = 0;
    int height = 0;
    int bpp = 32;
    int stride = 0; // bytes per stored row
    bool bottomUp = false;
    bool dib = false;
    bool monoDdb = false;          // a 1-bit DDB: text and background colours apply in blits
    std::vector<uint32_t> palette; // 0x00RRGGBB, for 1..8 bits
    uint32_t masks[3] = {0, 0, 0}; // 16 and 32 bits
    BITMAPINFOHEADER header{};     // DIB sections
    std::unique_ptr<uint8_t[]> storage;
    uint8_t* bits = nullptr;
    HDC selectedIn = nullptr;
};

// A view of pixel memory: rows from the top, `step` bytes apart (negative for bottom-up).
// Colours inside the library are 0x00RRGGBB; COLORREF is converted at the border.
struct Surface
{
    uint8_t* top = nullptr;
    ptrdiff_t step = 0;
    int width = 0;
    int height = 0;
    int bpp = 32;
    const uint32_t* palette = nullptr;
    int paletteSize = 0;
    uint32_t masks[3] = {0, 0, 0};
    uint32_t alphaFill = 0; // written into the top byte of 32-bit pixels
    bool monoDdb = false;

    bool Valid() const { return top != nullptr; }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    uint8_t* Row(int y) const { return top + step * y; }
    uint32_t Get(int x, int y) const;       // 0x00RRGGBB
    uint32_t GetArgb(int x, int y) const;   // with the stored alpha (0xFF when there is none)
    void Set(int x, int y, uint32_t rgb);
    void SetArgb(int x, int y, uint32_t argb);
    int NearestIndex(uint32_t rgb) const;
};
Surface SurfaceOf(Bitmap& bm);
// A read-only view of caller memory described by a BITMAPINFO (blits of packed DIBs).
// False for formats we cannot read.
bool SurfaceOfDib(const BITMAPINFO* info, const void* bits, Surface& out, std::vector<uint32_t>& palette);
int DibStride(int width, int bpp);

struct DcState
{
    Pen* pen = nullptr;
    Brush* brush = nullptr;
    Font* font = nullptr;
    Bitmap* bitmap = nullptr;
    Palette* palette = nullptr;
    COLORREF textColor = 0;
    COLORREF bkColor = 0xFFFFFF;
    COLORREF dcBrushColor = 0xFFFFFF;
    COLORREF dcPenColor = 0;
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    int stretchMode = BLACKONWHITE;
    int polyFillMode = ALTERNATE;
    int mapMode = MM_TEXT;
    int graphicsMode = GM_COMPATIBLE;
    UINT textAlign = TA_LEFT | TA_TOP;
    POINT viewportOrg{0, 0};
    POINT windowOrg{0, 0};
    POINT brushOrg{0, 0};
    POINT position{0, 0};
    bool hasClip = false;
    QRegion clip; // device coordinates
};

enum class DcKind
{
    Memory,
    Surface,
    Info
};

struct PrintJob; // GdiPrint.cpp

struct Dc : Object
{
    Dc() : Object(Kind::Dc) {}
    DcKind dcKind = DcKind::Memory;
    QImage* image = nullptr;
    std::shared_ptr<PrintJob> print; // a printer DC: `image` is its page
    bool hasMetaClip = false;
    QRegion metaClip; // the paint area of a window DC, device coordinates
    DcState st;
    std::vector<DcState> saved;
};

struct Icon : Object
{
    Icon() : Object(Kind::Icon) {}
    QImage image; // ARGB32 premultiplied
    bool isIcon = true;
    POINT hotspot{0, 0};
};

// ---- handle table (GdiObjects.cpp) ----
HGDIOBJ Register(std::unique_ptr<Object> obj);
Object* Lookup(const void* handle);
template <class T> T* As(const void* handle, Kind kind)
{
    Object* o = Lookup(handle);
    return o && o->kind == kind ? static_cast<T*>(o) : nullptr;
}
inline Dc* DcOf(HDC hdc) { return As<Dc>(hdc, Kind::Dc); }
void AddRef(Object* o);
void Release(Object* o); // deletes a pending object when no state holds it any more
void Destroy(Object* o);  // removes from the table and frees
Object* Stock(int index);
Bitmap* DefaultBitmap(); // the 1x1 monochrome bitmap of a fresh memory DC
void RescaleStockFonts(); // the stock fonts follow a change of the display scale

// ---- colours ----
inline uint32_t ToRgb(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
inline COLORREF ToColorRef(uint32_t rgb) { return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF); }
// A COLORREF as the original reads it: palette-index and palette-relative forms keep their
// low 24 bits.
inline COLORREF PlainColor(COLORREF c) { return c & 0x00FFFFFF; }

// ---- DC helpers (GdiDc.cpp) ----
HDC MakeDc(DcKind kind);
// Printer DCs (GdiPrint.cpp): a new one for a device name, null when it is not a printer;
// and the capabilities of one (false when the index is not a page measure).
HDC CreatePrinterDc(const char* device);
bool PrinterCaps(const Dc& dc, int index, int* value);
Surface SurfaceOfDc(Dc& dc);
QRegion ClipOf(Dc& dc, const Surface& s); // surface ∩ paint clip ∩ selected clip, device
QPoint ToDevice(const Dc& dc, int x, int y);
QRect ToDevice(const Dc& dc, const RECT& r); // normalised, exclusive edges kept
COLORREF PenColor(const Dc& dc);
void SelectInto(Dc& dc, Object* obj, Object*& slot);
void ReleaseState(DcState& st);
int RegionKind(const QRegion& r); // NULLREGION, SIMPLEREGION or COMPLEXREGION
QRect ToQRect(const RECT& r);       // normalised; right and bottom stay exclusive

// ---- pixel painting (GdiPixels.cpp) ----
uint32_t ApplyRop2(int rop2, uint32_t pen, uint32_t dst);
uint32_t ApplyRop3(BYTE rop, uint32_t pat, uint32_t src, uint32_t dst);
bool RopUsesSource(BYTE rop);
bool RopUsesPattern(BYTE rop);

// What a brush paints at a device pixel: false where it leaves the pixel alone (a null
// brush, the background of a hatch in transparent mode).
struct BrushSampler
{
    BrushSampler(const Dc& dc, const Brush* brush);
    bool At(int x, int y, uint32_t& rgb) const;
    bool IsNull() const { return null; }
    const Brush* brush;
    bool null = false;
    uint32_t color = 0;
    uint32_t textColor = 0;
    uint32_t bkColor = 0;
    bool opaque = true;
    int orgX = 0;
    int orgY = 0;
};

// Paints `area` (device) with the brush through the ROP2, inside the DC's clip.
void FillArea(Dc& dc, const QRegion& area, const BrushSampler& brush, int rop2);
void FillArea(Dc& dc, const QRegion& area, uint32_t rgb, int rop2);
// Paints the pixels of `mask` (alpha > 0) placed at `origin` (device). With `blend`, partial
// coverage mixes the colour in (antialiased text); otherwise the ROP2 applies.
void PaintMask(Dc& dc, const QImage& mask, QPoint origin, const BrushSampler* brush, uint32_t rgb,
               int rop2, bool blend, const QRegion* extraClip);
// A transparent ARGB image for QPainter to draw coverage into.
QImage NewMask(int width, int height);
// The part of `area` (device) that drawing can reach: masks are made this size only, so a
// shape far larger than the surface costs no more than the surface.
QRect VisibleBox(Dc& dc, const QRect& area);
QRegion RegionFromMask(const QImage& mask, QPoint origin);
// A region of single pixels, built in one step (unions pixel by pixel are quadratic).
QRegion RegionFromPixels(std::vector<QPoint> pixels);

// ---- text (GdiFont.cpp, GdiText.cpp, GdiFontList.cpp) ----
// The family of a font file the program added (AddFontResource) whose name is `lowerFace`,
// or null; the text lives as long as the font stays added.
const char* PrivateFamily(const QString& lowerFace);
Font* FontOf(Dc& dc);
void BuildFont(Font& f);
QString ToQString(const char* text, int length);
QString ToQString(const char16_t* text, int length);
int TextWidth(const Font& f, const QString& text);
struct TextRun
{
    QString text;
    int x = 0; // offset from the line's left, device pixels
};
// Draws runs of one line with the cell's top-left at `origin` (device) in the DC's text
// colour; `underline` (x0, x1) marks a prefix underline. Honours the font's escapement.
void DrawLine(Dc& dc, const Font& f, QPoint origin, const std::vector<TextRun>& runs, int width,
              bool opaque, const QRegion* extraClip, int underlineX0, int underlineX1);
} // namespace halmora::gdi::detail
