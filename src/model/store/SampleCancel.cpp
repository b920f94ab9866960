#include "model/store/SampleCancel.h"
#include "model/base/WindowsQueries.h"

#include "model/base/ExecListOps.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/store/SampleStoreSeams.h"
#include "model/store/VPointer.h"
#include "model/store/seams/DevicesServices.h"
#include "platform/kernel/Threads.h"
#include "osal/seams/AppServices.h"

namespace
{
SampleCancelState g_sampleCancelState;

constexpr const char* kCancelQuestion = "Abort action ?"; // 675

// The warnings by damage kind: wave project, L&R wave project.
constexpr const char* kCancelWarnings[5][2] = {
    {"Warning: After breaking off this function your wave project is changed partly. Do you really want to stop "
     "the function?",
     "Warning: After breaking off this function your L&R wave project is changed partly. Both stereo channels may "
     "contain different material. Do you really want to stop the function?"},
    {"Warning: After breaking off this function your wave project is changed partly. The timing position of the "
     "samples is changed and the wave project may be unusable. Do you really want to stop the function?  ",
     "Warning: After breaking off this function your L&R wave project is changed partly. The timing position of "
     "the samples is changed and the stereo channels will be shifted. The resulting project may be unusable. Do you "
     "really want to stop the function?"},
    {"Warning: After breaking off this function your wave project is changed partly. The resulting project will "
     "contain 2 different sample rates, the project may be unusable. Do you really want to stop the function?",
     "Warning: After breaking off your L/R-Project will have 2 different sample rates, stereo channels will have "
     "different sample rates and be shifted. The L/R-Wave-Project will be unusable. Do you really want to stop the "
     "function?"},
    {"Warning: After breaking off your Wave-Project will contain different Bit resolutions. The Wave-Projec can be "
     "unusable. Do you really want to stop the function?",
     "Warning: After breaking off your L/R-Project will contain different Bit resolutions, the stereo channels "
     "will contain different Bit resolutions. The L/R-Wave-Project will be unusable. Do you really want to stop "
     "the function?"},
    {"Warning: After breaking off your Wave-Project will contain 2 differnt Float-Formats. The Wave-Project will "
     "be unusable. Do you really want to stop the function?",
     "Warning: After breaking off your L/R-Project will contain 2 different Float-formats, the stereo channels will "
     "have partly different Float-formats. The L/R-Wave-Project wili be unusable. Do you really want to stop the "
     "function?"}};
constexpr const char* kCancelOverviewWarning =
    "Warning: After breaking off your  Wave-Project can be displayed uncomplete. Do you really want to stop the "
    "function?"; // 346

// True when the sample is one of the two mono channels of a two-track wave project.
bool CancelIsLeftRight(const SampleInfo* si)
{
    if (!si || si->si_Channels != 1 || !g_ProjectStore)
        return false;
    for (ListNode* n = GetHead(&g_ProjectStore->sb_Projekts.cl_List); n; n = GetSucc(n))
    {
        auto* pi = static_cast<ProjektInfo*>(n);
        int32_t tracks = 0;
        bool holds = false;
        for (ListNode* t = GetHead(&pi->pi_Tracks); t; t = GetSucc(t))
        {
            ++tracks;
            holds = holds || t == si;
        }
        if (holds)
            return tracks == 2;
    }
    return false;
}

void CancelWaitForEscapeRelease()
{
    // Bounded, so that a key state that never clears cannot hang the main thread.
    for (int i = 0; i < 500 && IsEscapeDown(); ++i)
        Sleep(10);
}

std::atomic<int32_t>& CancelFlag(SampleCancelState& s) { return s.overviewMode ? s.overviewContinueFlag : s.continueFlag; }
} // namespace

SampleCancelState& GetSampleCancelState() { return g_sampleCancelState; }

void ResetSampleCancelState()
{
    SampleCancelState& s = g_sampleCancelState;
    s.enabled = 0;
    s.queryOpen = 0;
    s.continueFlag = 1;
    s.overviewContinueFlag = 1;
    s.overviewMode = 0;
    s.damageKind = 0;
    s.noWarning = 0;
    s.suppressed = 0;
}

bool SampleCancelCheckWanted()
{
    const SampleCancelState& s = g_sampleCancelState;
    return !s.queryOpen && !s.suppressed && s.enabled;
}

void CheckCancelOperation(VPointer* vp)
{
    const auto& app = halmora::seams::App();
    auto& seams = halmora::model::Seams();
    SampleCancelState& s = g_sampleCancelState;
    if (halmora::seams::Devices().isOverviewWorker() || s.queryOpen || s.suppressed || !app.isForegroundProcess())
        return;
    const bool button = app.abortButtonClicked();
    if (!s.enabled || !(IsEscapeDown() || button))
        return;
    const int lr = CancelIsLeftRight(vp ? vp->vp_Sample : nullptr) ? 1 : 0;
    const char* warning = nullptr; // "NoCancelErrorString"
    if (!s.noWarning)
        warning = kCancelWarnings[0][lr];
    const int32_t kind = s.damageKind;
    if (kind >= 1 && kind <= 4)
        warning = kCancelWarnings[kind][lr];
    if (s.noWarning)
        warning = nullptr;
    if (s.overviewMode)
        warning = kCancelOverviewWarning;

    using halmora::model::kButtonAbort;
    using halmora::model::kButtonContinue;
    s.queryOpen = 1;
    CancelWaitForEscapeRelease();
    if (warning)
    {
        if (seams.askTwoButtons(kCancelQuestion, kButtonContinue, kButtonAbort) == kButtonAbort)
        {
            CancelWaitForEscapeRelease();
            CancelFlag(s) = seams.askTwoButtons(warning, kButtonContinue, kButtonAbort) == kButtonAbort ? 0 : 1;
        }
    }
    else if (button)
        CancelFlag(s) = 0;
    else if (seams.askTwoButtons(kCancelQuestion, kButtonContinue, kButtonAbort) == kButtonAbort)
    {
        CancelWaitForEscapeRelease();
        CancelFlag(s) = seams.askTwoButtons(kCancelQuestion, kButtonContinue, kButtonAbort) == kButtonAbort ? 0 : 1;
    }
    s.queryOpen = 0;
}
