// The option-name table: turns the names that skin, template and layout files give for styles,
// options and flags ("WS_CHILD | WS_VISIBLE") into numbers, and window styles back into such
// texts for the dialog designer's writer.
//
// One instance serves the process (the library's utility object makes it, see
// GuiUtils.h); it does not change after construction, so any thread may read it while it lives.
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/mfc/CString.h"

#include <cstdint>
#include <string>
#include <vector>

class CYQStringAndIntTable
{
public:
    struct Entry
    {
        std::string name;
        int32_t value = 0;
    };

    CYQStringAndIntTable();
    virtual ~CYQStringAndIntTable();

    // The value of a name, or -1 when absent. Names match exactly (case matters).
    int32_t ValueOfName(const char* name) const;
    // ORs the values of the names in `text` ("|" between names, spaces ignored) into `value`.
    // Names that are not known add nothing; only the first 512 characters are read. False for
    // an empty text or a missing `value`.
    bool ParseNameText(const char* text, int32_t* value) const;
    // The same into a 16-bit value (bits above 16 are lost).
    bool ParseNameText16(const char* text, uint16_t* value) const;
    // Appends the names of a window style; with a window, its class ("Button", "Static", ...)
    // adds the names of the class's own styles. False only for a missing `text`.
    bool StyleToText(DWORD style, CString* text, HWND window = nullptr) const;
    // Appends the names of an extended window style.
    bool ExStyleToText(DWORD exStyle, CString* text) const;

    // The sorted lookup table.
    const std::vector<Entry>& GetEntries() const { return m_lookup; }

private:
    // The class-specific style tables, in their fixed order.
    struct StyleTable
    {
        const char* className; // null for the window styles
        uint32_t typeMask;     // 0: no type entries
        int32_t typeEntries;   // the first n entries are types matched by equality
        std::vector<Entry> entries;
    };
    // Appends the class part of a style: the first matching type name, then every flag whose
    // bits are all set.
    static void AppendClassStyles(const StyleTable& table, DWORD style, std::string& out);

    std::vector<Entry> m_lookup;
    std::vector<StyleTable> m_styleTables; // [0] window styles, then the six classes
};
