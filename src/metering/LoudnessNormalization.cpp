#include "metering/LoudnessNormalization.h"
#include "model/base/UsageStatistics.h"

#include "metering/MeasureLoudness.h"
#include "metering/OfflineLoudnessMeter.h"
#include "model/base/ChangeChannel.h"
#include "model/base/ExecListOps.h"
#include "model/base/Prompts.h"
#include "model/program/Notifications.h"
#include "model/projects/UndoProjekt.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/RecordNames.h"
#include "model/records/SampleInfo.h"
#include "model/seams/ArrangerServices.h"
#include "model/store/SampleCancel.h"
#include "osal/ProgramText.h"
#include "playback/Transport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace halmora
{
namespace loudnessnormalization
{
constexpr DWORD kNotMeasurable = 0xA018;
constexpr NotifyType kObjectGainNotify = NotifyType::Effects;
constexpr int32_t kUndoLabelNormalize = 506;

ProjektInfo* SourceOf(const PlayListEntry* object)
{
    return object && object->ple_SI ? object->ple_SI->si_Projekt : nullptr;
}

bool Measurable(const PlayListEntry* object)
{
    ProjektInfo* source = SourceOf(object);
    if (!source)
        return false;
    const auto* first = static_cast<const SampleInfo*>(GetHead(&source->pi_Tracks));
    return first && !(first->si_Flags & kNotMeasurable);
}

bool Continuing() { return GetSampleCancelState().continueFlag.load(std::memory_order_relaxed) != 0; }

// A progress that adds the objects measured before to the position of the current one.
class ObjectProgress : public LoudnessProgress
{
public:
    ObjectProgress(LoudnessProgress* outer, int64_t total) : m_outer(outer), m_total(total) {}
    void SetPosition(int64_t done, int64_t) override
    {
        if (m_outer)
            m_outer->SetPosition(base + done, m_total);
    }
    int64_t base = 0;

private:
    LoudnessProgress* m_outer;
    int64_t m_total;
};

std::string ObjectName(const PlayListEntry* object)
{
    if (const char* own = GetPlayListEntryName(object, 1))
        return own;
    const ProjektInfo* source = SourceOf(object);
    return source ? source->pi_Name : "";
}
} // namespace loudnessnormalization

namespace ln = loudnessnormalization;

std::vector<PlayListEntry*> NormalizationBase::SelectedObjects(ProjektInfo* project, bool allObjects)
{
    std::vector<PlayListEntry*> objects;
    if (!project)
        return objects;
    for (ListNode* t = GetHead(&project->pi_Tracks); t; t = GetSucc(t))
        for (ListNode* o = GetHead(&static_cast<SampleInfo*>(t)->si_Objects); o; o = GetSucc(o))
        {
            auto* object = static_cast<PlayListEntry*>(o);
            if (ln::Measurable(object) && (allObjects || (object->ple_Flags & PLE_F_SELECTED)))
                objects.push_back(object);
        }
    return objects;
}

int64_t NormalizationBase::TotalLength(ProjektInfo* project, bool allObjects, int32_t* count)
{
    int64_t total = 0;
    for (const PlayListEntry* object : SelectedObjects(project, allObjects))
    {
        total += object->ple_SourceEnd - object->ple_SourceStart;
        if (count)
            ++*count;
    }
    return total;
}

bool NormalizationBase::Run(ProjektInfo* project, bool)
{
    halmora::StopOutput(17);
    halmora::model::RecordUsageEvent("RMS Normalization.fct");
    int32_t count = 0;
    const int64_t total = TotalLength(project, m_allObjects, &count);
    GetSampleCancelState().continueFlag = 1;
    bool changed = false;
    const bool limiter = Normalize(project, m_allObjects, total, &changed);
    if (ln::Continuing() && limiter)
    {
        SetupMasterLimiter(project);
        changed = true;
    }
    CreateUndoProjekt(project, ln::kUndoLabelNormalize, 0, 0, nullptr);
    halmora::model::PostChange(halmora::model::Change::OfView(project, halmora::model::kViewArrangement));
    return changed;
}

LoudnessNormalization::LoudnessNormalization(ProjektInfo* project, bool allObjects)
    : NormalizationBase(project, allObjects)
{
    LoadLoudnessSettings(&settings);
}

bool LoudnessNormalization::Normalize(ProjektInfo* project, bool allObjects, int64_t total, bool* changed)
{
    LoudnessNormalizationParas& n = settings.normalization;
    if (n.lraAction == 1)
        settings.meter.analyzer.keepBlockList = true; // the range control reads the block list
    masterCeiling = settings.meter.analyzer.fClipThresHoldindB;

    ln::ObjectProgress objectProgress(progress, total);
    for (PlayListEntry* object : SelectedObjects(project, allObjects))
    {
        if (!HasObjectResult(results, object))
        {
            ObjectLoudnessResult r;
            MeasureObjectForNormalization(&r, ln::SourceOf(object), settings, object->ple_SourceStart,
                                          object->ple_SourceEnd, &objectProgress, object);
            r.object = object;
            results.push_back(r);
        }
        ObjectMeasured(object, FindObjectResult(results, object));
        objectProgress.base += object->ple_SourceEnd - object->ple_SourceStart;
        if (!ln::Continuing())
            break;
    }
    if (n.lnpFlags & kLnpMeasureOnly)
        return false;

    const bool analyseOnly = (n.lnpFlags & kLnpAnalyseOnly) != 0;
    const bool keepWords = (n.lnpFlags & kLnpKeepObjectGain) && (n.lraAction == 1 || n.lraAction == 2);
    // One common change: the most restrictive ratio of needed to present gain.
    double common = -1.0;
    if (n.lnpFlags & kLnpCommonGain)
        for (const ObjectLoudnessResult& r : results)
        {
            const double present = r.object->ple_Gain / 65535.0;
            if (r.measured && present > 0.0)
                common = common < 0.0 ? r.gain / present : std::min(common, r.gain / present);
        }

    bool limiter = false;
    PlayListEntry* previous = nullptr;
    for (ObjectLoudnessResult& r : results)
    {
        PlayListEntry* object = r.object;
        if (!analyseOnly && r.measured && (n.lraAction == 1 || n.lraAction == 2))
        {
            if (ApplyLoudnessRangeControl(&r, object, settings, previous, n.lraAction) || n.lraAction == 2)
                *changed = true;
        }
        // A result without a finished measurement leaves its object alone.
        if (r.measured)
        {
            const double m = common > 0.0 ? object->ple_Gain / 65535.0 * common : r.gain;
            const auto word = static_cast<int64_t>(std::clamp(m * 65535.0, 0.0, static_cast<double>(kMaxObjectGainWord)));
            if (word != object->ple_Gain)
            {
                if (!keepWords && !analyseOnly)
                    object->ple_Gain = static_cast<LONG>(word);
                *changed = true;
                ++project->pi_Changes;
            }
            if (r.truePeakExceeded)
            {
                if (n.truePeakAction == 1)
                {
                    char line[64];
                    std::snprintf(line, sizeof line, "\t%.1f dBTP", r.truePeakAfterGain);
                    if (!report.empty())
                        report += "\n";
                    report += ln::ObjectName(object) + line;
                }
                else if (n.truePeakAction == 3 && !analyseOnly)
                    limiter = true;
            }
        }
        NotifyPlayListEntryChanged(project, object, ln::kObjectGainNotify);
        if (n.lnpFlags & kLnpCommonGain)
            previous = object;
    }
    return limiter;
}

bool MeasureObjectForNormalization(ObjectLoudnessResult* out, ProjektInfo* source, const LoudnessSettings& settings,
                                   int64_t start, int64_t end, LoudnessProgress* progress, PlayListEntry* object)
{
    *out = ObjectLoudnessResult{};
    out->object = object;
    const LoudnessNormalizationParas& n = settings.normalization;
    uint32_t flags = n.ofxCalculation == 2   ? kLoudnessBounceObject | kLoudnessBounceSwitch
                     : n.ofxCalculation == 1 ? kLoudnessBounceObject
                                             : 0;
    if (n.lnpFlags & kLnpBounceProgress)
        flags |= kLoudnessBounceProgress;
    if (n.lnpFlags & kLnpKeepObjectGain)
        flags |= kLoudnessKeepObjectGain;
    if (n.lnpFlags & kLnpSplitLastPair)
        flags |= kLoudnessSplitLastPair;
    if ((flags & kLoudnessBounceObject) && (n.lraAction == 1 || n.lraAction == 2))
        BypassRangeControlEffect(object, n.lraAction);

    bool stored = false;
    if ((n.lnpFlags & kLnpUseStoredLoudness) && source)
        stored = ReadBextLoudness(static_cast<const SampleInfo*>(GetHead(&source->pi_Tracks)), &out->results);
    if (!stored &&
        !MeasureLoudness(source, &out->results, settings.meter.analyzer, start, end, flags, progress, object))
        return false;
    ComputeNormalizationGain(out, settings, source, start, end);
    out->measured = true;
    return true;
}

void ComputeNormalizationGain(ObjectLoudnessResult* result, const LoudnessSettings& settings, ProjektInfo* source,
                              int64_t start, int64_t end)
{
    const LoudnessAnalyzerParas& a = settings.meter.analyzer;
    const LoudnessNormalizationParas& n = settings.normalization;
    const LoudnessResults& r = result->results;
    const float target = a.luRef;
    const float ceiling = a.fClipThresHoldindB;
    float dI = static_cast<float>(PowerToLufs(r.integrated)) - target;
    const float dM = static_cast<float>(PowerToLufs(r.momentaryMax)) - target;
    const float dS = static_cast<float>(PowerToLufs(r.shortTermMax)) - target;
    const auto tp = static_cast<float>(AmplitudeToDb(r.truePeakMax));

    if (settings.meter.integratedLower < dI && dI < settings.meter.integratedUpper)
        dI = 0.0f;
    const int32_t rate = source ? source->pi_SampleRate : 0;
    const double duration = rate > 0 ? static_cast<double>(end - start) / rate : 0.0;
    if ((n.lnpFlags & kLnpShortRulesAlways) || duration <= n.shortProgramDurationInSeconds)
    {
        if ((n.lnpFlags & kLnpShortByMomentary) && dM - dI > settings.meter.momentaryUpper)
            dI = dM - settings.meter.momentaryUpper;
        if ((n.lnpFlags & kLnpShortByShortTerm) && dS - dI > settings.meter.shortTermUpper)
            dI = dS - settings.meter.shortTermUpper;
    }
    if (std::fabs(n.gainScale - 1.0) > 1e-6)
        dI = static_cast<float>(dI * n.gainScale);
    if (tp - dI > ceiling)
    {
        if (n.truePeakAction == 2)
            dI = dI + (tp - dI - ceiling);
        else
            result->truePeakExceeded = true;
    }
    result->truePeakAfterGain = tp - dI;
    result->gain = std::pow(10.0f, -dI / 20.0f);
    result->length = end - start;
}

ObjectLoudnessResult FindObjectResult(const std::vector<ObjectLoudnessResult>& results, const PlayListEntry* object)
{
    for (const ObjectLoudnessResult& r : results)
        if (r.object == object)
            return r;
    return ObjectLoudnessResult{};
}

bool HasObjectResult(const std::vector<ObjectLoudnessResult>& results, const PlayListEntry* object)
{
    return std::any_of(results.begin(), results.end(), [object](const auto& r) { return r.object == object; });
}

bool CheckSilenceDuration(const ObjectLoudnessResult& result, double seconds, double thresholdLufs)
{
    const auto limit = static_cast<int64_t>(std::floor(seconds * 10.0 + 0.5));
    int64_t run = 0;
    for (const LoudnessBlock& b : result.results.blocks)
    {
        const float m = static_cast<float>(PowerToLufs(b.momentary));
        run = m < static_cast<float>(thresholdLufs) ? run + 1 : 0;
        if (run > limit)
            return false;
    }
    return true;
}

bool CheckRangeNotAbove(const ObjectLoudnessResult& result, double thresholdLu, double* range)
{
    const auto lu = static_cast<float>(AmplitudeToDb(result.results.range));
    if (range)
        *range = lu;
    return lu <= static_cast<float>(thresholdLu);
}

bool CheckLoudnessNotBelow(const ObjectLoudnessResult& result, double thresholdLufs, double* loudness)
{
    const auto lufs = static_cast<float>(PowerToLufs(result.results.integrated));
    if (loudness)
        *loudness = lufs;
    return lufs >= static_cast<float>(thresholdLufs);
}

bool NormalizeProjectLoudness(ProjektInfo* project, bool allObjects)
{
    LoudnessNormalization run(project, allObjects);
    return run.Execute(false);
}

void MeasureObjectsLoudness(ProjektInfo* project, std::vector<ObjectLoudnessResult>* out,
                            const LoudnessSettings* settings)
{
    if (!out)
        return;
    LoudnessNormalization run(project, true);
    if (settings)
        run.settings = *settings;
    run.settings.normalization.lnpFlags |= kLnpMeasureOnly;
    // Not built yet: the surround master bus test, which measures every object from its source.
    run.Execute(true);
    *out = run.results;
}

bool NormalizeObjectsLoudness(ProjektInfo* project, std::string* report, const std::vector<ObjectLoudnessResult>* earlier,
                              const LoudnessSettings* settings, bool measureAfresh)
{
    LoudnessNormalization run(project, true);
    if (settings)
        run.settings = *settings;
    if (earlier)
        run.results = *earlier;
    if (measureAfresh)
        run.settings.normalization.lnpFlags &= ~kLnpUseStoredLoudness;
    const bool changed = run.Execute(true);
    if (report)
        *report = run.report;
    else if (!run.report.empty())
        MessageBoxText((std::string(GetProgramText(2326, "The following files exceed the maximum True Peak level:\n\n")) +
                        run.report)
                           .c_str(),
                       0);
    return changed;
}
} // namespace halmora
