#include "model/support/FourButtonRequest.h"

#include "model/base/Prompts.h"
#include "model/support/SupportServices.h"
#include "osal/ProgramText.h"
#include "osal/seams/AppServices.h"

int16_t ShowFourButtonRequest(const char* text, UINT captionId1, UINT captionId2, UINT captionId3, UINT captionId4,
                              DWORD flag)
{
    using namespace halmora::model;
    halmora::seams::App().hideSplashWindow();
    Support().releaseMouseCapture();
    if (GetProgramState() & kStateSilent)
        return 1;
    PromptRequest request;
    request.kind = PromptKind::FourButton;
    request.text = text ? text : "";
    const UINT ids[4] = {captionId1, captionId2, captionId3, captionId4};
    for (int i = 0; i < 4; ++i)
    {
        const char* caption = GetProgramText(ids[i], "");
        request.captions[i] = caption ? caption : "";
    }
    request.options = flag;
    // The set-up bit covers the requester's construction, as for the three-button question.
    ChangeProgramState(kStateThreeButtonDialog, 0);
    ChangeProgramState(0, kStateThreeButtonDialog);
    const int32_t result = CurrentPromptBackend()->Ask(request).result;
    return static_cast<int16_t>(result == 1 || result == 2 || result == 5 ? result : 6);
}
