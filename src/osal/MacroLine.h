// The record of one line of a macro: up to ten items (commands with their arguments, waits,
// the call of another macro file, help), kept in the macro's exec-style line list.
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/mfc/CString.h"

#include <cstdint>

// Item kinds; 0 is no item and ends the line.
constexpr int32_t MACRO_ITEM_NONE = 0;
constexpr int32_t MACRO_ITEM_COMMAND = 0x20000;
constexpr int32_t MACRO_ITEM_WAIT = 0x20001;
constexpr int32_t MACRO_ITEM_WAIT00 = 0x20002;
constexpr int32_t MACRO_ITEM_RUN = 0x20003;
constexpr int32_t MACRO_ITEM_HELP = 0x20004;
constexpr int32_t MACRO_ITEM_RECORD = 0x20005;
constexpr int32_t MACRO_ITEM_GROUP_40 = 0x20040;
constexpr int32_t MACRO_ITEM_GROUP_100 = 0x20100;
constexpr int32_t MACRO_ITEM_GROUP_200 = 0x20200;
constexpr int32_t MACRO_ITEM_GROUP_300 = 0x20300;

// Item flags.
constexpr int32_t MACRO_FLAG_ON = 1;
constexpr int32_t MACRO_FLAG_OFF = 2;
constexpr int32_t MACRO_FLAG_NUMBERS = 4;

// Command lists.
constexpr int32_t MACRO_LIST_MAIN = 0;
constexpr int32_t MACRO_LIST_CFEDITOR = 0x56;
constexpr int32_t MACRO_LIST_MIDIEDITOR = 0x5B;

constexpr int MACRO_ITEMS_PER_LINE = 10;

// One item. It owns its argument text (a heap string): only its destruction releases it, so
// an item is not copied; a copy kept while a command runs is a MacroItemShare.
struct MacroItem
{
    int32_t mi_Kind = 0;
    int32_t mi_Value = 0;       // command number, wait time in ms, "wait00"/"help" number, -1 for "run"
    int32_t mi_Number1 = 0;     // first number of an argument "n:m"
    int32_t mi_Number2 = 0;     // second number of that argument
    int32_t mi_Flags = 0;
    int32_t mi_CommandList = 0;
    CString* mi_Text = nullptr; // argument text, owned

    MacroItem() = default;
    MacroItem(const MacroItem&) = delete;
    MacroItem& operator=(const MacroItem&) = delete;
    ~MacroItem();
    // Gives the item a text of its own (replacing an earlier one); null clears it.
    void SetText(const char* text);
};

// A copy of an item's fields that shares the text and does not own it.
struct MacroItemShare
{
    int32_t mi_Kind = 0;
    int32_t mi_Value = 0;
    int32_t mi_Number1 = 0;
    int32_t mi_Number2 = 0;
    int32_t mi_Flags = 0;
    int32_t mi_CommandList = 0;
    const CString* mi_Text = nullptr;

    MacroItemShare() = default;
    explicit MacroItemShare(const MacroItem& item);
};

struct MacroLine
{
    MacroLine* ln_Succ = nullptr;
    MacroLine* ln_Pred = nullptr;
    uint64_t ml_Reserved = 0;
    MacroItem ml_Items[MACRO_ITEMS_PER_LINE];
    char ml_MacroFile[MAX_PATH] = {}; // the file of the line's first "run" item; empty for none

    MacroLine() = default;
    MacroLine(const MacroLine&) = delete;
    MacroLine& operator=(const MacroLine&) = delete;
    // Destroys the items (tenth to first); links and file name stay as they are, so a record
    // in a list is removed from it first.
    ~MacroLine() = default;
};
