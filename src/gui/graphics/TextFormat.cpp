#include "gui/graphics/TextFormat.h"

#include "gui/core/CoreServices.h"

#include "platform/kernel/Module.h"
#include "platform/win/WinMetrics.h"
#include "platform/win/WinUser.h"

CYQTextFormat::~CYQTextFormat() = default;

void CYQTextFormat::MakeFont()
{
    LOGFONTA font = m_logFont;
    halmora::gui::ControlClasses().adaptFontToUiLanguage(&font);
    auto made = std::make_unique<CFont>();
    if (made->CreateFontIndirect(&font))
        m_font = std::move(made);
}

int CYQTextFormat::Draw(CDC* dc, const CString* text, RECT* rect)
{
    if (!dc || !rect)
        return 0;
    rect->left += m_margins.left;
    rect->top += m_margins.top;
    rect->right -= m_margins.right;
    rect->bottom -= m_margins.bottom;
    if (!m_font)
        MakeFont();
    CFont* oldFont = m_font ? dc->SelectObject(m_font.get()) : nullptr;
    const COLORREF oldColour = dc->SetTextColor(m_colour);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const int height = dc->DrawText(text ? *text : CString(), rect, m_format);
    dc->SetBkMode(oldMode);
    dc->SetTextColor(oldColour);
    if (oldFont)
        dc->SelectObject(oldFont);
    return height;
}

IYQTextFormat* CYQTextFormat::Clone() const
{
    auto* copy = new CYQTextFormat();
    copy->m_logFont = m_logFont;
    copy->m_colour = m_colour;
    copy->m_margins = m_margins;
    copy->m_format = m_format;
    if (m_font)
        copy->MakeFont();
    return copy;
}

bool CYQMultipleTextFormat::SetFormat(unsigned key, int index, IYQTextFormat* format)
{
    std::unique_ptr<IYQTextFormat> owned(format);
    if (!owned || index < 0 || index >= kStates)
        return false;
    m_entries[key].formats[static_cast<size_t>(index)] = std::move(owned);
    return true;
}

bool CYQMultipleTextFormat::SetText(unsigned key, const char* text)
{
    if (!text)
        return false;
    m_entries[key].text = text;
    return true;
}

bool CYQMultipleTextFormat::Draw(CDC* dc, RECT* rect, int index)
{
    if (!dc || !rect)
        return false;
    for (auto& [key, entry] : m_entries)
    {
        IYQTextFormat* format = (index >= 0 && index < kStates) ? entry.formats[static_cast<size_t>(index)].get()
                                                                : nullptr;
        if (!format)
            format = entry.formats[0].get();
        if (!format)
            continue;
        RECT own = *rect;
        format->Draw(dc, &entry.text, &own);
    }
    return true;
}

IYQMultipleTextFormat* CYQMultipleTextFormat::Clone() const
{
    auto* copy = new CYQMultipleTextFormat();
    for (const auto& [key, entry] : m_entries)
    {
        Entry& e = copy->m_entries[key];
        e.text = entry.text;
        for (size_t i = 0; i < entry.formats.size(); ++i)
            if (entry.formats[i])
                e.formats[i].reset(entry.formats[i]->Clone());
    }
    return copy;
}

const IYQTextFormat* CYQMultipleTextFormat::GetFormat(unsigned key, int index) const
{
    auto it = m_entries.find(key);
    if (it == m_entries.end() || index < 0 || index >= kStates)
        return nullptr;
    return it->second.formats[static_cast<size_t>(index)].get();
}

CString CYQMultipleTextFormat::GetText(unsigned key) const
{
    auto it = m_entries.find(key);
    return it == m_entries.end() ? CString() : it->second.text;
}

CYQDLL::CYQDLL(const char* fileName) : m_name(fileName ? fileName : "")
{
    if (!m_name.empty())
        m_module = LoadLibraryA(m_name.c_str());
}

CYQDLL::~CYQDLL()
{
    if (m_module)
        FreeLibrary(m_module);
}

FARPROC CYQDLL::GetProcAddress(const char* name) const
{
    return (m_module && name) ? ::GetProcAddress(m_module, name) : nullptr;
}

void GetMonitorWorkArea(RECT* out, const RECT* rect)
{
    if (!out)
        return;
    MONITORINFO info{};
    info.cbSize = sizeof info;
    HMONITOR monitor = rect ? MonitorFromRect(rect, MONITOR_DEFAULTTONEAREST) : nullptr;
    if (monitor && GetMonitorInfo(monitor, &info))
        *out = info.rcWork;
    else
        SystemParametersInfoA(SPI_GETWORKAREA, 0, out, 0);
}
