#include "osal/MacroLine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>

namespace
{
TEST(MacroLine, NewRecordIsAllZero)
{
    MacroLine line;
    EXPECT_EQ(line.ln_Succ, nullptr);
    EXPECT_EQ(line.ln_Pred, nullptr);
    EXPECT_EQ(line.ml_Reserved, 0u);
    for (const auto& item : line.ml_Items)
    {
        EXPECT_EQ(item.mi_Kind, MACRO_ITEM_NONE);
        EXPECT_EQ(item.mi_Value | item.mi_Number1 | item.mi_Number2 | item.mi_Flags | item.mi_CommandList, 0);
        EXPECT_EQ(item.mi_Text, nullptr);
    }
    const char zeros[MAX_PATH] = {};
    EXPECT_EQ(std::memcmp(line.ml_MacroFile, zeros, MAX_PATH), 0);
}

TEST(MacroLine, ItemsOwnTheirTextsAndSharesDoNot)
{
    // Texts are released once each (the sanitizer build reports leaks and double releases).
    alignas(MacroLine) unsigned char storage[sizeof(MacroLine)];
    auto* line = new (storage) MacroLine;
    MacroLine neighbour;
    line->ln_Succ = &neighbour;
    std::strcpy(line->ml_MacroFile, "next.macro");
    line->ml_Items[0].mi_Kind = MACRO_ITEM_COMMAND;
    line->ml_Items[0].SetText("first");
    line->ml_Items[0].SetText("replaced");
    line->ml_Items[9].SetText("tenth");
    {
        const MacroItemShare current(line->ml_Items[0]);
        EXPECT_STREQ(*current.mi_Text, "replaced");
        EXPECT_EQ(current.mi_Kind, MACRO_ITEM_COMMAND);
    } // the share releases nothing
    EXPECT_STREQ(*line->ml_Items[0].mi_Text, "replaced");

    line->~MacroLine();
    // Destruction leaves links and file name as they were.
    EXPECT_EQ(line->ln_Succ, &neighbour);
    EXPECT_STREQ(line->ml_MacroFile, "next.macro");
}
} // namespace
