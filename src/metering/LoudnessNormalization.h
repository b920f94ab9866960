// Loudness normalisation of the objects of a virtual project: each object (or each selected one)
// is measured (MeasureLoudness) and its gain set so that it meets the target loudness of the
// loudness settings, with tolerances, short-programme limits and true-peak actions; a run is one
// undo step. Also the checks the batch processor makes on measured objects. Main thread.
#pragma once

#include "metering/LoudnessSettings.h"
#include "metering/LoudnessTypes.h"

#include <cstdint>
#include <string>
#include <vector>

struct PlayListEntry;
struct ProjektInfo;

namespace halmora
{
class LoudnessProgress;

struct ObjectLoudnessResult
{
    PlayListEntry* object = nullptr;
    LoudnessResults results;
    float gain = 1.0f;
    bool truePeakExceeded = false;
    double truePeakAfterGain = 0.0;
    int64_t length = 0;
    double rangeGainOffset = 0.0;
    double rangeCompensation = 0.0;
    // The gain was computed from a finished measurement. A result without one (failed,
    // cancelled) never changes its object's gain.
    bool measured = false;
};

// A run over the objects of a project: stops the output, measures, applies, records the undo step.
class NormalizationBase
{
public:
    NormalizationBase(ProjektInfo* project, bool allObjects) : m_project(project), m_allObjects(allObjects) {}
    virtual ~NormalizationBase() = default;
    NormalizationBase(const NormalizationBase&) = delete;
    NormalizationBase& operator=(const NormalizationBase&) = delete;

    // True when the master limiter is to be set up.
    virtual bool Normalize(ProjektInfo* project, bool allObjects, int64_t total, bool* changed) = 0;
    bool Execute(bool quiet) { return Run(m_project, quiet); }
    // True when something changed.
    bool Run(ProjektInfo* project, bool quiet);
    // The samples the run will measure (sum of the selected objects' source ranges).
    static int64_t TotalLength(ProjektInfo* project, bool allObjects, int32_t* count);
    // The objects a run works on, in track and list order.
    static std::vector<PlayListEntry*> SelectedObjects(ProjektInfo* project, bool allObjects);

    double masterCeiling = 0.0;

protected:
    ProjektInfo* m_project;
    bool m_allObjects;
};

class LoudnessNormalization : public NormalizationBase
{
public:
    LoudnessNormalization(ProjektInfo* project, bool allObjects);
    bool Normalize(ProjektInfo* project, bool allObjects, int64_t total, bool* changed) override;
    // Called for every selected object of the measuring pass with its stored result.
    virtual void ObjectMeasured(PlayListEntry*, const ObjectLoudnessResult&) {}

    std::string report;
    LoudnessSettings settings;
    std::vector<ObjectLoudnessResult> results;
    LoudnessProgress* progress = nullptr;
};

// Every object, or the selected ones; the true-peak report is not shown.
bool NormalizeProjectLoudness(ProjektInfo* project, bool allObjects);
// Measures every object without changing a gain; nothing without `out`.
void MeasureObjectsLoudness(ProjektInfo* project, std::vector<ObjectLoudnessResult>* out,
                            const LoudnessSettings* settings);
// Normalises every object, reusing the earlier results; the report goes into `report`, or into
// a message box when there is none and it is not empty.
bool NormalizeObjectsLoudness(ProjektInfo* project, std::string* report, const std::vector<ObjectLoudnessResult>* earlier,
                              const LoudnessSettings* settings, bool measureAfresh);

bool MeasureObjectForNormalization(ObjectLoudnessResult* out, ProjektInfo* source, const LoudnessSettings& settings,
                                   int64_t start, int64_t end, LoudnessProgress* progress, PlayListEntry* object);
void ComputeNormalizationGain(ObjectLoudnessResult* result, const LoudnessSettings& settings, ProjektInfo* source,
                              int64_t start, int64_t end);
ObjectLoudnessResult FindObjectResult(const std::vector<ObjectLoudnessResult>& results, const PlayListEntry* object);
bool HasObjectResult(const std::vector<ObjectLoudnessResult>& results, const PlayListEntry* object);

// The batch processor's tests: no more than seconds × 10 consecutive 100 ms blocks below the
// threshold; the range not above the threshold (LU); the loudness not below it (LUFS).
bool CheckSilenceDuration(const ObjectLoudnessResult& result, double seconds, double thresholdLufs);
bool CheckRangeNotAbove(const ObjectLoudnessResult& result, double thresholdLu, double* range);
bool CheckLoudnessNotBelow(const ObjectLoudnessResult& result, double thresholdLufs, double* loudness);

// The largest gain word an object takes (32767 × 65536).
constexpr int64_t kMaxObjectGainWord = 2147418112;

// Neighbours not built yet: the master's limiter and the range-control effects.
void SetupMasterLimiter(ProjektInfo* project);
void BypassRangeControlEffect(PlayListEntry* object, int32_t lraAction);
bool ApplyLoudnessRangeControl(ObjectLoudnessResult* result, PlayListEntry* object, const LoudnessSettings& settings,
                               PlayListEntry* previous, int32_t lraAction);
} // namespace halmora
