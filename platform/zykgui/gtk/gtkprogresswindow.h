// The progress window on the desktop: while work is begun (and its window is to show) a small
// GTK window shows the title, a line of what is done now with its bar, the line and bar of the
// part below when the work has two levels, and a Cancel button that asks the work to stop.
// Sub-progress objects report to the lower line and share the window's cancel answer. Made
// through the plug-in manager as kProgressNotifyClassID once the GTK back end is started.
// The window is modal, and work that reports from the main thread lets it paint and hear its
// Cancel button at each report. Main thread only.
#pragma once

#include "platform/base/refcounted.h"
#include "platform/zykgui/dialogs/progressnesting.h"
#include "platform/zyksystem/iprogressnotify.h"

#include <string>

typedef struct _GtkWidget GtkWidget;

namespace Zyk
{

class GtkProgressWindow final : public RefCounted<IProgressNotify, IProgressDialog>
{
public:
    GtkProgressWindow();
    ~GtkProgressWindow() override;

    // The window while it shows, else null.
    GtkWidget* getWindow() const { return window; }

    // IProgressNotify
    void setTitle(const String& title) override;
    void setProgressText(const String& text) override { setLine(0, text); }
    void updateProgress(double value, int32 flags) override { setFraction(0, value, flags); }
    // Lets the window respond first (see letWindowRespond).
    bool isCanceled() override;
    void beginProgress() override;
    void endProgress() override;
    IProgressNotify* createSubProgress() override;

    // IProgressDialog
    void setLevelCount(int32 levels, int32) override;
    // The window stays over the window the user works in, whatever handle the caller has.
    void setParentWindow(void*) override {}
    void showWindow(bool show) override;
    void cancel() override { canceled = true; }

    // What the levels below report: their line and their bar; a bar's report lets the window
    // respond.
    void setLine(int32 level, const String& text);
    void setFraction(int32 level, double value, int32 flags);

private:
    static constexpr int32 kMaxLevels = 2;
    struct Level
    {
        std::string text;
        double fraction = 0;
        bool indeterminate = false;
        GtkWidget* label = nullptr;
        GtkWidget* bar = nullptr;
    };

    std::string title;
    Level levels[kMaxLevels];
    int32 levelCount = 1;
    GtkWidget* window = nullptr;
    ProgressNesting nesting;
    bool canceled = false;
    bool responding = false; // the loop runs from a report: reports made meanwhile do not nest

    void letWindowRespond();
    void openWindow();
    void closeWindow();
    void apply(ProgressNesting::Change change);
    void showLevel(Level& level);
};

IUnknown* createGtkProgressWindow();

} // namespace Zyk
