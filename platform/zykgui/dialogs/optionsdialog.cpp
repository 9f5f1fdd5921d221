/*
 * Plays an options dialog through without a user. A run resets the shared log, lists all pages,
 * picks one, opens it and puts its view in an offscreen window. The hook may then act on the page
 * before the scripted answer is taken. If that answer confirms, the pages of all lists are asked
 * to apply, and the shown page is closed last.
 */
#include "platform/zykgui/dialogs/optionsdialog.h"

#include "platform/base/iviewfactory.h"
#include "platform/base/refcounted.h"
#include "platform/base/sharedptr.h"
#include "platform/zykgui/dialogs/ioptionsdialog.h"
#include "platform/zykgui/windows/guiclassfactory.h"
#include "platform/zykgui/windows/headlesswindow.h"
#include "platform/zykgui/windows/iguiclasses.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/variant.h"

#include <algorithm>

namespace Zyk
{

namespace
{

HeadlessOptionsLog& optionsLog()
{
    static HeadlessOptionsLog* log = new HeadlessOptionsLog; // dialogs may end while the process ends
    return *log;
}

// The hook and its context are one process-wide pair, stored as plain pointers: whoever sets them
// must keep the context valid until the hook is replaced or removed.
HeadlessOptionsHook hookFunction = nullptr;
void* hookContext = nullptr;

// The text on one line, as the dialog log records it.
std::string singleLine(const String& text)
{
    // Replacing single bytes is correct in UTF-8, where a line feed never occurs inside a longer
    // character.
    std::string result = text.toUtf8();
    std::replace(result.begin(), result.end(), '\n', ' ');
    return result;
}

// The page to show first: the list's last selected one, else its first.
IUserOption* findShownPage(IUserOptionList& list)
{
    // Two passes, both skipping null pages. With pages A and B, a remembered B gives B, and a
    // remembered name that no longer exists gives A.
    const String wanted = list.getLastSelected();
    for (int32 i = 0; i < list.countOptions(); ++i)
        if (IUserOption* page = list.getOption(i); page && page->getName() == wanted)
            return page;
    for (int32 i = 0; i < list.countOptions(); ++i)
        if (IUserOption* page = list.getOption(i))
            return page;
    return nullptr;
}

class HeadlessOptionsDialog final : public RefCounted<IOptionsDialog>
{
public:
    int32 run(IUserOptionList* const* lists, int32 count, int32 index) override
    {
        // The log is reset before the arguments are checked, so a run refused for missing lists
        // still counts and leaves no results of the run before.
        HeadlessOptionsLog& log = optionsLog();
        ++log.runs;
        log.pages.clear();
        log.shownPage.clear();
        log.applied = 0;
        if (!lists || count <= 0)
            return IDialogRunner::kResultCanceled;
        listPages(lists, count);
        // An index outside the range falls back to the first list: with two lists, both -1 and 2
        // give list 0. If the chosen list is null or has no page, the run is canceled without
        // trying another list.
        IUserOptionList* list = lists[index >= 0 && index < count ? index : 0];
        IUserOption* page = list ? findShownPage(*list) : nullptr;
        if (!page)
            return IDialogRunner::kResultCanceled;
        // getOption gives no reference to the caller, so this one keeps the page alive until
        // closePage, whatever the hook or an apply does to the list.
        SharedPtr<IUserOption> shown(page);
        // Stored before the answer is known, so a canceled dialog changes the remembered page too.
        list->setLastSelected(page->getName());
        log.shownPage = singleLine(page->getName());
        page->openPage();
        const int32 result = showPage(*page);
        if (result == IDialogRunner::kResultConfirmed)
            applyPages(lists, count);
        page->closePage();
        return result;
    }

private:
    static void listPages(IUserOptionList* const* lists, int32 count)
    {
        for (int32 i = 0; i < count; ++i)
            for (int32 j = 0; lists[i] && j < lists[i]->countOptions(); ++j)
                if (IUserOption* page = lists[i]->getOption(j))
                    optionsLog().pages.push_back(singleLine(lists[i]->getTitle()) + "/" +
                                                 singleLine(page->getTitle()));
    }

    static void applyPages(IUserOptionList* const* lists, int32 count)
    {
        // Covers every list, including pages that were never opened. A page whose apply answers
        // false is not counted, but the remaining pages are still applied and the dialog's result
        // stays confirmed.
        for (int32 i = 0; i < count; ++i)
            for (int32 j = 0; lists[i] && j < lists[i]->countOptions(); ++j)
                if (IUserOption* page = lists[i]->getOption(j); page && page->needsApply() && page->apply())
                    ++optionsLog().applied;
    }

    // The page's view in a window of its size while the hook acts and the script answers.
    static int32 showPage(IUserOption& page)
    {
        SharedPtr<IView> view;
        // A page without a view factory leaves the view null. The hook and the script still run
        // then, only without a window.
        if (UnknownPtr<IViewFactory> factory{&page})
            view = SharedPtr<IView>::adopt(factory->createView(CString("Options"), Variant(), Rect()));
        View* content = view ? View::fromIView(view.get()) : nullptr;
        SharedPtr<HeadlessWindow> window;
        if (content)
        {
            // An empty view still gets a window of at least 1 by 1.
            window = SharedPtr<HeadlessWindow>::adopt(
                new HeadlessWindow(std::max(content->getWidth(), 1), std::max(content->getHeight(), 1)));
            window->setContent(content);
            window->render();
        }
        if (hookFunction)
            hookFunction(hookContext, page, content);
        const int32 result =
            recordHeadlessDialog(kHeadlessDialogOptions, "Options|" + singleLine(page.getTitle()));
        // The content is detached while window and view both exist; the locals are then released
        // in reverse order, the window before the view.
        if (window)
            window->setContent(nullptr);
        return result;
    }
};

} // namespace

const HeadlessOptionsLog& GetHeadlessOptionsLog()
{
    return optionsLog();
}

void SetHeadlessOptionsHook(HeadlessOptionsHook hook, void* context)
{
    hookFunction = hook;
    hookContext = hook ? context : nullptr;
}

IUnknown* createHeadlessOptionsDialog()
{
    return new HeadlessOptionsDialog;
}

} // namespace Zyk
