// Device contexts: creation, state, saved states, object selection, coordinates and clipping.
#include "platform/gdi/GdiInternal.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <utility>

namespace halmora::gdi::detail
{
namespace
{
constexpr int kNominalScreenWidth = 1920;
constexpr int kNominalScreenHeight = 1080;

void AddRefState(const DcState& st)
{
    AddRef(st.pen);
    AddRef(st.brush);
    AddRef(st.font);
    AddRef(st.bitmap);
    AddRef(st.palette);
}

// The area a clip operation starts from when no clip region is selected.
QRegion WholeDevice(Dc& dc)
{
    const Surface s = SurfaceOfDc(dc);
    if (s.Valid()) return QRegion(0, 0, s.width, s.height);
    return QRegion(0, 0, kNominalScreenWidth, kNominalScreenHeight);
}

} // namespace

HDC MakeDc(DcKind kind)
{
    auto dc = std::make_unique<Dc>();
    dc->dcKind = kind;
    HDC hdc = reinterpret_cast<HDC>(Register(std::move(dc)));
    SelectObject(hdc, GetStockObject(BLACK_PEN));
    SelectObject(hdc, GetStockObject(WHITE_BRUSH));
    SelectObject(hdc, GetStockObject(SYSTEM_FONT));
    SelectPalette(hdc, reinterpret_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
    if (kind == DcKind::Memory)
    {
        Dc* d = DcOf(hdc);
        d->st.bitmap = DefaultBitmap();
        AddRef(d->st.bitmap);
    }
    return hdc;
}

void ReleaseState(DcState& st)
{
    Release(st.pen);
    Release(st.brush);
    Release(st.font);
    Release(st.bitmap);
    Release(st.palette);
    st.pen = nullptr;
    st.brush = nullptr;
    st.font = nullptr;
    st.bitmap = nullptr;
    st.palette = nullptr;
}

void SelectInto(Dc&, Object* obj, Object*& slot)
{
    AddRef(obj);
    Object* old = slot;
    slot = obj;
    Release(old);
}

int RegionKind(const QRegion& r)
{
    if (r.isEmpty()) return NULLREGION;
    return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

QRect ToQRect(const RECT& r)
{
    const int l = std::min(r.left, r.right), rr = std::max(r.left, r.right);
    const int t = std::min(r.top, r.bottom), b = std::max(r.top, r.bottom);
    return QRect(l, t, rr - l, b - t);
}

QPoint ToDevice(const Dc& dc, int x, int y)
{
    return QPoint(x - dc.st.windowOrg.x + dc.st.viewportOrg.x, y - dc.st.windowOrg.y + dc.st.viewportOrg.y);
}

QRect ToDevice(const Dc& dc, const RECT& r)
{
    return ToQRect(r).translated(dc.st.viewportOrg.x - dc.st.windowOrg.x, dc.st.viewportOrg.y - dc.st.windowOrg.y);
}

QRegion ClipOf(Dc& dc, const Surface& s)
{
    QRegion r(0, 0, s.width, s.height);
    if (dc.hasMetaClip) r &= dc.metaClip;
    if (dc.st.hasClip) r &= dc.st.clip;
    return r;
}

COLORREF PenColor(const Dc& dc)
{
    if (!dc.st.pen) return 0;
    return dc.st.pen->dcPen ? dc.st.dcPenColor : dc.st.pen->color;
}
} // namespace halmora::gdi::detail

using namespace halmora::gdi::detail;

HDC CreateCompatibleDC(HDC hdc)
{
    if (hdc && !DcOf(hdc)) return nullptr;
    return MakeDc(DcKind::Memory);
}

HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR, const void*)
{
    if (HDC printer = CreatePrinterDc(device)) return printer;
    const char* name = driver ? driver : device;
    if (!name || strcasecmp(name, "DISPLAY") != 0) return nullptr;
    return MakeDc(DcKind::Info);
}

BOOL DeleteDC(HDC hdc)
{
    Dc* dc = DcOf(hdc);
    if (!dc) return FALSE;
    if (dc->st.bitmap && dc->st.bitmap->selectedIn == hdc) dc->st.bitmap->selectedIn = nullptr;
    for (auto& s : dc->saved) ReleaseState(s);
    dc->saved.clear();
    ReleaseState(dc->st);
    Destroy(dc);
    return TRUE;
}

int SaveDC(HDC hdc)
{
    Dc* dc = DcOf(hdc);
    if (!dc) return 0;
    dc->saved.push_back(dc->st);
    AddRefState(dc->st);
    return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int savedDC)
{
    Dc* dc = DcOf(hdc);
    if (!dc || savedDC == 0) return FALSE;
    const int count = static_cast<int>(dc->saved.size());
    const int level = savedDC < 0 ? count + savedDC + 1 : savedDC;
    if (level < 1 || level > count) return FALSE;
    DcState restored = dc->saved[static_cast<size_t>(level - 1)];
    for (int i = count - 1; i >= level; --i) ReleaseState(dc->saved[static_cast<size_t>(i)]);
    dc->saved.resize(static_cast<size_t>(level - 1)); // the restored entry's references move to the DC
    Bitmap* oldBitmap = dc->st.bitmap;
    if (restored.bitmap != oldBitmap && restored.bitmap && !restored.bitmap->stock && restored.bitmap->selectedIn &&
        restored.bitmap->selectedIn != hdc)
    {
        // The saved bitmap went to another DC meanwhile: keep the current one.
        Release(restored.bitmap);
        restored.bitmap = oldBitmap;
        AddRef(oldBitmap);
    }
    if (oldBitmap && oldBitmap != restored.bitmap && oldBitmap->selectedIn == hdc) oldBitmap->selectedIn = nullptr;
    ReleaseState(dc->st);
    dc->st = restored;
    if (dc->st.bitmap && !dc->st.bitmap->stock) dc->st.bitmap->selectedIn = hdc;
    return TRUE;
}

int GetDeviceCaps(HDC hdc, int index)
{
    Dc* dc = DcOf(hdc);
    if (!dc) return 0;
    if (int v = 0; dc->print && PrinterCaps(*dc, index, &v)) return v;
    int w = kNominalScreenWidth, h = kNominalScreenHeight;
    if (dc->dcKind == DcKind::Surface)
    {
        const Surface s = SurfaceOfDc(*dc);
        w = s.width;
        h = s.height;
    }
    switch (index)
    {
    case HORZRES:
    case DESKTOPHORZRES: return w;
    case VERTRES:
    case DESKTOPVERTRES: return h;
    case HORZSIZE: return w * 254 / 960;
    case VERTSIZE: return h * 254 / 960;
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case LOGPIXELSX:
    case LOGPIXELSY: return halmora::gdi::ScreenDpi();
    case RASTERCAPS: return RC_BITBLT | RC_STRETCHBLT | RC_DI_BITMAP | RC_STRETCHDIB;
    case SIZEPALETTE: return 0;
    case VREFRESH: return 60;
    default: return 0;
    }
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ handle)
{
    Dc* dc = DcOf(hdc);
    Object* o = Lookup(handle);
    if (!dc || !o) return nullptr;
    Object* old = nullptr;
    switch (o->kind)
    {
    case Kind::Pen:
        old = dc->st.pen;
        SelectInto(*dc, o, reinterpret_cast<Object*&>(dc->st.pen));
        break;
    case Kind::Brush:
        old = dc->st.brush;
        SelectInto(*dc, o, reinterpret_cast<Object*&>(dc->st.brush));
        break;
    case Kind::Font:
        old = dc->st.font;
        SelectInto(*dc, o, reinterpret_cast<Object*&>(dc->st.font));
        break;
    case Kind::Bitmap:
    {
        auto* bm = static_cast<Bitmap*>(o);
        if (dc->dcKind != DcKind::Memory) return nullptr;
        if (!bm->stock && bm->selectedIn && bm->selectedIn != hdc) return nullptr;
        old = dc->st.bitmap;
        if (dc->st.bitmap && dc->st.bitmap->selectedIn == hdc) dc->st.bitmap->selectedIn = nullptr;
        SelectInto(*dc, o, reinterpret_cast<Object*&>(dc->st.bitmap));
        if (!bm->stock) bm->selectedIn = hdc;
        break;
    }
    case Kind::Region:
    {
        const int kind = SelectClipRgn(hdc, reinterpret_cast<HRGN>(handle));
        return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(kind == ERROR ? -1 : kind));
    }
    default: return nullptr;
    }
    // The old object may have been deleted on release only if it was pending; the original
    // returns its handle all the same, which callers only select back or compare.
    return old;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type)
{
    Dc* dc = DcOf(hdc);
    if (!dc) return nullptr;
    switch (type)
    {
    case OBJ_PEN: return dc->st.pen;
    case OBJ_BRUSH: return dc->st.brush;
    case OBJ_FONT: return dc->st.font;
    case OBJ_BITMAP: return dc->st.bitmap;
    case OBJ_PAL: return dc->st.palette;
    default: return nullptr;
    }
}

HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL)
{
    Dc* dc = DcOf(hdc);
    auto* p = As<Palette>(palette, Kind::Palette);
    if (!dc || !p) return nullptr;
    Object* old = dc->st.palette;
    SelectInto(*dc, p, reinterpret_cast<Object*&>(dc->st.palette));
    return reinterpret_cast<HPALETTE>(old);
}

// True-colour surfaces only: nothing to realise.
UINT RealizePalette(HDC hdc) { return DcOf(hdc) ? 0 : GDI_ERROR; }

#define HALMORA_DC_SETTER(Name, Type, field, failure)                                          \
    Type Set##Name(HDC hdc, Type value)                                                        \
    {                                                                                          \
        Dc* dc = DcOf(hdc);                                                                    \
        if (!dc) return failure;                                                               \
        Type old = dc->st.field;                                                               \
        dc->st.field = value;                                                                  \
        return old;                                                                            \
    }                                                                                          \
    Type Get##Name(HDC hdc)                                                                    \
    {                                                                                          \
        Dc* dc = DcOf(hdc);                                                                    \
        return dc ? dc->st.field : failure;                                                    \
    }

HALMORA_DC_SETTER(TextColor, COLORREF, textColor, CLR_INVALID)
HALMORA_DC_SETTER(BkColor, COLORREF, bkColor, CLR_INVALID)
#undef HALMORA_DC_SETTER

int SetBkMode(HDC hdc, int mode)
{
    Dc* dc = DcOf(hdc);
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    return std::exchange(dc->st.bkMode, mode);
}
int GetBkMode(HDC hdc)
{
    Dc* dc = DcOf(hdc);
    return dc ? dc->st.bkMode : 0;
}
int SetROP2(HDC hdc, int rop2)
{
    Dc* dc = DcOf(hdc);
    if (!dc || rop2 < R2_BLACK || rop2 > R2_WHITE) return 0;
    return std::exchange(dc->st.rop2, rop2);
}
int GetROP2(HDC hdc)
{
    Dc* dc = DcOf(hdc);
    return dc ? dc->st.rop2 : 0;
}
int SetMapMode(HDC hdc, int mode)
{
    Dc* dc = DcOf(hdc);
    if (!dc || mode != MM_TEXT) return 0; // only the pixel mapping is drawn by our callers
    return std::exchange(dc->st.mapMode, mode);
}
int SetGraphicsMode(HDC hdc, int mode)
{
    Dc* dc = DcOf(hdc);
    if (!dc || (mode != GM_COMPATIBLE && mode != GM_ADVANCED)) return 0;
    return std::exchange(dc->st.graphicsMode, mode);
}
int GetGraphicsMode(HDC hdc)
{
    Dc* dc = DcOf(hdc);
    return dc ? dc->st.graphicsMode : 0;
}
int GetMapMode(HDC hdc)
{
    Dc* dc = DcOf(hdc);
    return dc ? dc->st.mapMode : 0;
}
int SetStretchBltMode(HDC hdc, int mode)
{
    Dc* dc = DcOf(hdc);
    if (!dc || mode < BLACKONWHITE || mode > HALFTONE) return 0;
    return std::exchange(dc->st.stretchMode, mode);
}
int GetStretchBltMode(HDC hdc)
{
    Dc* dc = DcOf(hdc);
    return dc ? dc->st.stretchMode : 0;
}
int SetPolyFillMode(HDC hdc, int mode)
{
    Dc* dc = DcOf(hdc);
    if (!dc || (mode != ALTERNATE && mode != WINDING)) return 0;
    return std::exchange(dc->st.polyFillMode, mode);
}
UINT SetTextAlign(HDC hdc, UINT align)
{
    Dc* dc = DcOf(hdc);
    if (!dc) return static_cast<UINT>(GDI_ERROR);
    return std::exchange(dc->st.textAlign, align);
}
UINT GetTextAlign(HDC hdc)
{
    Dc* dc = DcOf(hdc);
    return dc ? dc->st.textAlign : static_cast<UINT>(GDI_ERROR);
}
COLORREF SetDCBrushColor(HDC hdc, COLORREF color)
{
    Dc* dc = DcOf(hdc);
    return dc ? std::exchange(dc->st.dcBrushColor, PlainColor(color)) : CLR_INVALID;
}
COLORREF SetDCPenColor(HDC hdc, COLORREF color)
{
    Dc* dc = DcOf(hdc);
    return dc ? std::exchange(dc->st.dcPenColor, PlainColor(color)) : CLR_INVALID;
}
BOOL GdiFlush() { return TRUE; }

namespace
{
BOOL SetPoint(HDC hdc, POINT DcState::*field, int x, int y, LPPOINT old, bool offset)
{
    Dc* dc = DcOf(hdc);
    if (!dc) return FALSE;
    POINT& p = dc->st.*field;
    if (old) *old = p;
    if (offset)
    {
        p.x += x;
        p.y += y;
    }
    else
        p = POINT{x, y};
    return TRUE;
}
BOOL GetPoint(HDC hdc, POINT DcState::*field, LPPOINT out)
{
    Dc* dc = DcOf(hdc);
    if (!dc || !out) return FALSE;
    *out = dc->st.*field;
    return TRUE;
}
} // namespace

BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old) { return SetPoint(hdc, &DcState::viewportOrg, x, y, old, false); }
BOOL GetViewportOrgEx(HDC hdc, LPPOINT org) { return GetPoint(hdc, &DcState::viewportOrg, org); }
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, LPPOINT old) { return SetPoint(hdc, &DcState::viewportOrg, dx, dy, old, true); }
BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT old) { return SetPoint(hdc, &DcState::windowOrg, x, y, old, false); }
BOOL GetWindowOrgEx(HDC hdc, LPPOINT org) { return GetPoint(hdc, &DcState::windowOrg, org); }
BOOL SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT old) { return SetPoint(hdc, &DcState::brushOrg, x, y, old, false); }
BOOL GetCurrentPositionEx(HDC hdc, LPPOINT pos) { return GetPoint(hdc, &DcState::position, pos); }

BOOL LPtoDP(HDC hdc, LPPOINT points, int count)
{
    Dc* dc = DcOf(hdc);
    if (!dc || (!points && count > 0)) return FALSE;
    for (int i = 0; i < count; ++i)
    {
        const QPoint p = ToDevice(*dc, points[i].x, points[i].y);
        points[i] = POINT{p.x(), p.y()};
    }
    return TRUE;
}

BOOL DPtoLP(HDC hdc, LPPOINT points, int count)
{
    Dc* dc = DcOf(hdc);
    if (!dc || (!points && count > 0)) return FALSE;
    for (int i = 0; i < count; ++i)
    {
        points[i].x += dc->st.windowOrg.x - dc->st.viewportOrg.x;
        points[i].y += dc->st.windowOrg.y - dc->st.viewportOrg.y;
    }
    return TRUE;
}

// ---- clipping ----------------------------------------------------------------------------
int ExtSelectClipRgn(HDC hdc, HRGN rgn, int mode)
{
    Dc* dc = DcOf(hdc);
    if (!dc) return ERROR;
    auto* r = As<Region>(rgn, Kind::Region);
    if (mode == RGN_COPY)
    {
        if (rgn && !r) return ERROR;
        dc->st.hasClip = r != nullptr;
        dc->st.clip = r ? r->rgn : QRegion();
    }
    else
    {
        if (!r) return ERROR;
        const QRegion current = dc->st.hasClip ? dc->st.clip : WholeDevice(*dc);
        switch (mode)
        {
        case RGN_AND: dc->st.clip = current & r->rgn; break;
        case RGN_OR: dc->st.clip = current | r->rgn; break;
        case RGN_XOR: dc->st.clip = current ^ r->rgn; break;
        case RGN_DIFF: dc->st.clip = current - r->rgn; break;
        default: return ERROR;
        }
        dc->st.hasClip = true;
    }
    const Surface s = SurfaceOfDc(*dc);
    return RegionKind(s.Valid() ? ClipOf(*dc, s) : (dc->st.hasClip ? dc->st.clip : WholeDevice(*dc)));
}

int SelectClipRgn(HDC hdc, HRGN rgn) { return ExtSelectClipRgn(hdc, rgn, RGN_COPY); }

int GetClipRgn(HDC hdc, HRGN rgn)
{
    Dc* dc = DcOf(hdc);
    auto* r = As<Region>(rgn, Kind::Region);
    if (!dc || !r) return -1;
    if (!dc->st.hasClip) return 0;
    r->rgn = dc->st.clip;
    return 1;
}

namespace
{
int ClipWithRect(HDC hdc, int left, int top, int right, int bottom, bool exclude)
{
    Dc* dc = DcOf(hdc);
    if (!dc) return ERROR;
    const QRect r = ToDevice(*dc, RECT{left, top, right, bottom});
    const QRegion current = dc->st.hasClip ? dc->st.clip : WholeDevice(*dc);
    dc->st.clip = exclude ? current - QRegion(r) : current & QRegion(r);
    dc->st.hasClip = true;
    return RegionKind(dc->st.clip);
}
} // namespace

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) { return ClipWithRect(hdc, left, top, right, bottom, false); }
int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) { return ClipWithRect(hdc, left, top, right, bottom, true); }

int GetClipBox(HDC hdc, LPRECT box)
{
    Dc* dc = DcOf(hdc);
    if (!dc || !box) return ERROR;
    const Surface s = SurfaceOfDc(*dc);
    QRegion clip = s.Valid() ? ClipOf(*dc, s) : (dc->st.hasClip ? dc->st.clip : WholeDevice(*dc));
    const QRect b = clip.boundingRect();
    const int dx = dc->st.windowOrg.x - dc->st.viewportOrg.x, dy = dc->st.windowOrg.y - dc->st.viewportOrg.y;
    if (clip.isEmpty()) *box = RECT{0, 0, 0, 0};
    else *box = RECT{b.left() + dx, b.top() + dy, b.left() + b.width() + dx, b.top() + b.height() + dy};
    return RegionKind(clip);
}
