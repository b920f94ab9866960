// The data model's own routines of wave views that are not built yet. Each logs once and does
// the neutral thing its callers rely on.
#include "model/waveviews/WaveView.h"

#include "platform/base/Pending.h"

// The effect-result names of file names (".._FXnnn" with the next free number) are not built:
// the name stays empty and the caller does not render.
void BuildEffectResultFileName(ProjektInfo*, char* output)
{
    HALMORA_PENDING("BuildEffectResultFileName");
    if (output)
        output[0] = '\0';
}
