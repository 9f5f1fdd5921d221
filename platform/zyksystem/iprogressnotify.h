// The progress of long work (file tasks, package writes, transfers) as the work reports it,
// and the window that shows it. The GUI library offers the progress object as a class of the
// plug-in manager; the work only reports and asks whether the user canceled. Main thread only.
#pragma once

#include "platform/base/unknown.h"

namespace Zyk
{

class String;

struct IProgressNotify : IUnknown
{
    enum UpdateFlags : int32
    {
        // The amount is not known: the value is -1 and the display only shows that work goes on.
        kIndeterminate = 1 << 0,
    };

    // The title of the progress window.
    virtual void setTitle(const String& title) = 0;
    // The line of text that says what is done now.
    virtual void setProgressText(const String& text) = 0;
    // value from 0 to 1, or -1 with kIndeterminate.
    virtual void updateProgress(double value, int32 flags) = 0;
    // Whether the user asked to stop; the work decides where it stops.
    virtual bool isCanceled() = 0;
    // Work begins and ends; the calls nest.
    virtual void beginProgress() = 0;
    virtual void endProgress() = 0;
    // The progress of one part of the work, shown one level below this one (a new reference for
    // the caller). Its cancel answer is its parent's.
    virtual IProgressNotify* createSubProgress() = 0;

    // {9FB64AD1-6465-4A59-AD63-694946D9A704}
    ZYK_DECLARE_IID(0x9FB64AD1, 0x6465, 0x4A59, 0xAD, 0x63, 0x69, 0x49, 0x46, 0xD9, 0xA7, 0x04)
};

// The window side of a progress object.
struct IProgressDialog : IUnknown
{
    // How many progress lines the window shows: the first for the whole work, the ones below
    // for its parts. Both arguments carry the level count.
    virtual void setLevelCount(int32 levels, int32 shownLevels) = 0;
    // The window that the progress window belongs to (a native window handle), or null.
    virtual void setParentWindow(void* window) = 0;
    // Whether the window shows at all; the work and the cancel answer go on either way.
    virtual void showWindow(bool show) = 0;
    // Asks the work to stop, as the window's cancel button does.
    virtual void cancel() = 0;

    // {F1D4A5CD-17C5-4A49-9D44-277CEA35DFD1}
    ZYK_DECLARE_IID(0xF1D4A5CD, 0x17C5, 0x4A49, 0x9D, 0x44, 0x27, 0x7C, 0xEA, 0x35, 0xDF, 0xD1)
};

// The class UID of the GUI library's progress object (IProgressNotify, IProgressDialog).
// {70346F66-3984-45B3-A57C-A61000F239C0}
constexpr UIDBytes kProgressNotifyClassID{0x70346F66, 0x3984, 0x45B3, 0xA5, 0x7C, 0xA6,
                                          0x10,       0x00,   0xF2,   0x39, 0xC0};

} // namespace Zyk
