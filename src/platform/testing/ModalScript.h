// Scripted answers for the modal loops of the window layer, so tests can drive dialogs,
// message boxes and menus headless: each time a modal loop has nothing to do, the next
// expected step is matched against what is up and carried out with real input (clicks and
// keys through Qt). Something unexpected fails the test and is closed (Cancel, Escape), so a
// test never hangs on a dialog. Prompts the data model asks go through its own seam
// (model/base/Prompts.h, ScriptedPromptBackend); this one covers what the platform shows.
// Thread: the user-interface thread; one script at a time.
#pragma once

#include "platform/base/WinTypes.h"

#include <QString>
#include <Qt>

#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace halmora::testing
{
class ModalScript
{
public:
    ModalScript();  // takes over the modal idle hook
    ~ModalScript(); // gives it back; steps left over fail the test

    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

    // A dialog made from the template `dialog` ("IDD_X" or "#123") or whose caption contains
    // it: `act` runs on it (type, tick, press keys...), then the button `pressId` is clicked
    // (0: nothing is clicked; act ends the dialog itself).
    ModalScript& Dialog(std::string dialog, std::function<void(HWND)> act, int pressId);
    // A message box whose text contains `textPart`: `act` runs while it shows (what a user
    // does meanwhile elsewhere), then the button (IDOK, IDYES...) is clicked if the box is
    // still up.
    ModalScript& MessageBox(std::string textPart, int button, std::function<void(HWND)> act = {});
    // An open menu: the item with this command is chosen, by clicks through its sub-menus.
    ModalScript& MenuChoose(UINT command);
    // An open menu: closed with Escape.
    ModalScript& MenuCancel();
    // A file dialog or the folder browser: `act` runs on its frame window (a template's
    // controls are in the frame's child dialog, FileDialogChild), then `name` goes into the name
    // field and OK is pressed, as a user would; an empty name presses Cancel. Several names:
    // "\"a.wav\" \"b.wav\"". A name the dialog refuses leaves it open for the next step.
    ModalScript& FileDialog(std::string name, std::function<void(HWND)> act = {});
    // The colour dialog: the colour is set and OK pressed; CLR_INVALID presses Cancel.
    ModalScript& ColorDialog(COLORREF colour);
    // The font dialog: the face and size (points) are set and OK pressed; an empty face cancels.
    ModalScript& FontDialog(std::string face, int pointSize, bool bold = false, bool italic = false);
    // Keys into whatever modal loop runs (to its focus window).
    ModalScript& Keys(std::initializer_list<Qt::Key> keys);

    // What came up, in order: "dialog IDD_X", "message box: text", "menu", "file dialog
    // <caption>", "colour dialog", "font dialog".
    std::vector<std::string> Seen() const { return seen_; }
    size_t Remaining() const { return steps_.size(); }

private:
    struct Step;
    void OnIdle(HWND window);
    bool Run(Step& step, HWND window);
    std::deque<Step*> steps_;
    std::vector<std::string> seen_;
    std::function<void(HWND)> previous_;
};

// Keyboard helpers: keys and text to a window (its top-level window's focus).
void PressKeys(HWND hwnd, std::initializer_list<Qt::Key> keys, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void TypeText(HWND hwnd, const QString& text);
// The child dialog of a file dialog's frame that holds its template's controls; null when none.
HWND FileDialogChild(HWND frame);
// Clicks a dialog's control by id (its centre).
void ClickControl(HWND dialog, int id);
} // namespace halmora::testing
