// Message boxes, question dialogs and file requesters of the engine and data layer. Every
// prompt goes through one modal seam (PromptBackend): the interactive dialogs of the user
// interface, a silent back-end for batch and remote-controlled runs, and a scripted one for
// tests. A silent run (state bit 0x20000000) shows nothing; a message box asked for off the
// main thread is posted to the main frame (message 1145) instead.
//
// Threads: message boxes from any thread; question dialogs and file requesters on the main
// thread only.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// ---- program state word -------------------------------------------------------------------
constexpr DWORD kStateSilent = 0x20000000;
constexpr DWORD kStateMessageBox = 0x1000000;
constexpr DWORD kStateTwoButtonDialog = 0x2000000;
constexpr DWORD kStateThreeButtonDialog = 0x4000000;
constexpr DWORD kStateNoDispatchAll = 0x80000000;
DWORD GetProgramState();
void ChangeProgramState(DWORD set, DWORD clear);

// The message a worker posts to the main frame to have its box shown (wParam: box type).
constexpr UINT WM_SHOW_POSTED_MESSAGE_BOX = 1145;
// Message box results (those of the standard message box).
constexpr int32_t IDOK_RESULT = 1;
constexpr int32_t IDCANCEL_RESULT = 2;
constexpr int32_t IDYES_RESULT = 6;
constexpr int32_t IDNO_RESULT = 7;

// ---- message boxes ------------------------------------------------------------------------
// The button pressed. Silent: the state word (a non-zero value above every button). Off the
// main thread, with a main frame and no box up: posted to the main frame, result 1.
int32_t MessageBoxText(const char* text, UINT type);
int32_t MessageBoxId(UINT textId, UINT type);
void MessageBoxTextHelp(const char* text, DWORD helpId);
// Always posts the text to the main frame, from any thread.
void PostMessageBoxRequest(const char* text, UINT type);
// The main frame's handler of message 1145: shows the shared text with the box type, then
// empties it. Main thread.
void ShowPostedMessageBox(WPARAM type);
// The text a worker left for the main frame (empty when none).
std::string GetSharedMessageText();

// ---- question dialogs ---------------------------------------------------------------------
// 1 for the first button, else 0; silent: 1. askFlag in/out: a non-zero flag shows the "do
// not ask again" box and receives 1 when it was shown and left unticked, else 0.
int32_t ShowMessageDialog(const char* text, UINT captionId1, UINT captionId2, int32_t* askFlag, DWORD options,
                          HWND owner);
int32_t ShowMessageDialogId(UINT textId, UINT captionId1, UINT captionId2, int32_t* askFlag, DWORD options,
                            HWND owner);
int32_t ShowMessageDialogText(const char* text, const char* caption1, const char* caption2, int32_t* askFlag,
                              DWORD options, HWND owner);
// Three buttons: 1, 2 (also Escape or closing) or 5.
int32_t ShowTextDialog(const char* text, const char* caption1, const char* caption2, const char* caption3,
                       DWORD options1, DWORD options2, HWND owner);
int32_t ShowTextDialogId(UINT textId, const char* caption1, const char* caption2, const char* caption3,
                         DWORD options1, DWORD options2, HWND owner);
// -1 when path (with the extension) does not exist; else 0 "Overwrite", 1 another name,
// 2 "Cancel" (also when the requester is closed without a button).
int32_t AskOverwriteFile(UINT titleId, const char* path, const char* extension);

// ---- file requesters ----------------------------------------------------------------------
constexpr DWORD kFileRequestSave = 0x40;
constexpr DWORD kFileRequestAskOverwrite = 0x80;
// folder and name in/out (MAX_PATH); filter a text or, below 65537, a text id; result the
// full path (null: the shared path buffer). 1 when a file was chosen; silent: 1, outputs
// untouched.
int32_t FileRequester(UINT titleId, char* folder, char* name, const char* filter, DWORD options,
                      int32_t* optionValue, char* result, const char* title, const char* overwriteExtension);
int32_t FileRequesterToBuffer(char* result, UINT titleId, char* folder, char* name, const char* filter,
                              DWORD options);
int32_t FileRequesterDialog(UINT titleId, char* folder, char* name, const char* filter, DWORD options,
                            int32_t* optionValue, char* result, const char* title);
// The shared path buffer that receives the choice when the caller gives none.
const char* GetSharedRequesterPath();
// The filter index last chosen (program-wide).
int32_t GetRequesterFilterIndex();
void SetRequesterFilterIndex(int32_t index);
// An open dialog that may return several files: the selection is one full path, or the folder
// followed by each file name, each ended by a zero character, with an empty name at the end
// (at most kMultiSelectionSize characters). The program-wide filter index is read, not
// changed; the chosen one comes back in filterIndex. 1 when files were chosen; silent: 0.
constexpr size_t kMultiSelectionSize = 65535;
int32_t MultiFileRequester(UINT titleId, const char* folder, const char* filter, DWORD options, std::string* selection,
                           int32_t* filterIndex);

namespace halmora::model
{
enum class PromptKind
{
    MessageBox,     // text, boxType; answer: button
    TwoButton,      // text, captions 0-1, askShown; answer: 1 first button, else 0; askUnticked
    ThreeButton,    // text, captions 0-2; answer 1, 2 or 5
    FourButton,     // text, captions 0-3, options the caller's flag; answer 1, 2, 5 or 6
    OverwriteQuery, // text, folder (the file), captions: title and the three buttons; answer: index 0-2
    FileDialog,     // captions[0] title, folder, name, filter, options, filterIndex, boxType 1 for a
                    // save dialog; answer 1 with the chosen path
};

struct PromptRequest
{
    PromptKind kind = PromptKind::MessageBox;
    std::string text;
    UINT boxType = 0;
    std::string captions[4];
    bool askShown = false;
    DWORD options = 0;
    std::string folder;
    std::string name;
    std::string filter;
    int32_t filterIndex = 0;
    int32_t optionValue = 0;
};

struct PromptAnswer
{
    int32_t result = 0;
    bool askUnticked = false;     // two-button: the "do not ask again" box left unticked
    std::string path;             // file dialog: the chosen full path
    int32_t filterIndex = 0;      // file dialog
    int32_t optionValue = 0;      // file dialog
};

// The modal seam. Ask runs on the main thread (message boxes: also on a worker while a box
// is already up) and returns only when the prompt has been answered.
class PromptBackend
{
public:
    virtual ~PromptBackend() = default;
    virtual PromptAnswer Ask(const PromptRequest& request) = 0;
};

// Answers as the silent state does: boxes OK, dialogs their first button, file dialogs
// cancelled (nothing to choose), overwrite queries "Cancel".
class SilentPromptBackend : public PromptBackend
{
public:
    PromptAnswer Ask(const PromptRequest& request) override;
};

// For tests: each prompt must match the next expected one (kind and a part of its text);
// anything else is reported through onUnexpected and answered as cancelled, so a test fails
// instead of hanging on a dialog.
class ScriptedPromptBackend : public PromptBackend
{
public:
    explicit ScriptedPromptBackend(std::function<void(const std::string&)> onUnexpected);
    void Expect(PromptKind kind, std::string textPart, PromptAnswer answer);
    PromptAnswer Ask(const PromptRequest& request) override;
    // Prompts asked so far, as "kind: text".
    std::vector<std::string> Asked() const;
    size_t Remaining() const;

private:
    struct Step
    {
        PromptKind kind;
        std::string textPart;
        PromptAnswer answer;
    };
    mutable std::mutex mutex_;
    std::deque<Step> steps_;
    std::vector<std::string> asked_;
    std::function<void(const std::string&)> onUnexpected_;
};

// The interactive dialogs of the user interface: the one the application installed at start-up,
// else a stand-in that answers as a silent run (programs and tests without windows).
PromptBackend* InteractivePromptBackend();
// The application's interactive back-end (null: the stand-in again). Main thread, at start-up.
void SetInteractivePromptBackend(PromptBackend* backend);
// The stand-in (model/base/pending.cpp).
PromptBackend* PendingInteractivePromptBackend();
// Installs the back-end (null: the interactive one) and returns the previous.
PromptBackend* InstallPromptBackend(PromptBackend* backend);
// The back-end that answers prompts now: the installed one, else the interactive one.
PromptBackend* CurrentPromptBackend();

// The main frame that receives posted boxes (null: none yet) and the main thread (the thread
// that calls SetPromptMainThread, at start-up).
void SetPromptMainFrame(HWND frame);
void SetPromptMainThread();
bool IsPromptMainThread();
} // namespace halmora::model
