// Preset nodes in a browser: the container follows the preset manager's stores, renames and
// removals without a refresh, sorts "default" first, shows nothing but the pending mark while
// its list loads, and asks once before it deletes presets.
#include "framework/browser/browser.h"
#include "framework/browser/browsermodels.h"
#include "framework/browser/deletenodesoperation.h"
#include "framework/browser/popupselector.h"
#include "framework/browser/presetnodes/presetbrowser.h"
#include "framework/browser/presetnodes/presetnodes.h"
#include "framework/components/runtimeenvironment.h"
#include "framework/module/presets/memorypreset.h"
#include "framework/module/presets/objectpresetcollection.h"
#include "framework/module/presets/presetcomponent.h"
#include "framework/module/presets/presetfileregistry.h"
#include "framework/module/tests/fakepresetmanager.h"
#include "framework/module/tests/presettestsupport.h"
#include "platform/base/gccstringwarnings.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/dialogs/ialertservice.h"
#include "platform/zykgui/themes/itheme.h"
#include "platform/zykgui/views/graphics.h"
#include "platform/zykgui/windows/headlesswindow.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/iscriptedservice.h"
#include "platform/zyksystem/zyksystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using namespace Zyk;
using namespace PresetTest;

namespace
{

std::string text(const String& value)
{
    return value.toUtf8();
}

// The titles below a folder, depth first, sub-folder contents indented.
void collectTitles(const FolderNode& folder, std::vector<std::string>& titles, const std::string& indent = "")
{
    for (Object* child : folder.getChildren())
    {
        auto* node = static_cast<BrowserNode*>(child);
        titles.push_back(indent + text(node->getTitle()));
        if (auto* sub = dynamic_cast<FolderNode*>(node))
            collectTitles(*sub, titles, indent + "  ");
    }
}

// The returned reference outlives the local pointer, so it relies on the alert service staying
// alive between calls.
IScriptedService& alertScript()
{
    UnknownPtr<IScriptedService> script(&GetAlertService());
    return *script.get();
}

// A container for the category "Synth" in a plain browser, fed by a fake preset manager. Presets
// added without a category show up in it, those filed under "Drums" do not.
class PresetNodesTest : public testing::Test
{
protected:
    SharedPtr<FakePresetManager> manager = makeShared<FakePresetManager>();
    SharedPtr<Browser> browser = makeShared<Browser>(String("PresetNodes"));
    // Borrowed: the node is handed to the browser's root in SetUp and is not deleted here.
    PresetContainerNode* container = nullptr;

    void SetUp() override
    {
        // The alert service is shared by all tests in the process, so recorded requests and queued
        // answers are cleared before and after each one. Otherwise the request counts below would
        // depend on the test order.
        alertScript().resetScript();
        Attributes descriptor;
        PresetMetaAttributes(descriptor).setText(PresetMetaAttributes::kClassCategoryKey, String("Synth"));
        container = new PresetContainerNode(&descriptor, String("Synth"));
        container->setPresetManager(manager.get());
        browser->addToRoot(container);
    }
    void TearDown() override { alertScript().resetScript(); }

    // The array only serves to make the container build its list; the titles are read from the
    // container's children afterwards, which also reaches into sub-folders. While a list loads in
    // the background this call starts the request and returns no titles.
    std::vector<std::string> titles()
    {
        ObjectArray built;
        built.setOwnsObjects(true);
        container->getSubNodes(built, TreeViewNode::kAllNodes);
        std::vector<std::string> result;
        collectTitles(*container, result);
        return result;
    }
    // Looks at the container's direct children only and compares case, so "default" and "Default"
    // are different nodes and a preset inside "Pads" is not found. The result is null when nothing
    // matches, and most callers dereference it at once, so ask for titles known to be there.
    PresetNode* nodeTitled(const char* title)
    {
        for (Object* child : container->getChildren())
            if (auto* node = dynamic_cast<PresetNode*>(child); node && text(node->getTitle()) == title)
                return node;
        return nullptr;
    }
};

} // namespace

TEST_F(PresetNodesTest, StoredRenamedAndRemovedPresetsShowWithoutARefreshAndDefaultSortsFirst)
{
    // The list is then complete when getSubNodes returns, and no request has to be answered by
    // hand.
    container->setSynchronous(true);
    for (const char* name : {"b", "Default", "a", "default"})
        manager->add(name);
    manager->add("kick", "", "Drums");
    // Only the exact spelling "default" goes first. "Default" is sorted like any other name and
    // without regard to case: by character code its capital D would put it before "a", here it
    // follows "b".
    EXPECT_EQ(titles(), (std::vector<std::string>{"default", "a", "b", "Default"}));
    EXPECT_TRUE(nodeTitled("default")->isDefault());
    EXPECT_FALSE(nodeTitled("Default")->isDefault());

    manager->store("c");
    manager->store("snare", "", "Drums"); // another category: nothing changes
    manager->store("Soft", "Pads/Warm");
    // The sub-folder path "Pads/Warm" becomes two nested folders. Folders stand before the presets
    // but still after "default", and "c" slips in between "b" and "Default".
    EXPECT_EQ(titles(),
              (std::vector<std::string>{"default", "Pads", "  Warm", "    Soft", "a", "b", "c", "Default"}));

    // The new name also moves the node: "c" stood before "Default", "e" belongs after it.
    EXPECT_TRUE(manager->renamePreset(*nodeTitled("c")->getPreset(), String("e")));
    EXPECT_EQ(titles(),
              (std::vector<std::string>{"default", "Pads", "  Warm", "    Soft", "a", "b", "Default", "e"}));

    // Removing the only preset of a sub-folder takes the automatic folders with it.
    MemoryPreset* soft = manager->presets[manager->presets.size() - 2].get();
    // The preset was picked by its position in the manager's list, which the rename above can
    // affect. The check makes sure the right one is removed, as the folders only vanish with
    // "Soft".
    ASSERT_EQ(text(soft->getName()), "Soft");
    EXPECT_TRUE(manager->removePreset(*soft));
    EXPECT_EQ(titles(), (std::vector<std::string>{"default", "a", "b", "Default", "e"}));

    // A refresh builds the same list from the manager again.
    EXPECT_TRUE(container->onRefresh());
    EXPECT_EQ(titles(), (std::vector<std::string>{"default", "a", "b", "Default", "e"}));
}

TEST_F(PresetNodesTest, AListLoadingInTheBackgroundShowsNoChildrenUntilItArrives)
{
    manager->add("one");
    manager->add("two");
    // Before anything is loaded the container already claims to have sub-nodes, so that it can be
    // expanded, which is what starts the loading.
    EXPECT_TRUE(container->hasSubNodes());
    EXPECT_TRUE(titles().empty());
    EXPECT_TRUE(container->isPending());
    // Asking for sub-nodes twice in different ways leaves a single request waiting.
    ASSERT_EQ(manager->waiting.size(), 1u);

    manager->completeRequests();
    EXPECT_FALSE(container->isPending());
    EXPECT_EQ(titles(), (std::vector<std::string>{"one", "two"}));

    // A refresh while a request waits cancels it: a late answer reaches nobody.
    EXPECT_TRUE(container->onRefresh());
    // The first refresh has dropped the two loaded nodes, and this call asks for the list again.
    // The second refresh then withdraws that request without starting another, so nothing is
    // pending and the manager's waiting list is empty.
    EXPECT_TRUE(titles().empty());
    EXPECT_TRUE(container->onRefresh());
    EXPECT_FALSE(container->isPending());
    EXPECT_TRUE(manager->waiting.empty());
}

ZYK_BEGIN_GCC12_STRING_BUILDING
TEST_F(PresetNodesTest, DeletingAsksOnceListingAtMostTwentyTitlesAndRemovesOnlyWhenAccepted)
{
    container->setSynchronous(true);
    std::vector<std::string> names;
    // The names run from p100 to p124. Their equal length makes the sorted order of the nodes the
    // order of creation, so names[i] can be matched with the i-th title in the question.
    for (int i = 0; i < 25; ++i)
        names.push_back("p" + std::to_string(100 + i));
    for (const std::string& name : names)
        manager->add(name.c_str());
    ASSERT_EQ(titles().size(), 25u);

    ObjectArray selection;
    selection.setOwnsObjects(true);
    // The selection shares the nodes with the container, so it can still be used for the second
    // and third run and keeps its nodes when the container drops them.
    selection.addAll(container->getChildren(), Container::kAddShared);
    // With true as the last argument the operation only tells whether it could run. It asks
    // nothing: the count below is 1 after this call and the next one together.
    EXPECT_TRUE(DeleteNodesOperation::run(*browser, selection, true));

    // Declined: nothing goes.
    EXPECT_TRUE(DeleteNodesOperation::run(*browser, selection, false));
    EXPECT_EQ(titles().size(), 25u);
    ASSERT_EQ(alertScript().countRequests(), 1);
    char request[1024] = {};
    int32 kind = -1;
    alertScript().getRequest(0, kind, request, sizeof(request));
    std::string expected = "Do you want to delete these presets?\n";
    // The question lists p100 to p119 and leaves out the other five without a mark. The heading
    // ends with a line break and each title starts with one, which gives the blank line between
    // them.
    for (size_t i = 0; i < 20; ++i)
        expected += "\n" + names[i];
    EXPECT_EQ(request, expected);
    EXPECT_EQ(text(PresetNode::makeDeleteQuestion({String("one")})),
              "Do you want to delete this preset?\n\none");

    // Accepted: every selected preset goes, and its node with it.
    alertScript().resetScript();
    // The answer has to be queued before the run, because the question is asked and answered
    // inside it.
    alertScript().queueAnswer(IAlertService::kAnswerConfirm);
    EXPECT_TRUE(DeleteNodesOperation::run(*browser, selection, false));
    EXPECT_TRUE(titles().empty());
    EXPECT_TRUE(manager->presets.empty());
}
ZYK_END_GCC12_STRING_BUILDING

TEST_F(PresetNodesTest, APresetIsFoundByItsUrlsFolderBelowItsPresetLocationAndElseBySearching)
{
    // Memory presets lie at preset://<category>/<name>, their handler's one location.
    IPresetFileRegistry& registry = getPresetFileRegistry();
    // The registry outlives a single test, so the handler is only added when it is not there yet.
    // The detached pointer passes its reference on to the registry.
    bool registered = false;
    for (int32 index = 0; index < registry.countHandlers(); ++index)
        registered |= registry.getHandler(index) == &MemoryPresetHandler::instance();
    if (!registered)
        registry.addHandler(SharedPtr<IPresetFileHandler>(&MemoryPresetHandler::instance()).detach(), false);

    container->setSynchronous(true);
    MemoryPreset* plain = manager->add("a");
    MemoryPreset* filed = manager->add("Soft", "Pads");
    ASSERT_EQ(titles(), (std::vector<std::string>{"Pads", "  Soft", "a"}));
    Url url;
    ASSERT_TRUE(plain->getUrl(url));
    // The url names no folder below the category, so the node is looked for directly in the
    // container, where "a" lies.
    EXPECT_EQ(findPresetNode(*container, url, plain->getMetaInfo(), false), nodeTitled("a"));

    // Filed under a sub-folder its url does not name: only the search finds it.
    ASSERT_TRUE(filed->getUrl(url));
    // The url of "Soft" leaves out "Pads", so following it ends at the container's top level,
    // where there is no such node.
    EXPECT_EQ(findPresetNode(*container, url, filed->getMetaInfo(), false), nullptr);
    PresetNode* soft = findNodeOfPreset(*filed, *container);
    ASSERT_TRUE(soft);
    // Both sides are compared as IPreset pointers, since the address of an object can differ
    // between its base classes.
    EXPECT_EQ(soft->getPreset(), static_cast<IPreset*>(filed));

    // Outside every preset location there is no path to follow.
    const Url elsewhere(String("file:///elsewhere/a.preset"), Url::kFile);
    EXPECT_EQ(findPresetNode(*container, elsewhere, plain->getMetaInfo(), false), nullptr);
}

namespace
{

// A multi-part preset read from a file.
class FiledCollection final : public ObjectPresetCollection
{
public:
    explicit FiledCollection(std::vector<const char*> partNames)
    {
        for (const char* name : partNames)
        {
            // The collection keeps the part; the reference that addPart returns is adopted and
            // released at the end of each turn. The cast below relies on the parts being Preset
            // objects.
            auto part = SharedPtr<IPreset>::adopt(addPart(Attributes()));
            static_cast<Preset*>(unknown_cast<Object>(part.get()))->setName(String::fromUTF8(name));
        }
    }
    // Having a file url is what lets a refresh open the preset again. The file need not exist, as
    // the fake manager answers with whatever is set as opened.
    bool getUrl(Url& url) const override
    {
        url.assign(Url(String("file:///presets/Kit.multipreset"), Url::kFile));
        return true;
    }
};

} // namespace

TEST_F(PresetNodesTest, AMultiPartPresetListsItsPartsAndOpensAgainFromItsFileOnRefresh)
{
    auto kit = makeShared<FiledCollection>(std::vector<const char*>{"Kick", "Snare"});
    auto node = makeShared<PresetNode>(static_cast<IPreset*>(kit.get()));
    // The node stands alone, without a container above it, so it is given its manager directly.
    node->setPresetManager(manager.get());
    EXPECT_TRUE(node->isFolder());
    EXPECT_FALSE(node->canSelect());

    ObjectArray parts;
    parts.setOwnsObjects(true);
    // Parts are leaves, so asking for folders yields nothing. The same array is used for the next
    // call, and the title check would show anything added here.
    EXPECT_FALSE(node->getSubNodes(parts, TreeViewNode::kFolders));
    ASSERT_TRUE(node->getSubNodes(parts, TreeViewNode::kLeaves));
    std::vector<std::string> titles;
    for (Object* part : parts)
    {
        EXPECT_TRUE(static_cast<PresetNode*>(part)->isPresetPart());
        titles.push_back(text(static_cast<PresetNode*>(part)->getTitle()));
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Kick", "Snare"}));

    auto changed = makeShared<FiledCollection>(std::vector<const char*>{"Kick"});
    manager->opened = SharedPtr<IPreset>(static_cast<IPreset*>(changed.get()));
    // The node replaces its preset with the one the manager opens, instead of reading the old
    // collection again.
    EXPECT_TRUE(node->onRefresh());
    EXPECT_EQ(node->getPreset(), static_cast<IPreset*>(changed.get()));
    manager->opened = {};
}

namespace
{

// A preset browser on a real component and synth mediator, with only the preset manager faked. Its
// container takes presets of the category "Instrument".
class PresetBrowserTest : public testing::Test
{
protected:
    // The theme is loaded once before the suite's first test, and again for the popup suite, which
    // inherits this function.
    static void SetUpTestSuite()
    {
        RuntimeEnvironment& root = RuntimeEnvironment::instance();
        root.setApplicationId("zyk.presetbrowsertests");
        ASSERT_TRUE(root.loadTheme(
            Url(String::fromUTF8((std::string("file://") + ZYK_FRAMEWORK_THEME_DIR + "/").c_str()),
                Url::kFolder)));
    }
    void SetUp() override
    {
        component = makeShared<PresetComponent>(&mediator);
        browser = makeShared<PresetBrowser>(component.get());
        browser->getContainer()->setPresetManager(manager.get());
    }
    // The window holds a view made by the browser, so it is released before the browser.
    void TearDown() override
    {
        window = nullptr;
        browser = nullptr;
    }

    // Puts the browser's view into a window without a screen. The main loop is pumped once to let
    // deferred work run before the nodes are expanded. An assert in here only leaves this helper,
    // so the calling test goes on after a failure.
    void show(int32 width = 300, int32 height = 160)
    {
        window = SharedPtr<HeadlessWindow>::adopt(new HeadlessWindow(width, height));
        auto view = SharedPtr<IView>::adopt(browser->createView("Browser", Variant(), {0, 0, width, height}));
        ASSERT_TRUE(view);
        window->setContent(View::fromIView(view.get()));
        GetMainLoop().pump(0);
        browser->expandAll(true, false);
    }
    std::vector<std::string> titles()
    {
        ObjectArray built;
        built.setOwnsObjects(true);
        browser->getContainer()->getSubNodes(built, TreeViewNode::kAllNodes);
        std::vector<std::string> result;
        collectTitles(*browser->getContainer(), result);
        return result;
    }
    // Reads the parameter that the view shows and not the focus itself, so it also proves that the
    // parameter follows the focus. It is empty while no preset has the focus.
    std::string focused()
    {
        Variant name;
        browser->findParameter("presetName")->getValue(name);
        return text(name.asString());
    }
    std::string restored()
    {
        return browser->getLastRestored() ? text(browser->getLastRestored()->getName()) : "";
    }
    void command(const char* name)
    {
        CommandMsg step{CString("Presets"), CString(name), nullptr, 0};
        ASSERT_TRUE(browser->interpretCommand(step));
    }

    // The order matters: the mediator refers to the synth and the component to the mediator, and
    // members are destroyed in reverse.
    TestSynth synth;
    SynthMediator mediator{synth};
    SharedPtr<FakePresetManager> manager = makeShared<FakePresetManager>();
    SharedPtr<PresetComponent> component;
    SharedPtr<PresetBrowser> browser;
    SharedPtr<HeadlessWindow> window;
};

} // namespace

TEST_F(PresetBrowserTest, AnEmptyListShowsThePlaceholderUntilTheFirstPresetAndAgainAfterTheLast)
{
    EXPECT_EQ(titles(), (std::vector<std::string>{"(no presets)"}));
    MemoryPreset* first = manager->store("first", "", "Instrument");
    EXPECT_EQ(titles(), (std::vector<std::string>{"first"}));
    // A preset of another category neither shows up nor disturbs the list.
    manager->store("other", "", "Drums");
    EXPECT_EQ(titles(), (std::vector<std::string>{"first"}));
    EXPECT_TRUE(manager->removePreset(*first));
    EXPECT_EQ(titles(), (std::vector<std::string>{"(no presets)"}));
}

TEST_F(PresetBrowserTest, NextAndPreviousStepThroughThePresetsAndRestoreEachOnce)
{
    for (const char* name : {"b", "default", "a"})
        manager->add(name, "", "Instrument");
    show();
    EXPECT_EQ(titles(), (std::vector<std::string>{"default", "a", "b"}));

    // With nothing focused yet, the first Next lands on the first preset. At the end of the list
    // the fourth Next stays on "b" and does not wrap round to "default".
    const std::pair<const char*, const char*> steps[] = {
        {"Next", "default"}, {"Next", "a"}, {"Next", "b"}, {"Next", "b"}, {"Previous", "a"},
    };
    for (const auto& [name, expected] : steps)
    {
        command(name);
        EXPECT_EQ(focused(), expected) << name;
        EXPECT_EQ(restored(), expected) << name;
    }
    // Focusing the container clears the focused preset's parameters.
    browser->setFocusNode(browser->getContainer(), false);
    EXPECT_EQ(focused(), "");

    const std::string png = std::string(ZYK_BROWSER_PNG_DIR) + "/preset-browser.png";
    // An older picture is removed first, so that the file found afterwards was written by this
    // run.
    std::filesystem::remove(png);
    ASSERT_TRUE(window->renderToPng(png.c_str()));
    EXPECT_TRUE(std::filesystem::exists(png));
}

namespace
{

// The colour of the dots of the theme's pending mark, as 0xAARRGGBB.
constexpr uint32 kPendingDot = 0xFF2659FF;

// Null when the theme lacks the image or it is of another type. Tests assert the image first,
// since comparing two null pointers would pass.
Image* themeImage(const char* name)
{
    return dynamic_cast<Image*>(RuntimeEnvironment::instance().getTheme()->getImage(name));
}

// Needs an exact match including alpha, so pixels blended at the edge of a dot do not count; one
// fully covered pixel is enough.
bool hasPixel(Bitmap& bitmap, uint32 argb)
{
    for (int32 y = 0; y < bitmap.getPixelHeight(); ++y)
        for (int32 x = 0; x < bitmap.getPixelWidth(); ++x)
            if (bitmap.getPixel(x, y) == argb)
                return true;
    return false;
}

} // namespace

TEST_F(PresetBrowserTest, APresetNodeShowsThePresetIconAndADragOfItsRowCarriesThePreset)
{
    MemoryPreset* preset = manager->add("a", "", "Instrument");
    show();
    PresetNode* node = findNodeOfPreset(*preset, *browser->getContainer());
    ASSERT_TRUE(node);
    ASSERT_TRUE(themeImage("FileIcon:preset"));
    EXPECT_EQ(node->getIcon(), themeImage("FileIcon:preset"));

    ItemIndex row;
    row.object = browserItemOf(node);
    // getItemObject returns a reference of its own, which adopt takes over.
    auto dragged = SharedPtr<IUnknown>::adopt(browser->getTreeModel().getItemObject(row));
    EXPECT_EQ(UnknownPtr<IPreset>(dragged.get()).get(), static_cast<IPreset*>(preset));
    // Rows that stand for nothing else are dragged as themselves.
    row.object = browserItemOf(browser->getContainer());
    dragged = SharedPtr<IUnknown>::adopt(browser->getTreeModel().getItemObject(row));
    EXPECT_EQ(dragged.get(), static_cast<IObject*>(browser->getContainer()));
}

TEST_F(PresetBrowserTest, AListStillLoadingIsMarkedOverTheContainersIconUntilItArrives)
{
    manager->add("a", "", "Instrument");
    PresetContainerNode* container = browser->getContainer();
    // Set before the view exists; with a synchronous list there would be no pending state to draw.
    container->setSynchronous(false);
    container->setIcon(themeImage("FileIcon:preset"));
    show();
    // Shown by hand the list was loaded at once; a refresh asks for it in the background.
    browser->refreshNode(container, true);
    GetMainLoop().pump(0);
    ASSERT_TRUE(container->isPending());
    window->render();
    // The same window is searched before and after the answer. That the colour is gone the second
    // time shows it came from the mark and not from the rest of the view.
    EXPECT_TRUE(hasPixel(window->getBitmap(), kPendingDot));
    const std::string png = std::string(ZYK_BROWSER_PNG_DIR) + "/preset-browser-pending.png";
    ASSERT_TRUE(window->renderToPng(png.c_str()));

    manager->completeRequests();
    GetMainLoop().pump(0);
    window->render();
    EXPECT_FALSE(hasPixel(window->getBitmap(), kPendingDot));
}

namespace
{

// The synth's way into memory presets, which keeps the names of the presets it restored.
class MemorySynthMediator : public SynthMediator
{
public:
    using SynthMediator::SynthMediator;
    std::vector<std::string> restored;
    bool restorePreset(IPreset& preset) override
    {
        // Noted before the restore itself runs, so an attempt counts even if it fails.
        restored.push_back(text(preset.getName()));
        return SynthMediator::restorePreset(preset);
    }
};

// A preset component of memory presets with its browser, whose popup the test opens in a
// headless window as the popup selector would.
class PresetBrowserPopupTest : public PresetBrowserTest
{
protected:
    // Replaces the base class's set-up without calling it, because the component has to be built
    // on memoryMediator, which records the restores.
    void SetUp() override
    {
        handler = SharedPtr<MemoryPresetHandler>(&MemoryPresetHandler::instance());
        component = makeShared<PresetComponent>(&memoryMediator);
        browser = makeShared<PresetBrowser>(component.get());
        browser->getContainer()->setPresetManager(manager.get());
        for (const char* name : {"a", "b", "c", "d"})
        {
            Attributes meta;
            memoryMediator.getPresetMetaInfo(meta);
            PresetMetaAttributes(meta).setTitle(String(name));
            Url url;
            ASSERT_TRUE(handler->getWriteLocation(url, &meta));
            url.setPath(String(name), IUrl::kFile);
            auto preset = SharedPtr<IPreset>::adopt(handler->createPreset(url, &meta));
            // Each preset stores a value that identifies it: 0 for "a", 10 for "b", 20 for "c" and
            // 30 for "d". The synth has to be set before storePreset, which saves its current
            // state.
            synth.setValues(10. * (name[0] - 'a'));
            ASSERT_TRUE(preset && memoryMediator.storePreset(*preset));
            manager->presets.push_back(
                SharedPtr<MemoryPreset>(static_cast<MemoryPreset*>(Object::castFrom(preset.get()))));
        }
    }
    void TearDown() override
    {
        PresetBrowserTest::TearDown();
        // The component points to memoryMediator, which as a member of the derived class is
        // destroyed before the base class's members. It is therefore released here, after the
        // window and browser that use it.
        component = nullptr;
        handler = nullptr;
    }

    MemorySynthMediator memoryMediator{synth};
    SharedPtr<MemoryPresetHandler> handler;
};

KeyEvent keyDown(int32 key, int32 modifiers = 0)
{
    KeyEvent event;
    event.type = KeyEvent::kKeyDown;
    event.key = key;
    event.modifiers = modifiers;
    return event;
}

} // namespace

TEST_F(PresetBrowserPopupTest, ThePopupOpensOnTheCurrentPresetReturnRestoresItAndTheWheelStepsOn)
{
    ASSERT_TRUE(component->restorePreset(manager->presets[1].get()));
    ASSERT_EQ(memoryMediator.restored, std::vector<std::string>{"b"});
    // Cleared so that the lists below hold only what the popup restores.
    memoryMediator.restored.clear();
    EXPECT_EQ(component->getObject(CString(PresetBrowser::kObjectName)), static_cast<IObject*>(browser.get()))
        << "the component offers its browser to the popup's form";

    UnknownPtr<IPopupSelectorClient> client(static_cast<IObject*>(browser.get()));
    ASSERT_TRUE(client);
    EXPECT_FALSE(client->hasPopupSelection());
    window = SharedPtr<HeadlessWindow>::adopt(new HeadlessWindow(240, 224));
    auto view = SharedPtr<IView>::adopt(client->createPopupView({0, 0, 240, 224}));
    ASSERT_TRUE(view) << "the framework's theme has the popup form";
    window->setContent(View::fromIView(view.get()));
    GetMainLoop().pump(0);
    // The popup is reported open only once its view is in a window and the main loop has run; the
    // focus then moves to the current preset.
    client->onPopupOpened();
    EXPECT_EQ(focused(), "b") << "the popup opens on the current preset";
    EXPECT_TRUE(client->hasPopupSelection());
    EXPECT_TRUE(browser->getTreeStyle() & PresetBrowser::kPopupTreeStyle);

    // Return restores the focused preset and keeps the popup open; with the command key, and
    // Escape, the keys are the popup's own.
    EXPECT_EQ(client->onPopupKey(keyDown(KeyEvent::kKeyReturn)), IPopupSelectorClient::kKeyConsumed);
    EXPECT_EQ(memoryMediator.restored, std::vector<std::string>{"b"});
    EXPECT_EQ(client->onPopupKey(keyDown(KeyEvent::kKeyReturn, kCommandKey)),
              IPopupSelectorClient::kCloseAccepted);
    EXPECT_EQ(client->onPopupKey(keyDown(KeyEvent::kKeyEscape)), IPopupSelectorClient::kCloseCanceled);
    EXPECT_EQ(memoryMediator.restored, std::vector<std::string>{"b"});

    // Two turns towards the user: the next preset, then the one after, each restored once.
    WheelEvent towards;
    towards.delta = -1.f;
    // A negative delta steps forward as Next does: from "b" to "c", then to "d".
    EXPECT_TRUE(client->onPopupWheel(towards));
    EXPECT_TRUE(client->onPopupWheel(towards));
    EXPECT_EQ(focused(), "d");
    EXPECT_EQ(memoryMediator.restored, (std::vector<std::string>{"b", "c", "d"}));
    // 30 is the value stored with "d", ten times its distance from "a", so the preset's content
    // has reached the synth and not just its name.
    EXPECT_EQ(synth.values().front(), 30.) << "the synth holds the second-next preset";
    EXPECT_EQ(text(component->getPresetName()), "d");

    // Accepted on the preset restored last, the popup restores nothing more; away from the user
    // the wheel goes back.
    client->onPopupResult(IPopupSelectorClient::kCloseAccepted);
    EXPECT_EQ(memoryMediator.restored.size(), 3u);
    WheelEvent away;
    away.delta = 1.f;
    client->onPopupWheel(away);
    EXPECT_EQ(memoryMediator.restored.back(), "c");

    const std::string png = std::string(ZYK_BROWSER_PNG_DIR) + "/preset-browser-popup.png";
    std::filesystem::remove(png);
    ASSERT_TRUE(window->renderToPng(png.c_str()));
    client->onPopupClosed();
}

TEST_F(PresetNodesTest, TheRenamerRefusesAnotherPresetsNameAndRenamesToAFreeOne)
{
    container->setSynchronous(true);
    manager->add("a");
    manager->add("b");
    ASSERT_EQ(titles(), (std::vector<std::string>{"a", "b"}));
    PresetRenamer renamer(*nodeTitled("a")->getPreset(), *manager);
    EXPECT_EQ(text(renamer.getCurrentName()), "a");

    // "B" collides with the existing "b", so names are compared without regard to case. The
    // refusal shows an alert and leaves the preset as it was, ready for the next try.
    EXPECT_FALSE(renamer.tryRename(String("B")));
    ASSERT_EQ(alertScript().countRequests(), 1);
    char request[256] = {};
    int32 kind = -1;
    alertScript().getRequest(0, kind, request, sizeof(request));
    EXPECT_STREQ(request, "A preset with this name already exists.");

    EXPECT_TRUE(renamer.tryRename(String("c")));
    EXPECT_TRUE(renamer.getResult());
    // The container hears of the rename from the manager, so the node moves behind "b" without a
    // refresh.
    EXPECT_EQ(titles(), (std::vector<std::string>{"b", "c"}));
}
