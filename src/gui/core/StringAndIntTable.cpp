#include "gui/core/StringAndIntTable.h"

#include "gui/core/OptionNameVocabulary.h"
#include "platform/msg/MessageQueue.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace
{
using Entry = CYQStringAndIntTable::Entry;

// Win32 names that only the lookup table holds, with the values of the Windows headers.
const Entry kLookupOnlyNames[] = {
    {"SRCCOPY", 0x00CC0020},
    {"ANTIALIASED_QUALITY", 4},
    {"DEFAULT_QUALITY", 0},
    {"DRAFT_QUALITY", 1},
    {"NONANTIALIASED_QUALITY", 3},
    {"PROOF_QUALITY", 2},
    {"CLEARTYPE_QUALITY", 5},
    {"CLEARTYPE_NATURAL_QUALITY", 6},
    {"DEFAULT_PITCH", 0},
    {"FIXED_PITCH", 1},
    {"VARIABLE_PITCH", 2},
    {"FF_DECORATIVE", 0x50},
    {"FF_DONTCARE", 0},
    {"FF_MODERN", 0x30},
    {"FF_ROMAN", 0x10},
    {"FF_SCRIPT", 0x40},
    {"FF_SWISS", 0x20},
    {"DT_BOTTOM", 0x8},
    {"DT_CENTER", 0x1},
    {"DT_END_ELLIPSIS", 0x8000},
    {"DT_PATH_ELLIPSIS", 0x4000},
    {"DT_WORD_ELLIPSIS", 0x40000},
    {"DT_EXPANDTABS", 0x40},
    {"DT_LEFT", 0},
    {"DT_NOCLIP", 0x100},
    {"DT_NOPREFIX", 0x800},
    {"DT_RIGHT", 0x2},
    {"DT_SINGLELINE", 0x20},
    {"DT_TOP", 0},
    {"DT_VCENTER", 0x4},
    {"DT_WORDBREAK", 0x10},
    {"TPM_LEFTALIGN", 0},
    {"TPM_RIGHTALIGN", 0x8},
    {"TPM_CENTERALIGN", 0x4},
    {"TPM_LEFTBUTTON", 0},
    {"TPM_NONOTIFY", 0x80},
    {"TPM_RETURNCMD", 0x100},
    {"WS_EX_ACCEPTFILES", 0x10},
    {"WS_EX_APPWINDOW", 0x40000},
    {"WS_EX_CLIENTEDGE", 0x200},
    {"WS_EX_CONTEXTHELP", 0x400},
    {"WS_EX_CONTROLPARENT", 0x10000},
    {"WS_EX_DLGMODALFRAME", 0x1},
    {"WS_EX_LEFT", 0},
    {"WS_EX_LEFTSCROLLBAR", 0x4000},
    {"WS_EX_LTRREADING", 0},
    {"WS_EX_MDICHILD", 0x40},
    {"WS_EX_OVERLAPPEDWINDOW", 0x300},
    {"WS_EX_PALETTEWINDOW", 0x188},
    {"WS_EX_RIGHT", 0x1000},
    {"WS_EX_RIGHTSCROLLBAR", 0},
    {"WS_EX_RTLREADING", 0x2000},
    {"WS_EX_STATICEDGE", 0x20000},
    {"WS_EX_TOOLWINDOW", 0x80},
    {"WS_EX_TOPMOST", 0x8},
    {"WS_EX_TRANSPARENT", 0x20},
    {"WS_EX_WINDOWEDGE", 0x100},
    {"WS_EX_NOPARENTNOTIFY", 0x4},
    {"0", 0},
};

// The order of the extended-style text.
const char* const kExStyleOrder[] = {
    "WS_EX_ACCEPTFILES",   "WS_EX_CLIENTEDGE",      "WS_EX_CONTEXTHELP",   "WS_EX_CONTROLPARENT",
    "WS_EX_DLGMODALFRAME", "WS_EX_LEFTSCROLLBAR",   "WS_EX_MDICHILD",      "WS_EX_NOPARENTNOTIFY",
    "WS_EX_OVERLAPPEDWINDOW", "WS_EX_PALETTEWINDOW", "WS_EX_RIGHT",        "WS_EX_RTLREADING",
    "WS_EX_STATICEDGE",    "WS_EX_TOOLWINDOW",      "WS_EX_TOPMOST",       "WS_EX_TRANSPARENT",
    "WS_EX_WINDOWEDGE",
};

int32_t LookupOnlyValue(const char* name)
{
    for (const Entry& e : kLookupOnlyNames)
        if (e.name == name)
            return e.value;
    return 0;
}

std::vector<Entry> Styles(std::initializer_list<Entry> entries)
{
    return std::vector<Entry>(entries);
}

int CompareBytes(const std::string& a, const char* b)
{
    return std::strcmp(a.c_str(), b); // glibc compares as unsigned bytes
}
} // namespace

namespace halmora::gui
{
bool ParseOptionNameVocabulary(const char* text, std::vector<OptionNameGroup>& out)
{
    out.clear();
    // Join continuation lines, then read one group per line.
    std::vector<std::string> lines;
    std::istringstream in(text ? text : "");
    for (std::string line; std::getline(in, line);)
    {
        if (line.empty())
            continue;
        if (line[0] == ' ' && !lines.empty())
            lines.back() += " " + line.substr(line.find_first_not_of(' '));
        else
            lines.push_back(line);
    }
    auto number = [](const std::string& s, int64_t& v) {
        char* end = nullptr;
        v = std::strtoll(s.c_str(), &end, 0);
        return !s.empty() && end && *end == '\0';
    };
    auto split = [](const std::string& s, const std::string& sep) {
        std::vector<std::string> parts;
        size_t at = 0;
        for (size_t next; (next = s.find(sep, at)) != std::string::npos; at = next + sep.size())
            parts.push_back(s.substr(at, next - at));
        parts.push_back(s.substr(at));
        return parts;
    };
    for (const std::string& line : lines)
    {
        const size_t colon = line.find(": ");
        if (colon == std::string::npos)
            return false;
        OptionNameGroup group;
        group.title = line.substr(0, colon);
        for (const std::string& segment : split(line.substr(colon + 2), "; "))
        {
            const bool bits = segment.rfind("bits from ", 0) == 0;
            const bool counting = segment.rfind("counting from ", 0) == 0;
            if (bits || counting)
            {
                const size_t start = bits ? 10 : 14;
                const size_t end = segment.find(": ", start);
                int64_t v = 0;
                if (end == std::string::npos || !number(segment.substr(start, end - start), v))
                    return false;
                for (const std::string& item : split(segment.substr(end + 2), ", "))
                {
                    for (const std::string& alias : split(item, " = "))
                        group.names.push_back({alias, static_cast<int32_t>(static_cast<uint32_t>(v))});
                    v = bits ? v * 2 : v + 1;
                }
                continue;
            }
            const size_t space = segment.rfind(' ');
            int64_t v = 0;
            if (space == std::string::npos || !number(segment.substr(space + 1), v))
                return false;
            for (const std::string& alias : split(segment.substr(0, space), " = "))
                group.names.push_back({alias, static_cast<int32_t>(static_cast<uint32_t>(v))});
        }
        out.push_back(std::move(group));
    }
    return true;
}
} // namespace halmora::gui

CYQStringAndIntTable::CYQStringAndIntTable()
{
    std::vector<halmora::gui::OptionNameGroup> groups;
    halmora::gui::ParseOptionNameVocabulary(halmora::gui::kOptionNameVocabulary, groups);
    for (const auto& group : groups)
        for (const auto& n : group.names)
            m_lookup.push_back({n.name, n.value});
    m_lookup.insert(m_lookup.end(), std::begin(kLookupOnlyNames), std::end(kLookupOnlyNames));

    m_styleTables.push_back({nullptr, 0, 0,
                             Styles({{"WS_POPUP", static_cast<int32_t>(0x80000000u)},
                                     {"WS_CHILD", 0x40000000},
                                     {"WS_MINIMIZE", 0x20000000},
                                     {"WS_VISIBLE", 0x10000000},
                                     {"WS_DISABLED", 0x08000000},
                                     {"WS_CLIPSIBLINGS", 0x04000000},
                                     {"WS_CLIPCHILDREN", 0x02000000},
                                     {"WS_MAXIMIZE", 0x01000000},
                                     {"WS_BORDER", 0x00800000},
                                     {"WS_DLGFRAME", 0x00400000},
                                     {"WS_VSCROLL", 0x00200000},
                                     {"WS_HSCROLL", 0x00100000},
                                     {"WS_SYSMENU", 0x00080000},
                                     {"WS_THICKFRAME", 0x00040000},
                                     {"WS_GROUP", 0x00020000},
                                     {"WS_TABSTOP", 0x00010000}})});
    m_styleTables.push_back({"Button", 0xF, 10,
                             Styles({{"BS_DEFPUSHBUTTON", 0x1},   {"BS_CHECKBOX", 0x2},
                                     {"BS_AUTOCHECKBOX", 0x3},    {"BS_RADIOBUTTON", 0x4},
                                     {"BS_3STATE", 0x5},          {"BS_AUTO3STATE", 0x6},
                                     {"BS_GROUPBOX", 0x7},        {"BS_USERBUTTON", 0x8},
                                     {"BS_AUTORADIOBUTTON", 0x9}, {"BS_OWNERDRAW", 0xB},
                                     {"BS_LEFTTEXT", 0x20},       {"BS_ICON", 0x40},
                                     {"BS_BITMAP", 0x80},         {"BS_LEFT", 0x100},
                                     {"BS_RIGHT", 0x200},         {"BS_CENTER", 0x300},
                                     {"BS_TOP", 0x400},           {"BS_BOTTOM", 0x800},
                                     {"BS_VCENTER", 0xC00},       {"BS_PUSHLIKE", 0x1000},
                                     {"BS_MULTILINE", 0x2000},    {"BS_NOTIFY", 0x4000},
                                     {"BS_FLAT", 0x8000}})});
    m_styleTables.push_back({"Static", 0x1F, 19,
                             Styles({{"SS_CENTER", 0x1},         {"SS_RIGHT", 0x2},
                                     {"SS_ICON", 0x3},           {"SS_BLACKRECT", 0x4},
                                     {"SS_GRAYRECT", 0x5},       {"SS_WHITERECT", 0x6},
                                     {"SS_BLACKFRAME", 0x7},     {"SS_GRAYFRAME", 0x8},
                                     {"SS_WHITEFRAME", 0x9},     {"SS_USERITEM", 0xA},
                                     {"SS_SIMPLE", 0xB},         {"SS_LEFTNOWORDWRAP", 0xC},
                                     {"SS_OWNERDRAW", 0xD},      {"SS_BITMAP", 0xE},
                                     {"SS_ENHMETAFILE", 0xF},    {"SS_ETCHEDHORZ", 0x10},
                                     {"SS_ETCHEDVERT", 0x11},    {"SS_ETCHEDFRAME", 0x12},
                                     {"SS_TYPEMASK", 0x1F},      {"SS_NOPREFIX", 0x80},
                                     {"SS_NOTIFY", 0x100},       {"SS_CENTERIMAGE", 0x200},
                                     {"SS_RIGHTJUST", 0x400},    {"SS_REALSIZEIMAGE", 0x800},
                                     {"SS_SUNKEN", 0x1000},      {"SS_ENDELLIPSIS", 0x4000},
                                     {"SS_PATHELLIPSIS", 0x8000}, {"SS_WORDELLIPSIS", 0xC000},
                                     {"SS_ELLIPSISMASK", 0xC000}})});
    m_styleTables.push_back({"Edit", 0, 0,
                             Styles({{"ES_CENTER", 0x1},       {"ES_RIGHT", 0x2},       {"ES_MULTILINE", 0x4},
                                     {"ES_UPPERCASE", 0x8},    {"ES_LOWERCASE", 0x10},  {"ES_PASSWORD", 0x20},
                                     {"ES_AUTOVSCROLL", 0x40}, {"ES_AUTOHSCROLL", 0x80}, {"ES_NOHIDESEL", 0x100},
                                     {"ES_OEMCONVERT", 0x400}, {"ES_READONLY", 0x800},  {"ES_WANTRETURN", 0x1000},
                                     {"ES_NUMBER", 0x2000}})});
    m_styleTables.push_back({"ComboBox", 0x3, 3,
                             Styles({{"CBS_SIMPLE", 0x1},             {"CBS_DROPDOWN", 0x2},
                                     {"CBS_DROPDOWNLIST", 0x3},       {"CBS_OWNERDRAWFIXED", 0x10},
                                     {"CBS_OWNERDRAWVARIABLE", 0x20}, {"CBS_AUTOHSCROLL", 0x40},
                                     {"CBS_OEMCONVERT", 0x80},        {"CBS_SORT", 0x100},
                                     {"CBS_HASSTRINGS", 0x200},       {"CBS_NOINTEGRALHEIGHT", 0x400},
                                     {"CBS_DISABLENOSCROLL", 0x800},  {"CBS_UPPERCASE", 0x2000},
                                     {"CBS_LOWERCASE", 0x4000}})});
    m_styleTables.push_back({"ListBox", 0, 0,
                             Styles({{"LBS_NOTIFY", 0x1},
                                     {"LBS_SORT", 0x2},
                                     {"LBS_NOREDRAW", 0x4},
                                     {"LBS_MULTIPLESEL", 0x8},
                                     {"LBS_OWNERDRAWFIXED", 0x10},
                                     {"LBS_OWNERDRAWVARIABLE", 0x20},
                                     {"LBS_HASSTRINGS", 0x40},
                                     {"LBS_USETABSTOPS", 0x80},
                                     {"LBS_NOINTEGRALHEIGHT", 0x100},
                                     {"LBS_MULTICOLUMN", 0x200},
                                     {"LBS_WANTKEYBOARDINPUT", 0x400},
                                     {"LBS_EXTENDEDSEL", 0x800},
                                     {"LBS_DISABLENOSCROLL", 0x1000},
                                     {"LBS_NODATA", 0x2000}})});
    m_styleTables.push_back({"ScrollBar", 0, 0,
                             Styles({{"SBS_HORZ", 0x0},
                                     {"SBS_VERT", 0x1},
                                     {"SBS_TOPALIGN", 0x2},
                                     {"SBS_LEFTALIGN", 0x2},
                                     {"SBS_BOTTOMALIGN", 0x4},
                                     {"SBS_RIGHTALIGN", 0x4},
                                     {"SBS_SIZEBOXTOPLEFTALIGN", 0x2},
                                     {"SBS_SIZEBOXBOTTOMRIGHTALIGN", 0x4},
                                     {"SBS_SIZEBOX", 0x8}})});
    for (const StyleTable& table : m_styleTables)
        m_lookup.insert(m_lookup.end(), table.entries.begin(), table.entries.end());
    std::sort(m_lookup.begin(), m_lookup.end(),
              [](const Entry& a, const Entry& b) { return CompareBytes(a.name, b.name.c_str()) < 0; });
}

CYQStringAndIntTable::~CYQStringAndIntTable() = default;

int32_t CYQStringAndIntTable::ValueOfName(const char* name) const
{
    if (!name)
        return -1;
    auto it = std::lower_bound(m_lookup.begin(), m_lookup.end(), name,
                               [](const Entry& e, const char* n) { return CompareBytes(e.name, n) < 0; });
    if (it == m_lookup.end() || it->name != name)
        return -1;
    return it->value;
}

bool CYQStringAndIntTable::ParseNameText(const char* text, int32_t* value) const
{
    if (!text || !*text || !value)
        return false;
    std::string token;
    size_t i = 0;
    for (; i < 512 && text[i]; ++i)
    {
        const char c = text[i];
        if (c == ' ')
            continue;
        if (c != '|')
        {
            token += c;
            continue;
        }
        const int32_t v = ValueOfName(token.c_str());
        if (v != -1)
            *value |= v;
        token.clear();
    }
    // A token still open after the 512th character is not looked up.
    if (!text[i])
    {
        const int32_t v = ValueOfName(token.c_str());
        if (v != -1)
            *value |= v;
    }
    return true;
}

bool CYQStringAndIntTable::ParseNameText16(const char* text, uint16_t* value) const
{
    if (!value)
        return false;
    int32_t wide = *value;
    const bool ok = ParseNameText(text, &wide);
    *value = static_cast<uint16_t>(wide & 0xFFFF);
    return ok;
}

void CYQStringAndIntTable::AppendClassStyles(const StyleTable& table, DWORD style, std::string& out)
{
    auto append = [&](const std::string& name) {
        if (!out.empty())
            out += " | ";
        out += name;
    };
    size_t i = 0;
    const auto typeField = static_cast<int32_t>(style & table.typeMask);
    for (; i < static_cast<size_t>(table.typeEntries); ++i)
        if (table.entries[i].value == typeField)
        {
            append(table.entries[i].name);
            break;
        }
    for (i = static_cast<size_t>(table.typeEntries); i < table.entries.size(); ++i)
    {
        const auto bits = static_cast<DWORD>(table.entries[i].value);
        if ((style & bits) == bits)
            append(table.entries[i].name);
    }
}

bool CYQStringAndIntTable::StyleToText(DWORD style, CString* text, HWND window) const
{
    if (!text)
        return false;
    std::string windowPart;
    AppendClassStyles(m_styleTables[0], style, windowPart);
    std::string classPart;
    if (window)
    {
        char className[513] = {};
        GetClassNameA(window, className, 512);
        for (size_t t = 1; t < m_styleTables.size(); ++t)
            if (std::strcmp(className, m_styleTables[t].className) == 0)
                AppendClassStyles(m_styleTables[t], style, classPart);
    }
    *text += windowPart.c_str();
    if (text->IsEmpty())
        *text = classPart.c_str();
    else if (!classPart.empty())
        *text += (" | " + classPart).c_str();
    return true;
}

bool CYQStringAndIntTable::ExStyleToText(DWORD exStyle, CString* text) const
{
    if (!text)
        return false;
    std::string out;
    for (const char* name : kExStyleOrder)
    {
        const auto bits = static_cast<DWORD>(LookupOnlyValue(name));
        if ((exStyle & bits) == bits)
            out += out.empty() ? name : std::string(" | ") + name;
    }
    *text += out.c_str();
    return true;
}
