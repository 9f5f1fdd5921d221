// What a desktop back end installs in the GUI library, seen without a desktop: its alert
// service, the store behind the clipboard, and its forms of the classes that the library's
// other factories offer (the progress object, the drag session, the tooltip popup).
#include "platform/base/refcounted.h"
#include "platform/base/sharedptr.h"
#include "platform/zykgui/dialogs/ialertservice.h"
#include "platform/zykgui/views/clipboard.h"
#include "platform/zykgui/views/idraghandler.h"
#include "platform/zykgui/views/tooltippopup.h"
#include "platform/zykgui/windows/guiclasses.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyksystem/iclassfactory.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/iprogressnotify.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/string.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

using namespace Zyk;

namespace
{

// A clipboard store that logs each call by name and keeps the text in memory, so a test can check
// both which calls the clipboard passes on and in what order.
struct RecordingStore final : IClipboardStore
{
    std::vector<std::string> calls;
    String held;
    bool holds = false;

    void putText(const String& text) override
    {
        calls.push_back("put");
        held = text;
        holds = true;
    }
    bool readText(String& text) override
    {
        calls.push_back("read");
        // When nothing is held the caller's string is emptied too, so text from an earlier read
        // cannot be taken for a result.
        text = holds ? held : String();
        return holds;
    }
    void keepText() override { calls.push_back("keep"); }
    void clearText() override
    {
        calls.push_back("clear");
        // Only the flag is dropped; held keeps its old text, which readText no longer hands out.
        holds = false;
    }
};

TEST(BackendHooks, InstalledClipboardStoreHoldsTheTextUntilTakenAway)
{
    GetClipboard().setText(String("kept in the process"));
    RecordingStore store;
    // The store lives on this test's stack, so it has to be taken out again before the test
    // returns.
    SetClipboardStore(&store);
    GetClipboard().setText(String("on the desktop"));
    String text;
    EXPECT_TRUE(GetClipboard().getText(text));
    EXPECT_EQ(text, String("on the desktop"));
    GetClipboard().flush();
    GetClipboard().clear();
    EXPECT_FALSE(GetClipboard().getText(text));
    // flush() arrives as "keep", and the failed getText() after clear() still asks the store,
    // which gives the second "read".
    EXPECT_EQ(store.calls, (std::vector<std::string>{"put", "read", "keep", "clear", "read"}));

    SetClipboardStore(nullptr);
    GetClipboard().setText(String("back in the process"));
    EXPECT_TRUE(GetClipboard().getText(text));
    EXPECT_EQ(text, String("back in the process"));
    // The count stays at 5 because setText() and getText() after the removal go to the text kept
    // in the process.
    EXPECT_EQ(store.calls.size(), 5u);
}

// An alert service that shows nothing and counts the alerts it is given. The test owns it as a
// local object, so its life ends with the test and not with a last reference.
struct SilentAlerts final : Uncounted<IAlertService>
{
    int32 shown = 0;
    tresult showAlert(const uchar16*, int32) override
    {
        ++shown;
        return kResultOk;
    }
    int32 ask(const uchar16*, int32) override { return kAnswerConfirm; }
    void setTitle(const uchar16*) override {}
    void getTitle(uchar16* buffer, int32 size) override
    {
        // An empty title still needs its terminator, which is written only if there is room for
        // one unit.
        if (buffer && size > 0)
            buffer[0] = 0;
    }
    void setNotifyIcon(IUnknown*) override {}
    IUnknown* getNotifyIcon() override { return nullptr; }
};

TEST(BackendHooks, InstalledAlertServiceAnswersUntilTakenAway)
{
    IAlertService& headless = GetAlertService();
    SilentAlerts installed;
    SetAlertService(&installed);
    EXPECT_EQ(&GetAlertService(), &installed);
    EXPECT_EQ(GetAlertService().showAlert(u"shown by the back end", IAlertService::kWarning), kResultOk);
    EXPECT_EQ(installed.shown, 1);
    SetAlertService(nullptr);
    // Installing null brings back the very object that was there before, not a new one.
    EXPECT_EQ(&GetAlertService(), &headless);
}

// A back end's object: answers every interface it is asked for with itself, so that any class
// made through it can be recognised.
struct BackendObject final : RefCounted<IUnknown>
{
    // Counts constructions over the whole run, so a test compares it before and after a call
    // instead of with a fixed number.
    static inline int32 made = 0;
    BackendObject() { ++made; }
    tresult queryInterface(const UIDBytes&, void** object) override
    {
        // The caller receives a reference of its own and gives it back through releaseInstance().
        retain();
        *object = static_cast<IUnknown*>(this);
        return kResultOk;
    }
};

IUnknown* makeBackendObject()
{
    return new BackendObject;
}

TEST(BackendHooks, BackEndFormsOfEveryFactorysClassesComeFirstUntilRemoved)
{
    const GuiClassEntry entries[] = {
        {&kProgressNotifyClassID, "UserService", "ProgressDialog", makeBackendObject},
        {&kDragSessionClassID, "GUI", "DragSession", makeBackendObject},
        {&kTooltipPopupClassID, "GUI", "TooltipPopup", makeBackendObject},
    };
    auto factory =
        SharedPtr<IClassFactory>::adopt(CreateGuiClassFactory(entries, int32(std::size(entries)), "test"));
    AddGuiBackendFactory(factory.get());
    // These stand in the same order as the entries above, because the loops pair class and
    // interface by index.
    const UIDBytes* interfaces[] = {&IProgressNotify::iid, &IDragSession::iid, &ITooltipPopup::iid};
    for (size_t i = 0; i < std::size(entries); ++i)
    {
        const int32 before = BackendObject::made;
        void* object = nullptr;
        ASSERT_EQ(GetPlugInManager().createInstance(*entries[i].classID, *interfaces[i], &object), kResultOk);
        // One more object made means that the back end's creator ran, although a headless form of
        // the class exists as well.
        EXPECT_EQ(BackendObject::made, before + 1) << entries[i].name;
        GetPlugInManager().releaseInstance(static_cast<IUnknown*>(object));
    }
    // After the removal the same classes must still be created, but without the back end's creator
    // being called.
    RemoveGuiBackendFactory(factory.get());
    for (size_t i = 0; i < std::size(entries); ++i)
    {
        const int32 before = BackendObject::made;
        void* object = nullptr;
        ASSERT_EQ(GetPlugInManager().createInstance(*entries[i].classID, *interfaces[i], &object), kResultOk);
        EXPECT_EQ(BackendObject::made, before) << entries[i].name; // the headless form again
        GetPlugInManager().releaseInstance(static_cast<IUnknown*>(object));
    }
}

} // namespace
