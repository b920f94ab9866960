#include "model/base/Prompts.h"

#include "model/base/ModelHooks.h"
#include "osal/ProgramText.h"
#include "platform/files/FileApi.h"
#include "platform/kernel/Threads.h"
#include "platform/msg/MessageQueue.h"

#include <atomic>
#include <cstring>

namespace
{
using halmora::model::PromptAnswer;
using halmora::model::PromptBackend;
using halmora::model::PromptKind;
using halmora::model::PromptRequest;

std::atomic<DWORD> g_PromptState{0};
std::atomic<HWND> g_PromptMainFrame{nullptr};
std::atomic<DWORD> g_PromptMainThread{0};
std::atomic<PromptBackend*> g_PromptBackend{nullptr};
std::atomic<PromptBackend*> g_InteractivePromptBackend{nullptr};

// The text a worker leaves for the main frame; guarded because worker and main thread meet here.
std::mutex g_SharedMessageMutex;
std::string g_SharedMessageText;

char g_RequesterPath[MAX_PATH];
int32_t g_RequesterFilterIndex = 0;

constexpr UINT kPromptStatusLineMessage = 1144;
constexpr size_t kPromptOverwritePathMax = 772;
constexpr UINT kPromptFilterIdLimit = 65537;
constexpr size_t kPromptFilterMax = 2048;

bool PromptSilent() { return (GetProgramState() & kStateSilent) != 0; }

std::string PromptText(UINT id, const char* fallback)
{
    const char* text = GetProgramText(id, fallback);
    return text && *text ? std::string(text) : std::string(fallback ? fallback : "");
}

const char* PromptKindName(PromptKind kind)
{
    switch (kind)
    {
    case PromptKind::MessageBox: return "message box";
    case PromptKind::TwoButton: return "question";
    case PromptKind::ThreeButton: return "three-button question";
    case PromptKind::FourButton: return "four-button question";
    case PromptKind::OverwriteQuery: return "overwrite query";
    case PromptKind::FileDialog: return "file dialog";
    }
    return "prompt";
}

void PromptCopy(char* target, const std::string& source, size_t capacity)
{
    const size_t length = source.size() < capacity ? source.size() : capacity - 1;
    std::memcpy(target, source.data(), length);
    target[length] = '\0';
}

// The box itself, with the message-box bit set meanwhile.
int32_t PromptShowBox(const char* text, UINT type)
{
    PromptRequest request;
    request.kind = PromptKind::MessageBox;
    request.text = text ? text : "";
    request.boxType = type;
    request.captions[0] = PromptText(179, "");
    ChangeProgramState(kStateMessageBox, 0);
    const int32_t result = halmora::model::CurrentPromptBackend()->Ask(request).result;
    ChangeProgramState(0, kStateMessageBox);
    return result;
}

void PromptStatusLine(const char* text)
{
    if (HWND frame = g_PromptMainFrame.load(std::memory_order_acquire))
        SendMessageA(frame, kPromptStatusLineMessage, 0, reinterpret_cast<LPARAM>(text));
}

int32_t PromptTwoButton(const std::string& text, const std::string& caption1, const std::string& caption2,
                        int32_t* askFlag, DWORD options)
{
    if (PromptSilent())
        return 1;
    PromptRequest request;
    request.kind = PromptKind::TwoButton;
    request.text = text;
    request.captions[0] = caption1;
    request.captions[1] = caption2;
    request.askShown = askFlag && *askFlag;
    request.options = options | (request.askShown ? 0x1 : 0);
    ChangeProgramState(kStateTwoButtonDialog, 0);
    const PromptAnswer answer = halmora::model::CurrentPromptBackend()->Ask(request);
    ChangeProgramState(0, kStateTwoButtonDialog);
    if (askFlag)
        *askFlag = request.askShown && answer.askUnticked ? 1 : 0;
    return answer.result == 1 ? 1 : 0;
}

std::string PromptFolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
} // namespace

DWORD GetProgramState() { return g_PromptState.load(std::memory_order_acquire); }

void ChangeProgramState(DWORD set, DWORD clear)
{
    DWORD value = g_PromptState.load(std::memory_order_relaxed);
    while (!g_PromptState.compare_exchange_weak(value, (value | set) & ~clear, std::memory_order_acq_rel))
    {
    }
}

int32_t MessageBoxText(const char* text, UINT type)
{
    if (PromptSilent())
        return static_cast<int32_t>(GetProgramState());
    if (!halmora::model::IsPromptMainThread())
    {
        HWND frame = g_PromptMainFrame.load(std::memory_order_acquire);
        // While a box is up the worker shows its own: a second posted box would wait behind it.
        if (frame && !(GetProgramState() & kStateMessageBox))
        {
            {
                std::lock_guard<std::mutex> lock(g_SharedMessageMutex);
                g_SharedMessageText = text ? text : "";
            }
            halmora::model::Hooks().postMessage(frame, WM_SHOW_POSTED_MESSAGE_BOX, type, 0);
            return 1;
        }
    }
    const int32_t result = PromptShowBox(text, type);
    if (result == 0)
        PromptStatusLine(text);
    return result;
}

int32_t MessageBoxId(UINT textId, UINT type)
{
    if (PromptSilent())
        return static_cast<int32_t>(GetProgramState());
    const std::string text = PromptText(textId, "");
    const int32_t result = MessageBoxText(text.c_str(), type);
    if (result == 0)
        PromptStatusLine("No memory!");
    return result;
}

void MessageBoxTextHelp(const char* text, DWORD)
{
    if (PromptSilent())
        return;
    if (PromptShowBox(text, 0) == 0)
        PromptStatusLine("No memory!");
}

void PostMessageBoxRequest(const char* text, UINT type)
{
    {
        std::lock_guard<std::mutex> lock(g_SharedMessageMutex);
        g_SharedMessageText = text ? text : "";
    }
    halmora::model::Hooks().postMessage(g_PromptMainFrame.load(std::memory_order_acquire), WM_SHOW_POSTED_MESSAGE_BOX,
                                        type, 0);
}

void ShowPostedMessageBox(WPARAM type)
{
    const std::string text = GetSharedMessageText();
    if (!PromptSilent())
        PromptShowBox(text.c_str(), static_cast<UINT>(type));
    std::lock_guard<std::mutex> lock(g_SharedMessageMutex);
    g_SharedMessageText.clear();
}

std::string GetSharedMessageText()
{
    std::lock_guard<std::mutex> lock(g_SharedMessageMutex);
    return g_SharedMessageText;
}

int32_t ShowMessageDialog(const char* text, UINT captionId1, UINT captionId2, int32_t* askFlag, DWORD options, HWND)
{
    return PromptTwoButton(text ? text : "", PromptText(captionId1, ""), PromptText(captionId2, ""), askFlag,
                           options);
}

int32_t ShowMessageDialogId(UINT textId, UINT captionId1, UINT captionId2, int32_t* askFlag, DWORD options,
                            HWND owner)
{
    std::string text = PromptText(textId, "");
    if (text.size() > 2048)
        text.resize(2048);
    return ShowMessageDialog(text.c_str(), captionId1, captionId2, askFlag, options, owner);
}

int32_t ShowMessageDialogText(const char* text, const char* caption1, const char* caption2, int32_t* askFlag,
                              DWORD options, HWND)
{
    return PromptTwoButton(text ? text : "", caption1 ? caption1 : "", caption2 ? caption2 : "", askFlag, options);
}

int32_t ShowTextDialog(const char* text, const char* caption1, const char* caption2, const char* caption3, DWORD options1,
                       DWORD, HWND)
{
    if (PromptSilent())
        return 1;
    PromptRequest request;
    request.kind = PromptKind::ThreeButton;
    request.text = text ? text : "";
    request.captions[0] = caption1 ? caption1 : "";
    request.captions[1] = caption2 ? caption2 : "";
    request.captions[2] = caption3 ? caption3 : "";
    request.options = options1;
    ChangeProgramState(kStateThreeButtonDialog, 0);
    ChangeProgramState(0, kStateThreeButtonDialog);
    const int32_t result = halmora::model::CurrentPromptBackend()->Ask(request).result;
    return result == 1 || result == 5 ? result : 2;
}

int32_t ShowTextDialogId(UINT textId, const char* caption1, const char* caption2, const char* caption3,
                         DWORD options1, DWORD options2, HWND owner)
{
    const std::string text = PromptText(textId, "");
    return ShowTextDialog(text.c_str(), caption1, caption2, caption3, options1, options2, owner);
}

int32_t AskOverwriteFile(UINT titleId, const char* path, const char* extension)
{
    std::string file = path ? path : "";
    if (file.size() > kPromptOverwritePathMax)
        file.resize(kPromptOverwritePathMax);
    if (extension && *extension)
    {
        const size_t slash = file.find_last_of("\\/");
        const size_t dot = file.find_last_of('.');
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
            file.resize(dot);
        if (*extension != '.')
            file += '.';
        file += extension;
    }
    const DWORD attributes = GetFileAttributesA(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return -1;
    // A silent run confirmed the file already; nothing may be shown.
    if (PromptSilent())
        return 0;
    PromptRequest request;
    request.kind = PromptKind::OverwriteQuery;
    request.text = PromptText(629, "File already exists!");
    request.captions[0] = PromptText(titleId, "Warning");
    request.captions[1] = PromptText(333, "Overwrite");
    request.captions[2] = PromptText(1993, "use other name");
    request.captions[3] = PromptText(21368, "Cancel");
    request.folder = file;
    const int32_t index = halmora::model::CurrentPromptBackend()->Ask(request).result;
    // Closed without a button: the safe answer, "Cancel".
    return index >= 0 && index <= 2 ? index : 2;
}

int32_t FileRequesterDialog(UINT titleId, char* folder, char* name, const char* filter, DWORD options,
                            int32_t* optionValue, char* result, const char* title)
{
    if (PromptSilent())
        return 1;
    char* target = result ? result : g_RequesterPath;
    target[0] = '\0';
    PromptRequest request;
    request.kind = PromptKind::FileDialog;
    request.options = options & ~kFileRequestSave;
    request.boxType = (options & kFileRequestSave) ? 1 : 0; // 1: save dialog
    const uintptr_t filterValue = reinterpret_cast<uintptr_t>(filter);
    request.filter = filterValue < kPromptFilterIdLimit ? PromptText(static_cast<UINT>(filterValue), "")
                                                         : std::string(filter);
    if (request.filter.size() > kPromptFilterMax)
        request.filter.resize(kPromptFilterMax);
    request.folder = folder ? folder : "";
    while (request.folder.size() > 1 && (request.folder.back() == '\\' || request.folder.back() == '/'))
        request.folder.pop_back();
    request.name = name ? name : "";
    request.captions[0] = title && *title ? std::string(title) : PromptText(titleId, "");
    request.filterIndex = g_RequesterFilterIndex;
    request.optionValue = optionValue ? *optionValue : 0;
    const PromptAnswer answer = halmora::model::CurrentPromptBackend()->Ask(request);
    if (answer.result != 1 || answer.path.empty())
        return 0;
    g_RequesterFilterIndex = answer.filterIndex;
    const std::string chosenFolder = PromptFolderOf(answer.path);
    if (name)
        PromptCopy(name, answer.path.substr(chosenFolder.size()), MAX_PATH);
    if (folder)
        PromptCopy(folder, chosenFolder, MAX_PATH);
    PromptCopy(target, answer.path, MAX_PATH);
    if (optionValue)
        *optionValue = answer.optionValue;
    return 1;
}

int32_t FileRequester(UINT titleId, char* folder, char* name, const char* filter, DWORD options, int32_t* optionValue,
                      char* result, const char* title, const char* overwriteExtension)
{
    for (;;)
    {
        if (!FileRequesterDialog(titleId, folder, name, filter, options, optionValue, result, title))
            return 0;
        if (!(options & kFileRequestAskOverwrite) || !overwriteExtension)
            return 1;
        const char* chosen = result ? result : g_RequesterPath;
        switch (AskOverwriteFile(titleId, chosen, overwriteExtension))
        {
        case -1:
        case 0: return 1;
        case 1: continue; // another name: the dialog again
        default: return 0;
        }
    }
}

int32_t FileRequesterToBuffer(char* result, UINT titleId, char* folder, char* name, const char* filter, DWORD options)
{
    if (!result)
        return 0;
    return FileRequester(titleId, folder, name, filter, options, nullptr, result, nullptr, nullptr);
}

const char* GetSharedRequesterPath() { return g_RequesterPath; }
int32_t GetRequesterFilterIndex() { return g_RequesterFilterIndex; }

void SetRequesterFilterIndex(int32_t index) { g_RequesterFilterIndex = index; }

int32_t MultiFileRequester(UINT titleId, const char* folder, const char* filter, DWORD options, std::string* selection,
                           int32_t* filterIndex)
{
    if (PromptSilent())
        return 0;
    PromptRequest request;
    request.kind = PromptKind::FileDialog;
    request.options = options & ~kFileRequestSave;
    const uintptr_t filterValue = reinterpret_cast<uintptr_t>(filter);
    request.filter = filterValue < kPromptFilterIdLimit ? PromptText(static_cast<UINT>(filterValue), "")
                                                         : std::string(filter);
    request.folder = folder ? folder : "";
    while (request.folder.size() > 1 && (request.folder.back() == '\\' || request.folder.back() == '/'))
        request.folder.pop_back();
    request.captions[0] = PromptText(titleId, "");
    request.filterIndex = g_RequesterFilterIndex;
    const PromptAnswer answer = halmora::model::CurrentPromptBackend()->Ask(request);
    if (answer.result != 1 || answer.path.empty())
        return 0;
    if (selection)
        *selection = answer.path.substr(0, kMultiSelectionSize - 1);
    if (filterIndex)
        *filterIndex = answer.filterIndex;
    return 1;
}

namespace halmora::model
{
PromptAnswer SilentPromptBackend::Ask(const PromptRequest& request)
{
    PromptAnswer answer;
    switch (request.kind)
    {
    case PromptKind::MessageBox: answer.result = IDOK_RESULT; break;
    case PromptKind::TwoButton:
    case PromptKind::ThreeButton:
    case PromptKind::FourButton: answer.result = 1; break;
    case PromptKind::OverwriteQuery: answer.result = 2; break;
    case PromptKind::FileDialog: answer.result = 0; break;
    }
    return answer;
}

ScriptedPromptBackend::ScriptedPromptBackend(std::function<void(const std::string&)> onUnexpected)
    : onUnexpected_(std::move(onUnexpected))
{
}

void ScriptedPromptBackend::Expect(PromptKind kind, std::string textPart, PromptAnswer answer)
{
    std::lock_guard<std::mutex> lock(mutex_);
    steps_.push_back({kind, std::move(textPart), std::move(answer)});
}

PromptAnswer ScriptedPromptBackend::Ask(const PromptRequest& request)
{
    const std::string asked = std::string(PromptKindName(request.kind)) + ": " + request.text;
    std::unique_lock<std::mutex> lock(mutex_);
    asked_.push_back(asked);
    if (!steps_.empty() && steps_.front().kind == request.kind &&
        request.text.find(steps_.front().textPart) != std::string::npos)
    {
        PromptAnswer answer = steps_.front().answer;
        steps_.pop_front();
        return answer;
    }
    lock.unlock();
    if (onUnexpected_)
        onUnexpected_("unexpected " + asked);
    PromptAnswer cancelled;
    cancelled.result = request.kind == PromptKind::OverwriteQuery ? 2
                       : request.kind == PromptKind::MessageBox   ? IDCANCEL_RESULT
                       : request.kind == PromptKind::ThreeButton  ? 2
                       : request.kind == PromptKind::FourButton   ? 6
                                                                  : 0;
    return cancelled;
}

std::vector<std::string> ScriptedPromptBackend::Asked() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return asked_;
}

size_t ScriptedPromptBackend::Remaining() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return steps_.size();
}

PromptBackend* InteractivePromptBackend()
{
    PromptBackend* installed = g_InteractivePromptBackend.load(std::memory_order_acquire);
    return installed ? installed : PendingInteractivePromptBackend();
}

void SetInteractivePromptBackend(PromptBackend* backend)
{
    g_InteractivePromptBackend.store(backend, std::memory_order_release);
}

PromptBackend* InstallPromptBackend(PromptBackend* backend)
{
    PromptBackend* previous = g_PromptBackend.exchange(backend, std::memory_order_acq_rel);
    return previous ? previous : InteractivePromptBackend();
}

PromptBackend* CurrentPromptBackend()
{
    PromptBackend* backend = g_PromptBackend.load(std::memory_order_acquire);
    return backend ? backend : InteractivePromptBackend();
}

void SetPromptMainFrame(HWND frame) { g_PromptMainFrame.store(frame, std::memory_order_release); }
void SetPromptMainThread() { g_PromptMainThread.store(GetCurrentThreadId(), std::memory_order_release); }

bool IsPromptMainThread()
{
    const DWORD main = g_PromptMainThread.load(std::memory_order_acquire);
    return main == 0 || main == GetCurrentThreadId();
}
} // namespace halmora::model
