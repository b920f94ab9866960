// The interactive back-end of the model's prompts: message boxes through the window layer's
// message box, question dialogs (two to four buttons, the "do not ask again" box) and overwrite
// queries through the program's question dialog, owned by the main frame. Each runs inside a
// modal zone. File dialogs wait for the common dialogs of the class library.
// Thread: the user-interface thread (message boxes of other threads are posted to the main
// frame by the prompts themselves).
#pragma once

#include "model/base/Prompts.h"

namespace halmora::app
{
class InteractivePrompts : public model::PromptBackend
{
public:
    model::PromptAnswer Ask(const model::PromptRequest& request) override;
};

// The file dialog of a prompt (open or save, folder, name, filter): 1 and the chosen path, or 0.
model::PromptAnswer RunFileDialog(const model::PromptRequest& request);

// The program's one interactive back-end.
InteractivePrompts& AppInteractivePrompts();
} // namespace halmora::app
