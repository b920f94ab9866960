// Routines of the data model's foundations whose owners are not built yet. Each logs once and
// returns the neutral value its callers rely on.
#include "model/base/Prompts.h"
#include "platform/base/Pending.h"

// The interactive dialogs of the user interface: until they exist every prompt is answered as
// in a silent run.
halmora::model::PromptBackend* halmora::model::InteractivePromptBackend()
{
    HALMORA_PENDING("InteractivePromptBackend");
    static SilentPromptBackend backend;
    return &backend;
}
