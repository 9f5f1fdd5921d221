// The "TextBox" control kind: shows its parameter's text; with the focus, typed characters
// replace it until Return sets the parameter from the text (Escape drops the edit). With the
// look attribute "masked" not 0 it shows a dot for each character instead of the text. Made by
// createControl; internal to the GUI library. Main thread only.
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
    void startTyping();
    void stopTyping();

    bool typing = false;
    std::string buffer; // what was typed, in UTF-8
};

} // namespace Zyk
