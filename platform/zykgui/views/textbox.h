// The "TextBox" control kind: shows its parameter's text; with the focus, typed characters
// replace it until Return or Tab sets the parameter from the text (Escape drops the edit). The
// end of an edit by Return or Tab is then reported to the parameter's controller when it hosts
// edit controls (IEditControlHost), which may take it over: send what was typed, move the
// editing on to the next field (Shift+Tab back). With the look attribute "masked" not 0 it shows
// a dot for each character instead of the text. Made by createControl; internal to the GUI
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
    // Command+C copies the text (a masked box copies nothing), Command+V pastes one line of
    // text into the edit; other command keys go on to the views around it.
    bool onCommandKey(const KeyEvent& event);
    void startTyping();
    void stopTyping();
    // Sets the parameter from what was typed, when anything was.
    void commitTyping();
    // True when the parameter's controller took the end of the edit over.
    bool reportEditDone(int32 modifiers);

    bool typing = false;
    std::string buffer; // what was typed, in UTF-8
};

} // namespace Zyk
