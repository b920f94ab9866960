// The handle table, stock objects, pens, brushes, palettes and the system colours.
#include "platform/gdi/GdiInternal.h"

#include "platform/base/Utf.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace halmora::gdi::detail
{
namespace
{
struct ObjectTable
{
    std::recursive_mutex lock;
    std::unordered_map<const void*, std::unique_ptr<Object>> objects;
};

ObjectTable& Table()
{
    static auto* table = new ObjectTable; // never destroyed: handles may be freed at exit
    return *table;
}
} // namespace

HGDIOBJ Register(std::unique_ptr<Object> obj)
{
    auto& t = Table();
    std::lock_guard guard(t.lock);
    Object* raw = obj.get();
    t.objects.emplace(raw, std::move(obj));
    return raw;
}

Object* Lookup(const void* handle)
{
    if (!handle) return nullptr;
    auto& t = Table();
    std::lock_guard guard(t.lock);
    auto it = t.objects.find(handle);
    return it == t.objects.end() ? nullptr : it->second.get();
}

void Destroy(Object* o)
{
    auto& t = Table();
    std::unique_ptr<Object> doomed;
    {
        std::lock_guard guard(t.lock);
        auto it = t.objects.find(o);
        if (it == t.objects.end()) return;
        doomed = std::move(it->second);
        t.objects.erase(it);
    }
}

void AddRef(Object* o)
{
    if (o) ++o->refs;
}

void Release(Object* o)
{
    if (!o) return;
    if (--o->refs <= 0 && o->deletePending) Destroy(o);
}

namespace
{
constexpr std::array<COLORREF, 31> kSysColors = {
    RGB(200, 200, 200), // scroll bar
    RGB(58, 110, 165),  // desktop
    RGB(153, 180, 209), // active caption
    RGB(191, 205, 219), // inactive caption
    RGB(240, 240, 240), // menu
    RGB(255, 255, 255), // window
    RGB(100, 100, 100), // window frame
    RGB(0, 0, 0),       // menu text
    RGB(0, 0, 0),       // window text
    RGB(0, 0, 0),       // caption text
    RGB(180, 180, 180), // active border
    RGB(244, 247, 252), // inactive border
    RGB(171, 171, 171), // application workspace
    RGB(0, 120, 215),   // highlight
    RGB(255, 255, 255), // highlight text
    RGB(240, 240, 240), // button face
    RGB(160, 160, 160), // button shadow
    RGB(109, 109, 109), // grey text
    RGB(0, 0, 0),       // button text
    RGB(67, 78, 84),    // inactive caption text
    RGB(255, 255, 255), // button highlight
    RGB(105, 105, 105), // 3D dark shadow
    RGB(227, 227, 227), // 3D light
    RGB(0, 0, 0),       // tooltip text
    RGB(255, 255, 225), // tooltip background
    RGB(0, 0, 0),       // (unused)
    RGB(0, 102, 204),   // hot-tracked item
    RGB(185, 209, 234), // gradient active caption
    RGB(215, 228, 242), // gradient inactive caption
    RGB(51, 153, 255),  // menu highlight
    RGB(240, 240, 240), // menu bar
};

Pen* MakePen(int style, int width, COLORREF color)
{
    auto p = std::make_unique<Pen>();
    p->style = style;
    p->width = width;
    p->color = PlainColor(color);
    return static_cast<Pen*>(Register(std::move(p)));
}

Brush* MakeSolidBrush(COLORREF color)
{
    auto b = std::make_unique<Brush>();
    b->style = BS_SOLID;
    b->color = PlainColor(color);
    return static_cast<Brush*>(Register(std::move(b)));
}

LOGFONTW StockLogFont(int index)
{
    LOGFONTW lf{};
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    const char* face = "DejaVu Sans";
    switch (index)
    {
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT:
        lf.lfHeight = -halmora::gdi::ScaleForDpi(13);
        lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
        face = "DejaVu Sans Mono";
        break;
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
        lf.lfHeight = -halmora::gdi::ScaleForDpi(13);
        lf.lfWeight = FW_BOLD;
        lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
        break;
    default: // ANSI_VAR_FONT, DEFAULT_GUI_FONT: the dialog face at 8 points
        lf.lfHeight = -halmora::gdi::ScaleForDpi(11);
        lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
        break;
    }
    for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = static_cast<WCHAR>(face[i]);
    return lf;
}

struct StockSet
{
    std::array<Object*, 20> objects{};
    std::array<Brush*, kSysColors.size()> sysBrushes{};
    Bitmap* defaultBitmap = nullptr;
};

StockSet& Stocks()
{
    static StockSet* set = [] {
        auto* s = new StockSet;
        const COLORREF brushColors[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128),
                                        RGB(64, 64, 64), RGB(0, 0, 0)};
        for (int i = 0; i < 5; ++i) s->objects[i] = MakeSolidBrush(brushColors[i]);
        auto nullBrush = std::make_unique<Brush>();
        nullBrush->style = BS_NULL;
        s->objects[NULL_BRUSH] = static_cast<Object*>(Register(std::move(nullBrush)));
        s->objects[WHITE_PEN] = MakePen(PS_SOLID, 1, RGB(255, 255, 255));
        s->objects[BLACK_PEN] = MakePen(PS_SOLID, 1, RGB(0, 0, 0));
        s->objects[NULL_PEN] = MakePen(PS_NULL, 1, 0);
        for (int i : {OEM_FIXED_FONT, ANSI_FIXED_FONT, ANSI_VAR_FONT, SYSTEM_FONT, DEVICE_DEFAULT_FONT,
                      SYSTEM_FIXED_FONT, DEFAULT_GUI_FONT})
        {
            auto f = std::make_unique<Font>();
            f->lf = StockLogFont(i);
            s->objects[i] = static_cast<Object*>(Register(std::move(f)));
        }
        auto pal = std::make_unique<Palette>();
        const BYTE vga[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                 {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                 {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                 {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
        for (auto& c : vga) pal->entries.push_back({c[0], c[1], c[2], 0});
        s->objects[DEFAULT_PALETTE] = static_cast<Object*>(Register(std::move(pal)));
        auto dcBrush = std::make_unique<Brush>();
        dcBrush->dcBrush = true;
        s->objects[DC_BRUSH] = static_cast<Object*>(Register(std::move(dcBrush)));
        Pen* dcPen = MakePen(PS_SOLID, 1, 0);
        dcPen->dcPen = true;
        s->objects[DC_PEN] = dcPen;
        for (size_t i = 0; i < kSysColors.size(); ++i) s->sysBrushes[i] = MakeSolidBrush(kSysColors[i]);
        auto bm = std::make_unique<Bitmap>();
        bm->width = bm->height = 1;
        bm->bpp = 1;
        bm->stride = 2;
        bm->monoDdb = true;
        bm->palette = {0x000000, 0xFFFFFF};
        bm->storage = std::make_unique<uint8_t[]>(2);
        bm->storage[0] = bm->storage[1] = 0;
        bm->bits = bm->storage.get();
        s->defaultBitmap = static_cast<Bitmap*>(Register(std::move(bm)));
        for (Object* o : s->objects)
            if (o) o->stock = true;
        for (Object* o : s->sysBrushes) o->stock = true;
        s->defaultBitmap->stock = true;
        return s;
    }();
    return *set;
}
} // namespace

Object* Stock(int index)
{
    if (index < 0 || index >= static_cast<int>(Stocks().objects.size())) return nullptr;
    return Stocks().objects[static_cast<size_t>(index)];
}

Bitmap* DefaultBitmap() { return Stocks().defaultBitmap; }

void RescaleStockFonts()
{
    for (int i : {OEM_FIXED_FONT, ANSI_FIXED_FONT, ANSI_VAR_FONT, SYSTEM_FONT, DEVICE_DEFAULT_FONT, SYSTEM_FIXED_FONT,
                  DEFAULT_GUI_FONT})
    {
        auto* f = static_cast<Font*>(Stocks().objects[static_cast<size_t>(i)]);
        f->lf = StockLogFont(i);
        f->built = false;
    }
}
} // namespace halmora::gdi::detail

using namespace halmora::gdi::detail;

HGDIOBJ GetStockObject(int index) { return Stock(index); }

DWORD GetSysColor(int index)
{
    if (index < 0 || index >= static_cast<int>(kSysColors.size())) return 0;
    return kSysColors[static_cast<size_t>(index)];
}

HBRUSH GetSysColorBrush(int index)
{
    if (index < 0 || index >= static_cast<int>(kSysColors.size())) return nullptr;
    return reinterpret_cast<HBRUSH>(Stocks().sysBrushes[static_cast<size_t>(index)]);
}

BOOL DeleteObject(HGDIOBJ handle)
{
    Object* o = Lookup(handle);
    if (!o || o->kind == Kind::Dc) return FALSE;
    if (o->stock) return TRUE;
    if (o->kind == Kind::Bitmap && static_cast<Bitmap*>(o)->selectedIn) return FALSE;
    if (o->refs > 0)
    {
        o->deletePending = true;
        return TRUE;
    }
    Destroy(o);
    return TRUE;
}

DWORD GetObjectType(HGDIOBJ handle)
{
    Object* o = Lookup(handle);
    if (!o) return 0;
    switch (o->kind)
    {
    case Kind::Pen: return OBJ_PEN;
    case Kind::Brush: return OBJ_BRUSH;
    case Kind::Font: return OBJ_FONT;
    case Kind::Bitmap: return OBJ_BITMAP;
    case Kind::Region: return OBJ_REGION;
    case Kind::Palette: return OBJ_PAL;
    case Kind::Dc: return static_cast<Dc*>(o)->dcKind == DcKind::Memory ? OBJ_MEMDC : OBJ_DC;
    case Kind::Icon: return 0; // not a GDI object: DestroyIcon frees it
    }
    return 0;
}

namespace
{
template <class T> int CopyOut(const T& value, int size, LPVOID out)
{
    if (!out) return static_cast<int>(sizeof(T));
    if (size < static_cast<int>(sizeof(T))) return 0;
    std::memcpy(out, &value, sizeof(T));
    return static_cast<int>(sizeof(T));
}

int GetObjectCommon(HGDIOBJ handle, int size, LPVOID out, bool wide)
{
    Object* o = Lookup(handle);
    if (!o || size < 0) return 0;
    switch (o->kind)
    {
    case Kind::Pen:
    {
        auto* p = static_cast<Pen*>(o);
        LOGPEN lp{static_cast<UINT>(p->style), {p->width, 0}, p->color};
        return CopyOut(lp, size, out);
    }
    case Kind::Brush:
    {
        auto* b = static_cast<Brush*>(o);
        LOGBRUSH lb{b->style, b->color, static_cast<ULONG_PTR>(b->hatch)};
        return CopyOut(lb, size, out);
    }
    case Kind::Font:
    {
        auto* f = static_cast<Font*>(o);
        if (wide) return CopyOut(f->lf, size, out);
        LOGFONTA a{};
        std::memcpy(&a, &f->lf, offsetof(LOGFONTA, lfFaceName));
        const std::string face = halmora::Utf16ToUtf8(f->lf.lfFaceName);
        const size_t n = halmora::Utf8CutPoint(face.data(), std::min<size_t>(face.size(), LF_FACESIZE - 1));
        std::memcpy(a.lfFaceName, face.data(), n);
        return CopyOut(a, size, out);
    }
    case Kind::Bitmap:
    {
        auto* bm = static_cast<Bitmap*>(o);
        BITMAP b{0, bm->width, bm->height, bm->stride, 1, static_cast<WORD>(bm->bpp), bm->dib ? bm->bits : nullptr};
        if (bm->dib && (!out || size >= static_cast<int>(sizeof(DIBSECTION))))
        {
            DIBSECTION ds{};
            ds.dsBm = b;
            ds.dsBmih = bm->header;
            std::memcpy(ds.dsBitfields, bm->masks, sizeof(ds.dsBitfields));
            return CopyOut(ds, size, out);
        }
        return CopyOut(b, size, out);
    }
    case Kind::Palette:
    {
        const WORD n = static_cast<WORD>(static_cast<Palette*>(o)->entries.size());
        return CopyOut(n, size, out);
    }
    default: return 0;
    }
}
} // namespace

int GetObjectA(HGDIOBJ obj, int size, LPVOID out) { return GetObjectCommon(obj, size, out, false); }
int GetObjectW(HGDIOBJ obj, int size, LPVOID out) { return GetObjectCommon(obj, size, out, true); }

HPEN CreatePen(int style, int width, COLORREF color)
{
    const int s = style & PS_STYLE_MASK;
    if (s > PS_INSIDEFRAME) return nullptr;
    // Styled pens wider than one pixel draw solid, as on the original.
    const int w = std::max(width, 1);
    return reinterpret_cast<HPEN>(static_cast<Object*>(MakePen(w > 1 && s >= PS_DASH && s <= PS_DASHDOTDOT ? PS_SOLID : s, w, color)));
}

HPEN CreatePenIndirect(const LOGPEN* pen)
{
    return pen ? CreatePen(static_cast<int>(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor) : nullptr;
}

HBRUSH CreateSolidBrush(COLORREF color) { return reinterpret_cast<HBRUSH>(static_cast<Object*>(MakeSolidBrush(color))); }

HBRUSH CreateHatchBrush(int hatch, COLORREF color)
{
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return nullptr;
    auto b = std::make_unique<Brush>();
    b->style = BS_HATCHED;
    b->hatch = hatch;
    b->color = PlainColor(color);
    return reinterpret_cast<HBRUSH>(Register(std::move(b)));
}

HBRUSH CreatePatternBrush(HBITMAP bitmap)
{
    auto* bm = As<Bitmap>(bitmap, Kind::Bitmap);
    if (!bm) return nullptr;
    auto b = std::make_unique<Brush>();
    b->style = BS_PATTERN;
    b->patWidth = bm->width;
    b->patHeight = bm->height;
    b->patMono = bm->monoDdb;
    const Surface s = SurfaceOf(*bm);
    b->pattern.resize(static_cast<size_t>(bm->width) * static_cast<size_t>(bm->height));
    for (int y = 0; y < bm->height; ++y)
        for (int x = 0; x < bm->width; ++x)
        {
            const uint32_t v = s.Get(x, y);
            b->pattern[static_cast<size_t>(y) * static_cast<size_t>(bm->width) + static_cast<size_t>(x)] = b->patMono ? (v ? 1u : 0u) : v;
        }
    return reinterpret_cast<HBRUSH>(Register(std::move(b)));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* lb)
{
    if (!lb) return nullptr;
    switch (lb->lbStyle)
    {
    case BS_SOLID: return CreateSolidBrush(lb->lbColor);
    case BS_HATCHED: return CreateHatchBrush(static_cast<int>(lb->lbHatch), lb->lbColor);
    case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(lb->lbHatch));
    case BS_NULL: return reinterpret_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    default: return nullptr;
    }
}

HPALETTE CreatePalette(const LOGPALETTE* lp)
{
    if (!lp || lp->palNumEntries == 0) return nullptr;
    auto p = std::make_unique<Palette>();
    p->entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
    return reinterpret_cast<HPALETTE>(Register(std::move(p)));
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* out)
{
    auto* p = As<Palette>(palette, Kind::Palette);
    if (!p) return 0;
    const UINT size = static_cast<UINT>(p->entries.size());
    if (!out) return size;
    if (start >= size) return 0;
    const UINT n = std::min(count, size - start);
    std::copy_n(p->entries.begin() + start, n, out);
    return n;
}
