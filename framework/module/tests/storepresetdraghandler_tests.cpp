// Current settings dropped where presets are kept: each is stored as a new preset under a name
// of its own, never over another, and the browsers hear which one to reveal.
#include "framework/components/gui/usercontrol.h"
#include "framework/core/messaging/atomobserver.h"
#include "framework/module/gui/sprite.h"
#include "framework/module/presets/presetmanager.h"
#include "framework/module/presets/storepresetdraghandler.h"
#include "framework/module/tests/presetcomponenttestsupport.h"
#include "platform/base/refcounted.h"
#include "platform/zykgui/views/dragsession.h"
#include "platform/zykgui/views/hostview.h"
#include "platform/zykgui/views/isprite.h"

namespace
{

using namespace PresetComponentTest;

// The synth's settings with the title and the name proposal a test gives, kept as the presets
// of the MIME type it gives (the default type when empty).
class NamingMediator final : public SynthMediator
{
public:
    NamingMediator(FilteredSynth& synth, const char* title, const char* proposal, const char* mimeType = "")
        : SynthMediator(synth), title(String::fromUTF8(title)), proposal(String::fromUTF8(proposal)),
          mimeType(String::fromUTF8(mimeType))
    {
    }
    bool getPresetMetaInfo(IAttributes& metaInfo) override
    {
        SynthMediator::getPresetMetaInfo(metaInfo);
        if (!title.isEmpty())
            PresetMetaAttributes(metaInfo).setTitle(title);
        return true;
    }
    const String& makePresetName(String& name, bool) override
    {
        name = proposal;
        return name;
    }
    const String& getPresetTypeName() override
    {
        return mimeType.isEmpty() ? AbstractPresetMediator::getPresetTypeName() : mimeType;
    }

private:
    String title, proposal, mimeType;
};

// The presets whose handler has no place to write them.
class NowhereHandler final : public PresetHandler
{
public:
    static constexpr const char* kMimeType = "application/x-test-nowhere-preset";
    static NowhereHandler& instance()
    {
        static NowhereHandler* handler = []
        {
            auto* made = new NowhereHandler;
            getPresetFileRegistry().addHandler(made, false); // the registry's reference
            return made;
        }();
        return *handler;
    }
    bool canHandle(IUnknown*) override { return false; }
    bool getWriteLocation(Url&, IAttributes*) override { return false; }
    bool getReadLocation(Url&, IAttributes*, int32) override { return false; }
    const FileType& getFileType() override { return type; }
    IPreset* openPreset(const IUrl&, IUnknown*) override { return nullptr; }
    IPreset* createPreset(const IUrl&, IAttributes*) override { return nullptr; }

private:
    FileType type{String("Nowhere"), String("nowhere"), String(kMimeType)};
};

class RefuseAll final : public RefCounted<IObjectFilter>
{
public:
    bool accept(IUnknown*) override { return false; }
};

// What "Zyk.PresetManager" tells about presets to reveal.
class RevealListener final : public RefCounted<IObserver>
{
public:
    void notify(ISubject*, IMessage& message) override
    {
        if (message.getID() != CString(StorePresetDragHandler::kRevealPreset) || message.getArgCount() != 2)
            return;
        UnknownPtr<IUrl> url(message.getArg(0).getObject());
        UnknownPtr<IAttributes> metaInfo(message.getArg(1).getObject());
        if (url && metaInfo)
            revealed.push_back({Url(*url.get()), PresetMetaAttributes(*metaInfo.get()).getTitle().toUtf8()});
    }
    std::vector<std::pair<Url, std::string>> revealed;
};

// A preset list: the drag that enters it gets a store handler, or one that refuses the drop
// when the handler took nothing.
class PresetListZone final : public UserControl
{
public:
    PresetListZone() : UserControl(Rect{0, 0, 100, 20}) {}
    SharedPtr<StorePresetDragHandler> handler;

protected:
    bool onDragEnter(GUIEvent& event) override
    {
        IDragSession& session = *static_cast<GUIDragEvent&>(event).session;
        handler = SharedPtr<StorePresetDragHandler>::adopt(new StorePresetDragHandler(getView()));
        if (handler->prepare(session))
            session.setDragHandler(handler.get());
        else
        {
            session.setDragHandler(SharedPtr<NullDragHandler>::adopt(new NullDragHandler(getView())).get());
            session.setResult(IDragSession::kDropNone);
        }
        return true;
    }
};

class StorePresetDropTest : public PresetComponentFixture
{
protected:
    void SetUp() override
    {
        PresetComponentFixture::SetUp();
        reveals = makeShared<RevealListener>();
        observer.setObserver(reveals.get());
        observer.enable(true);
    }
    void TearDown() override
    {
        observer.enable(false);
        PresetComponentFixture::TearDown();
    }

    // Drags the items onto a preset list and drops them there, as the preset component's grip
    // drags its mediator; the list's handler, or null when it took nothing.
    SharedPtr<StorePresetDragHandler> dropOnList(std::vector<IUnknown*> dragged)
    {
        auto* zone = new PresetListZone;
        auto zoneView = SharedPtr<IView>::adopt(zone->getView());
        View* view = View::fromIView(zoneView.get());
        auto session = makeShared<DragSession>();
        session->setSource(static_cast<IObject*>(presets.get()));
        for (IUnknown* item : dragged)
            session->addItem(item);
        session->dragTo(view, {5, 5});
        const bool accepted = session->getResult() != IDragSession::kDropNone;
        session->dropAt(view, {5, 5});
        return accepted ? zone->handler : nullptr;
    }

    static fs::path pathOf(const Url& url)
    {
        String path;
        url.getNativePath(path);
        return fs::path(path.toUtf8());
    }
    // The title stored in the preset at url.
    static std::string storedTitle(const Url& url)
    {
        auto preset = SharedPtr<IPreset>::adopt(getPresetManager().openPreset(url));
        return preset && preset->getMetaInfo()
                   ? PresetMetaAttributes(*preset->getMetaInfo()).getTitle().toUtf8()
                   : std::string("(none)");
    }

    SharedPtr<RevealListener> reveals;
    AtomObserver observer{PresetManager::kSignalAtom};
};

TEST_F(StorePresetDropTest, DroppedSettingsBecomeANewPresetNamedByTitleProposalOrClassAndNeverOverwriteOne)
{
    struct Case
    {
        const char* title;
        const char* proposal;
        const char* label; // what the drag shows for the settings
        const char* name;  // what the preset is named after
    };
    const Case cases[] = {
        {"Warm Pad", "Init", "FilteredSynth: Init", "Warm Pad"},
        {"", "Init", "FilteredSynth: Init", "Init"},
        {"", "", "FilteredSynth", "FilteredSynth"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto settings = SharedPtr<NamingMediator>::adopt(new NamingMediator(*target, c.title, c.proposal));
        // The presets of earlier runs stay known to the store: the name is the first free one.
        auto uniqueName = [&]
        {
            Attributes meta;
            settings->getPresetMetaInfo(meta);
            String name;
            PresetFileRegistry::makeUniquePresetName(name, String::fromUTF8(c.name), &meta);
            return name.toUtf8();
        };
        const std::string name = uniqueName();
        EXPECT_EQ(name.rfind(c.name, 0), 0u);

        target->edit("cutoff", 440.);
        reveals->revealed.clear();
        SharedPtr<StorePresetDragHandler> first = dropOnList({static_cast<IPresetMediator*>(settings.get())});
        ASSERT_TRUE(first);
        EXPECT_EQ(first->getLabels().size(), 2u);
        EXPECT_EQ(first->getLabels()[0].toUtf8(), "Store Preset");
        EXPECT_EQ(first->getLabels()[1].toUtf8(), c.label);
        ASSERT_TRUE(first->hasSprite());
        // The picture beside the pointer: the header above the settings' label.
        UnknownPtr<ISpriteImage> image(first->getSprite());
        auto* picture = image ? dynamic_cast<Sprite*>(image->getContent()) : nullptr;
        ASSERT_NE(picture, nullptr);
        std::vector<std::string> shown;
        for (const SpriteEntry& entry : picture->getEntries())
            shown.push_back(entry.text.toUtf8());
        EXPECT_EQ(shown, (std::vector<std::string>{"Store Preset", c.label}));
        auto bitmap = makeShared<Bitmap>(picture->getWidth(), picture->getHeight());
        {
            Graphics graphics(*bitmap);
            picture->draw(graphics, Rect{0, 0, picture->getWidth(), picture->getHeight()});
        }
        bitmap->writePng(pngPath("store-preset-drag.png").c_str());
        const Url firstUrl = first->getFirstStored();
        EXPECT_EQ(pathOf(firstUrl).filename().string(), name + ".preset");
        EXPECT_EQ(storedTitle(firstUrl), name);
        ASSERT_EQ(reveals->revealed.size(), 1u);
        EXPECT_TRUE(reveals->revealed[0].first.isEqualUrl(firstUrl, false));
        EXPECT_EQ(reveals->revealed[0].second, name);

        const std::string again = uniqueName();
        EXPECT_NE(again, name);
        target->edit("cutoff", 880.);
        SharedPtr<StorePresetDragHandler> second =
            dropOnList({static_cast<IPresetMediator*>(settings.get())});
        ASSERT_TRUE(second);
        EXPECT_EQ(storedTitle(second->getFirstStored()), again);
        EXPECT_FALSE(second->getFirstStored().isEqualUrl(firstUrl, false));
        // The first preset still holds what was dropped first.
        target->edit("cutoff", 1.);
        ASSERT_TRUE(presets->restorePresetByUrl(firstUrl));
        EXPECT_EQ(target->value("cutoff"), 440.);
        ASSERT_TRUE(presets->restorePresetByUrl(second->getFirstStored()));
        EXPECT_EQ(target->value("cutoff"), 880.);
    }
}

TEST_F(StorePresetDropTest, OnlyMediatorsAreTakenAndOneWithoutAPlaceIsSkippedWhileTheOthersAreStored)
{
    NowhereHandler::instance();
    auto nowhere =
        SharedPtr<NamingMediator>::adopt(new NamingMediator(*target, "Lost", "", NowhereHandler::kMimeType));
    auto keeper = SharedPtr<NamingMediator>::adopt(new NamingMediator(*target, "Kept", ""));
    auto plain = makeShared<Attributes>(); // dragged along, but no settings

    // Nothing but what is no mediator: the list refuses the drop.
    EXPECT_FALSE(dropOnList({static_cast<IAttributes*>(plain.get())}));
    EXPECT_TRUE(reveals->revealed.empty());

    SharedPtr<StorePresetDragHandler> handler =
        dropOnList({static_cast<IAttributes*>(plain.get()), static_cast<IPresetMediator*>(nowhere.get()),
                    static_cast<IPresetMediator*>(keeper.get())});
    ASSERT_TRUE(handler);
    EXPECT_EQ(handler->countItems(), 2);
    const std::string kept = storedTitle(handler->getFirstStored());
    EXPECT_EQ(kept.rfind("Kept", 0), 0u) << kept;
    EXPECT_TRUE(fs::exists(pathOf(handler->getFirstStored())));
    ASSERT_EQ(reveals->revealed.size(), 1u);
    EXPECT_EQ(reveals->revealed[0].second, kept);
    EXPECT_EQ(countAlerts(), 0);

    // Storing again what has no place tells nobody anything.
    reveals->revealed.clear();
    auto alone = SharedPtr<StorePresetDragHandler>::adopt(new StorePresetDragHandler);
    alone->addItem(static_cast<IPresetMediator*>(nowhere.get()));
    EXPECT_EQ(alone->storePresets(), 0);
    EXPECT_TRUE(alone->getFirstStored().isEmpty());
    EXPECT_TRUE(reveals->revealed.empty());

    // A filter that refuses the settings takes nothing, and no header is shown.
    auto filtered = SharedPtr<StorePresetDragHandler>::adopt(
        new StorePresetDragHandler(nullptr, makeShared<RefuseAll>().get()));
    auto session = makeShared<DragSession>();
    session->addItem(static_cast<IPresetMediator*>(keeper.get()));
    EXPECT_FALSE(filtered->prepare(*session));
    EXPECT_TRUE(filtered->getLabels().empty());
}

} // namespace
