// The preset component as its users meet it: a target with a storage filter behind a mediator,
// the preset bar of the framework's theme in a headless window, its menu opened from the bar
// and the store dialog answered from the script; the store preset dialog on its own.
#include "framework/module/tests/presetcomponenttestsupport.h"

#include "framework/core/messaging/asyncoperation.h"
#include "framework/core/messaging/atomobserver.h"
#include "framework/core/messaging/message.h"
#include "framework/module/presets/preset.h"
#include "framework/module/presets/storepresetdialog.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/commands/imenu.h"

using namespace Zyk;
using namespace PresetComponentTest;

namespace
{

// A child of the preset component that adds its own item when the menu is filled.
class MenuChild final : public Component
{
public:
    MenuChild() : Component(String("child")) {}
    void notify(ISubject*, IMessage& message) override
    {
        if (!isMessage(message, "extendMenu"))
            return;
        if (UnknownPtr<IContextMenu> menu{getArg(message, 0).getObject()})
            menu->addCommandItem(u"Child Item", "Child", "Item", nullptr);
    }
};

// A listener of "ExtendPresetMenu" that adds its own item.
class MenuListener final : public Object
{
public:
    IUnknown* component = nullptr;
    void notify(ISubject*, IMessage& message) override
    {
        if (!isMessage(message, PresetComponent::kExtendPresetMenu))
            return;
        component = getArg(message, 1).getObject();
        if (UnknownPtr<IContextMenu> menu{getArg(message, 0).getObject()})
            menu->addCommandItem(u"Listener Item", "Listener", "Item", nullptr);
    }
};

// A preset whose data lies elsewhere: no file is present, and its restore only notes who asked.
class RemotePreset final : public Preset
{
public:
    RemotePreset() : Preset(String("Remote"), 0) {}
    bool getUrl(Url& url) const override
    {
        url.setNativePath(String("/nonexistent/Remote.preset"), IUrl::kFile);
        return true;
    }
    bool restore(IUnknown* target) override
    {
        restoredInto = target;
        return true;
    }
    IUnknown* restoredInto = nullptr;
};

CommandMsg command(const char* name, bool checkOnly = false)
{
    CommandMsg message;
    message.category = CString(PresetComponent::kCommandCategory);
    message.name = CString(name);
    message.flags = checkOnly ? uint32(CommandMsg::kCheckOnly) : 0u;
    return message;
}

} // namespace

TEST_F(PresetComponentFixture,
       TheMarkComesWithAChangeAndGoesWithTheStoreAndLeadRestoresOnlyTheFilteredParameter)
{
    EXPECT_EQ(presetName(), "default");
    EXPECT_FALSE(presets->isDirty());
    target->edit("cutoff", 440.);
    EXPECT_EQ(presetName(), "default*");
    EXPECT_TRUE(presets->isDirty());

    // The user opens the bar's menu, chooses "Store Preset..." and types the name.
    openBar();
    GetHeadlessDialogScript().queueAnswer(1);
    std::string dialogForm;
    SetHeadlessDialogHook(
        [&](HeadlessWindow& dialog, View& content)
        {
            if (content.getKind() == "Menu")
                return;
            dialogForm = content.getName();
            typeInto(dialog, content, "name", "Lead");
            const std::string png = pngPath("store-preset-dialog.png");
            std::filesystem::remove(png);
            EXPECT_TRUE(dialog.renderToPng(png.c_str()));
            GetHeadlessDialogScript().queueAnswer(DialogBuilder::kConfirmed);
        });
    clickMenuBox();
    EXPECT_EQ(dialogForm, StorePresetDialog::kFormName);
    ASSERT_EQ(dialogRequests().size(), 2u);
    EXPECT_EQ(dialogRequests()[1], "1:StorePresetDialog|Store Preset");
    EXPECT_EQ(presetName(), "Lead");
    EXPECT_FALSE(presets->isDirty());
    ASSERT_TRUE(fs::exists(presetFile("Lead")));
    EXPECT_EQ(PresetMetaAttributes(*presets->getLastMetaInfo()).getTitle().toUtf8(), "Lead");
    EXPECT_EQ(countAlerts(), 0);

    // Both parameters change; the stored preset brings back only what the filter let in.
    target->edit("cutoff", 1000.);
    target->edit("volume", -6.);
    EXPECT_EQ(presetName(), "Lead*");
    EXPECT_TRUE(presets->restorePresetByUrl(presets->getUrl()));
    EXPECT_EQ(target->value("cutoff"), 440.);
    EXPECT_EQ(target->value("volume"), -6.);
    EXPECT_EQ(presetName(), "Lead");
    EXPECT_FALSE(presets->isDirty());
}

TEST_F(PresetComponentFixture, ReplaceAndDefaultStoreOverWithoutAskingForAName)
{
    storeAs("Lead");
    target->edit("cutoff", 880.);
    EXPECT_EQ(presetName(), "Lead*");
    const int32 dialogsBefore = int32(dialogRequests().size());

    // "Replace Preset" stores under the name without the mark and asks nothing.
    EXPECT_TRUE(presets->interpretCommand(command(PresetComponent::kReplacePresetCommand)));
    EXPECT_EQ(int32(dialogRequests().size()), dialogsBefore);
    EXPECT_EQ(countAlerts(), 0);
    EXPECT_EQ(presetName(), "Lead");
    EXPECT_FALSE(presets->isDirty());
    target->edit("cutoff", 10.);
    EXPECT_TRUE(presets->restorePresetByUrl(presets->getUrl()));
    EXPECT_EQ(target->value("cutoff"), 880.);

    // Declined, the default is not stored; agreed, the file "default" is, without a name dialog.
    EXPECT_TRUE(presets->interpretCommand(command(PresetComponent::kStoreDefaultCommand)));
    EXPECT_FALSE(fs::exists(presetFile("default")));
    alertScript().queueAnswer(IAlertService::kAnswerConfirm);
    EXPECT_TRUE(presets->interpretCommand(command(PresetComponent::kStoreDefaultCommand)));
    EXPECT_TRUE(fs::exists(presetFile("default")));
    EXPECT_EQ(int32(dialogRequests().size()), dialogsBefore);
    ASSERT_EQ(countAlerts(), 2);
    int32 kind = -1;
    EXPECT_EQ(requestText(alertScript(), 0, kind),
              "Do you want to store the current settings as default preset?");
    EXPECT_EQ(kind, IAlertService::kQuestion);
    auto fallback = SharedPtr<IPreset>::adopt(presets->getDefaultPreset());
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->getName().toUtf8(), "default");

    // A command only asked whether it runs stores and asks nothing.
    for (const char* name : {PresetComponent::kStorePresetCommand, PresetComponent::kReplacePresetCommand,
                             PresetComponent::kStoreDefaultCommand})
        EXPECT_TRUE(presets->interpretCommand(command(name, true))) << name;
    EXPECT_EQ(int32(dialogRequests().size()), dialogsBefore);
    EXPECT_EQ(countAlerts(), 2);
}

TEST_F(PresetComponentFixture, TheMenuListsTheStoreItemsByTheFlagsThenTheChildrenThenTheListeners)
{
    presets->addChild(new MenuChild);
    auto listener = makeShared<MenuListener>();
    AtomObserver observer("Zyk.PresetManager");
    observer.setObserver(listener.get());
    observer.enable(true);
    openBar();
    struct Row
    {
        int32 flags;
        const char* menu;
    };
    const Row rows[] = {
        {PresetComponent::kDefaultFlags,
         "4:Store Preset...|Replace Preset|Store as Default Preset|-|Load Preset File...|Import Preset...|"
         "Export Preset...|(Child Item)|(Listener Item)"},
        {PresetComponent::kReplaceItem,
         "4:Store Preset...|Replace Preset|-|Load Preset File...|Import Preset...|"
         "Export Preset...|(Child Item)|(Listener Item)"},
        {0, "4:Store Preset...|-|Load Preset File...|Import Preset...|Export Preset...|(Child "
            "Item)|(Listener Item)"},
    };
    for (const Row& row : rows)
    {
        GetHeadlessDialogScript().resetScript();
        presets->setFlags(row.flags);
        clickMenuBox(); // answered by nothing: the menu closes
        ASSERT_EQ(dialogRequests().size(), 1u) << row.flags;
        EXPECT_EQ(dialogRequests()[0], row.menu);
    }
    observer.enable(false);
    EXPECT_EQ(listener->component, static_cast<IComponent*>(presets.get()));
}

TEST_F(PresetComponentFixture, AnEmptyNameIsRefusedAndATakenNameAsksBeforeItIsReplaced)
{
    storeAs("Lead");
    const auto leadWritten = fs::last_write_time(presetFile("Lead"));

    // A name of blanks is refused with a warning; nothing is stored.
    target->edit("cutoff", 100.);
    for (const char* blank : {"", "   "})
    {
        alertScript().resetScript();
        nameTyped = blank;
        EXPECT_TRUE(presets->interpretCommand(command(PresetComponent::kStorePresetCommand)));
        ASSERT_EQ(countAlerts(), 1) << '"' << blank << '"';
        int32 kind = -1;
        EXPECT_EQ(requestText(alertScript(), 0, kind), "A preset needs a name. Nothing was stored.");
        EXPECT_EQ(kind, IAlertService::kWarning);
        EXPECT_EQ(presetName(), "Lead*");
    }

    // The name of the stored preset asks; declined, the old preset stays as it was.
    alertScript().resetScript();
    nameTyped = "Lead";
    EXPECT_TRUE(presets->interpretCommand(command(PresetComponent::kStorePresetCommand)));
    ASSERT_EQ(countAlerts(), 1);
    int32 kind = -1;
    EXPECT_EQ(requestText(alertScript(), 0, kind),
              "A preset named \"Lead\" already exists. Do you want to replace it?");
    EXPECT_EQ(kind, IAlertService::kQuestion);
    EXPECT_EQ(fs::last_write_time(presetFile("Lead")), leadWritten);
    EXPECT_EQ(presetName(), "Lead*");

    // Agreed, it is stored over.
    alertScript().queueAnswer(IAlertService::kAnswerConfirm);
    EXPECT_TRUE(presets->interpretCommand(command(PresetComponent::kStorePresetCommand)));
    EXPECT_EQ(presetName(), "Lead");
    target->edit("cutoff", 5.);
    EXPECT_TRUE(presets->restorePresetByUrl(presets->getUrl()));
    EXPECT_EQ(target->value("cutoff"), 100.);

    // A name nobody has is stored without a question.
    alertScript().resetScript();
    nameTyped = "Pad";
    EXPECT_TRUE(presets->interpretCommand(command(PresetComponent::kStorePresetCommand)));
    EXPECT_EQ(countAlerts(), 0);
    EXPECT_TRUE(fs::exists(presetFile("Pad")));
}

TEST_F(PresetComponentFixture, AFailedStoreShowsItsAlertAndACancelShowsNothing)
{
    // The module's registry keeps every handler it is given and answers a MIME type with the
    // first: one handler serves every run of this test in the process.
    static FailingHandler* handler = nullptr;
    if (!handler)
    {
        handler = new FailingHandler;
        getPresetFileRegistry().addHandler(handler, false);
    }
    handler->hasLocation = true;
    handler->writes = true;
    presets->setPresetMimeType(CString(FailingHandler::kMimeType));
    storeAs("Lead"); // through the failing handler's working state
    target->edit("cutoff", 1.);
    const std::string storedUrl = utf8Url(presets->getUrl());

    struct Row
    {
        const char* what;
        bool hasLocation;
        bool writes;
        bool confirmDialog;
        const char* alert; // null: none
    };
    const Row rows[] = {
        {"no write location", false, true, true, "There is no place to store this preset."},
        {"failed write", true, false, true, "The preset \"Pad\" could not be stored."},
        {"canceled dialog", true, true, false, nullptr},
    };
    for (const Row& row : rows)
    {
        alertScript().resetScript();
        handler->hasLocation = row.hasLocation;
        handler->writes = row.writes;
        confirmDialog = row.confirmDialog;
        nameTyped = "Pad";
        EXPECT_TRUE(presets->interpretCommand(command(PresetComponent::kStorePresetCommand))) << row.what;
        if (row.alert)
        {
            ASSERT_EQ(countAlerts(), 1) << row.what;
            int32 kind = -1;
            EXPECT_EQ(requestText(alertScript(), 0, kind), row.alert) << row.what;
            EXPECT_EQ(kind, IAlertService::kError) << row.what;
        }
        else
            EXPECT_EQ(countAlerts(), 0) << row.what;
        // The component keeps what it had.
        EXPECT_EQ(presetName(), "Lead*") << row.what;
        EXPECT_EQ(utf8Url(presets->getUrl()), storedUrl) << row.what;
    }
    // "Replace Preset" fails the same way: told, and the command is still handled.
    alertScript().resetScript();
    handler->writes = false;
    EXPECT_TRUE(presets->interpretCommand(command(PresetComponent::kReplacePresetCommand)));
    EXPECT_EQ(countAlerts(), 1);
    EXPECT_FALSE(presets->storePreset(PresetComponent::kReplacePreset));
}

TEST_F(PresetComponentFixture, LoadAndSaveKeepTheNameWithoutTheMark)
{
    Attributes fresh;
    presets->save(Storage(fresh));
    EXPECT_FALSE(fresh.contains(CString("url")));
    EXPECT_EQ(fresh.getInt64("dirty"), 0);
    EXPECT_EQ(fresh.getText(CString("pname")).toUtf8(), "default");

    Attributes document;
    document.setAttribute(CString("pname"), Variant(String("Bright")), 0);
    document.setAttribute(CString("dirty"), Variant(1), 0);
    EXPECT_TRUE(presets->load(Storage(document)));
    EXPECT_EQ(presetName(), "Bright*");
    Attributes saved;
    presets->save(Storage(saved));
    EXPECT_EQ(saved.getText(CString("pname")).toUtf8(), "Bright");
    EXPECT_EQ(saved.getInt64("dirty"), 1);

    // A stored preset's url travels with the document.
    storeAs("Warm");
    Attributes withUrl;
    presets->save(Storage(withUrl));
    auto copy = makeShared<PresetComponent>();
    copy->load(Storage(withUrl));
    EXPECT_EQ(utf8Url(copy->getUrl()), utf8Url(presets->getUrl()));
    EXPECT_EQ(copy->getPresetName().toUtf8(), "Warm");
    EXPECT_FALSE(copy->isDirty());
}

TEST_F(PresetComponentFixture, TheStoreDialogWritesBackOnlyWhenConfirmed)
{
    SetHeadlessDialogHook(nullptr); // nobody answers: canceled
    Attributes meta;
    PresetMetaAttributes(meta).setTitle(String("Lead"));
    EXPECT_FALSE(StorePresetDialog::run(meta));
    EXPECT_EQ(PresetMetaAttributes(meta).getTitle().toUtf8(), "Lead");
    EXPECT_FALSE(meta.contains(CString(PresetMetaAttributes::kDescriptionKey)));

    std::string description = "<unset>";
    SetHeadlessDialogHook(
        [&](HeadlessWindow&, View& content)
        {
            description = boundText(content, "description").toUtf8();
            GetHeadlessDialogScript().queueAnswer(DialogBuilder::kConfirmed);
        });
    EXPECT_TRUE(StorePresetDialog::run(meta));
    EXPECT_EQ(description, "");
    EXPECT_TRUE(meta.contains(CString(PresetMetaAttributes::kDescriptionKey)));
    EXPECT_EQ(PresetMetaAttributes(meta).getDescription().toUtf8(), "");

    // The asynchronous name dialog: canceled without a result, confirmed with the typed name.
    SetHeadlessDialogHook(nullptr);
    auto canceled = SharedPtr<IAsyncOperation>::adopt(StorePresetDialog::runNameAsync(String("Lead")));
    ASSERT_TRUE(canceled);
    EXPECT_EQ(canceled->getState(), IAsyncInfo::kCanceled);
    Variant nothing;
    canceled->getResult(nothing);
    EXPECT_EQ(nothing.getType(), VariantData::kEmpty);

    SetHeadlessDialogHook(
        [&](HeadlessWindow& dialog, View& content)
        {
            typeInto(dialog, content, "name", "Pad");
            GetHeadlessDialogScript().queueAnswer(DialogBuilder::kConfirmed);
        });
    auto confirmed = SharedPtr<IAsyncOperation>::adopt(StorePresetDialog::runNameAsync(String("Lead")));
    ASSERT_TRUE(confirmed);
    EXPECT_EQ(confirmed->getState(), IAsyncInfo::kCompleted);
    Variant name;
    confirmed->getResult(name);
    EXPECT_EQ(name.asString().toUtf8(), "Pad");
}

TEST_F(PresetComponentFixture, APresetWhoseFileIsAbsentTransfersUntilItsProgressIsDisabled)
{
    IParameter* transferring = presets->findParameter(CString("transferring"));
    IParameter* progress = presets->findParameter(CString("transferProgress"));
    auto remote = makeShared<RemotePreset>();
    EXPECT_FALSE(presets->restorePreset(remote.get()));
    Variant value;
    transferring->getValue(value);
    EXPECT_EQ(value.asInt(), 1);
    EXPECT_TRUE(progress->isEnabled());
    EXPECT_EQ(Object::castFrom(remote->restoredInto), static_cast<Object*>(presets.get()));
    EXPECT_EQ(presetName(), "default"); // nothing restored yet

    progress->setValue(Variant(0.5), true);
    transferring->getValue(value);
    EXPECT_EQ(value.asInt(), 1);
    progress->enable(false);
    transferring->getValue(value);
    EXPECT_EQ(value.asInt(), 0);

    // Without a default preset there is nothing to restore, and no transfer.
    EXPECT_FALSE(presets->restorePreset(nullptr));
    transferring->getValue(value);
    EXPECT_EQ(value.asInt(), 0);
}
