// The clipboard's store on the desktop: the text goes to GTK's clipboard (the X "CLIPBOARD"
// selection), so other programs paste it and the program reads what they copied. The GUI
// library's clipboard (GetClipboard) keeps its converters and hands its text here once the GTK
// back end installs the store. Main thread only: reading may run GTK's loop until the owner of
// the selection answers.
#pragma once

#include "platform/zykgui/views/clipboard.h"

namespace Zyk
{

class GtkClipboardStore final : public IClipboardStore
{
public:
    // Never destroyed: the library's clipboard keeps a pointer for the process.
    static GtkClipboardStore& instance();
    void install();

    void putText(const String& text) override;
    bool readText(String& text) override;
    void keepText() override;
    void clearText() override;

private:
    GtkClipboardStore() = default;
    ~GtkClipboardStore() = default;
};

} // namespace Zyk
