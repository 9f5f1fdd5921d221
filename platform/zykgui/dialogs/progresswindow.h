// The GUI form of the progress object, beside the headless one (headlessprogress.h): while work
// is begun and its window is to show, the theme's form "Zyk/ProgressDialog" opens in a window,
// bound to the progress window itself as its controller. Its parameters: "title" (the window's
// title), "text" (what is done now), "progress" (0 to 1), "detailText" (the text of the part
// below, with two levels) and "cancel" (the button: 1 asks the work to stop). The headless back
// end shows the window offscreen; a desktop back end registers it for kProgressNotifyClassID
// with its own windows. Main thread only.
#pragma once

#include "platform/base/icontroller.h"
#include "platform/base/refcounted.h"
#include "platform/base/sharedptr.h"
#include "platform/zykgui/dialogs/progressnesting.h"
#include "platform/zykgui/windows/headlesswindow.h"
#include "platform/zyksystem/iprogressnotify.h"

#include <vector>

namespace Zyk
{

struct ITheme;
class ProgressParam;

class ZYKGUI_API ProgressWindow final
    : public RefCounted<IProgressNotify, IProgressDialog, IController, IParamObserver>
{
public:
    static constexpr const char* kFormName = "Zyk/ProgressDialog";

    // The theme the form comes from (retained); without one, or without the form, the work
    // goes on and no window opens.
    explicit ProgressWindow(ITheme* theme);
    ~ProgressWindow() override;

    // The open window; null while none is open.
    HeadlessWindow* getWindow() const { return window.get(); }

    // IProgressNotify
    void setTitle(const String& title) override;
    void setProgressText(const String& text) override;
    void updateProgress(double value, int32 flags) override;
    bool isCanceled() override { return canceled; }
    void beginProgress() override;
    void endProgress() override;
    IProgressNotify* createSubProgress() override;

    // IProgressDialog
    void setLevelCount(int32 levels, int32) override { levelCount = levels; }
    void setParentWindow(void*) override {}
    void showWindow(bool show) override;
    void cancel() override { canceled = true; }

    // IController
    int32 countParameters() override;
    IParameter* getParameterAt(int32 index) override;
    IParameter* findParameter(const CString& name) override;
    IUnknown* getObject(const CString&) override { return nullptr; }
    IParameter* getParameterByTag(int32 tag) override;

    // IParamObserver: the cancel button.
    bool paramChanged(IParameter* parameter) override;
    void paramEdit(IParameter*, bool) override {}

    // What the part below reports (its text goes to "detailText").
    void setDetailText(const String& text);

private:
    enum Tag : int32
    {
        kTitle,
        kText,
        kProgress,
        kDetailText,
        kCancel,
    };
    void openWindow();
    void closeWindow();
    void apply(ProgressNesting::Change change);

    SharedPtr<ITheme> theme;
    std::vector<SharedPtr<ProgressParam>> params;
    SharedPtr<HeadlessWindow> window;
    ProgressNesting nesting;
    int32 levelCount = 1;
    bool canceled = false;
};

} // namespace Zyk
