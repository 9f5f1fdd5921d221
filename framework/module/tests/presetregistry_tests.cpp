// Preset file handlers and their registry: search order, file types for import and export,
// the folders of the package handler and how they follow the content folder, unique preset
// names, what a store tells the target and the preset manager, and what the preset system's
// start-up installs in the main module.
#include "framework/components/runtimeenvironment.h"
#include "framework/core/files/fileutils.h"
#include "framework/core/messaging/atomobserver.h"
#include "framework/core/messaging/message.h"
#include "framework/core/objects/kernel.h"
#include "framework/module/presets/objectpreset.h"
#include "framework/module/presets/presetcollection.h"
#include "framework/module/presets/presetfile.h"
#include "framework/module/presets/presetfileregistry.h"
#include "framework/module/presets/presethandler.h"
#include "framework/module/presets/presetsystem.h"
#include "framework/module/presets/scriptpresetmediator.h"
#include "framework/module/tests/presettestsupport.h"
#include "platform/zyksystem/ifiletyperegistry.h"
#include "platform/zyksystem/iobjecttable.h"
#include "platform/zyksystem/isyncprimitive.h"
#include "platform/zyksystem/isystem.h"
#include "platform/zyksystem/zyksystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

using namespace PresetTest;
namespace fs = std::filesystem;

namespace
{

// A handler of a file type of its own that handles what its flags and answer say.
class FakeHandler : public PresetHandler
{
public:
    // The extension also serves as the description and ends the MIME type: "a" gives
    // "application/x-a". This keeps the types of several fakes distinct.
    FakeHandler(const char* extension, int32 flags, bool handles)
        : type(String(extension), String(extension),
               String::fromUTF8((std::string("application/x-") + extension).c_str())),
          flags(flags), handles(handles)
    {
    }
    int32 getFlags() override { return flags; }
    // The target is ignored, so a test decides by the constructor argument alone whether this
    // handler accepts targets.
    bool canHandle(IUnknown*) override { return handles; }
    const FileType& getFileType() override { return type; }

private:
    FileType type;
    int32 flags;
    bool handles;
};

// Records the extensions in the order in which the registry reports them, so that a test can
// compare the order as well as the content.
class Collector : public RefCounted<IFileTypeCollector>
{
public:
    std::vector<std::string> extensions;
    bool addFileType(const FileType& fileType) override
    {
        extensions.push_back(MutableCString(fileType.getExtension()).str());
        return true;
    }
};

// Converts to the interface type that the registry takes and hands back, so the pointer
// comparisons in the tests are made on the same base.
IPresetFileHandler* handlerOf(PresetHandler* handler)
{
    return static_cast<IPresetFileHandler*>(handler);
}

// Gives the path as UTF-8 bytes, a form that compares directly with the standard strings the tests
// build.
std::string pathOf(const Url& url)
{
    String text;
    url.getNativePath(text);
    return MutableCString(text, kEncodingUTF8).str();
}

std::string systemFolder(uint32 code)
{
    // The buffer starts out zeroed, so the result is an empty string if the call writes nothing
    // into it.
    char buffer[4096] = {};
    GetSystem().getLocation(buffer, sizeof(buffer), code);
    return buffer;
}

// Stands in for the module's preset manager while it lives.
class FakeManager : public PresetManagerLink
{
public:
    std::set<std::string> taken;
    // One entry per rescan request, holding its locationsChanged argument, so a test sees both how
    // often and with what the manager was called.
    std::vector<bool> rescans;
    std::vector<std::string> created;

    // The registry's manager is a single static setting. Only one of these objects may live at a
    // time: a second one would replace the first, and its destructor would leave no manager set at
    // all.
    FakeManager() { PresetFileRegistry::setPresetManager(this); }
    ~FakeManager() { PresetFileRegistry::setPresetManager(nullptr); }

    // The name must match a taken one exactly, case included, and the attributes play no part.
    bool presetNameExists(const String& name, IAttributes*) override
    {
        return taken.count(MutableCString(name, kEncodingUTF8).str()) != 0;
    }
    void rescan(bool locationsChanged) override { rescans.push_back(locationsChanged); }
    void onPresetCreated(const IUrl& url, IPreset&) override { created.push_back(pathOf(Url(url))); }
};

// A synth that counts what it hears of its presets.
class NotifiedSynth : public TestSynth, public IPresetTargetNotify
{
public:
    std::vector<int32> storedFlags;

    // Adds the notification interface and leaves all other requests to TestSynth. Without this
    // answer the synth could not be found as a listener by querying its interfaces.
    tresult queryInterface(const UIDBytes& iid, void** object) override
    {
        ZYK_QUERY_INTERFACE(IPresetTargetNotify, iid, object)
        return TestSynth::queryInterface(iid, object);
    }
    // Both base classes declare retain and release; forwarding them makes either interface use
    // TestSynth's implementation.
    ZYK_FORWARD_RETAIN_RELEASE(TestSynth)

    void willRestorePreset(IPreset&) override {}
    void presetRestored(IPreset&) override {}
    void presetStored(IPreset&, int32 flag) override { storedFlags.push_back(flag); }
};

} // namespace

TEST(PresetFileRegistry, HandlersAndFileTypesInSearchOrder)
{
    // With no handlers, each lookup must answer with a null pointer, including the one for a null
    // target that otherwise yields the default handler.
    auto empty = makeShared<PresetFileRegistry>();
    EXPECT_EQ(empty->countHandlers(), 0);
    EXPECT_EQ(empty->getDefaultHandler(), nullptr);
    EXPECT_EQ(empty->findHandlerForTarget(nullptr), nullptr);
    EXPECT_EQ(empty->findHandlerForMimeType("application/x-vantorin-preset"), nullptr);
    EXPECT_EQ(empty->findHandlerForFileType(PresetPackageHandler::getPresetFileType()), nullptr);

    auto registry = makeShared<PresetFileRegistry>();
    constexpr int32 both = IPresetFileHandler::kCanImport | IPresetFileHandler::kCanExport;
    // The first fake can import but accepts no target, while the other two do both. This lets the
    // rows below separate the effect of the flags from that of canHandle.
    auto* a = new FakeHandler("a", IPresetFileHandler::kCanImport, false);
    auto* b = new FakeHandler("b", both, true);
    auto* c = new FakeHandler("c", both, true);
    // The registry takes over the reference that comes with each new object, so the test does not
    // release them. Passing true makes a handler the default and moves it to the front: a, b, c
    // are added and b, a, c result.
    registry->addHandler(handlerOf(a), false);
    registry->addHandler(handlerOf(b), true);
    registry->addHandler(handlerOf(c), false);
    ASSERT_EQ(registry->countHandlers(), 3);
    EXPECT_EQ(registry->getHandler(0), handlerOf(b));
    EXPECT_EQ(registry->getHandler(1), handlerOf(a));
    EXPECT_EQ(registry->getHandler(2), handlerOf(c));
    EXPECT_EQ(registry->getHandler(3), nullptr);
    EXPECT_EQ(registry->getDefaultHandler(), handlerOf(b));
    EXPECT_EQ(registry->findHandlerForTarget(nullptr), handlerOf(b));

    TestSynth synth;
    struct Case
    {
        IUnknown* target;
        int32 required;
        std::vector<std::string> listed;
    };
    // A null target lists all handlers in registry order without asking canHandle, which is why
    // "a" appears in the first row. With the synth as target "a" drops out although it can import,
    // leaving "c" and then the default "b", which is held back to the end and left out when
    // neither import nor export is required.
    const Case cases[] = {
        {nullptr, 0, {"b", "a", "c"}},
        {synth.unknown(), IPresetFileHandler::kCanExport, {"c", "b"}}, // the default comes last
        {synth.unknown(), 0, {"c"}},                                   // not for import or export
        {synth.unknown(), IPresetFileHandler::kCanImport, {"c", "b"}},
    };
    for (const Case& row : cases)
    {
        // A new collector for each row keeps the extensions of one row out of the next.
        auto collector = makeShared<Collector>();
        registry->collectFileTypes(*collector, row.target, row.required);
        EXPECT_EQ(collector->extensions, row.listed) << row.required;
    }

    // The handler is a shared instance, so an extra reference is made and detached for the
    // registry to take over. The instance's own reference stays untouched when the registry gives
    // its handlers back.
    registry->addHandler(SharedPtr<IPresetFileHandler>(&PresetPackageHandler::instance()).detach(), false);
    // MIME types are compared with regard to case, and an empty one finds nothing.
    EXPECT_EQ(registry->findHandlerForMimeType("APPLICATION/X-VANTORIN-PRESET"), nullptr);
    EXPECT_EQ(registry->findHandlerForMimeType(""), nullptr);
    EXPECT_EQ(registry->findHandlerForMimeType("application/x-vantorin-preset"),
              &PresetPackageHandler::instance());
    // The extension, unlike the MIME type, matches in any case: "PRESET" finds the handler for
    // "preset" even though this type has no MIME type.
    FileType capitals(String("Preset"), String("PRESET"), String());
    EXPECT_EQ(registry->findHandlerForFileType(capitals), &PresetPackageHandler::instance());
    EXPECT_EQ(registry->findHandlerForUrl(Url(String("file:///x/Lead.preset"))),
              &PresetPackageHandler::instance());
    // Terminating gives all the handlers back, so the registry counts as empty afterwards although
    // the object itself still exists.
    registry->terminate();
    EXPECT_EQ(registry->countHandlers(), 0);
}

TEST(PresetPackageHandler, FoldersAndPresetsOfTheHandler)
{
    PresetPackageHandler& handler = PresetPackageHandler::instance();
    EXPECT_EQ(handler.getFlags(), 3);
    TestSynth synth;
    EXPECT_TRUE(handler.canHandle(synth.unknown()));
    // A rack is a target for several presets at once: the package handler turns it down and the
    // collection handler accepts it, so the two divide the targets between them.
    SynthRack rack(1);
    EXPECT_FALSE(handler.canHandle(static_cast<IMultiPresetTarget*>(&rack)));
    EXPECT_TRUE(PresetCollectionHandler::instance().canHandle(static_cast<IMultiPresetTarget*>(&rack)));

    // An empty vendor, a class name ending in "." and a category nobody lists.
    Attributes meta;
    // Traced through the expected paths, the missing vendor becomes "(Unknown Vendor)", "Bass."
    // loses its final dot, and "Instrument" adds no folder, leaving "(Unknown Vendor)/Bass" below
    // the "Presets" folder.
    meta.setAttribute("Class:Name", Variant(String("Bass.")), 0);
    meta.setAttribute("Class:Category", Variant(String("Instrument")), 0);
    Url url;
    ASSERT_TRUE(handler.getWriteLocation(url, &meta));
    const std::string content = systemFolder(ISystem::kContentFolder) + "/Presets";
    EXPECT_EQ(pathOf(url), content + "/(Unknown Vendor)/Bass");
    // Read locations are numbered. Index 1 is the deployment folder and index 2 answers false, so
    // a caller can count upwards until the handler has no more.
    ASSERT_TRUE(handler.getReadLocation(url, &meta, 1));
    EXPECT_EQ(pathOf(url), systemFolder(ISystem::kDeploymentFolder) + "/Presets/(Unknown Vendor)/Bass");
    EXPECT_FALSE(handler.getReadLocation(url, &meta, 2));
    String subFolder;
    // The sub-folder is the part that the read and write locations have in common, given without a
    // root.
    ASSERT_TRUE(handler.getSubFolder(subFolder, &meta));
    EXPECT_EQ(std::string(MutableCString(subFolder).str()), "(Unknown Vendor)/Bass");
    // Collections are written to the same folder as single presets, so the file extension is what
    // tells them apart there.
    ASSERT_TRUE(PresetCollectionHandler::instance().getWriteLocation(url, &meta));
    EXPECT_EQ(pathOf(url), content + "/(Unknown Vendor)/Bass");

    // A plain folder is no preset; a file is, whether or not it exists yet.
    const fs::path folder = fs::path(std::getenv("HOME")) / "plainfolder.preset";
    // The folder carries the preset extension, so openPreset can turn it down only because it is a
    // folder. The HOME variable has to be set for the path to be built.
    fs::create_directories(folder);
    Url folderUrl;
    folderUrl.setNativePath(String::fromUTF8(folder.string().c_str()), IUrl::kFile);
    EXPECT_TRUE(FileUtils::isPlainFolder(folderUrl));
    EXPECT_EQ(handler.openPreset(folderUrl, nullptr), nullptr);
    Url fileUrl;
    fileUrl.setNativePath(String::fromUTF8((folder.parent_path() / "file.preset").string().c_str()),
                          IUrl::kFile);
    // Nothing exists at this path, and a path without anything on disk does not count as a plain
    // folder. That is what lets a preset be opened for a file still to be written.
    EXPECT_FALSE(FileUtils::isPlainFolder(fileUrl));
    // The handler returns a reference that the caller owns, and adopt takes it over without adding
    // another; a plain SharedPtr constructor would leave one reference too many.
    auto opened = SharedPtr<IPreset>::adopt(handler.openPreset(fileUrl, nullptr));
    ASSERT_TRUE(opened);
    // The preset takes its name from the file name without the extension.
    EXPECT_EQ(std::string(MutableCString(opened->getName()).str()), "file");

    // A created preset keeps a PackageInfo as it is and copies any other list.
    auto info = makeShared<PackageInfo>();
    auto created = SharedPtr<IPreset>::adopt(handler.createPreset(fileUrl, info.get()));
    ASSERT_TRUE(created);
    // Comparing addresses shows that the preset shares the caller's PackageInfo, so later changes
    // to that object are seen through the preset as well.
    EXPECT_EQ(created->getMetaInfo(), static_cast<IAttributes*>(info.get()));
    auto copied = SharedPtr<IPreset>::adopt(handler.createPreset(fileUrl, &meta));
    EXPECT_NE(copied->getMetaInfo(), static_cast<IAttributes*>(&meta));
    auto collection =
        SharedPtr<IPreset>::adopt(PresetCollectionHandler::instance().createPreset(fileUrl, &meta));
    // The collection handler's preset also offers IMultiPreset, through which its parts can be
    // reached.
    EXPECT_TRUE(UnknownPtr<IMultiPreset>(collection.get()));
}

TEST(PresetFileRegistry, UniquePresetNames)
{
    struct Case
    {
        const char* base;
        std::set<std::string> taken;
        const char* expected;
    };
    // An empty base becomes "Preset". A counter at the end is cut off first, so "Lead (3)" becomes
    // "Lead" if that is free; if it is taken, counting goes on from the old number and gives "Lead
    // (4)". Without a counter it starts at 1. "(x)" is not a number, so it stays part of the name
    // and gets a counter of its own.
    const Case cases[] = {
        {"", {}, "Preset"},
        {"", {"Preset", "Preset (1)"}, "Preset (2)"},
        {"Lead", {}, "Lead"},
        {"Lead", {"Lead"}, "Lead (1)"},
        {"Lead (3)", {}, "Lead"},
        {"Lead (3)", {"Lead"}, "Lead (4)"},
        {"Lead (x)", {"Lead (x)"}, "Lead (x) (1)"},
        {" (3)", {}, " (3)"}, // " (" at the very start is no counter
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.base);
        // Made inside the loop so that each row registers its own manager and removes it again
        // before the next row starts.
        FakeManager manager;
        manager.taken = row.taken;
        String name;
        PresetFileRegistry::makeUniquePresetName(name, String::fromUTF8(row.base), nullptr);
        EXPECT_EQ(std::string(MutableCString(name, kEncodingUTF8).str()), row.expected);
    }
}

TEST(PresetSystem, TheStartUpInstallsTheHandlersClassesFileTypesAndTexts)
{
    ASSERT_TRUE(PresetSystem::isMainModule()) << "a test program is its own main module";
    // The kernel is started once for the whole program, so this works whether or not an earlier
    // test has already started it.
    ASSERT_TRUE(Kernel::instance().isStarted() || Kernel::instance().initialize());

    IPresetFileRegistry& registry = getPresetFileRegistry();
    // The count is an assertion that ends the test, since the lines below use the handlers by
    // index.
    ASSERT_EQ(registry.countHandlers(), 3);
    EXPECT_EQ(registry.getHandler(0), &PresetPackageHandler::instance());
    EXPECT_EQ(registry.getDefaultHandler(), &PresetPackageHandler::instance());
    Url location;
    // The handler in the middle has no read location even at index 0, so code that walks the
    // locations has to cope with a handler that offers none.
    EXPECT_FALSE(registry.getHandler(1)->getReadLocation(location, nullptr, 0)) << "the empty location list";
    EXPECT_EQ(registry.getHandler(2), &PresetCollectionHandler::instance());

    // The object table leads to the same registry by name and by interface ID, so a client that
    // knows either one reaches the handlers installed here.
    EXPECT_EQ(GetObjectTable().getObjectByName(PresetSystem::kRegistryObjectName), &registry);
    EXPECT_EQ(GetObjectTable().getObjectByID(IPresetFileRegistry::iid), &registry);

    struct FileTypeRow
    {
        const char* extension;
        const char* description;
        const char* mimeType;
    };
    const FileTypeRow fileTypes[] = {
        {"preset", "Preset", "application/x-vantorin-preset"},
        {"multipreset", "Preset Collection", "application/x-vantorin-multipreset"},
    };
    for (const FileTypeRow& row : fileTypes)
    {
        const FileTypeInfo* info = GetFileTypeRegistry().findByExtension(row.extension);
        // Ends the test on a null pointer, because the next two lines read through it.
        ASSERT_NE(info, nullptr) << row.extension;
        EXPECT_STREQ(info->description, row.description);
        EXPECT_STREQ(info->mimeType, row.mimeType);
    }
    EXPECT_EQ(PresetPackageHandler::getPresetFileType().getMacType(), FourCC("prst"));
    EXPECT_EQ(PresetCollectionHandler::getCollectionFileType().getMacType(), FourCC("pmul"));

    struct ClassRow
    {
        const MetaClass& metaClass;
        const char* parent;
        bool creatable;
        bool byName;
    };
    // The last two columns are separate questions: PresetCollection can be created but is not
    // found under its own name. All the classes listed are creatable, and the parent column gives
    // the direct parent, not the root.
    const ClassRow classes[] = {
        {Preset::kClass, "Object", true, true},
        {PresetHandler::kClass, "Object", true, false},
        {ObjectPreset::kClass, "Preset", true, true},
        {ObjectPresetCollection::kClass, "Preset", true, true},
        {PresetFile::kClass, "Preset", true, true},
        {PresetCollection::kClass, "PresetFile", true, false},
        {PresetPart::kClass, "PersistentAttributes", true, true},
        {PresetPartList::kClass, "Object", true, true},
        {PresetFileRegistry::kClass, "Component", true, false},
        {PackageInfo::kClass, "PersistentAttributes", true, true},
        {PackageResource::kClass, "Object", true, true},
    };
    const MetaClassRegistry& classRegistry = Kernel::instance().getClassRegistry();
    for (const ClassRow& row : classes)
    {
        SCOPED_TRACE(row.metaClass.getName());
        ASSERT_NE(row.metaClass.getParent(), nullptr);
        EXPECT_STREQ(row.metaClass.getParent()->getName(), row.parent);
        EXPECT_EQ(!row.metaClass.isAbstract(), row.creatable);
        // Compares the address found with the class's own object, so another class registered
        // under the same name would count as not found. The outer comparison also fails when a
        // class is found by name although its row says it should not be.
        EXPECT_EQ(classRegistry.findClass(row.metaClass.getName()) == &row.metaClass, row.byName);
    }
}

TEST(PresetFileRegistry, HandlersSayWhenTheirLocationsChangeAndOthersReadUnderTheRegistryLock)
{
    FakeManager manager;
    auto registry = makeShared<PresetFileRegistry>();
    // The plain pointer stays valid after the registry has taken over the object, as long as the
    // registry keeps the handler.
    auto* handler = new FakeHandler("loc", 0, false);
    registry->addHandler(handlerOf(handler), false);

    // The registry observes its handlers, but the message decides: "Changed" asks for no rescan,
    // while "LocationsChanged" asks for exactly one with its argument set to true.
    Message other("Changed");
    handler->signal(other);
    EXPECT_TRUE(manager.rescans.empty());
    Message changed("LocationsChanged");
    handler->signal(changed);
    EXPECT_EQ(manager.rescans, std::vector<bool>{true});

    UnknownPtr<ILockProvider> provider(static_cast<IPresetFileRegistry*>(registry.get()));
    ASSERT_TRUE(provider);
    {
        // A reader may hold the registry's lock in shared mode and still call the registry from
        // the same thread, so countHandlers must not need anything that conflicts with a shared
        // hold.
        AdvancedLockGuard reading(provider->getLock(), IAdvancedLock::kShared);
        EXPECT_EQ(registry->countHandlers(), 1);
    }

    // Terminating releases the registry's reference to the handler. This second reference keeps
    // the object alive, so that it can still send a message afterwards.
    SharedPtr<IPresetFileHandler> kept(handlerOf(handler));
    registry->terminate();
    handler->signal(changed);
    EXPECT_EQ(manager.rescans.size(), 1u) << "a handler given back is no longer observed";
}

TEST(PresetFileRegistry, AStoredPresetIsToldToItsTargetAndToThePresetManager)
{
    FakeManager manager;
    NotifiedSynth synth;
    SynthMediator mediator(synth);
    Attributes meta;
    // The meta information comes from the mediator, so the preset is stored with the attributes of
    // the synth's own class.
    mediator.getPresetMetaInfo(meta);
    const fs::path file = fs::path(std::getenv("HOME")) / "stored" / "Told.preset";
    // The test makes the folder itself, so that storing has only the file to create.
    fs::create_directories(file.parent_path());
    Url url;
    url.setNativePath(String::fromUTF8(file.string().c_str()), IUrl::kFile);

    ASSERT_TRUE(
        PresetFileRegistry::storePresetToUrl(url, &meta, PresetPackageHandler::instance(), mediator, 1));
    EXPECT_TRUE(fs::exists(file));
    // The last argument of the store call arrives at the synth unchanged as its flag, and the
    // manager receives the path of the file written. Each list holds exactly one entry, so neither
    // side is told twice.
    EXPECT_EQ(synth.storedFlags, std::vector<int32>{1});
    EXPECT_EQ(manager.created, std::vector<std::string>{file.string()});

    // A handler that makes no preset stores nothing and tells nobody.
    auto none = makeShared<PresetHandler>();
    // The file from the first store still exists, so its presence proves nothing here. The false
    // result and the unchanged counts are what show that nothing happened.
    EXPECT_FALSE(PresetFileRegistry::storePresetToUrl(url, &meta, *none, mediator, 0));
    EXPECT_EQ(synth.storedFlags.size(), 1u);
    EXPECT_EQ(manager.created.size(), 1u);
}

TEST(PresetPackageHandler, TheUserFolderFollowsTheContentFolderAndIsMadeOnDisk)
{
    // A second handler next to the shared instance, so that the test can show the message reaching
    // more than one.
    auto handler = makeShared<PresetPackageHandler>();
    const fs::path content = fs::path(std::getenv("HOME")) / "moved" / "content";
    // Removes what an earlier run may have left behind, so that finding the folder later proves
    // that this run made it.
    fs::remove_all(content.parent_path());
    Url folder;
    folder.setNativePath(String::fromUTF8(content.string().c_str()), IUrl::kFolder);

    // Signalling is done through an atom, so the test can speak for the system information without
    // having that object; whoever observes the atom hears the message.
    AtomSignal systemInformation(PresetFolderHandler::kSystemInformationAtom);
    Message moved(PresetFolderHandler::kContentLocationChanged,
                  Variant::heldObject(static_cast<IUrl*>(&folder)));
    systemInformation.signal(moved);

    // Checked before any location is asked for: the message alone makes the "Presets" folder,
    // along with the parent folders that were removed above.
    EXPECT_TRUE(fs::is_directory(content / "Presets"));
    Url location;
    // Without attributes there is no vendor and no class name, so the location is the "Presets"
    // folder itself with no sub-folder.
    ASSERT_TRUE(handler->getWriteLocation(location, nullptr));
    EXPECT_EQ(pathOf(location), (content / "Presets").string());
    ASSERT_TRUE(PresetPackageHandler::instance().getWriteLocation(location, nullptr));
    EXPECT_EQ(pathOf(location), (content / "Presets").string()) << "every folder handler follows";

    // Back to the system's content folder for whoever comes next.
    Url original;
    // The shared instance keeps the moved folder for the rest of the program. The folder test of
    // this handler compares against the system's content folder, so it would fail if it ran after
    // this one without the second message.
    original.setNativePath(String::fromUTF8(systemFolder(ISystem::kContentFolder).c_str()), IUrl::kFolder);
    Message back(PresetFolderHandler::kContentLocationChanged,
                 Variant::heldObject(static_cast<IUrl*>(&original)));
    systemInformation.signal(back);
    ASSERT_TRUE(handler->getWriteLocation(location, nullptr));
    EXPECT_EQ(pathOf(location), systemFolder(ISystem::kContentFolder) + "/Presets");
}

namespace
{

// An object with script methods only: each call is recorded and answered with the value set.
class ScriptedTarget : public Object
{
public:
    Variant answer;
    std::vector<std::string> calls;
    // Kept only to compare addresses; no reference is held, so it must not be used as an object
    // later.
    IUnknown* lastArgument = nullptr;

    // Every method is accepted whatever its name, so the outcome of a mediator call depends on the
    // answer alone and not on whether the method exists.
    bool invokeMethod(Variant& result, IMessage& call) override
    {
        calls.push_back(call.getID().str());
        lastArgument = call.getArgCount() > 0 ? call.getArg(0).getObject() : nullptr;
        result = answer;
        return true;
    }
};

} // namespace

TEST(ScriptPresetMediator, AScriptedObjectBecomesAMediatorWhoseScriptResultsDecide)
{
    ASSERT_TRUE(Kernel::instance().isStarted() || Kernel::instance().initialize());
    auto scripted = makeShared<ScriptedTarget>();
    // The route through IObject fixes which IUnknown address stands for the object, and the same
    // address is expected back from the mediator as its target.
    IUnknown* outer = static_cast<IObject*>(scripted.get());
    SharedPtr<IPresetMediator> mediator = queryPresetMediator(outer);
    ASSERT_TRUE(mediator) << "the start-up registers the extension";
    EXPECT_EQ(mediator->getPresetTarget(), outer);
    EXPECT_TRUE(UnknownPtr<IObject>(mediator.get())) << "other interfaces are the scripted object's";
    String name("x");
    // The name "x" is passed in but an empty one comes back. No script method is called for this,
    // as the count of calls at the end shows.
    EXPECT_TRUE(mediator->makePresetName(name, true).isEmpty());

    auto preset = makeShared<PresetFile>(Url(String("file:///tmp/Scripted.preset")));
    struct Case
    {
        Variant answer;
        bool done;
    };
    // A number counts by its integer part, so 0.7 is 0 and means failure, while 1.2 is 1 and means
    // success. The text "1" is not converted and fails, as does an answer that was never set.
    const Case cases[] = {
        {Variant(int64(1)), true}, {Variant(int64(0)), false}, {Variant::held(String("1")), false},
        {Variant(), false},        {Variant(0.7), false},      {Variant(1.2), true},
    };
    for (const Case& row : cases)
    {
        String text;
        row.answer.toString(text);
        SCOPED_TRACE(MutableCString(text).str());
        scripted->answer = row.answer;
        EXPECT_EQ(mediator->restorePreset(*preset), row.done);
        EXPECT_EQ(scripted->calls.back(), "restorePreset");
        // The double cast picks the IUnknown that lies under IPreset. An object with several
        // interfaces can have several such addresses, and a different one would make the
        // comparison fail.
        EXPECT_EQ(scripted->lastArgument, static_cast<IUnknown*>(static_cast<IPreset*>(preset.get())));
    }
    scripted->answer = Variant(int64(1));
    Attributes meta;
    EXPECT_TRUE(mediator->getPresetMetaInfo(meta));
    EXPECT_TRUE(mediator->storePreset(*preset));
    // Six restore calls from the rows, one for the meta information and one for the store make
    // eight. The indexes below rely on that, as the first six entries are the restores.
    EXPECT_EQ(scripted->calls.size(), 8u);
    EXPECT_EQ(scripted->calls[6], "getPresetMetaInfo");
    EXPECT_EQ(scripted->calls[7], "storePreset");

    // The mediator keeps its scripted object; an object with a mediator of its own keeps that.
    IPresetMediator* kept = mediator.get();
    // Drops the test's own reference, so that the mediator's is what keeps the object alive for
    // the next line. The address in outer is merely compared, not used.
    scripted = {};
    EXPECT_EQ(kept->getPresetTarget(), outer);
    TestSynth synth;
    auto own = makeShared<SynthMediator>(synth);
    // An object that already is a mediator is returned as it is, without a script mediator being
    // wrapped around it.
    EXPECT_EQ(queryPresetMediator(static_cast<IPresetMediator*>(own.get())).get(),
              static_cast<IPresetMediator*>(own.get()));
    // A null object gives an empty result, so callers can pass on a target they may not have.
    EXPECT_FALSE(queryPresetMediator(nullptr));
}
