// Notification access (host-access id 15): effects register plain callbacks for thirteen
// kinds of project events; one program-wide listener hub holds them and the raisers (data
// model, arranger, playback) dispatch through it.
//
// The hub is published as an immutable snapshot: adding or removing a listener builds a new
// one, and a dispatch keeps the snapshot it started with alive until it ends, so a hub is
// never freed under a running dispatch and a dispatch never sees a list being changed.
// Any thread; the raisers are on the main thread.
#pragma once

#include <cstdint>

struct ProjectHandle; // the handle records of the audio host
struct ObjectHandle;

enum : int32_t
{
    kNotifyKindCount = 13,
};

// The callbacks by kind; the first argument is the value the listener registered.
using NotifySimpleFn = void (*)(int32_t value);                                             // 0, 1, 12
using NotifyProjectFn = void (*)(int32_t value, const ProjectHandle* project);              // 2, 3, 7
using NotifyPositionFn = void (*)(int32_t value, const ProjectHandle*, int64_t pos, int32_t code); // 5, 11
using NotifyRangeFn = void (*)(int32_t value, const ProjectHandle*, int64_t first, int64_t second,
                               int32_t flag);                                                // 6
using NotifyFilterFn = int64_t (*)(int32_t value, int64_t position, int32_t direction);     // 8
using NotifyObjectFn = void (*)(int32_t value, const ObjectHandle* object, int32_t code);   // 9
using NotifyRecordFn = void (*)(int32_t value, const ProjectHandle*, const void* record, int32_t zero); // 10
using NotifyAnyFn = void (*)();

class INotifyAccess
{
public:
    virtual void AddListener(NotifyAnyFn callback, int32_t kind, int32_t value) = 0;
    virtual void RemoveListener(NotifyAnyFn callback, int32_t kind, int32_t value) = 0;
    virtual int32_t Reserved() = 0;

protected:
    ~INotifyAccess() = default;
};

class CNotifyAccess final : public INotifyAccess
{
public:
    void AddListener(NotifyAnyFn callback, int32_t kind, int32_t value) override;
    void RemoveListener(NotifyAnyFn callback, int32_t kind, int32_t value) override;
    int32_t Reserved() override { return 0; }
};

template <class F>
NotifyAnyFn AsNotifyCallback(F callback)
{
    return reinterpret_cast<NotifyAnyFn>(callback);
}

// Dispatch operations; each accepts only its own kinds.
void NotifyDispatchSimple(int32_t kind);
void NotifyDispatchObject(int32_t kind, const ObjectHandle* object, int32_t code);
void NotifyDispatchProject(int32_t kind, const ProjectHandle* project);
void NotifyDispatchRecord(int32_t kind, const ProjectHandle* project, const void* record);
void NotifyDispatchRange(int32_t kind, const ProjectHandle* project, int64_t first, int64_t second, int32_t flag);
void NotifyDispatchPosition(int32_t kind, const ProjectHandle* project, int64_t position, int32_t code);
// Answers the last listener's answer (the answers are not chained), or the position.
int64_t NotifyFilterPosition(int32_t kind, int64_t position, int32_t direction);

// The data model's signals, mapped to the kinds (project: types 2 and 36; project event:
// 6 and 7; track: 48).
void NotifyOnProjectSignal(const ProjectHandle* first, int32_t notifyType);
void NotifyOnProjectEvent(int32_t notifyType);
void NotifyOnTrackSignal(int32_t notifyType);

// Whether a hub exists (it does while any listener is registered, or after a kind outside
// 0..12 was added until the next removal).
bool NotifyHubExists();
