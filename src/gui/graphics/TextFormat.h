// Text formats of skinned controls: a font, a colour, margins and DrawText flags that draw one
// string into a rectangle; a multiple format draws several keyed texts, each with up to four
// formats (one per control state: 0 default, 1 highlighted, 2 pressed, 3 disabled), into one
// rectangle. Also the holder of a dynamically loaded library and the work area of a monitor.
// User-interface thread.
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/gdi/Gdi.h"
#include "platform/kernel/Module.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/wnd/GdiClasses.h"

#include <array>
#include <map>
#include <memory>
#include <string>

class IYQTextFormat
{
public:
    virtual ~IYQTextFormat() = default;
    // Draws the text; the rectangle is shrunk by the margins in place. The height drawn, 0 for
    // a null device context or rectangle.
    virtual int Draw(CDC* dc, const CString* text, RECT* rect) = 0;
    // A new copy, owned by the caller.
    virtual IYQTextFormat* Clone() const = 0;
};

class CYQTextFormat : public IYQTextFormat
{
public:
    static constexpr UINT kDefaultFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;

    CYQTextFormat() = default;
    ~CYQTextFormat() override;
    CYQTextFormat(const CYQTextFormat&) = delete;
    CYQTextFormat& operator=(const CYQTextFormat&) = delete;

    int Draw(CDC* dc, const CString* text, RECT* rect) override;
    IYQTextFormat* Clone() const override;

    void SetColour(COLORREF colour) { m_colour = colour; }
    COLORREF GetColour() const { return m_colour; }
    // A font made already is kept (the description applies to a format not yet drawn).
    void SetLogFont(const LOGFONTA& font) { m_logFont = font; }
    const LOGFONTA& GetLogFont() const { return m_logFont; }
    void SetFormat(UINT format) { m_format = format; }
    UINT GetFormat() const { return m_format; }
    void SetMargins(const RECT& margins) { m_margins = margins; }
    const RECT& GetMargins() const { return m_margins; }
    bool HasFont() const { return m_font != nullptr; }

private:
    void MakeFont();

    LOGFONTA m_logFont{};
    COLORREF m_colour = 0;
    RECT m_margins{};
    UINT m_format = kDefaultFormat;
    std::unique_ptr<CFont> m_font;
};

class IYQMultipleTextFormat
{
public:
    virtual ~IYQMultipleTextFormat() = default;
    virtual bool SetFormat(unsigned key, int index, IYQTextFormat* format) = 0;
    virtual bool SetText(unsigned key, const char* text) = 0;
    virtual bool Draw(CDC* dc, RECT* rect, int index) = 0;
    virtual IYQMultipleTextFormat* Clone() const = 0;
};

class CYQMultipleTextFormat : public IYQMultipleTextFormat
{
public:
    static constexpr int kStates = 4;

    CYQMultipleTextFormat() = default;
    ~CYQMultipleTextFormat() override = default;
    CYQMultipleTextFormat(const CYQMultipleTextFormat&) = delete;
    CYQMultipleTextFormat& operator=(const CYQMultipleTextFormat&) = delete;

    // Takes ownership; a format already at (key, index) is destroyed. False for a null format
    // or an index outside 0..3 (the format is then destroyed, so ownership never leaks).
    bool SetFormat(unsigned key, int index, IYQTextFormat* format) override;
    bool SetText(unsigned key, const char* text) override;
    // Every entry in ascending key order, with its format for the state or else its default
    // one, into its own copy of the rectangle.
    bool Draw(CDC* dc, RECT* rect, int index) override;
    IYQMultipleTextFormat* Clone() const override;

    const IYQTextFormat* GetFormat(unsigned key, int index) const;
    CString GetText(unsigned key) const;
    size_t GetEntryCount() const { return m_entries.size(); }

private:
    struct Entry
    {
        CString text;
        std::array<std::unique_ptr<IYQTextFormat>, kStates> formats;
    };
    std::map<unsigned, Entry> m_entries;
};

// Holds a dynamically loaded library from construction to destruction.
class CYQDLL
{
public:
    explicit CYQDLL(const char* fileName);
    virtual ~CYQDLL();
    CYQDLL(const CYQDLL&) = delete;
    CYQDLL& operator=(const CYQDLL&) = delete;

    // Null when the library or the function is missing.
    FARPROC GetProcAddress(const char* name) const;
    bool IsLoaded() const { return m_module != nullptr; }

private:
    std::string m_name;
    HMODULE m_module = nullptr;
};

// The work area (without the desktop's panels) of the monitor nearest to the rectangle.
void GetMonitorWorkArea(RECT* out, const RECT* rect);
