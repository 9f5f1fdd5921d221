// The "TextBox" control kind: shows its parameter's text; with the focus the user edits it as in
// any text field: the first key works on the whole text (selected as the box takes the focus),
// so a typed character replaces it; Left, Right, Home and End move the caret (the command key
// with Left or Right by words, Shift extends the selection), Backspace and Delete remove,
// Command+A selects all, Command+C, X and V copy, cut and paste text (one line). Return or Tab
// sets the parameter from the text (Escape drops the edit); the end of an edit by Return or Tab
// is then reported to the parameter's controller when it hosts edit controls
// (IEditControlHost), which may take it over: send what was typed, move the editing on to the
// next field (Shift+Tab back). Other command keys are left to the views around it and the
// command table. With the look attribute "masked" not 0 it shows a dot for each character
// instead of the text, and copies and cuts nothing. Made by createControl; internal to the GUI
// library. Main thread only.
#pragma once

#include "platform/zykgui/views/controls.h"

#include <string>

namespace Zyk
{

class TextBox final : public Control
{
public:
    bool wantsFocus() const override { return true; }
    bool onMouseDown(const MouseEvent&) override { return true; }
    bool onKey(const KeyEvent& event) override;
    void onFocus(bool gained) override;

protected:
    void draw(Graphics& graphics) override;

private:
    // The edit as it stands: the text and the selection (byte offsets into it); the parameter's
    // text with all of it selected before the first key.
    std::string getEditText() const;
    size_t getSelectionStart() const;
    size_t getSelectionEnd() const;
    bool onCommandKey(const KeyEvent& event);
    // Moves the caret; with extend the anchor stays (Shift).
    bool moveCaret(int32 key, bool byWord, bool extend);
    // The selection replaced by text.
    void replaceSelection(const std::string& text);
    bool isMasked() const;
    std::string displayed() const;
    void startTyping();
    void stopTyping();
    // Sets the parameter from what was typed, when anything was.
    void commitTyping();
    // Tells the parameter's controller of an edit event (EditControlEvent::Kind); true when it
    // took the event over.
    bool reportEditEvent(int32 kind, int32 modifiers);

    bool typing = false;
    std::string buffer; // the edited text, in UTF-8
    size_t anchor = 0;  // byte offsets into buffer, on character boundaries
    size_t caret = 0;
};

} // namespace Zyk
