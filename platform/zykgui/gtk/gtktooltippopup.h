// The tooltip popup on the desktop: a small popup window with one line of text that a display
// opens at a place it chooses (a value shown while a control is dragged), placed relative to
// its owner view's window, or beside the pointer by default. One popup shows at a time: while
// one is open, isActive answers true to the others. Made through the plug-in manager as
// kTooltipPopupClassID once the GTK back end is started. Main thread only.
#pragma once

#include "platform/base/refcounted.h"
#include "platform/zykgui/views/tooltippopup.h"

typedef struct _GtkWidget GtkWidget;

namespace Zyk
{

class GtkTooltipPopup final : public RefCounted<ITooltipPopup>
{
public:
    GtkTooltipPopup();
    ~GtkTooltipPopup() override;

    // The popup window (tests read its place and its text).
    GtkWidget* getWidget() const { return popup; }

    // ITooltipPopup
    bool isActive() override;
    void setOwner(IView* view) override { owner = view; }
    void moveTo(Point where) override;
    void moveToDefault() override;
    void setText(const String& text) override;
    void show() override;
    void close(int32 flags) override;
    void afterClose() override { owner = nullptr; }

private:
    GtkWidget* popup = nullptr;
    GtkWidget* label = nullptr;
    IView* owner = nullptr; // not counted: the owner closes the popup before it goes
    bool shown = false;
};

IUnknown* createGtkTooltipPopup();

} // namespace Zyk
