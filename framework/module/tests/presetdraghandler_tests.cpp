// Preset drag and drop: which presets a drag hands over to a preset component, reading a
// refused file again through the other handlers of its type, and the drop that restores.
#include "framework/components/gui/usercontrol.h"
#include "framework/core/containers/unknownlist.h"
#include "framework/module/presets/preset.h"
#include "framework/module/presets/presetdragcontrol.h"
#include "framework/module/presets/presetdraghandler.h"
#include "framework/module/presets/presetmanager.h"
#include "framework/module/tests/presetcomponenttestsupport.h"
#include "platform/zykgui/views/dragsession.h"
#include "platform/zykgui/views/hostview.h"

namespace
{

using namespace PresetComponentTest;

// The same ID that SynthMediator writes into its presets.
constexpr const char* kSynthClass = "{5A17E000-0000-4000-8000-000000000069}";
// Differs from the synth's ID in the last two digits alone, so a comparison that stops early would
// take one class for the other.
constexpr const char* kOtherClass = "{5A17E000-0000-4000-8000-0000000000AA}";

UID uidFrom(const char* text)
{
    UID id;
    id.fromCString(text);
    return id;
}

// A preset of a class at a url.
class ClassPreset final : public Preset
{
public:
    // Nothing is opened or created here: the file is just a name in the url, and paths such as
    // /tmp/warm.preset need not exist. A null class ID leaves that entry out of the meta
    // information.
    ClassPreset(const char* classID, const char* className, const char* name, const char* file)
        : Preset(String(name), 0)
    {
        PresetMetaAttributes meta(*metaInfo);
        if (classID)
            meta.setText(PresetMetaAttributes::kClassIDKey, String(classID));
        meta.setText(PresetMetaAttributes::kClassNameKey, String(className));
        url.setNativePath(String(file), IUrl::kFile);
    }
    IAttributes* getMetaInfo() override { return metaInfo.get(); }
    bool getUrl(Url& result) const override
    {
        result = url;
        return true;
    }

private:
    // Initialized here, and therefore ready when the constructor body writes the class into it.
    SharedPtr<Attributes> metaInfo = SharedPtr<Attributes>::adopt(new Attributes);
    Url url;
};

// Reads every file of its type as a preset of its class, and counts what it was asked.
class ClassHandler final : public PresetHandler
{
public:
    ClassHandler(const char* classID, const char* extension)
        : classID(classID), type(String("Test"), String(extension), String("application/x-test"))
    {
    }
    const FileType& getFileType() override { return type; }
    // The answer carries the handler's class whatever the file was said to hold, which is how a
    // test lets a second reading differ from the first. The caller takes over the new object's
    // reference.
    IPreset* openPreset(const IUrl& url, IUnknown*) override
    {
        ++opened;
        String path;
        url.getNativePath(path);
        return new ClassPreset(classID, "Reread", "Warm", path.toUtf8().c_str());
    }

    const char* classID;
    FileType type;
    int32 opened = 0;
};

// Each row registers handlers in order and hands in a preset that the filter has refused. The
// first handler of the type counts as the one that already read the file, so the search begins
// with the second.
TEST(PresetDragHandler, ARefusedPresetIsReadAgainByTheOtherHandlersOfItsTypeFromTheSecondOn)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, const char*>> handlers; // class, extension
        bool taken;
        // One count per entry in handlers, in the same order; the check at the end of the loop
        // indexes both lists together.
        std::vector<int32> opened; // per handler
    };
    // In the last row handler 0 is skipped, handler 1 reads the other class and is refused,
    // handler 2 reads the synth's class and ends the search, and handler 3 stays at 0.
    const Case cases[] = {
        {"one handler reopens nothing", {{kSynthClass, "preset"}}, false, {0}},
        {"the first is skipped, the second reads it",
         {{kSynthClass, "preset"}, {kSynthClass, "preset"}},
         true,
         {0, 1}},
        {"another type is not asked", {{kSynthClass, "preset"}, {kSynthClass, "other"}}, false, {0, 0}},
        {"what no handler reads as the class is refused",
         {{kSynthClass, "preset"}, {kOtherClass, "preset"}, {kOtherClass, "preset"}},
         false,
         {0, 1, 1}},
        {"the search stops at the first accepted",
         {{kSynthClass, "preset"}, {kOtherClass, "preset"}, {kSynthClass, "preset"}, {kSynthClass, "preset"}},
         true,
         {0, 1, 1, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A registry of its own for each row keeps the handlers of other rows, and those
        // registered for the process, out of the counts.
        auto registry = SharedPtr<PresetFileRegistry>::adopt(new PresetFileRegistry);
        std::vector<ClassHandler*> handlers;
        for (auto& [classID, extension] : c.handlers)
        {
            // The registry holds the handlers; the vector keeps plain pointers for reading the
            // counts, valid while this row's registry lives.
            handlers.push_back(new ClassHandler(classID, extension));
            registry->addHandler(handlers.back(), false);
        }
        auto preset =
            SharedPtr<IPreset>::adopt(new ClassPreset(kOtherClass, "Other", "Warm", "/tmp/warm.preset"));
        auto filter = SharedPtr<PresetClassFilter>::adopt(new PresetClassFilter(uidFrom(kSynthClass)));
        // Checks the starting point: a preset the filter accepted at once would make the reopening
        // meaningless.
        ASSERT_FALSE(filter->accept(preset.get()));
        SharedPtr<IPreset> taken = PresetDragHandler::reopenAccepted(*preset, *filter, *registry);
        EXPECT_EQ(taken != nullptr, c.taken);
        if (taken)
        {
            EXPECT_TRUE(filter->accept(taken.get()));
        }
        for (size_t i = 0; i < handlers.size(); ++i)
            EXPECT_EQ(handlers[i]->opened, c.opened[i]) << "handler " << i;
    }
}

// The second preset is named "channel" in lower case and its class "Channel". The label shrinks to
// the class name, so the comparison ignores letter case and the class's spelling wins.
TEST(PresetDragHandler, TheLabelNamesTheClassThenThePresetUnlessTheNameSaysNoMore)
{
    auto warm = SharedPtr<IPreset>::adopt(new ClassPreset(kSynthClass, "Channel", "Warm", "/tmp/a.preset"));
    auto channel =
        SharedPtr<IPreset>::adopt(new ClassPreset(kSynthClass, "Channel", "channel", "/tmp/b.preset"));
    EXPECT_EQ(PresetDragHandler::makeLabel(*warm, true).toUtf8(), "Channel: Warm");
    EXPECT_EQ(PresetDragHandler::makeLabel(*warm, false).toUtf8(), "Warm");
    EXPECT_EQ(PresetDragHandler::makeLabel(*channel, true).toUtf8(), "Channel");
}

// The two preset rows differ in the extension of their url alone, .preset against .txt, so a
// different answer can come from nothing but the file type.
TEST(PresetFileTypeFilter, PresetsAreJudgedByTheirFileAndMediatorsByTheTypeTheirHandlerWrites)
{
    auto filter = SharedPtr<PresetFileTypeFilter>::adopt(new PresetFileTypeFilter);
    filter->addFileType(PresetPackageHandler::getPresetFileType());
    struct Case
    {
        const char* what;
        // Each row owns its object, which also keeps the mediator of the third row alive for the
        // collection check after the loop.
        SharedPtr<IUnknown> object;
        bool accepted;
    };
    const Case cases[] = {
        {"a preset file",
         SharedPtr<IUnknown>::adopt(
             static_cast<IPreset*>(new ClassPreset(kSynthClass, "Synth", "Warm", "/tmp/warm.preset"))),
         true},
        {"a file of another type",
         SharedPtr<IUnknown>::adopt(
             static_cast<IPreset*>(new ClassPreset(kSynthClass, "Synth", "Warm", "/tmp/warm.txt"))),
         false},
        {"a mediator of the package type",
         SharedPtr<IUnknown>::adopt(static_cast<IPresetMediator*>(new AbstractPresetMediator)), true},
        {"anything else", SharedPtr<IUnknown>::adopt(static_cast<IAttributes*>(new Attributes)), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(filter->accept(c.object.get()), c.accepted) << c.what;

    // Only collections: a mediator of single presets is refused.
    auto collections = SharedPtr<PresetFileTypeFilter>::adopt(new PresetFileTypeFilter);
    collections->addFileType(PresetCollectionHandler::getCollectionFileType());
    EXPECT_FALSE(collections->accept(cases[2].object.get()));
    // Starts from the url filter's side and asks for the object filter, so it checks that the
    // object answers for one interface when reached through the other.
    UnknownPtr<IObjectFilter> asked(static_cast<IUrlFilter*>(collections.get()));
    EXPECT_TRUE(asked);
}

// The view of a preset component that a drag enters: it asks the component whether the drag
// may drop there, and the component gives the drag its handler.
class PresetDropZone final : public UserControl
{
public:
    // The zone is 100 by 20, so the drag position (5, 5) used below lies inside it.
    PresetDropZone(PresetComponent& component) : UserControl(Rect{0, 0, 100, 20}), component(component) {}
    bool accepted = false;

protected:
    bool onDragEnter(GUIEvent& event) override
    {
        IDragSession* session = static_cast<GUIDragEvent&>(event).session;
        // The session is passed twice, as the data to judge and as the drag it belongs to. The
        // answer is kept for the test to read.
        accepted = component.canInsertData(session, session, getView(), DataTargetIndex());
        // The event counts as handled even when the component refuses, so a refusal is seen in
        // accepted and not in this result.
        return true;
    }

private:
    PresetComponent& component;
};

class PresetDropTest : public PresetComponentFixture
{
protected:
    // Drags the items onto the component's view and drops them there; true when a preset was
    // taken.
    bool dropOnComponent(std::vector<IUnknown*> dragged, IUnknown* source = nullptr)
    {
        // The control is used through a plain pointer while zoneView holds its view for the rest
        // of the function.
        auto* zone = new PresetDropZone(*presets);
        auto zoneView = SharedPtr<IView>::adopt(zone->getView());
        View* view = View::fromIView(zoneView.get());
        auto session = makeShared<DragSession>();
        session->setSource(source);
        for (IUnknown* item : dragged)
            session->addItem(item);
        session->dragTo(view, {5, 5});
        // Taken between dragTo and dropAt, so it is the answer to the drag and not an effect of
        // the drop. The drop is sent after a refusal too, which lets a test show that it changes
        // nothing.
        const bool accepted = zone->accepted && session->getResult() != IDragSession::kDropNone;
        session->dropAt(view, {5, 5});
        return accepted;
    }
};

// The three cutoff values tell the outcomes apart: 440 is in the accepted preset, 2000 in the one
// of the other class, and 1000 is set just before a drop. Reading 1000 afterwards means that
// nothing was restored.
TEST_F(PresetDropTest, APresetOfTheComponentsClassIsRestoredAndOneOfAnotherClassIsRefused)
{
    target->edit("cutoff", 440.);
    storeAs("Lead");
    auto lead = SharedPtr<IPreset>::adopt(getPresetManager().openPreset(presets->getUrl()));
    ASSERT_TRUE(lead);

    // The same settings stored as a preset of another class.
    struct OtherMediator final : SynthMediator
    {
        using SynthMediator::SynthMediator;
        bool getPresetMetaInfo(IAttributes& metaInfo) override
        {
            PresetMetaAttributes meta(metaInfo);
            meta.setText(PresetMetaAttributes::kClassIDKey, String(kOtherClass));
            meta.setText(PresetMetaAttributes::kClassNameKey, String("OtherSynth"));
            return true;
        }
    };
    // Refers to the same synth as the fixture's mediator, so the two stored presets differ in
    // class and cutoff and not in their data format.
    auto other = SharedPtr<OtherMediator>::adopt(new OtherMediator(*target));
    target->edit("cutoff", 2000.);
    auto otherMeta = SharedPtr<Attributes>::adopt(new Attributes);
    other->getPresetMetaInfo(*otherMeta);
    Url otherUrl;
    otherUrl.setNativePath(String::fromUTF8((root / "Other.preset").string().c_str()), IUrl::kFile);
    otherUrl.setFileType(PresetPackageHandler::getPresetFileType(), true);
    ASSERT_TRUE(PresetFileRegistry::storePresetToUrl(otherUrl, otherMeta.get(),
                                                     PresetPackageHandler::instance(), *other, 0));
    auto foreign = SharedPtr<IPreset>::adopt(getPresetManager().openPreset(otherUrl));
    ASSERT_TRUE(foreign);

    target->edit("cutoff", 1000.);
    EXPECT_FALSE(dropOnComponent({foreign.get()}));
    EXPECT_EQ(target->value("cutoff"), 1000.);

    // The refused preset comes first on purpose: it must be passed over instead of ending the
    // search, and the cutoff then goes from 1000 to the 440 of the second item.
    EXPECT_TRUE(dropOnComponent({foreign.get(), lead.get()}));
    EXPECT_EQ(target->value("cutoff"), 440.);
    EXPECT_EQ(presetName(), "Lead");

    // What starts at the component's own grip is not dropped back on it.
    target->edit("cutoff", 1000.);
    // Naming the component as the source is what turns the same preset, accepted a moment ago,
    // into a refusal.
    EXPECT_FALSE(dropOnComponent({lead.get()}, static_cast<IObject*>(presets.get())));
    EXPECT_EQ(target->value("cutoff"), 1000.);
    // Data that holds no preset first restores nothing.
    auto nothing = makeShared<UnknownList>();
    EXPECT_FALSE(presets->insertData(static_cast<IUnknownList*>(nothing.get()), nullptr, DataTargetIndex()));
}

} // namespace

namespace
{

TEST_F(PresetDropTest, TheComponentsGripDragsTheComponentAndItsMediator)
{
    auto* grip = new PresetDragControl(*presets, Rect{0, 0, 40, 20});
    auto gripView = SharedPtr<IView>::adopt(grip->getView());
    auto* host = static_cast<HostView*>(View::fromIView(gripView.get()));
    GUIViewEvent attached;
    attached.type = GUIViewEvent::kAttached;
    // Tells the control by hand that it is attached, because no window exists yet when the title
    // is checked.
    grip->handleEvent(attached);
    EXPECT_EQ(grip->getTitle().toUtf8(), "Click+Drag Preset");

    window = makeShared<HeadlessWindow>(40, 20);
    window->setContent(host);
    window->dispatchMouseMove({5, 5});
    EXPECT_EQ(window->getCursorName(), "GrabCursor");
    window->dispatchMouseDown({5, 5});
    // The press was at 5, so this moves one pixel more than the threshold and the drag has to
    // begin.
    window->dispatchMouseMove({5 + Window::kDefaultDragThreshold + 1, 5});
    DragSession* drag = window->getDrag();
    ASSERT_TRUE(drag);
    // The same object pointer that the drop test passes as source to have a component's own drag
    // refused.
    EXPECT_EQ(drag->getSource(), static_cast<IObject*>(presets.get()));
    ASSERT_EQ(drag->countItems(), 1);
    EXPECT_EQ(drag->getItem(0), static_cast<IPresetMediator*>(mediator.get()));
    window->dispatchMouseUp({30, 5});
    // The window is a fixture member and outlives the local gripView, so the view is taken out of
    // it before this function ends.
    window->setContent(nullptr);
}

} // namespace

namespace
{

// The same gesture as in the test before, but on the grip that the theme builds into the bar,
// found by its view name and pressed at its centre.
TEST_F(PresetDropTest, ThePresetBarsGripDragsTheCurrentSettings)
{
    openBar();
    View* grip = bar->findChild(PresetDragControl::kViewName);
    ASSERT_NE(grip, nullptr);
    const Point centre = centreOf(*grip);
    window->dispatchMouseMove(centre);
    EXPECT_EQ(window->getCursorName(), "GrabCursor");
    // Drawn while the pointer rests on the grip and before the button goes down.
    window->renderToPng(pngPath("preset-bar-grip.png").c_str());
    window->dispatchMouseDown(centre);
    window->dispatchMouseMove({centre.x + Window::kDefaultDragThreshold + 1, centre.y});
    DragSession* drag = window->getDrag();
    ASSERT_TRUE(drag);
    ASSERT_EQ(drag->countItems(), 1);
    EXPECT_EQ(drag->getItem(0), static_cast<IPresetMediator*>(mediator.get()));
    window->dispatchMouseUp({centre.x + 20, centre.y});
}

} // namespace
