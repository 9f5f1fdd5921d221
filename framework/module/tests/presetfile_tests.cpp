// Preset packages: a preset of a test component stored as a package with its members, the
// multi-part package, the description form, package meta information, and the table of names
// from outside that must never lead out of a preset folder or out of a package.
#include "framework/components/runtimeenvironment.h"
#include "framework/core/archives/xmlarchive.h"
#include "framework/core/containers/memorystream.h"
#include "framework/core/files/nativeurl.h"
#include "framework/module/presets/packageinfo.h"
#include "framework/module/presets/presetcollection.h"
#include "framework/module/presets/presetfile.h"
#include "framework/module/presets/presetfolders.h"
#include "framework/module/tasks/archivehandler.h"
#include "framework/module/tests/presettestsupport.h"
#include "platform/zyksystem/iobjecttable.h"
#include "platform/zyksystem/ipackagefile.h"
#include "platform/zyksystem/isystem.h"
#include "platform/zyksystem/zyksystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace PresetTest;
namespace fs = std::filesystem;

namespace
{

const FileType kPresetType(String("Preset"), String("preset"), String(PresetFile::kMimeType));
const FileType kCollectionType(String("Preset Collection"), String("multipreset"),
                               String(PresetCollection::kMimeType));

// Falls back to the system's temporary folder when HOME is not set.
fs::path home()
{
    const char* folder = std::getenv("HOME");
    return folder ? fs::path(folder) : fs::temp_directory_path();
}

Url folderUrl(const fs::path& path)
{
    Url url;
    url.setNativePath(String::fromUTF8(path.string().c_str()), IUrl::kFolder);
    return url;
}

// Goes through UTF-8 text, the counterpart of folderUrl, so paths can be compared as filesystem
// paths instead of as url text.
fs::path nativePath(const Url& url)
{
    String text;
    url.getNativePath(text);
    return fs::path(MutableCString(text, kEncodingUTF8).str());
}

// A fresh preset root below the test's home.
class PresetRoot : public ::testing::Test
{
protected:
    fs::path root;

    // The folder carries the test's name and is emptied first, so tests do not see each other's
    // files and a second run starts like the first. Checks on free names such as "Golden Preset
    // (2)" depend on that.
    void SetUp() override
    {
        root =
            home() / "content" / "Presets" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(root);
        fs::create_directories(root);
    }
    Url rootUrl() const { return folderUrl(root); }
    // Names a file directly below the root without creating it.
    Url fileUrl(const char* name) const
    {
        Url url;
        url.setNativePath(String::fromUTF8((root / name).string().c_str()), IUrl::kFile);
        return url;
    }
};

// Returns an empty pointer when the package cannot be opened; the two readers below turn that into
// an empty list or a marker text. A successful open hands over one reference, which adopt takes
// without adding another.
SharedPtr<IPackageFile> openPackage(const Url& url)
{
    IPackageFile* opened = nullptr;
    if (OpenPackageFile(&opened, NativeUrl(url), IPackageFile::kRead, nullptr) != kResultOk)
        return {};
    return SharedPtr<IPackageFile>::adopt(opened);
}

// Keeps the package's own order, so the tests can check in which sequence members were written as
// well as which ones exist.
std::vector<std::string> memberNames(const Url& url)
{
    std::vector<std::string> names;
    SharedPtr<IPackageFile> package = openPackage(url);
    for (int32 i = 0; package && i < package->countMembers(); ++i)
    {
        char name[256];
        if (package->getMemberName(i, name, sizeof(name)))
            names.push_back(name);
    }
    return names;
}

// The texts in angle brackets stand for a missing package and a missing member. They make a failed
// comparison say what was wrong, where an empty string could also be an empty member.
std::string memberText(const Url& url, const char* member)
{
    SharedPtr<IPackageFile> package = openPackage(url);
    if (!package)
        return "<no package>";
    SystemUrl path;
    path.path = member;
    auto stream =
        SharedPtr<IStream>::adopt(package->getFileSystem()->openStream(path, IFileSystem::kOpenModeRead));
    if (!stream)
        return "<missing>";
    std::string text;
    char chunk[512];
    // Reads in pieces of up to 512 bytes until a read returns zero or less, so the size need not
    // be known and a read error ends the loop with the text so far.
    for (int32 count; (count = stream->read(chunk, sizeof(chunk))) > 0;)
        text.append(chunk, std::size_t(count));
    return text;
}

std::string metaText(IAttributes* meta, const char* key)
{
    if (!meta)
        return "<none>";
    return MutableCString(PresetMetaAttributes(*meta).getString(key), kEncodingUTF8).str();
}

// Writes a package with exactly the given meta information and members, as a crafted file
// would hold them.
void writeCraftedPackage(const Url& url, PackageInfo& meta, PresetPartList* parts,
                         const std::vector<std::string>& dataMembers)
{
    IPackageFile* created = nullptr;
    ASSERT_EQ(OpenPackageFile(&created, NativeUrl(url), IPackageFile::kCreate, nullptr), kResultOk);
    auto package = SharedPtr<IPackageFile>::adopt(created);
    auto handler = makeShared<ArchiveHandler>(*package->getFileSystem(), CString(""));
    // The description is queued before the parts and the data, which makes it the first member, as
    // in a package the preset classes write.
    ASSERT_TRUE(meta.saveToPackage(*handler));
    if (parts)
    {
        ASSERT_TRUE(
            handler->addSaveTask(String(PresetPartList::kMemberName), PresetPartList::kRootName, *parts));
    }
    TestSynth synth;
    // The data itself is valid, so when a crafted package is refused, the reason lies in its names
    // and not in unreadable contents.
    synth.setValues(100);
    for (const std::string& member : dataMembers)
        ASSERT_TRUE(
            handler->addObjectSaveTask(String::fromUTF8(member.c_str()), *static_cast<IStorable*>(&synth)));
    // The tasks above hold references to meta, parts and the local synth, and the members are
    // written out here, while those objects still exist.
    ASSERT_EQ(package->writeOut(), kResultOk);
}

// Stands in for an item of a preset store: a title and a memory stream that storeAttributes writes
// to and restoreAttributes reads from.
class DataItem : public RefCounted<IPresetDataItem>
{
public:
    String title;
    SharedPtr<MemoryStream> stream = makeShared<MemoryStream>();

    const String& getTitle() override { return title; }
    IStream* getDataStream() override { return stream.get(); }
};

} // namespace

TEST_F(PresetRoot, AStoredPresetIsAPackageWithTheGoldenMembersAndRestoresTheComponent)
{
    RuntimeEnvironment::instance().setTitle(String("Preset Host"));
    RuntimeEnvironment::instance().setVersion(String("1.2.3.4"));
    TestSynth synth;
    synth.setValues(10);
    auto mediator = makeShared<SynthMediator>(synth);
    auto meta = makeShared<PackageInfo>();
    ASSERT_TRUE(mediator->getPresetMetaInfo(*meta));
    PresetMetaAttributes(*meta).setTitle(String("Golden Preset"));
    PresetMetaAttributes(*meta).setSubFolder(String("Pads/Warm"));

    Url url = rootUrl();
    // Adds vendor and class name to the root. The category "Instrument" gives no folder, since it
    // is not among the known categories published in the object table. The sub-folder "Pads/Warm"
    // then adds two levels below the class.
    ASSERT_TRUE(PresetFolders::appendClassSubPath(url, meta.get()));
    ASSERT_TRUE(PresetFolders::descendSubFolder(url, *meta));
    ASSERT_TRUE(PresetFolders::descendPresetFile(url, String("Golden Preset"), kPresetType, true));
    EXPECT_EQ(nativePath(url),
              root / "Vantorin Test" / "TestSynth" / "Pads" / "Warm" / "Golden Preset.preset");
    // The calls above work out the url; the test makes the folder itself so that the store finds
    // it.
    fs::create_directories(nativePath(url).parent_path());

    auto preset = makeShared<PresetFile>(url, meta.get());
    ASSERT_TRUE(mediator->storePreset(*preset));

    // Where the zip tool check of the test suite finds it (see the CMake file).
    const fs::path sample = home() / "content" / "preset-sample.preset";
    // Overwriting is needed because this sample lies outside the test's own folder and survives
    // from one run to the next.
    fs::copy_file(nativePath(url), sample, fs::copy_options::overwrite_existing);

    // The description comes first, and the data member takes its extension from the storage format
    // the synth names.
    EXPECT_EQ(memberNames(url), (std::vector<std::string>{"metainfo.xml", "data.synth"}));
    char title[256] = {};
    GetSystem().getApplicationTitle(title, sizeof(title));
    // The order of the attributes is part of the check. What the mediator and the test set comes
    // first, then what the store adds. The creator is the system's application title, so it is
    // asked for at run time and not written out here.
    const std::string golden =
        std::string() +
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<MetaInformation>\n"
        "\t<Attribute id=\"Class:Name\" value=\"TestSynth\"/>\n"
        "\t<Attribute id=\"Class:Category\" value=\"Instrument\"/>\n"
        "\t<Attribute id=\"Class:Vendor\" value=\"Vantorin Test\"/>\n"
        "\t<Attribute id=\"Document:Title\" value=\"Golden Preset\"/>\n"
        "\t<Attribute id=\"Preset:SubFolder\" value=\"Pads/Warm\"/>\n"
        "\t<Attribute id=\"Document:MimeType\" value=\"application/x-vantorin-preset\"/>\n"
        "\t<Attribute id=\"Document:Creator\" value=\"" +
        title +
        "\"/>\n"
        "\t<Attribute id=\"Document:Generator\" value=\"Preset Host/1.2.3.4\"/>\n"
        "\t<Attribute id=\"Preset:DataFile\" value=\"data.synth\"/>\n"
        "\t<Attribute id=\"Preset:DataMimeType\" value=\"application/x-test-synth\"/>\n"
        "</MetaInformation>\n";
    EXPECT_EQ(memberText(url, "metainfo.xml"), golden);

    // A preset opened from the file alone reads its meta information from it.
    auto opened = makeShared<PresetFile>(url);
    EXPECT_EQ(MutableCString(opened->getName()).str(), std::string("Golden Preset"));
    EXPECT_EQ(metaText(opened->getMetaInfo(), "Preset:DataFile"), "data.synth");
    TestSynth restored;
    ASSERT_TRUE(opened->restore(restored.unknown()));
    // Compared with the values of the synth that was stored, in a second object, so the data can
    // have come from the package alone.
    EXPECT_EQ(restored.values(), synth.values());

    // A second store under the same name gets a name of its own.
    Url again = rootUrl();
    PresetFolders::appendClassSubPath(again, meta.get());
    PresetFolders::descendSubFolder(again, *meta);
    // The true asks for a name that is not taken. The first file exists by now, so the result is
    // "Golden Preset (2).preset".
    ASSERT_TRUE(PresetFolders::descendPresetFile(again, String("Golden Preset"), kPresetType, true));
    EXPECT_EQ(nativePath(again).filename(), fs::path("Golden Preset (2).preset"));
}

TEST_F(PresetRoot, SingleFileEdgeCases)
{
    // A target that names no storage format is stored as "data.bin".
    TestSynth plain(2, false);
    plain.setValues(1);
    auto preset = makeShared<PresetFile>(fileUrl("plain.preset"));
    ASSERT_TRUE(preset->store(plain.unknown()));
    EXPECT_EQ(memberNames(fileUrl("plain.preset")), (std::vector<std::string>{"metainfo.xml", "data.bin"}));
    EXPECT_EQ(metaText(preset->getMetaInfo(), "Preset:DataFile"), "data.bin");

    // A target without IStorable writes nothing at all.
    auto mediator = makeShared<AbstractPresetMediator>();
    auto refused = makeShared<PresetFile>(fileUrl("refused.preset"));
    EXPECT_FALSE(refused->store(mediator->getPresetTarget()));
    EXPECT_FALSE(fs::exists(root / "refused.preset"));

    // A failed store leaves the file that was there as it was.
    const std::string before = memberText(fileUrl("plain.preset"), "metainfo.xml");
    // Uses the preset object whose file already exists. The missing target has to be noticed
    // before that file is replaced, or the old preset would be lost along with the new one.
    EXPECT_FALSE(preset->store(mediator->getPresetTarget()));
    EXPECT_EQ(memberText(fileUrl("plain.preset"), "metainfo.xml"), before);

    // A package without "metainfo.xml" does not restore, and its meta information is empty.
    auto info = makeShared<PackageInfo>();
    auto noMeta = fileUrl("nometa.preset");
    {
        IPackageFile* created = nullptr;
        ASSERT_EQ(OpenPackageFile(&created, NativeUrl(noMeta), IPackageFile::kCreate, nullptr), kResultOk);
        auto package = SharedPtr<IPackageFile>::adopt(created);
        auto handler = makeShared<ArchiveHandler>(*package->getFileSystem(), CString(""));
        // The data member is present under its usual name, yet the restore below must fail: the
        // name of the data file is taken from the meta information and not guessed.
        ASSERT_TRUE(handler->addObjectSaveTask(String("data.bin"), *static_cast<IStorable*>(&plain)));
        ASSERT_EQ(package->writeOut(), kResultOk);
    }
    auto withoutMeta = makeShared<PresetFile>(noMeta);
    TestSynth target(2, false);
    EXPECT_FALSE(withoutMeta->restore(target.unknown()));
    EXPECT_TRUE(withoutMeta->getMetaInfo()->isEmpty());
    // Shows that the target was not touched at all, which a false result alone would not prove.
    EXPECT_EQ(target.loads, 0);
}

// A preset's title is compared with the name of its file in the form a file name allows. If they
// match, the stored title stays; otherwise the file was renamed and its name becomes the title.
TEST_F(PresetRoot, TheTitleFollowsTheFileName)
{
    struct Case
    {
        const char* storedTitle;
        const char* fileName;
        const char* name;  // the preset's name after the meta information is read
        const char* title; // "Document:Title" afterwards
    };
    // "Lead: Bright" turns into "Lead_ Bright" as a file name, equal to the file, so the colon
    // survives. "Pad" does not match "Renamed", so the title becomes "Renamed". "pad" and "Pad"
    // count as different.
    const Case cases[] = {
        {"Lead: Bright", "Lead_ Bright", "Lead: Bright", "Lead: Bright"}, // the legal form of the title
        {"Pad", "Renamed", "Renamed", "Renamed"},                         // renamed outside
        {"pad", "Pad", "Pad", "Pad"},                                     // letter case counts
        {"Same", "Same", "Same", "Same"},
    };
    TestSynth synth;
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.fileName);
        auto meta = makeShared<PackageInfo>();
        PresetMetaAttributes(*meta).setTitle(String::fromUTF8(row.storedTitle));
        const std::string file = std::string(row.fileName) + ".preset";
        ASSERT_TRUE(makeShared<PresetFile>(fileUrl(file.c_str()), meta.get())->store(synth.unknown()));
        auto opened = makeShared<PresetFile>(fileUrl(file.c_str()));
        // Called before getName on purpose, since reading the meta information is what settles the
        // name expected in the row.
        IAttributes* read = opened->getMetaInfo();
        EXPECT_EQ(std::string(MutableCString(opened->getName(), kEncodingUTF8).str()), row.name);
        EXPECT_EQ(metaText(read, "Document:Title"), row.title);
    }
}

TEST_F(PresetRoot, AMultiPartPresetRoundTrips)
{
    SynthRack rack(3);
    // Gives the three synths the values 10, 20 and 30, so a part restored into the wrong synth
    // shows up in the comparison.
    for (std::size_t i = 0; i < rack.synths.size(); ++i)
        rack.synths[i]->setValues(double(10 * (i + 1)));
    const Url url = fileUrl("rack.multipreset");
    auto collection = makeShared<PresetCollection>(url);
    // Parts are accepted while the collection is storing itself; at other times addPart gives
    // null.
    EXPECT_EQ(collection->addPart(Attributes()), nullptr) << "no part outside a store";
    ASSERT_TRUE(collection->store(static_cast<IMultiPresetTarget*>(&rack)));
    // Parts whose data would have the same name are numbered from the second on. The list of parts
    // follows the data, after the members it refers to.
    EXPECT_EQ(memberNames(url),
              (std::vector<std::string>{"metainfo.xml", "Data/data.synth", "Data/data (2).synth",
                                        "Data/data (3).synth", "presetparts.xml"}));
    EXPECT_EQ(metaText(collection->getMetaInfo(), "Document:MimeType"), "application/x-vantorin-multipreset");

    // A collection opened from the file alone.
    auto opened = makeShared<PresetCollection>(url);
    ASSERT_EQ(opened->countParts(), 3);
    auto third = SharedPtr<IPreset>::adopt(opened->getPart(2));
    ASSERT_TRUE(third);
    EXPECT_EQ(std::string(MutableCString(third->getName()).str()), "Synth 3");
    EXPECT_TRUE(third->isReadOnly());
    Url partUrl;
    ASSERT_TRUE(third->getUrl(partUrl));
    String parameters;
    partUrl.getParameterString(parameters);
    // Parts count from zero, so the third one is "preset=2", and asking for index 3 in a
    // collection of three gives null.
    EXPECT_EQ(std::string(MutableCString(parameters).str()), "preset=2");
    EXPECT_EQ(opened->getPart(3), nullptr);

    SynthRack copy(3);
    ASSERT_TRUE(opened->restore(static_cast<IMultiPresetTarget*>(&copy)));
    for (std::size_t i = 0; i < copy.synths.size(); ++i)
        EXPECT_EQ(copy.synths[i]->values(), rack.synths[i]->values());

    // One part alone, outside a restore of the whole, and a part's member as a stream.
    TestSynth single;
    // The part reads its data through the opened collection without a restore of the whole being
    // under way.
    ASSERT_TRUE(third->restore(single.unknown()));
    EXPECT_EQ(single.values(), rack.synths[2]->values());
    auto stream = SharedPtr<IStream>::adopt(opened->openPartStream(String("Data/data (2).synth"), 6));
    ASSERT_TRUE(stream);
    // Seeking to the end returns the size: a 4-byte integer and three doubles of 8 bytes, 28 bytes
    // in all.
    EXPECT_EQ(stream->seek(0, IStream::kSeekEnd), int64(sizeof(int32) + 3 * sizeof(double)));

    // A second store writes the parts anew instead of adding to the first ones.
    ASSERT_TRUE(collection->store(static_cast<IMultiPresetTarget*>(&rack)));
    // Opened afresh from the file. Had the second store added to the first, the count would be 6.
    EXPECT_EQ(makeShared<PresetCollection>(url)->countParts(), 3);
}

TEST_F(PresetRoot, TheDescriptionFormRoundTripsAndNamesItsKind)
{
    TestSynth synth;
    auto meta = makeShared<PackageInfo>();
    PresetMetaAttributes(*meta).setTitle(String("Described"));
    auto single = makeShared<PresetFile>(fileUrl("described.preset"), meta.get());
    ASSERT_TRUE(single->store(synth.unknown()));
    auto item = makeShared<DataItem>();
    item->title = String("From the store");
    // The description goes into the item's stream, not into the package, and carries the meta
    // information without the preset's data.
    ASSERT_TRUE(single->storeAttributes(*item));

    auto reread = makeShared<PresetFile>(fileUrl("described.preset"));
    ASSERT_TRUE(reread->restoreAttributes(*item));
    // The name follows the item's title, while the stored "Document:Title" keeps the text from the
    // meta information. The two differ here so that the test can tell which source was used.
    EXPECT_EQ(std::string(MutableCString(reread->getName()).str()), "From the store");
    EXPECT_EQ(metaText(reread->getMetaInfo(), "Document:Title"), "Described");

    auto collection = makeShared<PresetCollection>(fileUrl("described.multipreset"));
    // The item still holds the description of a single preset, and the collection has to notice
    // the other kind instead of reading it as one without parts.
    EXPECT_FALSE(collection->restoreAttributes(*item)) << "a single preset's description";

    SynthRack rack(2);
    ASSERT_TRUE(collection->store(static_cast<IMultiPresetTarget*>(&rack)));
    auto collectionItem = makeShared<DataItem>();
    ASSERT_TRUE(collection->storeAttributes(*collectionItem));
    // No file of this name was ever stored, so the part count and the MIME type checked below can
    // come from the description alone.
    auto rereadCollection = makeShared<PresetCollection>(fileUrl("elsewhere.multipreset"));
    ASSERT_TRUE(rereadCollection->restoreAttributes(*collectionItem));
    EXPECT_EQ(rereadCollection->countParts(), 2);
    EXPECT_EQ(metaText(rereadCollection->getMetaInfo(), "Document:MimeType"),
              "application/x-vantorin-multipreset");
}

TEST_F(PresetRoot, PackageInfoQueuesItsDescriptionFirstAndCarriesResources)
{
    TestSynth resourceData;
    resourceData.setValues(7);
    TestSynth noFormat(2, false);
    PackageInfo info;
    info.setAttribute("Document:Title", Variant(String("Resources")), 0);
    // Three resources for three outcomes: data that names a format, data that names none, and no
    // data at all. The member list below shows that the first alone is written.
    info.addResource("Package:Icon", String("icon.synth"), &resourceData);
    info.addResource("Package:Unsaved", String("unsaved.bin"), &noFormat);
    info.addResource("Package:Empty", String("empty.bin"), nullptr);
    // Adding a resource also sets an attribute whose key is the resource's ID and whose value is
    // the member name, so a reader can find the member.
    EXPECT_EQ(metaText(&info, "Package:Icon"), "icon.synth");

    const Url url = fileUrl("resources.zip");
    writeCraftedPackage(url, info, nullptr, {});
    EXPECT_EQ(memberNames(url), (std::vector<std::string>{"metainfo.xml", "icon.synth"}));

    // A copy holds clones of the resources that share their data objects.
    PackageInfo copy(info);
    ASSERT_EQ(copy.getResources().count(), 3);
    // The data pointers are equal, so copying a PackageInfo does not duplicate the resources'
    // data.
    EXPECT_EQ(static_cast<PackageResource*>(copy.getResources().at(0))->getData(),
              static_cast<IStorable*>(&resourceData));

    TestSynth loaded;
    PackageInfo reader;
    // The reader declares the resource before loading, with an object to fill; the load puts the
    // member's data into that object.
    reader.addResource("Package:Icon", String("icon.synth"), &loaded);
    auto package = openPackage(url);
    ASSERT_TRUE(package);
    auto handler = makeShared<ArchiveHandler>(*package->getFileSystem(), CString(""));
    ASSERT_TRUE(reader.loadFromPackage(*handler));
    EXPECT_EQ(loaded.values(), resourceData.values());
    EXPECT_EQ(metaText(&reader, "Document:Title"), "Resources");

    // Without "metainfo.xml" the load fails, but the resources are still filled.
    const Url bare = fileUrl("bare.zip");
    {
        IPackageFile* created = nullptr;
        ASSERT_EQ(OpenPackageFile(&created, NativeUrl(bare), IPackageFile::kCreate, nullptr), kResultOk);
        auto writer = SharedPtr<IPackageFile>::adopt(created);
        auto writeHandler = makeShared<ArchiveHandler>(*writer->getFileSystem(), CString(""));
        ASSERT_TRUE(
            writeHandler->addObjectSaveTask(String("icon.synth"), *static_cast<IStorable*>(&resourceData)));
        ASSERT_EQ(writer->writeOut(), kResultOk);
    }
    TestSynth filled;
    PackageInfo bareReader;
    bareReader.addResource("Package:Icon", String("icon.synth"), &filled);
    auto barePackage = openPackage(bare);
    auto bareHandler = makeShared<ArchiveHandler>(*barePackage->getFileSystem(), CString(""));
    EXPECT_FALSE(bareReader.loadFromPackage(*bareHandler));
    // Checked although the load returned false, so a false result does not mean that the resource
    // objects are unchanged.
    EXPECT_EQ(filled.values(), resourceData.values());
}

namespace
{

// A member written as the given bytes, as a crafted or a foreign file would hold them.
class RawMember : public RefCounted<IStorable>
{
public:
    // Takes the bytes as they are, well-formed or not, so a test can put into a package what the
    // archive classes would not write themselves.
    explicit RawMember(std::string bytes) : bytes(std::move(bytes)) {}
    // The member's name is given where the save task is added, so no format is needed here.
    bool getFormat(FileType&) const override { return false; }
    bool saveToStream(IStream& stream) const override
    {
        return stream.write(bytes.data(), int32(bytes.size())) == int32(bytes.size());
    }
    bool loadFromStream(IStream&) override { return false; }

private:
    std::string bytes;
};

// The entries of a list as "id=type:text" lines, in order.
std::string describe(const Attributes& list)
{
    // Walks by index instead of by key, so two entries with the same ID both appear and in their
    // order. The type number keeps a value 7 read as a number apart from the text "7", which would
    // print alike.
    std::string text;
    for (int32 i = 0; i < list.countAttributes(); ++i)
    {
        const AttributeEntry* entry = list.getAttributeAt(i);
        String value;
        entry->getValue().toString(value);
        text += std::string(entry->getID().str()) + "=" + std::to_string(int(entry->getValue().getType())) +
                ":" + MutableCString(value, kEncodingUTF8).str() + "\n";
    }
    return text;
}

} // namespace

// "metainfo.xml" in the writer's form, and in every other form a file from outside may bring,
// loads into the same entries as the XML archive reads from it, and fails where it fails.
TEST_F(PresetRoot, MetaInformationLoadsAsTheXmlArchiveReadsIt)
{
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // The first document has the writer's layout with several kinds of values and a repeated ID.
    // The others bring namespaces, number-like and missing IDs, nested elements, stray text,
    // another root, a missing end tag and a declared entity. No expected result is listed, because
    // the XML archive supplies it.
    const std::string documents[] = {
        head + "<MetaInformation>\n\t<Attribute id=\"Class:Name\" value=\"Synth\"/>\n"
               "\t<Attribute id=\"Document:Title\" value=\"Lead &amp; Pad\"/>\n"
               "\t<Attribute id=\"Number\" value=\"7\"/>\n\t<Attribute id=\"Float\" value=\"1.50\"/>\n"
               "\t<Attribute id=\"Marked\" value=\"\xEF\xBF\xB9"
               "007\"/>\n"
               "\t<Attribute id=\"Empty\" value=\"\"/>\n\t<Attribute id=\"NoValue\"/>\n"
               "\t<Attribute id=\"Number\" value=\"second\"/>\n</MetaInformation>\n",
        head + "<MetaInformation xmlns:x=\"urn:x\" version=\"2\"><Attribute id=\"a\" "
               "value=\"b\"/></MetaInformation>",
        head + "<MetaInformation><Attribute id=\"7\" value=\"seven\"/></MetaInformation>",
        head + "<MetaInformation><Attribute id=\"1e3\" value=\"x\"/></MetaInformation>",
        head + "<MetaInformation><Attribute id=\"Größe\" value=\"x\"/></MetaInformation>",
        head + "<MetaInformation><Attribute value=\"no id\"/></MetaInformation>",
        head + "<MetaInformation><Attribute x:id=\"named\" id=\"a\" value=\"b\"/></MetaInformation>",
        head + "<MetaInformation><Attribute id=\"a\" value=\"b\"><Attribute id=\"c\" value=\"d\"/>"
               "</Attribute></MetaInformation>",
        head + "<MetaInformation><Attributes><Attribute id=\"a\" value=\"b\"/></Attributes>"
               "<Attribute id=\"c\" value=\"d\"/></MetaInformation>",
        head + "<MetaInformation><List x:id=\"l\"><Attribute id=\"a\" value=\"b\"/></List></MetaInformation>",
        head + "<MetaInformation>text<Attribute id=\"a\" value=\"b\">more</Attribute></MetaInformation>",
        head + "<Other><Attribute id=\"a\" value=\"b\"/></Other>",
        head + "<MetaInformation><Attribute id=\"a\" value=\"b\"/>",
        head + "<!DOCTYPE MetaInformation [<!ENTITY e \"expanded\">]><MetaInformation>"
               "<Attribute id=\"a\" value=\"&e;\"/></MetaInformation>",
    };
    int index = 0;
    for (const std::string& document : documents)
    {
        SCOPED_TRACE(document);
        // A new file name for each document, so no package is read that an earlier round wrote.
        const Url url = fileUrl(("crafted" + std::to_string(index++) + ".preset").c_str());
        {
            IPackageFile* created = nullptr;
            ASSERT_EQ(OpenPackageFile(&created, NativeUrl(url), IPackageFile::kCreate, nullptr), kResultOk);
            auto writer = SharedPtr<IPackageFile>::adopt(created);
            auto handler = makeShared<ArchiveHandler>(*writer->getFileSystem(), CString(""));
            // Declared in the same block as the writer and ahead of writeOut, since the save task
            // refers to this object.
            RawMember member(document);
            ASSERT_TRUE(handler->addObjectSaveTask(String(PackageInfo::kMemberName), member));
            ASSERT_EQ(writer->writeOut(), kResultOk);
        }

        PackageInfo archived;
        auto text = makeShared<MemoryStream>();
        text->write(document.data(), int32(document.size()));
        // Writing leaves the stream at its end; without going back to the start the archive would
        // find nothing to read.
        text->seek(0, IStream::kSeekSet);
        XmlArchive archive(*text, nullptr, CString(""));
        const bool archiveLoaded = archive.loadObject(CString(PackageInfo::kRootName), archived);

        PackageInfo loaded;
        auto package = openPackage(url);
        ASSERT_TRUE(package);
        auto handler = makeShared<ArchiveHandler>(*package->getFileSystem(), CString(""));
        // Compared with the archive's result and not with true, because some of these documents
        // have to fail in both readers.
        EXPECT_EQ(loaded.loadFromPackage(*handler), archiveLoaded);
        // Compared after a failure too, so entries read before an error must also be the same in
        // both.
        EXPECT_EQ(describe(loaded), describe(archived));
    }
}

// Names from outside, in meta information and in packages: every write stays below the preset
// root, every read inside the package, and nothing crafted reaches the target.
TEST_F(PresetRoot, NamesFromOutsideStayBelowTheRootAndInsideThePackage)
{
    // Known categories come from a list published in the object table.
    Attributes categories;
    // A known category becomes a folder name, so the list itself is filled with names that would
    // climb or vanish if they were used as they are.
    categories.setAttribute("a", Variant(String("...")), 0);
    categories.setAttribute("b", Variant(String("../up")), 0);
    ASSERT_EQ(GetObjectTable().registerObject(static_cast<IAttributes*>(&categories),
                                              PresetFolders::kKnownCategoriesID, "", 0),
              kResultOk);

    // One table serves two kinds of rows. A row with a folder checks where a preset would be
    // written; a row with an empty folder builds a package and checks that it is refused on
    // reading.
    struct Case
    {
        const char* label;
        std::vector<std::pair<const char*, const char*>> meta;
        // Writes: the folder below the root ("" for a read case).
        const char* folder;
        // Reads: the member names the crafted package holds, or a corpus file for a package
        // that holds a refused name.
        std::vector<std::string> members;
        bool collection;
    };
    // Take "/./a//.../b\c/": empty parts and the single dot drop out, "..." becomes "_" and the
    // backslash becomes "_", which gives "a/_/b_c" below the vendor. A sub-folder with ".." in it
    // is dropped as a whole, so "a/../../b" leaves just "V".
    const Case cases[] = {
        {"vendor of dots", {{"Class:Vendor", "..."}}, "_", {}, false},
        {"vendor of dots and spaces", {{"Class:Vendor", ". ."}}, "_", {}, false},
        {"class name climbing", {{"Class:Vendor", "V"}, {"Class:Name", "../x"}}, "V/.._x", {}, false},
        {"known category of dots", {{"Class:Category", "..."}, {"Class:Vendor", "V"}}, "_/V", {}, false},
        {"known category climbing",
         {{"Class:Category", "../up"}, {"Class:Vendor", "V"}},
         ".._up/V",
         {},
         false},
        {"unknown category", {{"Class:Category", "../../etc"}, {"Class:Vendor", "V"}}, "V", {}, false},
        {"sub-folder climbing", {{"Class:Vendor", "V"}, {"Preset:SubFolder", "../../etc"}}, "V", {}, false},
        {"sub-folder climbing late",
         {{"Class:Vendor", "V"}, {"Preset:SubFolder", "a/../../b"}},
         "V",
         {},
         false},
        {"sub-folder of two", {{"Class:Vendor", "V"}, {"Preset:SubFolder", "a/b"}}, "V/a/b", {}, false},
        {"sub-folder with dots",
         {{"Class:Vendor", "V"}, {"Preset:SubFolder", "/./a//.../b\\c/"}},
         "V/a/_/b_c",
         {},
         false},
        {"absolute data file", {{"Preset:DataFile", "/etc/passwd"}}, "", {"etc/passwd"}, false},
        {"climbing data file", {{"Preset:DataFile", "../../x"}}, "", {"x"}, false},
        {"windows data file", {{"Preset:DataFile", "..\\x"}}, "", {"x"}, false},
        {"climbing part member", {{"Preset:DataFile", "../../x"}}, "", {"x"}, true},
        {"absolute part member", {{"Preset:DataFile", "/x"}}, "", {"x"}, true},
    };
    int32 index = 0;
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.label);
        auto meta = makeShared<PackageInfo>();
        for (const auto& [key, value] : row.meta)
            meta->setAttribute(key, Variant(String::fromUTF8(value)), 0);
        if (*row.folder)
        {
            Url url = rootUrl();
            ASSERT_TRUE(PresetFolders::appendClassSubPath(url, meta.get()));
            // The result is not checked, because rows with a climbing sub-folder expect it to be
            // left out; the path compared below tells what happened.
            PresetFolders::descendSubFolder(url, *meta);
            ASSERT_TRUE(PresetFolders::descendPresetFile(url, String("../evil"), kPresetType, false));
            const fs::path written = nativePath(url);
            // The name "../evil" loses its separator and becomes ".._evil", one file name and no
            // step upwards.
            EXPECT_EQ(written, root / row.folder / ".._evil.preset");
            // Goes through the path piece by piece, because ".." may well appear inside a name
            // such as ".._up" and must not be a piece of its own.
            for (const fs::path& part : fs::relative(written, root))
                EXPECT_NE(part, fs::path("..")) << written;
            continue;
        }
        const Url url = fileUrl(
            ("crafted" + std::to_string(index++) + (row.collection ? ".multipreset" : ".preset")).c_str());
        auto parts = makeShared<PresetPartList>();
        if (row.collection)
        {
            // Builds two parts: the first gets a proper data file, the null entry leaves the
            // second with the crafted name from the row.
            for (const char* good : std::vector<const char*>{"Data/data.synth", nullptr})
            {
                auto* part = new PresetPart;
                for (const auto& [key, value] : row.meta)
                    part->setAttribute(key, Variant(String::fromUTF8(value)), 0);
                if (good)
                    part->setAttribute("Preset:DataFile", Variant(String(good)), 0);
                parts->add(part);
            }
        }
        std::vector<std::string> members = row.members;
        // The proper member is there, so the first part could be restored by itself. The row's own
        // members hold the name that a cleaned-up path would lead to, such as "x" for "../../x",
        // so the refusal cannot come from a missing member.
        if (row.collection)
            members.push_back("Data/data.synth");
        writeCraftedPackage(url, *meta, row.collection ? parts.get() : nullptr, members);
        if (row.collection)
        {
            SynthRack rack(2);
            EXPECT_FALSE(makeShared<PresetCollection>(url)->restore(static_cast<IMultiPresetTarget*>(&rack)));
            for (const auto& synth : rack.synths)
                EXPECT_EQ(synth->loads, 0) << "no part reaches the target";
        }
        else
        {
            TestSynth target;
            EXPECT_FALSE(makeShared<PresetFile>(url)->restore(target.unknown()));
            EXPECT_EQ(target.loads, 0);
        }
    }

    // A package whose own directory names a member outside it is refused as a whole.
    const fs::path traversal = fs::path(ZYK_PACKAGE_FUZZ_CORPUS) / "traversal.zip";
    // Copied without an overwrite option, which works because SetUp has emptied the folder.
    fs::copy_file(traversal, root / "traversal.preset");
    TestSynth target;
    auto crafted = makeShared<PresetFile>(fileUrl("traversal.preset"));
    EXPECT_FALSE(crafted->restore(target.unknown()));
    // The package does not open at all, so not even its description is read.
    EXPECT_TRUE(crafted->getMetaInfo()->isEmpty());
    EXPECT_EQ(target.loads, 0);

    // The list is a local object, so it must leave the table before this function returns;
    // otherwise later tests would find a pointer to it there, and the known categories with it.
    GetObjectTable().unregisterObject(static_cast<IAttributes*>(&categories));
}
