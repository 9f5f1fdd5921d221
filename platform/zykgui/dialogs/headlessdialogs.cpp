/*
 * Runs dialogs to their end within the call, with a script in the user's place. The runner turns a
 * view or a theme's form into a View, which is put in an offscreen window, rendered, offered to
 * the hook and then closed with the script's answer as its result. Text dialogs skip the window
 * and go straight to the script. Script and hook are shared by the whole process, so runners see
 * the same record and answers; the theme belongs to a single runner and must be set before it can
 * open forms.
 */
#include "platform/zykgui/dialogs/headlessdialogs.h"

#include "platform/base/refcounted.h"
#include "platform/base/sharedptr.h"
#include "platform/zykgui/themes/itheme.h"
#include "platform/zykgui/windows/guiclassfactory.h"
#include "platform/zykgui/windows/headlesswindow.h"
#include "platform/zykgui/windows/iguiclasses.h"
#include "platform/zyksystem/scriptedservice.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/string.h"

#include <algorithm>

namespace Zyk
{

namespace
{

// The script and the record of every headless dialog of the process.
class DialogScript final : public ScriptedService<Uncounted<IScriptedService>, IDialogRunner::kResultCanceled>
{
public:
    static DialogScript& instance()
    {
        static DialogScript* script = new DialogScript; // dialogs may still end while the process ends
        return *script;
    }

    int32 recordAndAnswer(int32 kind, const std::string& text) { return record.recordAndAnswer(kind, text); }
    // Adds to the record without taking an answer, so the answers queued for later dialogs stay in
    // place.
    void note(int32 kind, const std::string& text) { record.record(kind, text); }

    HeadlessDialogHook hook;
};

// Opens the view in an offscreen window of its size, lets the hook act on it, takes the answer
// and closes the window again.
int32 runInWindow(View* content, int32 kind, const std::string& text)
{
    // A null content opens no window and calls no hook, but the request is still recorded and
    // still takes an answer.
    DialogScript& script = DialogScript::instance();
    if (content)
    {
        // A view without a size still gets a window of at least 1 by 1: a 0 by 40 view gets one of
        // 1 by 40.
        auto window = SharedPtr<HeadlessWindow>::adopt(
            new HeadlessWindow(std::max(content->getWidth(), 1), std::max(content->getHeight(), 1)));
        window->setTitle(text);
        window->setContent(content);
        // Rendered before the hook runs, so the hook meets a window that has been drawn once.
        window->render();
        if (script.hook)
            script.hook(*window, *content);
        // The answer is taken after the hook, so an answer the hook queues can still serve this
        // dialog.
        const int32 result = script.recordAndAnswer(kind, text);
        // The view is taken out before the window is released: it belongs to the caller and may
        // live on after the dialog.
        window->setContent(nullptr);
        return result;
    }
    return script.recordAndAnswer(kind, text);
}

class HeadlessDialogRunner final : public RefCounted<IDialogRunner, IScriptedService>
{
public:
    void setTheme(IUnknown* newTheme) override
    {
        // Cleared first, so that null or an object without ITheme leaves no theme, and runForm
        // then cancels instead of using the earlier one.
        theme = nullptr;
        if (newTheme)
            newTheme->queryInterface(ITheme::iid, reinterpret_cast<void**>(&theme));
        if (theme)
            theme->release(); // not retained: the caller keeps the theme while the dialog runs
    }
    void setStringTable(ITranslationTable*) override {}

    int32 runModal(IUnknown* view, int32) override
    {
        IView* asView = nullptr;
        if (!view || view->queryInterface(IView::iid, reinterpret_cast<void**>(&asView)) != kResultOk)
            return IDialogRunner::kResultNotShown;
        // queryInterface handed out a reference; adopt takes it over without adding another and
        // gives it back on return.
        auto held = SharedPtr<IView>::adopt(asView);
        // An IView with no View behind it is reported as not shown and leaves no record.
        // showDialog, called directly with such a view, records it with an empty name and takes an
        // answer.
        return View::fromIView(asView) ? showDialog(view, 0) : IDialogRunner::kResultNotShown;
    }

    int32 showDialog(IUnknown* view, int32) override
    {
        IView* asView = nullptr;
        if (!view || view->queryInterface(IView::iid, reinterpret_cast<void**>(&asView)) != kResultOk)
            return IDialogRunner::kResultCanceled;
        auto held = SharedPtr<IView>::adopt(asView);
        View* content = View::fromIView(asView);
        return runInWindow(content, kHeadlessDialogView, content ? content->getName() : std::string());
    }

    int32 runDialog(const uchar16* formName, IUnknown* controller, const uchar16* title, int32,
                    int32) override
    {
        // The flag is dropped here: the caller gets kResultCanceled both for a form that could not
        // be opened and for one that was canceled. runDialogAsync does tell the two apart.
        bool opened = false;
        return runForm(formName, controller, title, opened);
    }

    bool runTextDialog(uchar16* text, int32 size, const char*, const uchar16* title,
                       const uchar16* formName) override
    {
        if (!text || size <= 0)
            return false;
        // The text stays as given: the headless form types nothing.
        const std::string name = formName ? String(formName).toUtf8() : std::string();
        // The name may be empty but the separator stays: no form name and the title "Rename" are
        // recorded as "|Rename".
        return DialogScript::instance().recordAndAnswer(kHeadlessDialogText,
                                                        name + "|" + String(title).toUtf8()) ==
               IDialogRunner::kResultConfirmed;
    }

    tresult runDialogAsync(const uchar16* formName, IUnknown* controller, const uchar16* title, int32, int32,
                           IDialogResultHandler* handler) override
    {
        if (!handler)
            return kResultFailed;
        // Holds the handler through the dialog and its own callback, since the hook or the handler
        // itself may drop other references to it.
        SharedPtr<IDialogResultHandler> held(handler);
        bool opened = false;
        const int32 result = runForm(formName, controller, title, opened);
        // A form that never opened is reported by the return value alone; the handler isn't
        // called.
        if (!opened)
            return kResultFailed;
        // Called before this method returns, so the caller must be ready for the result before it
        // starts the dialog.
        handler->onDialogResult(result);
        return kResultOk;
    }

    // IScriptedService: the process-wide script, so that a test reaches it through any builder.
    int32 countRequests() override { return DialogScript::instance().countRequests(); }
    tresult getRequest(int32 index, int32& kind, char* buffer, int32 size) override
    {
        return DialogScript::instance().getRequest(index, kind, buffer, size);
    }
    void queueAnswer(int32 answer) override { DialogScript::instance().queueAnswer(answer); }
    void setDefaultAnswer(int32 answer) override { DialogScript::instance().setDefaultAnswer(answer); }
    void resetScript() override { DialogScript::instance().resetScript(); }

private:
    // The theme's form in a window; opened false, and canceled, when there is no such form.
    int32 runForm(const uchar16* formName, IUnknown* controller, const uchar16* title, bool& opened)
    {
        const std::string name = String(formName).toUtf8();
        opened = false;
        // Without a theme or a form name nothing is recorded and no answer is used up; the same
        // holds when the theme has no such form.
        if (!theme || name.empty())
            return IDialogRunner::kResultCanceled;
        auto view = SharedPtr<IView>::adopt(theme->createView(name.c_str(), controller));
        if (!view)
            return IDialogRunner::kResultCanceled;
        // Set before the window runs: from here on the result is the script's answer, even when
        // that answer is a cancel.
        opened = true;
        return runInWindow(View::fromIView(view.get()), kHeadlessDialogForm,
                           name + "|" + String(title).toUtf8());
    }

    ITheme* theme = nullptr;
};

} // namespace

IScriptedService& GetHeadlessDialogScript()
{
    return DialogScript::instance();
}

void SetHeadlessDialogHook(HeadlessDialogHook hook)
{
    // Replaces the earlier hook for later dialogs of the process; an empty one turns the hook off,
    // as callers test it before the call.
    DialogScript::instance().hook = std::move(hook);
}

int32 recordHeadlessDialog(int32 kind, const std::string& text)
{
    return DialogScript::instance().recordAndAnswer(kind, text);
}

void noteHeadlessDialog(int32 kind, const std::string& text)
{
    DialogScript::instance().note(kind, text);
}

void runHeadlessDialogHook(HeadlessWindow& window, View& content)
{
    // For code that opens its own window: it gives the hook its turn but neither records nor takes
    // an answer, which the caller does through recordHeadlessDialog or noteHeadlessDialog.
    if (DialogScript::instance().hook)
        DialogScript::instance().hook(window, content);
}

IUnknown* createHeadlessDialogRunner()
{
    // The runner implements two interfaces; the cast settles that the IUnknown handed out is the
    // one reached through IDialogRunner.
    return static_cast<IDialogRunner*>(new HeadlessDialogRunner);
}

} // namespace Zyk
