#include "platform/mfc/wnd/AfxWin.h"

#include "platform/mfc/wnd/HandleMap.h"

#include <cstring>

IMPLEMENT_DYNCREATE(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CPalette, CGdiObject)
IMPLEMENT_DYNAMIC(CRgn, CGdiObject)
IMPLEMENT_DYNCREATE(CDC, CObject)
IMPLEMENT_DYNAMIC(CPaintDC, CDC)
IMPLEMENT_DYNAMIC(CClientDC, CDC)
IMPLEMENT_DYNAMIC(CWindowDC, CDC)

namespace halmora::mfc::detail
{
HandleMap<CGdiObject, HGDIOBJ>& GdiObjectMap()
{
    static HandleMap<CGdiObject, HGDIOBJ> map;
    return map;
}
HandleMap<CDC, HDC>& DcMap()
{
    static HandleMap<CDC, HDC> map;
    return map;
}
// The temporary object of a handle has the class of its kind, so casts to CPen, CFont... hold.
CGdiObject* NewObjectOfKind(HGDIOBJ h)
{
    switch (::GetObjectType(h))
    {
    case OBJ_PEN: return new CPen;
    case OBJ_BRUSH: return new CBrush;
    case OBJ_FONT: return new CFont;
    case OBJ_BITMAP: return new CBitmap;
    case OBJ_PAL: return new CPalette;
    case OBJ_REGION: return new CRgn;
    default: return new CGdiObject;
    }
}
} // namespace halmora::mfc::detail

using namespace halmora::mfc::detail;

// ---- CGdiObject ---------------------------------------------------------------------------------
CGdiObject::~CGdiObject()
{
    DeleteObject();
}

CGdiObject* CGdiObject::FromHandle(HGDIOBJ hObject)
{
    return GdiObjectMap().FromHandle(
        hObject, [hObject] { return NewObjectOfKind(hObject); }, [](CGdiObject& o, HGDIOBJ h) { o.m_hObject = h; });
}

void CGdiObject::DeleteTempMap()
{
    GdiObjectMap().DeleteTemp([](CGdiObject& o) { o.m_hObject = nullptr; });
}

BOOL CGdiObject::Attach(HGDIOBJ hObject)
{
    if (hObject == nullptr || m_hObject != nullptr)
        return FALSE;
    m_hObject = hObject;
    GdiObjectMap().SetPermanent(hObject, this);
    return TRUE;
}

HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ h = m_hObject;
    if (h != nullptr)
        GdiObjectMap().RemovePermanent(h, this);
    m_hObject = nullptr;
    return h;
}

BOOL CGdiObject::DeleteObject()
{
    HGDIOBJ h = Detach();
    return h != nullptr && ::DeleteObject(h);
}

int CGdiObject::GetObject(int nCount, LPVOID lpObject) const { return ::GetObjectA(m_hObject, nCount, lpObject); }
UINT CGdiObject::GetObjectType() const { return static_cast<UINT>(::GetObjectType(m_hObject)); }
BOOL CGdiObject::CreateStockObject(int nIndex) { return Attach(::GetStockObject(nIndex)); }

CPen::CPen(int nPenStyle, int nWidth, COLORREF crColor)
{
    if (!CreatePen(nPenStyle, nWidth, crColor))
        AfxThrowResourceException();
}

BOOL CPen::CreatePen(int s, int w, COLORREF c) { return Attach(::CreatePen(s, w, c)); }
BOOL CPen::CreatePenIndirect(const LOGPEN* p) { return Attach(::CreatePenIndirect(p)); }

CBrush::CBrush(COLORREF crColor)
{
    if (!CreateSolidBrush(crColor))
        AfxThrowResourceException();
}

CBrush::CBrush(int nIndex, COLORREF crColor)
{
    if (!CreateHatchBrush(nIndex, crColor))
        AfxThrowResourceException();
}

BOOL CBrush::CreateSolidBrush(COLORREF c) { return Attach(::CreateSolidBrush(c)); }
BOOL CBrush::CreateHatchBrush(int i, COLORREF c) { return Attach(::CreateHatchBrush(i, c)); }
BOOL CBrush::CreateSysColorBrush(int i) { return Attach(::GetSysColorBrush(i)); }

BOOL CFont::CreateFontIndirect(const LOGFONTA* lf) { return Attach(::CreateFontIndirectA(lf)); }

BOOL CFont::CreateFont(int h, int w, int esc, int orient, int weight, BYTE italic, BYTE underline, BYTE strike,
                       BYTE charset, BYTE outPrec, BYTE clipPrec, BYTE quality, BYTE pitch, LPCSTR face)
{
    return Attach(::CreateFontA(h, w, esc, orient, weight, italic, underline, strike, charset, outPrec, clipPrec,
                                quality, pitch, face));
}

BOOL CFont::CreatePointFont(int nPointSize, LPCSTR lpszFaceName, CDC* pDC)
{
    LOGFONTA lf = {};
    HDC dc = pDC != nullptr ? pDC->m_hDC : ::GetDC(nullptr);
    int dpi = ::GetDeviceCaps(dc, LOGPIXELSY);
    if (pDC == nullptr)
        ::ReleaseDC(nullptr, dc);
    // Tenths of a point to pixels, rounded: negative height means the character height.
    lf.lfHeight = -((nPointSize * dpi + 360) / 720);
    if (lpszFaceName != nullptr)
        std::strncpy(lf.lfFaceName, lpszFaceName, sizeof lf.lfFaceName - 1);
    return CreateFontIndirect(&lf);
}

int CFont::GetLogFont(LOGFONTA* pLogFont) const { return GetObject(sizeof(LOGFONTA), pLogFont); }

BOOL CBitmap::LoadBitmap(LPCSTR name) { return Attach(::LoadBitmapA(nullptr, name)); }

BOOL CBitmap::LoadBitmap(UINT nIDResource)
{
    return Attach(::LoadBitmapA(nullptr, reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(nIDResource))));
}

BOOL CBitmap::CreateBitmap(int w, int h, UINT planes, UINT bits, const void* data)
{
    return Attach(::CreateBitmap(w, h, planes, bits, data));
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int w, int h)
{
    return Attach(::CreateCompatibleBitmap(pDC != nullptr ? pDC->m_hDC : nullptr, w, h));
}

int CBitmap::GetBitmap(BITMAP* pBitMap) const { return GetObject(sizeof(BITMAP), pBitMap); }

CSize CBitmap::GetBitmapDimension() const
{
    BITMAP bm = {};
    return GetBitmap(&bm) != 0 ? CSize(bm.bmWidth, bm.bmHeight) : CSize();
}

BOOL CPalette::CreatePalette(const LOGPALETTE* p) { return Attach(::CreatePalette(p)); }

BOOL CRgn::CreateRectRgn(int a, int b, int c, int d) { return Attach(::CreateRectRgn(a, b, c, d)); }
BOOL CRgn::CreateRectRgnIndirect(LPCRECT r) { return Attach(::CreateRectRgnIndirect(r)); }
BOOL CRgn::CreateEllipticRgn(int a, int b, int c, int d) { return Attach(::CreateEllipticRgn(a, b, c, d)); }
BOOL CRgn::CreateRoundRectRgn(int a, int b, int c, int d, int e, int f) { return Attach(::CreateRoundRectRgn(a, b, c, d, e, f)); }
BOOL CRgn::CreatePolygonRgn(const POINT* p, int n, int m) { return Attach(::CreatePolygonRgn(p, n, m)); }
void CRgn::SetRectRgn(int a, int b, int c, int d) { ::SetRectRgn(static_cast<HRGN>(m_hObject), a, b, c, d); }

int CRgn::CombineRgn(const CRgn* a, const CRgn* b, int mode)
{
    return ::CombineRgn(*this, a != nullptr ? static_cast<HRGN>(*a) : nullptr, b != nullptr ? static_cast<HRGN>(*b) : nullptr,
                        mode);
}

int CRgn::CopyRgn(const CRgn* src) { return ::CombineRgn(*this, *src, nullptr, RGN_COPY); }
BOOL CRgn::EqualRgn(const CRgn* r) const { return ::EqualRgn(*this, *r); }
int CRgn::OffsetRgn(int x, int y) { return ::OffsetRgn(*this, x, y); }
int CRgn::GetRgnBox(LPRECT r) const { return ::GetRgnBox(*this, r); }
BOOL CRgn::PtInRegion(int x, int y) const { return ::PtInRegion(*this, x, y); }
BOOL CRgn::RectInRegion(LPCRECT r) const { return ::RectInRegion(*this, r); }

// ---- CDC --------------------------------------------------------------------------------------------
CDC::~CDC()
{
    if (m_bDeleteOnDestroy)
        DeleteDC();
    else
        Detach();
}

CDC* CDC::FromHandle(HDC hDC)
{
    return DcMap().FromHandle(
        hDC, [] { return new CDC; }, [](CDC& dc, HDC h) { dc.m_hDC = dc.m_hAttribDC = h; });
}

void CDC::DeleteTempMap()
{
    DcMap().DeleteTemp([](CDC& dc) { dc.m_hDC = dc.m_hAttribDC = nullptr; });
}

BOOL CDC::Attach(HDC hDC)
{
    if (hDC == nullptr || m_hDC != nullptr)
        return FALSE;
    m_hDC = m_hAttribDC = hDC;
    DcMap().SetPermanent(hDC, this);
    return TRUE;
}

HDC CDC::Detach()
{
    HDC h = m_hDC;
    if (h != nullptr)
        DcMap().RemovePermanent(h, this);
    m_hDC = m_hAttribDC = nullptr;
    return h;
}

BOOL CDC::CreateCompatibleDC(CDC* pDC)
{
    if (!Attach(::CreateCompatibleDC(pDC != nullptr ? pDC->m_hDC : nullptr)))
        return FALSE;
    m_bDeleteOnDestroy = TRUE;
    return TRUE;
}

BOOL CDC::DeleteDC()
{
    m_bDeleteOnDestroy = FALSE;
    HDC h = Detach();
    return h != nullptr && ::DeleteDC(h);
}

int CDC::SaveDC() { return ::SaveDC(m_hDC); }
BOOL CDC::RestoreDC(int n) { return ::RestoreDC(m_hDC, n); }
int CDC::GetDeviceCaps(int i) const { return ::GetDeviceCaps(m_hDC, i); }
CGdiObject* CDC::SelectStockObject(int i) { return CGdiObject::FromHandle(::SelectObject(m_hDC, ::GetStockObject(i))); }

namespace halmora::mfc::detail
{
HGDIOBJ SelectInto(HDC dc, const CGdiObject* object)
{
    return object != nullptr ? ::SelectObject(dc, object->m_hObject) : nullptr;
}
} // namespace halmora::mfc::detail

CPen* CDC::SelectObject(CPen* p) { return static_cast<CPen*>(CGdiObject::FromHandle(SelectInto(m_hDC, p))); }
CBrush* CDC::SelectObject(CBrush* p) { return static_cast<CBrush*>(CGdiObject::FromHandle(SelectInto(m_hDC, p))); }
CFont* CDC::SelectObject(CFont* p) { return static_cast<CFont*>(CGdiObject::FromHandle(SelectInto(m_hDC, p))); }
CBitmap* CDC::SelectObject(CBitmap* p) { return static_cast<CBitmap*>(CGdiObject::FromHandle(SelectInto(m_hDC, p))); }
int CDC::SelectObject(CRgn* p) { return ::SelectClipRgn(m_hDC, p != nullptr ? static_cast<HRGN>(*p) : nullptr); }
HGDIOBJ CDC::SelectObject(HGDIOBJ h) { return ::SelectObject(m_hDC, h); }

CPalette* CDC::SelectPalette(CPalette* p, BOOL bg)
{
    return static_cast<CPalette*>(CGdiObject::FromHandle(::SelectPalette(m_hDC, p != nullptr ? static_cast<HPALETTE>(*p) : nullptr, bg)));
}

UINT CDC::RealizePalette() { return ::RealizePalette(m_hDC); }
CFont* CDC::GetCurrentFont() const { return CFont::FromHandle(static_cast<HFONT>(::GetCurrentObject(m_hDC, OBJ_FONT))); }
COLORREF CDC::SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
COLORREF CDC::GetTextColor() const { return ::GetTextColor(m_hDC); }
COLORREF CDC::SetBkColor(COLORREF c) { return ::SetBkColor(m_hDC, c); }
COLORREF CDC::GetBkColor() const { return ::GetBkColor(m_hDC); }
int CDC::SetBkMode(int m) { return ::SetBkMode(m_hDC, m); }
int CDC::GetBkMode() const { return ::GetBkMode(m_hDC); }
int CDC::SetROP2(int m) { return ::SetROP2(m_hDC, m); }
int CDC::SetMapMode(int m) { return ::SetMapMode(m_hDC, m); }
int CDC::SetStretchBltMode(int m) { return ::SetStretchBltMode(m_hDC, m); }
UINT CDC::SetTextAlign(UINT f) { return ::SetTextAlign(m_hDC, f); }

CPoint CDC::SetViewportOrg(int x, int y)
{
    CPoint old;
    ::SetViewportOrgEx(m_hDC, x, y, &old);
    return old;
}

CPoint CDC::GetViewportOrg() const
{
    CPoint p;
    ::GetViewportOrgEx(m_hDC, &p);
    return p;
}

CPoint CDC::OffsetViewportOrg(int w, int h)
{
    CPoint old;
    ::OffsetViewportOrgEx(m_hDC, w, h, &old);
    return old;
}

CPoint CDC::SetWindowOrg(int x, int y)
{
    CPoint old;
    ::SetWindowOrgEx(m_hDC, x, y, &old);
    return old;
}

CPoint CDC::GetWindowOrg() const
{
    CPoint p;
    ::GetWindowOrgEx(m_hDC, &p);
    return p;
}

CPoint CDC::SetBrushOrg(int x, int y)
{
    CPoint old;
    ::SetBrushOrgEx(m_hDC, x, y, &old);
    return old;
}

void CDC::LPtoDP(LPPOINT p, int n) const { ::LPtoDP(m_hDC, p, n); }
void CDC::DPtoLP(LPPOINT p, int n) const { ::DPtoLP(m_hDC, p, n); }
void CDC::LPtoDP(LPRECT r) const { ::LPtoDP(m_hDC, reinterpret_cast<LPPOINT>(r), 2); }
void CDC::DPtoLP(LPRECT r) const { ::DPtoLP(m_hDC, reinterpret_cast<LPPOINT>(r), 2); }
int CDC::SelectClipRgn(CRgn* p) { return ::SelectClipRgn(m_hDC, p != nullptr ? static_cast<HRGN>(*p) : nullptr); }
int CDC::IntersectClipRect(int a, int b, int c, int d) { return ::IntersectClipRect(m_hDC, a, b, c, d); }
int CDC::IntersectClipRect(LPCRECT r) { return ::IntersectClipRect(m_hDC, r->left, r->top, r->right, r->bottom); }
int CDC::ExcludeClipRect(int a, int b, int c, int d) { return ::ExcludeClipRect(m_hDC, a, b, c, d); }
int CDC::ExcludeClipRect(LPCRECT r) { return ::ExcludeClipRect(m_hDC, r->left, r->top, r->right, r->bottom); }
int CDC::GetClipBox(LPRECT r) const { return ::GetClipBox(m_hDC, r); }
BOOL CDC::PtVisible(int x, int y) const { return ::PtVisible(m_hDC, x, y); }
BOOL CDC::RectVisible(LPCRECT r) const { return ::RectVisible(m_hDC, r); }

CPoint CDC::MoveTo(int x, int y)
{
    CPoint old;
    ::MoveToEx(m_hDC, x, y, &old);
    return old;
}

BOOL CDC::LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }

CPoint CDC::GetCurrentPosition() const
{
    CPoint p;
    ::GetCurrentPositionEx(m_hDC, &p);
    return p;
}

BOOL CDC::Polyline(const POINT* p, int n) { return ::Polyline(m_hDC, p, n); }
BOOL CDC::Polygon(const POINT* p, int n) { return ::Polygon(m_hDC, p, n); }
BOOL CDC::Rectangle(int a, int b, int c, int d) { return ::Rectangle(m_hDC, a, b, c, d); }
BOOL CDC::Rectangle(LPCRECT r) { return ::Rectangle(m_hDC, r->left, r->top, r->right, r->bottom); }
BOOL CDC::Ellipse(int a, int b, int c, int d) { return ::Ellipse(m_hDC, a, b, c, d); }
BOOL CDC::Ellipse(LPCRECT r) { return ::Ellipse(m_hDC, r->left, r->top, r->right, r->bottom); }
BOOL CDC::RoundRect(int a, int b, int c, int d, int e, int f) { return ::RoundRect(m_hDC, a, b, c, d, e, f); }
void CDC::FillRect(LPCRECT r, CBrush* b) { ::FillRect(m_hDC, r, b != nullptr ? static_cast<HBRUSH>(*b) : nullptr); }
void CDC::FrameRect(LPCRECT r, CBrush* b) { ::FrameRect(m_hDC, r, b != nullptr ? static_cast<HBRUSH>(*b) : nullptr); }
void CDC::InvertRect(LPCRECT r) { ::InvertRect(m_hDC, r); }

void CDC::FillSolidRect(LPCRECT r, COLORREF clr)
{
    // The original paints with the background colour and ExtTextOut's opaque rectangle; the
    // colour stays the DC's background colour afterwards, as there.
    ::SetBkColor(m_hDC, clr);
    ::ExtTextOutA(m_hDC, 0, 0, ETO_OPAQUE, r, nullptr, 0, nullptr);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr)
{
    CRect r(x, y, x + cx, y + cy);
    FillSolidRect(&r, clr);
}

void CDC::Draw3dRect(LPCRECT r, COLORREF tl, COLORREF br)
{
    Draw3dRect(r->left, r->top, r->right - r->left, r->bottom - r->top, tl, br);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF tl, COLORREF br)
{
    FillSolidRect(x, y, cx - 1, 1, tl);
    FillSolidRect(x, y, 1, cy - 1, tl);
    FillSolidRect(x + cx, y, -1, cy, br);
    FillSolidRect(x, y + cy, cx, -1, br);
}

void CDC::DrawFocusRect(LPCRECT r) { ::DrawFocusRect(m_hDC, r); }
BOOL CDC::DrawEdge(LPRECT r, UINT e, UINT f) { return ::DrawEdge(m_hDC, r, e, f); }
BOOL CDC::DrawIcon(int x, int y, HICON h) { return ::DrawIcon(m_hDC, x, y, h); }
BOOL CDC::FillRgn(CRgn* r, CBrush* b) { return ::FillRgn(m_hDC, *r, *b); }
BOOL CDC::FrameRgn(CRgn* r, CBrush* b, int w, int h) { return ::FrameRgn(m_hDC, *r, *b, w, h); }
COLORREF CDC::SetPixel(int x, int y, COLORREF c) { return ::SetPixel(m_hDC, x, y, c); }
COLORREF CDC::GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }

BOOL CDC::BitBlt(int x, int y, int w, int h, CDC* src, int xs, int ys, DWORD rop)
{
    return ::BitBlt(m_hDC, x, y, w, h, src != nullptr ? src->m_hDC : nullptr, xs, ys, rop);
}

BOOL CDC::StretchBlt(int x, int y, int w, int h, CDC* src, int xs, int ys, int ws, int hs, DWORD rop)
{
    return ::StretchBlt(m_hDC, x, y, w, h, src != nullptr ? src->m_hDC : nullptr, xs, ys, ws, hs, rop);
}

BOOL CDC::PatBlt(int x, int y, int w, int h, DWORD rop) { return ::PatBlt(m_hDC, x, y, w, h, rop); }

BOOL CDC::TransparentBlt(int x, int y, int w, int h, CDC* src, int xs, int ys, int ws, int hs, UINT clr)
{
    return ::TransparentBlt(m_hDC, x, y, w, h, src->m_hDC, xs, ys, ws, hs, clr);
}

BOOL CDC::AlphaBlend(int x, int y, int w, int h, CDC* src, int xs, int ys, int ws, int hs, BLENDFUNCTION blend)
{
    return ::AlphaBlend(m_hDC, x, y, w, h, src->m_hDC, xs, ys, ws, hs, blend);
}

BOOL CDC::TextOut(int x, int y, LPCSTR s, int n) { return ::TextOutA(m_hDC, x, y, s, n); }
BOOL CDC::TextOut(int x, int y, const CString& s) { return ::TextOutA(m_hDC, x, y, s, s.GetLength()); }

BOOL CDC::ExtTextOut(int x, int y, UINT o, LPCRECT r, LPCSTR s, UINT n, LPINT dx)
{
    return ::ExtTextOutA(m_hDC, x, y, o, r, s, n, dx);
}

int CDC::DrawText(LPCSTR s, int n, LPRECT r, UINT f) { return ::DrawTextA(m_hDC, s, n, r, f); }
int CDC::DrawText(const CString& s, LPRECT r, UINT f) { return ::DrawTextA(m_hDC, s, s.GetLength(), r, f); }

CSize CDC::GetTextExtent(LPCSTR s, int n) const
{
    CSize size;
    ::GetTextExtentPoint32A(m_hDC, s, n, &size);
    return size;
}

CSize CDC::GetTextExtent(const CString& s) const { return GetTextExtent(s, s.GetLength()); }
BOOL CDC::GetTextMetrics(TEXTMETRICA* m) const { return ::GetTextMetricsA(m_hDC, m); }

// ---- DCs of windows ----------------------------------------------------------------------------------
CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd->m_hWnd)
{
    if (!Attach(::BeginPaint(m_hWnd, &m_ps)))
        AfxThrowResourceException();
}

CPaintDC::~CPaintDC()
{
    Detach();
    ::EndPaint(m_hWnd, &m_ps);
}

CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(pWnd != nullptr ? pWnd->m_hWnd : nullptr)
{
    if (!Attach(::GetDC(m_hWnd)))
        AfxThrowResourceException();
}

CClientDC::~CClientDC()
{
    ::ReleaseDC(m_hWnd, Detach());
}

CWindowDC::CWindowDC(CWnd* pWnd) : m_hWnd(pWnd != nullptr ? pWnd->m_hWnd : nullptr)
{
    if (!Attach(::GetWindowDC(m_hWnd)))
        AfxThrowResourceException();
}

CWindowDC::~CWindowDC()
{
    ::ReleaseDC(m_hWnd, Detach());
}

CMemDC::CMemDC(CDC& dc, const CRect* pRect) : m_pTarget(&dc)
{
    CRect rect;
    if (pRect != nullptr)
        rect = *pRect;
    else
        dc.GetClipBox(&rect);
    Init(rect);
}

CMemDC::CMemDC(CDC& dc, CWnd* pWnd) : m_pTarget(&dc)
{
    CRect rect;
    pWnd->GetClientRect(&rect);
    Init(rect);
}

void CMemDC::Init(const CRect& rect)
{
    m_rect = rect;
    if (!CreateCompatibleDC(m_pTarget) || !m_bitmap.CreateCompatibleBitmap(m_pTarget, rect.Width(), rect.Height()))
        AfxThrowResourceException();
    m_oldBitmap = ::SelectObject(m_hDC, m_bitmap.m_hObject);
    SetWindowOrg(rect.left, rect.top);
    // Start from what the target shows, so parts nobody draws stay as they were.
    ::BitBlt(m_hDC, rect.left, rect.top, rect.Width(), rect.Height(), m_pTarget->m_hDC, rect.left, rect.top, SRCCOPY);
}

CMemDC::~CMemDC()
{
    ::BitBlt(m_pTarget->m_hDC, m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), m_hDC, m_rect.left,
             m_rect.top, SRCCOPY);
    ::SelectObject(m_hDC, m_oldBitmap);
}
