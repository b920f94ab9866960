#include "formats/DumpFormat.h"

#include "model/base/Prompts.h"
#include "osal/ProgramText.h"

namespace
{
// The three-button question answers 1, 2 (also Escape) or 5: the middle button cancels, so
// that closing the question never picks a format.
int32_t AskTwoForms(const char* text, const char* first, const char* second)
{
    switch (ShowTextDialog(text, first, GetProgramText(21368, "&Cancel"), second, 0, 0, nullptr))
    {
    case 1: return 0;
    case 5: return 1;
    default: return -1;
    }
}
} // namespace

int32_t AskDump8Format()
{
    return AskTwoForms("Dump format of the 8-bit samples:", "&Unsigned", "&Signed");
}

int32_t AskDump16Format()
{
    return AskTwoForms("Dump format of the 16-bit samples:", "&Little-endian (Intel)", "&Big-endian (Motorola)");
}
