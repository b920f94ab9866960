#include "model/projects/ProjectMessages.h"

#include "model/base/Prompts.h"
#include "osal/ProgramText.h"

namespace halmora::model
{
namespace
{
constexpr UINT kProjectMessageOk = 0;
constexpr UINT kCannotOpenNewProjectText = 21240;
} // namespace

void ShowCannotOpenNewProjectMessage()
{
    MessageBoxText(GetProgramText(kCannotOpenNewProjectText, "Could not open new project"), kProjectMessageOk);
}
} // namespace halmora::model
