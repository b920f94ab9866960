// Routines of the data model's foundations whose owners are not built yet. Each logs once and
// returns the neutral value its callers rely on.
#include "model/base/Prompts.h"
#include "platform/base/Pending.h"

// The interactive dialogs of the user interface in a program without them (the application
// installs its own): every prompt is answered as in a silent run.
halmora::model::PromptBackend* halmora::model::PendingInteractivePromptBackend()
{
    HALMORA_PENDING("InteractivePromptBackend");
    static SilentPromptBackend backend;
    return &backend;
}
