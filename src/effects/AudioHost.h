// The audio host: the one object through which every effect, built-in or from an effect
// module, reaches the program. Its operation order, the handle records and the access ids
// are a fixed contract with the effect modules.
//
// Threads: effects call the host from the main thread and from the audio threads. Every
// host-access object is made when the host is built, so an audio thread that asks for one
// never allocates and two first callers never race to make it.
#pragma once

#include "model/effectchains/EffectTypes.h"

#include <cstdint>

class IAudioEffect;
class CNotifyAccess;
class CMultiSelectAccess;
struct HostInfo; // the host information record of the host services

#pragma pack(push, 4)
struct ProjectHandle
{
    int32_t sampleRate = 0;
    int32_t kindBits = 0;
    int32_t trackCount = 0;
    uint8_t reserved[4] = {};
    int64_t length = 0;
    void* project = nullptr; // ProjektInfo
};
struct TrackHandle
{
    int64_t length = 0;
    int32_t sampleFormat = 0;
    int32_t channelCount = 0;
    void* sample = nullptr; // SampleInfo
};
struct ObjectHandle
{
    int64_t start = 0;
    int64_t end = 0;
    int64_t sourceStart = 0;
    int64_t sourceEnd = 0;
    int64_t secondSourceStart = 0;
    int64_t secondSourceEnd = 0;
    void* object = nullptr; // PlayListEntry
};
struct ViewHandle
{
    int32_t viewState[6] = {};
    int64_t firstSample = 0;
    int64_t lastSample = 0;
    int32_t displayMode = 0;
    int32_t viewKind = 0;
    void* project = nullptr;
    void* viewAccess = nullptr;
    void* paneViewState = nullptr;
};
#pragma pack(pop)
static_assert(sizeof(ProjectHandle) == 32 && offsetof(ProjectHandle, length) == 16 &&
              offsetof(ProjectHandle, project) == 24);
static_assert(sizeof(TrackHandle) == 24 && offsetof(TrackHandle, sample) == 16);
static_assert(sizeof(ObjectHandle) == 56 && offsetof(ObjectHandle, object) == 48);
static_assert(sizeof(ViewHandle) == 72 && offsetof(ViewHandle, firstSample) == 24 &&
              offsetof(ViewHandle, viewKind) == 44 && offsetof(ViewHandle, paneViewState) == 64);

struct HostRect
{
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

constexpr int32_t kHostAccessIds = 39; // ids 0..38

class IAudioHost
{
public:
    virtual void TogglePlayback(IAudioEffect* effect) = 0;
    virtual void StopPlayback(int32_t reason) = 0;
    virtual int32_t GetStudioBufferSize() = 0;
    virtual int32_t IsHostReady() = 0;
    virtual int32_t HandleSideChainCommand(void* message, int32_t command) = 0;
    virtual void SetEffectWindowTitle(void* window, int32_t contextKind, int32_t index, IAudioEffect* effect,
                                      const char* text) = 0;
    virtual void ShowDestructiveEffectOptions() = 0;
    virtual void SendMainFrameMessage(uint32_t message, uint64_t wParam, int64_t lParam) = 0;
    virtual void ShowEffectHelp(int32_t effectKind) = 0;
    virtual bool ResolveShortcutPath(char* path) = 0;
    virtual bool IsHostFeatureSupported(int32_t kind) = 0;
    virtual void ClearEffectProjectMarks() = 0;
    virtual void ShowTutorial(int32_t kind) = 0;
    virtual void WriteLog(const char* text, int32_t flags) = 0;
    virtual void SetHostValue(int32_t kind, int64_t* value, double* real, const char* text, int64_t extra) = 0;
    virtual int64_t GetHostValue(int32_t kind, int32_t* value, double* real, char* text, int32_t length) = 0;
    virtual void RefreshTrackChannelControls(void* project, IAudioEffect* effect) = 0;
    virtual bool SwitchAdvancedDynamics(IAudioEffect* effect, void* settings, int32_t mode) = 0;
    virtual float GetObjectPeakLevel(IAudioEffect* effect) = 0;
    virtual int32_t GetThreadSlot() = 0;
    virtual bool IsNonAudioThread(int32_t slot = -1) = 0;
    virtual bool IsPlaybackThread(int32_t slot = -1) = 0;
    virtual bool IsAsioThread(int32_t slot = -1) = 0;
    virtual bool IsAudioThread(int32_t slot = -1) = 0;
    virtual bool GetEffectPresetFolder(const char* name, const char* subName, char* path) = 0;
    virtual void GetHostPath(char* buffer, int32_t ignored, int32_t which) = 0;
    virtual void GetHostFontName(char* buffer, int32_t size, uint32_t style) = 0;
    virtual int32_t GetLanguageNumber() = 0;
    virtual void GetHostInfo(HostInfo* info) = 0;
    virtual bool IsHostTrue() = 0;
    virtual bool IsHostFalse() = 0;
    virtual bool IsHostOptionEnabled(int32_t kind) = 0;
    virtual void GetDesktopWorkArea(HostRect* rect) = 0;
    virtual void* GetMainFrameWindow() = 0;
    virtual void* EffectWindowCommand(int32_t kind, void* window, void* record, uint32_t flags, int32_t on) = 0;
    virtual void* GetAccess(int32_t id) = 0;
    virtual void* CreateNoiseSampleManager() = 0;
    virtual void FreeHostObject(void** object) = 0;
    virtual bool ShowPopupMenu(void* menu, uint32_t flags, int32_t x, int32_t y, void* owner, const char** names,
                               int32_t nameCount) = 0;
    virtual uint8_t CallEffectFirstChar(IAudioEffect* effect, int32_t ignored, int32_t value) = 0;
    virtual int64_t HostCommand(int32_t kind, void* object, void* record, int32_t length, int32_t on) = 0;

protected:
    ~IAudioHost() = default;
};

class CAudioHost final : public IAudioHost
{
public:
    CAudioHost();
    ~CAudioHost();
    CAudioHost(const CAudioHost&) = delete;
    CAudioHost& operator=(const CAudioHost&) = delete;

    // The program-wide host (built on first use, before any effect asks it from an audio thread:
    // the effect factory and the program start-up touch it).
    static CAudioHost& Instance();

    void TogglePlayback(IAudioEffect* effect) override;
    void StopPlayback(int32_t reason) override;
    int32_t GetStudioBufferSize() override;
    int32_t IsHostReady() override { return 1; }
    int32_t HandleSideChainCommand(void*, int32_t) override { return 0; }
    void SetEffectWindowTitle(void* window, int32_t contextKind, int32_t index, IAudioEffect* effect,
                              const char* text) override;
    void ShowDestructiveEffectOptions() override;
    void SendMainFrameMessage(uint32_t message, uint64_t wParam, int64_t lParam) override;
    void ShowEffectHelp(int32_t effectKind) override;
    bool ResolveShortcutPath(char* path) override;
    bool IsHostFeatureSupported(int32_t kind) override;
    void ClearEffectProjectMarks() override;
    void ShowTutorial(int32_t kind) override;
    void WriteLog(const char* text, int32_t flags) override;
    void SetHostValue(int32_t kind, int64_t* value, double* real, const char* text, int64_t extra) override;
    int64_t GetHostValue(int32_t kind, int32_t* value, double* real, char* text, int32_t length) override;
    void RefreshTrackChannelControls(void* project, IAudioEffect* effect) override;
    bool SwitchAdvancedDynamics(IAudioEffect* effect, void* settings, int32_t mode) override;
    float GetObjectPeakLevel(IAudioEffect* effect) override;
    int32_t GetThreadSlot() override;
    bool IsNonAudioThread(int32_t slot = -1) override { return Resolve(slot) == 0; }
    bool IsPlaybackThread(int32_t slot = -1) override { return Resolve(slot) >= 1 && Resolve(slot) <= 32; }
    bool IsAsioThread(int32_t slot = -1) override { return Resolve(slot) > 32; }
    bool IsAudioThread(int32_t slot = -1) override { return Resolve(slot) > 0; }
    bool GetEffectPresetFolder(const char* name, const char* subName, char* path) override;
    void GetHostPath(char* buffer, int32_t ignored, int32_t which) override;
    void GetHostFontName(char* buffer, int32_t size, uint32_t style) override;
    int32_t GetLanguageNumber() override;
    void GetHostInfo(HostInfo* info) override;
    bool IsHostTrue() override { return true; }
    bool IsHostFalse() override { return false; }
    bool IsHostOptionEnabled(int32_t kind) override;
    void GetDesktopWorkArea(HostRect* rect) override;
    void* GetMainFrameWindow() override;
    void* EffectWindowCommand(int32_t kind, void* window, void* record, uint32_t flags, int32_t on) override;
    void* GetAccess(int32_t id) override;
    void* CreateNoiseSampleManager() override;
    void FreeHostObject(void** object) override;
    bool ShowPopupMenu(void* menu, uint32_t flags, int32_t x, int32_t y, void* owner, const char** names,
                       int32_t nameCount) override;
    uint8_t CallEffectFirstChar(IAudioEffect* effect, int32_t ignored, int32_t value) override;
    int64_t HostCommand(int32_t kind, void* object, void* record, int32_t length, int32_t on) override;

    // The multi-select object of id 30, whose track cache the track change handler empties.
    CMultiSelectAccess* GetTrackCacheOwner();

private:
    int32_t Resolve(int32_t slot) { return slot < 0 ? GetThreadSlot() : slot; }
    // The playback engine's stop of playback and recording, with a reason.
    static void StopOutput(int32_t reason);
    // ".lnk" shortcut folders inside a path resolved in place.
    static void ResolveShortcutFolders(char* path);

    void* access_[kHostAccessIds] = {};
    CNotifyAccess* notify_ = nullptr;
    bool stopGuard_ = false;
};

// Sets the mask bits of a word when on is 1, else clears them; answers the new word.
uint32_t SetOrClearBits(uint32_t* word, uint32_t mask, int32_t on);
