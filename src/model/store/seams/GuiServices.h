// What the data model and the engine ask of the control library: the user-interface language, the
// skin's metrics and the engine's modal dialogs. Installed at start-up (app/EngineWiring); pending stand-ins until then.
#pragma once

#include "platform/base/ServiceTable.h"
#include "platform/base/WinTypes.h"

#include <cstdint>

namespace halmora::seams
{
struct GuiServices
{
    // The user-interface language's primary id (7 German, 9 English).
    int32_t (*primaryLanguage)();
    // A metric of the current skin; 0 when unknown.
    int32_t (*getSkinMetric)(int32_t metric);
    // Runs the playback start's preload dialog (template 159, its model playback's
    // PreloadDialogModel) modally; returns when it is closed.
    void (*runPreloadDialog)();
    // Runs the playback capabilities dialog (template 146, filled by playback's FillWaveOutCaps) of
    // wave-out device `device` modally.
    void (*runWaveOutCaps)(int32_t device);
    // The skin's derived background colour of a foreground colour; -1 when the skin derives none.
    int32_t (*derivedBackground)(DWORD foreground);
};

template <> ServiceTable<GuiServices>& Storage<GuiServices>();
inline const GuiServices& Gui()
{
    return Storage<GuiServices>().Get();
}
} // namespace halmora::seams
