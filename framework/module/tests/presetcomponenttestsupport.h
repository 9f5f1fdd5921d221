// What the preset component tests share: a synthesizer target whose storage filter lets only
// some parameters into its presets, its mediator, a preset component with the framework
// theme's preset bar in a headless window, the store dialog answered with a typed name, and a
// preset handler whose location and writes a test can take away.
#pragma once

#include "framework/components/component.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/archives/storableobject.h"
#include "framework/core/archives/storage.h"
#include "framework/core/files/filetype.h"
#include "framework/core/objects/kernel.h"
#include "framework/core/text/localstring.h"
#include "framework/module/gui/dialogbuilder.h"
#include "framework/module/presets/presetcomponent.h"
#include "framework/module/presets/presetfileregistry.h"
#include "framework/module/presets/presetfolders.h"
#include "framework/module/presets/presethandler.h"
#include "framework/module/presets/presetmediator.h"
#include "framework/module/presets/presetmetaattributes.h"
#include "framework/module/presets/storepresetdialog.h"
#include "framework/module/tests/guitesthelpers.h"
#include "platform/base/iparameter.h"
#include "platform/base/istream.h"
#include "platform/zykgui/dialogs/headlessdialogs.h"
#include "platform/zykgui/themes/itheme.h"
#include "platform/zykgui/views/controls.h"
#include "platform/zykgui/windows/headlesswindow.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace PresetComponentTest
{

using namespace Zyk;
using namespace ZykModuleGuiTest;
namespace fs = std::filesystem;

inline std::string utf8Url(const Url& url)
{
    String value;
    url.getUrl(value, true);
    return value.toUtf8();
}

// A synthesizer whose presets hold only the parameters its storage filter names; the others
// are left as they are by a restore. A user's edit marks the preset component as changed.
class FilteredSynth : public Component, public IStorable
{
public:
    // The filter starts with cutoff alone, so volume belongs to the synth's document but stays out
    // of its presets until a test adds the name to the filter.
    FilteredSynth() : Component(String("synth"))
    {
        // Both are part of the synth's document (a memory preset holds the whole object).
        getParams().addFloat(0., 20000., CString("cutoff"), 0)->setState(IParameter::kStorable, true);
        getParams().addFloat(-96., 12., CString("volume"), 1)->setState(IParameter::kStorable, true);
    }

    // Adds IStorable to what Component answers. Preset code holds its target as an IUnknown and
    // asks for this interface, as FailingHandler::canHandle does, so without this entry the synth
    // would be refused there.
    tresult queryInterface(const UIDBytes& iid, void** object) override
    {
        ZYK_QUERY_INTERFACE(IStorable, iid, object)
        return Component::queryInterface(iid, object);
    }
    ZYK_FORWARD_RETAIN_RELEASE(Component)

    void edit(const char* name, double value)
    {
        // The last argument makes this a reported change, as a user's edit is, and paramChanged
        // then marks the preset component as changed. The lookup result is used unchecked, so the
        // name has to be one the constructor registered.
        findParameter(CString(name))->setValue(Variant(value), true);
    }
    double value(const char* name)
    {
        Variant result;
        findParameter(CString(name))->getValue(result);
        return result.asDouble();
    }

    // The pointer is null until SetUp has made the component and again after TearDown, and an edit
    // in those phases changes the value without marking anything.
    bool paramChanged(IParameter*) override
    {
        if (presets)
            presets->setDirty(true);
        return true;
    }

    bool getFormat(FileType& format) const override
    {
        format = FileType(String("Filtered Synth"), String("fsynth"), String("application/x-test-fsynth"));
        return true;
    }
    // Writes one raw double per filter entry, in filter order, with no names and no count. With
    // the filter at "cutoff" the stream holds one double; with "cutoff" and "volume" it holds two.
    // The stream does not describe itself, so a preset has to be read with the filter it was
    // written with.
    bool saveToStream(IStream& stream) const override
    {
        for (const char* name : filter)
        {
            Variant value;
            // The lookup is not available on a const object, hence the cast; the save changes
            // nothing through it, since only the value is read.
            const_cast<FilteredSynth*>(this)->findParameter(CString(name))->getValue(value);
            const double number = value.asDouble();
            if (stream.write(&number, sizeof(number)) != sizeof(number))
                return false;
        }
        return true;
    }
    // Mirrors saveToStream entry by entry. A stream that ends early gives false, and the
    // parameters before the missing entry keep the values already read. An empty filter reads
    // nothing and succeeds.
    bool loadFromStream(IStream& stream) override
    {
        for (const char* name : filter)
        {
            double number = 0.;
            if (stream.read(&number, sizeof(number)) != sizeof(number))
                return false;
            // Passing false keeps a restore from being reported like a user's edit, which would
            // mark the freshly loaded preset as changed.
            findParameter(CString(name))->setValue(Variant(number), false);
        }
        return true;
    }

    // The fixture destroys the component before the synth, because members go in reverse order of
    // declaration, so TearDown clears this pointer first.
    PresetComponent* presets = nullptr; // not counted
    // The vector keeps pointers, not characters, so names put here must outlive the synth; string
    // literals do.
    std::vector<const char*> filter{"cutoff"};
};

// Connects the synth to the preset code by naming the class a preset is stored under and handing
// out the object to save or restore. It holds a plain reference, so the synth must outlive it; the
// fixture keeps to this by declaring target before mediator.
class SynthMediator : public AbstractPresetMediator
{
public:
    explicit SynthMediator(FilteredSynth& synth) : synth(synth) {}

    bool getPresetMetaInfo(IAttributes& metaInfo) override
    {
        PresetMetaAttributes meta(metaInfo);
        // This ID decides whether a dropped preset fits the component: the drag tests store the
        // same synth under another ID and expect a refusal.
        meta.setText(PresetMetaAttributes::kClassIDKey, String("{5A17E000-0000-4000-8000-000000000069}"));
        meta.setText(PresetMetaAttributes::kClassNameKey, String("FilteredSynth"));
        meta.setText(PresetMetaAttributes::kClassCategoryKey, String("Instrument"));
        meta.setText(PresetMetaAttributes::kClassVendorKey, String("Vantorin Test"));
        return true;
    }
    // The cast settles which base the IUnknown pointer comes from, as the synth is both a
    // Component and an IStorable.
    IUnknown* getPresetTarget() override { return static_cast<IStorable*>(&synth); }

private:
    FilteredSynth& synth;
};

// Stores packages in a folder of its own unless a test takes its location or its writes away.
// The registry keeps its handlers for the process, so there is one, registered on first use and
// handed out working again each time.
class FailingHandler final : public PresetHandler
{
public:
    static constexpr const char* kMimeType = "application/x-test-failing-preset";

    // The static pointer is filled once and stays valid through the registry's reference. Both
    // flags are set again on each call, so a test fetches the handler first and clears a flag
    // afterwards; another call undoes that.
    static FailingHandler& working()
    {
        static FailingHandler* handler = []
        {
            auto* made = new FailingHandler;
            getPresetFileRegistry().addHandler(made, false); // the registry's reference
            return made;
        }();
        handler->hasLocation = true;
        handler->writes = true;
        return *handler;
    }

    static FileType& fileType()
    {
        static FileType type(String("Failing Preset"), String("failpreset"), String(kMimeType));
        return type;
    }

    bool canHandle(IUnknown* target) override { return UnknownPtr<IStorable>(target).get() != nullptr; }
    // With HOME at /home/t the location is /home/t/failing. When the location is taken away the
    // url is left as it came in. HOME has to be set, because its value goes into the path
    // unchecked.
    bool getWriteLocation(Url& url, IAttributes*) override
    {
        if (!hasLocation)
            return false;
        url.setNativePath(String::fromUTF8((fs::path(std::getenv("HOME")) / "failing").string().c_str()),
                          IUrl::kFolder);
        return true;
    }
    // There is one place to read from, index 0, and it is the place written to. Clearing
    // hasLocation therefore takes away reading as well as writing.
    bool getReadLocation(Url& url, IAttributes* metaInfo, int32 index) override
    {
        return index == 0 && getWriteLocation(url, metaInfo);
    }
    const FileType& getFileType() override { return fileType(); }
    IPreset* openPreset(const IUrl& url, IUnknown* item) override
    {
        return PresetPackageHandler::instance().openPreset(url, item);
    }
    // A null preset is how the caller learns that nothing can be written here, while
    // getWriteLocation may still succeed. The two flags thus let a test fail either step alone.
    IPreset* createPreset(const IUrl& url, IAttributes* metaInfo) override
    {
        return writes ? PresetPackageHandler::instance().createPreset(url, metaInfo) : nullptr;
    }

    bool hasLocation = true;
    bool writes = true;
};

// Gives each test a folder, synth, mediator and component of its own. The kernel, theme, content
// location and dialog scripts belong to the process, so SetUp puts them into a known state instead
// of relying on what the test before left behind.
class PresetComponentFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GetMainLoop().setMainThread();
        // The kernel stays up from one test to the next, so initialize runs just when it is not
        // started yet.
        ASSERT_TRUE(Kernel::instance().isStarted() || Kernel::instance().initialize());
        loadFrameworkTheme();
        root = fs::path(std::getenv("HOME")) / "presetcomponent" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Presets left by an earlier run could change which names are free. The "failing" folder
        // is shared by the tests that use FailingHandler, so it is emptied here too; removing a
        // folder that does not exist is no error.
        fs::remove_all(root);
        fs::remove_all(fs::path(std::getenv("HOME")) / "failing");
        fs::create_directories(root);
        Url content;
        content.setNativePath(String::fromUTF8(root.string().c_str()), IUrl::kFolder);
        PresetPackageHandler::instance().setContentLocation(content);
        alertScript().resetScript();
        GetHeadlessDialogScript().resetScript();
        target = SharedPtr<FilteredSynth>::adopt(new FilteredSynth);
        mediator = SharedPtr<SynthMediator>::adopt(new SynthMediator(*target));
        presets = SharedPtr<PresetComponent>::adopt(new PresetComponent);
        Variant mediatorValue;
        mediatorValue.setObject(static_cast<IPresetMediator*>(mediator.get()));
        ASSERT_TRUE(presets->setProperty(CString(PresetComponent::kMediatorProperty), mediatorValue));
        // Both sides are cast to the same interface, so this compares like with like and proves
        // that the variant carried the very mediator object across.
        ASSERT_EQ(presets->getMediator(), static_cast<IPresetMediator*>(mediator.get()));
        target->presets = presets.get();
        // The store dialog gets the name the test typed, confirmed unless a test says otherwise.
        SetHeadlessDialogHook(
            [this](HeadlessWindow& dialog, View& content)
            {
                if (content.getName() !=
                    std::string(StorePresetDialog::kFormName)) // a menu: closed by the script
                    return;
                typeInto(dialog, content, "name", nameTyped.c_str());
                // The name is typed in either case; confirmDialog decides whether a confirmation
                // is queued after it.
                if (confirmDialog)
                    GetHeadlessDialogScript().queueAnswer(DialogBuilder::kConfirmed);
            });
    }

    // The hook goes first because it captures this fixture. The window is released before the bar
    // it shows, and the synth's pointer is cleared while the component still exists.
    void TearDown() override
    {
        SetHeadlessDialogHook(nullptr);
        alertScript().resetScript();
        GetHeadlessDialogScript().resetScript();
        window = {};
        bar = {};
        target->presets = nullptr;
    }

    std::string presetName() const
    {
        String name;
        presets->findParameter(CString("presetName"))->getString(name);
        return name.toUtf8();
    }

    // The preset bar of the framework's theme in a window.
    void openBar()
    {
        auto made = SharedPtr<IView>::adopt(RuntimeEnvironment::instance().getTheme()->createView(
            "Zyk/PresetComponent", static_cast<IController*>(presets.get())));
        ASSERT_TRUE(made);
        // This constructor takes a reference of its own, unlike adopt, so the view outlives the
        // local pointer that releases its one at the end of the function.
        bar = SharedPtr<View>(View::fromIView(made.get()));
        window = makeShared<HeadlessWindow>(300, 28);
        window->setContent(bar.get());
        const std::string png = pngPath("preset-bar.png");
        window->renderToPng(png.c_str());
    }
    void clickMenuBox()
    {
        View* box = bar->findChild("presetMenu");
        ASSERT_NE(box, nullptr);
        window->click(centreOf(*box));
    }

    // Works in window coordinates, as the window's mouse calls expect. A view from 10 to 50 across
    // and 4 to 24 down is hit at (30, 14).
    static Point centreOf(View& view)
    {
        const Rect rect = view.getWindowRect();
        return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }

    // What a user does in a text box: click it, clear it, type, press Return.
    static void typeInto(HeadlessWindow& window, View& content, const char* viewName, const char* text)
    {
        View* box = content.findChild(viewName);
        // A failed ASSERT returns from this helper alone; the calling test runs on, so a missing
        // view shows up as this failure and probably more after it.
        ASSERT_NE(box, nullptr) << viewName;
        window.click(centreOf(*box));
        auto press = [&](int32 key, uint32 character)
        {
            KeyEvent event;
            event.key = key;
            event.character = character;
            window.dispatchKey(event);
        };
        // One Backspace is all the clearing there is, so the typed text replaces the old one when
        // the click has selected the whole content.
        press(KeyEvent::kKeyBackspace, 0);
        for (const char* c = text; *c; ++c)
            press(KeyEvent::kKeyNone, uint32(uint8(*c)));
        press(KeyEvent::kKeyReturn, 0);
    }

    // Reads the text from the parameter behind the control, not from what is drawn. A missing
    // view, a view that is no control and a control without a parameter give an empty string.
    static String boundText(View& content, const char* viewName)
    {
        String text;
        if (auto* control = dynamic_cast<Control*>(content.findChild(viewName)))
            if (IParameter* parameter = control->getParameter())
                parameter->getString(text);
        return text;
    }

    // Lists what the dialog script recorded, oldest index first, as "kind:text"; a request of kind
    // 2 with the text Save reads "2:Save".
    static std::vector<std::string> dialogRequests()
    {
        std::vector<std::string> texts;
        IScriptedService& script = GetHeadlessDialogScript();
        for (int32 i = 0; i < script.countRequests(); ++i)
        {
            int32 kind = -1;
            char text[512];
            script.getRequest(i, kind, text, sizeof(text));
            texts.push_back(std::to_string(kind) + ":" + text);
        }
        return texts;
    }
    static int32 countAlerts() { return alertScript().countRequests(); }
    static std::string lastAlert()
    {
        int32 kind = -1;
        const int32 count = countAlerts();
        return count > 0 ? requestText(alertScript(), count - 1, kind) : std::string();
    }

    static std::string pngPath(const char* name) { return std::string(ZYK_PRESET_PNG_DIR) + "/" + name; }

    // Where the package handler keeps the synth's preset of that name.
    fs::path presetFile(const char* name)
    {
        Attributes meta;
        mediator->getPresetMetaInfo(meta);
        Url url;
        PresetPackageHandler::instance().getWriteLocation(url, &meta);
        // The false keeps the plain name even when that file exists. The package tests pass true
        // where they want a free name such as "Golden Preset (2).preset".
        PresetFolders::descendPresetFile(url, String::fromUTF8(name),
                                         PresetPackageHandler::getPresetFileType(), false);
        String path;
        url.getNativePath(path);
        return fs::path(path.toUtf8());
    }

    // Stores a new preset under the name through the dialog.
    void storeAs(const char* name)
    {
        nameTyped = name;
        confirmDialog = true;
        // The dialog opens inside this call and the hook from SetUp then reads nameTyped and
        // confirmDialog, so both have to be set before it.
        ASSERT_TRUE(presets->storePreset(PresetComponent::kNewPreset)) << name << " " << lastAlert();
        ASSERT_EQ(presetName(), name);
    }

    fs::path root;
    SharedPtr<FilteredSynth> target;
    SharedPtr<SynthMediator> mediator;
    SharedPtr<PresetComponent> presets;
    SharedPtr<View> bar;
    SharedPtr<HeadlessWindow> window;
    std::string nameTyped = "Preset";
    bool confirmDialog = true;
};

} // namespace PresetComponentTest
