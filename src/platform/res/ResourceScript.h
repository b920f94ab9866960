// Dialog templates, menus and accelerator tables in a text format of our own that reads like
// a resource script, loaded by id or name.
//
//     #define IDC_EDIT 506                         ids by name, shared by every script
//     114 DIALOGEX 0, 0, 292, 153                  x, y, width, height in dialog units
//     STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
//     EXSTYLE WS_EX_CONTROLPARENT                  (optional)
//     CAPTION "Playback"                           (optional)
//     FONT 8, "MS Shell Dlg", 400, 0, 1            points, face [, weight, italic, charset]
//     MENU 128                                     (optional) CLASS "name" (optional)
//     BEGIN
//         CONTROL "&Name:", IDC_STATIC, "Static", SS_LEFT, 7, 9, 40, 8
//         CONTROL "", IDC_EDIT, "Edit", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 50, 7, 100, 12, WS_EX_CLIENTEDGE
//     END
//
//     128 MENU
//     BEGIN
//         POPUP "&File"
//         BEGIN
//             MENUITEM "&Open...\tCtrl+O", 57601
//             MENUITEM SEPARATOR
//             MENUITEM "E&xit", 57665, GRAYED      options: CHECKED GRAYED INACTIVE MENUBREAK MENUBARBREAK HELP
//         END
//     END
//
//     128 ACCELERATORS
//     BEGIN
//         "O", 57601, VIRTKEY, CONTROL             key: "c" (a character), "^C" (Ctrl+C), a number or VK_ name
//         VK_F1, 57670, VIRTKEY                    types ASCII (default) or VIRTKEY; options ALT SHIFT CONTROL NOINVERT
//     END
//
// A CONTROL gets WS_CHILD | WS_VISIBLE unless "NOT WS_VISIBLE" says otherwise; "NOT x" clears
// bits in any style. Numbers are decimal or 0x hexadecimal; texts are in double quotes with ""
// for a quote and \n \t \\ escapes; comments are // and /* */. A resource name that is not a
// number or a #define'd id is a text name (compared ignoring case). Style and key names are
// registered by the stand-ins that define them (AddSymbolNames); IDC_STATIC is -1.
#pragma once

#include "platform/base/WinTypes.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace halmora::res
{
// A resource's name: a number, or a text.
struct ResourceName
{
    UINT id = 0;
    std::string text; // upper case; empty for a number

    // A pointer below 0x10000 is a number (MAKEINTRESOURCE), "#123" names 123, else a text
    // (a #define'd text means its id).
    static ResourceName From(LPCSTR nameOrId);
    bool operator==(const ResourceName&) const = default;
    std::string ToString() const;
};

struct SymbolName
{
    const char* name;
    DWORD value;
};
// Adds names for the scripts' expressions. The same name with the same value again is fine;
// with another value it is reported by the next parse.
void AddSymbolNames(const SymbolName* names, size_t count);

struct DialogItemTemplate
{
    std::string text;    // the control's text
    UINT textId = 0;     // a resource number given instead of a text (an icon or bitmap)
    int id = 0;
    std::string className;
    DWORD style = 0;
    DWORD exStyle = 0;
    DWORD helpId = 0;
    short x = 0, y = 0, cx = 0, cy = 0; // dialog units
};

struct DialogTemplate
{
    ResourceName name;
    DWORD style = 0;
    DWORD exStyle = 0;
    DWORD helpId = 0;
    short x = 0, y = 0, cx = 0, cy = 0; // dialog units
    std::string caption;
    std::string menu;      // a menu's name as written ("" for none)
    std::string className; // "" for the dialog class
    bool hasFont = false;
    WORD pointSize = 0;
    WORD weight = 400;
    bool italic = false;
    BYTE charset = 1;
    std::string face;
    std::vector<DialogItemTemplate> items;
    std::string origin; // file and line, for messages
};

struct MenuItemTemplate
{
    std::string text;
    UINT id = 0;
    bool popup = false;
    bool separator = false;
    bool checked = false;
    bool grayed = false;
    bool inactive = false;
    bool menuBreak = false;
    bool menuBarBreak = false;
    bool help = false;
    std::vector<MenuItemTemplate> children; // a popup's items
};

struct MenuTemplate
{
    ResourceName name;
    std::vector<MenuItemTemplate> items;
};

struct AcceleratorTemplateEntry
{
    WORD key = 0; // a virtual key, or a character
    WORD command = 0;
    bool virtKey = false;
    bool shift = false;
    bool control = false;
    bool alt = false;
    bool noInvert = false;
};

struct AcceleratorTemplate
{
    ResourceName name;
    std::vector<AcceleratorTemplateEntry> entries;
};

class ResourceScripts
{
public:
    // Reads every file with the extension in the folder (sorted by name). A folder that does
    // not exist is no error.
    bool LoadFolder(const std::string& folder, const std::string& extension);
    // Parses one script; `origin` names it in error reports. A resource or id given twice is
    // reported and the first one kept.
    void LoadText(std::string_view text, const std::string& origin);
    // Several scripts read as one: ids #define'd in any of them serve all (text, origin).
    void LoadTexts(const std::vector<std::pair<std::string, std::string>>& files);

    const DialogTemplate* FindDialog(const ResourceName& name) const;
    const MenuTemplate* FindMenu(const ResourceName& name) const;
    const AcceleratorTemplate* FindAccelerators(const ResourceName& name) const;
    // An id #define'd by a script.
    std::optional<DWORD> Symbol(std::string_view name) const;
    const std::vector<DialogTemplate>& Dialogs() const { return dialogs_; }
    const std::vector<std::string>& errors() const { return errors_; }

private:
    ResourceName Resolved(const ResourceName& name) const;
    friend class ScriptParser;
    friend const ResourceScripts& ProgramResources();
    std::vector<DialogTemplate> dialogs_;
    std::vector<MenuTemplate> menus_;
    std::vector<AcceleratorTemplate> accelerators_;
    std::unordered_map<std::string, DWORD> defines_;
    std::unordered_map<std::string, std::string> defineOrigins_;
    std::vector<std::string> errors_;
};

// The program's scripts: resources/dialogs/*.dlg and resources/menus/*.menu (ResourceDir()),
// read on first use and again when names were added since (earlier results stay valid for the
// process's life). Errors are written to stderr once per read. Any thread.
const ResourceScripts& ProgramResources();
// An id the scripts #define ("IDC_EDIT" gives 506), for code that binds controls by name.
std::optional<UINT> ResourceIdByName(const char* name);
} // namespace halmora::res
