// Backing up a mixer's preset memory into a backup file and restoring one into a mixer. The
// mixer is a server of this process whose remote file service serves a folder laid out as the
// mixer's preset memory; the panels reach it through the network library on loopback.
#include "Plugins/korviapanel/mixer/kvmixercomponent.h"
#include "Plugins/korviapanel/presets/transferoperation.h"
#include "Plugins/korviapanel/tests/filemixertestsupport.h"
#include "componenttree/client/serverdescription.h"
#include "framework/core/files/nativeurl.h"
#include "framework/core/files/url.h"
#include "framework/core/messaging/atomobserver.h"
#include "framework/module/presets/presetmanager.h"
#include "platform/qxnet/tests/testsupport.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/ipackagefile.h"
#include "platform/zyksystem/zyksystem.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <unistd.h>

using namespace Zyk;
using namespace Vantorin::Quillon;
namespace QX = Vantorin::QX;
namespace fs = std::filesystem;

namespace
{

// Reads in binary mode, so the bytes come back unchanged. A file that can't be opened gives the
// same empty string as an empty file, which is why the tests compare against text that isn't
// empty.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, const std::string& text)
{
    // An output stream doesn't create folders, so the parents are made first. This also lets a
    // test set up a preset folder just by writing a file into it.
    fs::create_directories(path.parent_path());
    // The stream is a temporary that closes at the end of the statement, so the content is on disk
    // before the caller goes on.
    std::ofstream(path, std::ios::binary) << text;
}

Url folderUrl(const fs::path& path)
{
    Url url;
    // The slash is appended here, so callers pass the folder without a trailing one.
    url.fromUtf8Path((path.string() + "/").c_str(), IUrl::kFolder);
    return url;
}

// The files below a folder, as relative paths.
std::set<std::string> filesBelow(const fs::path& folder)
{
    std::set<std::string> names;
    // Iterating a folder that doesn't exist would throw, so a missing one counts as empty. Folders
    // themselves are left out: the empty "presets" folder from SetUp never shows up in a
    // comparison.
    if (fs::exists(folder))
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (entry.is_regular_file())
                names.insert(fs::relative(entry.path(), folder).string());
    return names;
}

// The members of a package and their contents.
std::map<std::string, std::string> packageMembers(const fs::path& path)
{
    std::map<std::string, std::string> members;
    Url url;
    url.fromUtf8Path(path.string().c_str(), IUrl::kFile);
    IPackageFile* opened = nullptr;
    // A file that doesn't open as a package yields an empty map. The caller's comparison with the
    // expected members then fails with a readable message instead of a crash.
    if (OpenPackageFile(&opened, NativeUrl(url), IPackageFile::kRead, nullptr) != kResultOk || !opened)
        return members;
    auto package = SharedPtr<IPackageFile>::adopt(opened);
    char name[1024];
    for (int32 i = 0; i < package->countMembers(); i++)
    {
        if (!package->getMemberName(i, name, int32(sizeof name)))
            continue;
        SystemUrl member;
        member.path = name;
        auto stream = SharedPtr<IStream>::adopt(
            package->getFileSystem()->openStream(member, IFileSystem::kOpenModeRead));
        std::string content;
        char buffer[256];
        // Reads in pieces until a read returns zero or an error. A member of 600 bytes arrives as
        // 256, 256 and 88. A null stream skips the loop, so the member still appears in the map,
        // with empty content.
        for (int32 got = stream ? stream->read(buffer, sizeof buffer) : 0; got > 0;
             got = stream->read(buffer, sizeof buffer))
            content.append(buffer, std::size_t(got));
        members[name] = content;
    }
    return members;
}

// A zip file written as it stands, names that leave it included.
void craftZip(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& members)
{
    int error = 0;
    // Any archive already at that path is emptied, so the result holds just the members passed in.
    zip_t* archive = zip_open(path.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // The gtest ASSERT macros return from the enclosing function, which is why this helper returns
    // void.
    ASSERT_NE(archive, nullptr);
    for (const auto& [name, content] : members)
    {
        // With a last argument of 0 libzip neither copies nor frees the bytes, and it reads them
        // only when the archive is closed. The contents must therefore live until zip_close. They
        // do, because the loop binds references into the caller's vector; a copy made per
        // iteration would be gone by then.
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        ASSERT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8), 0) << name;
    }
    // The file is written here, so a member that can't be stored or a path that can't be written
    // shows up as a failure of this call.
    ASSERT_EQ(zip_close(archive), 0);
}

// The preset files announced on the preset system's atom, by name.
class PresetAnnouncements final : public RefCounted<IObserver>
{
public:
    // Names in the order they were announced. Two operations that run together may finish in
    // either order, so a test has to sort before comparing.
    std::vector<std::string> created;

    PresetAnnouncements()
    {
        // The observer is set before the atom is enabled, so a signal finds its receiver in place.
        // The destructor disables the atom again before the members go away.
        atom.setObserver(this);
        atom.enable(true);
    }
    ~PresetAnnouncements() { atom.enable(false); }

    void notify(ISubject*, IMessage& message) override
    {
        Url location;
        UnknownPtr<IPreset> preset(message.getArg(0).getObject());
        // Counts a message only if it has the "created" id, carries a preset as its first argument
        // and that preset can give its location. Other signals on the same atom are ignored.
        if (message.getID() == CString(PresetManager::kPresetCreated) && preset && preset->getUrl(location))
        {
            String name;
            // The name is taken with its extension, so the expected lists contain ".bak".
            location.getName(name, true);
            created.push_back(name.toUtf8());
        }
    }

private:
    AtomObserver atom{PresetManager::kSignalAtom};
};

// Gives each test a private folder tree, a running mixer server on it and a temporary folder that
// can be inspected. A test connects panels, starts operations and drives them with runUntilFinal.
// It then compares the device, backup and temporary folders with what should be there.
class BackupTest : public ::testing::Test
{
protected:
    // Parent of the three folders below, so a single removal cleans up the whole test. It is also
    // where a member named "../x" would land if it were unpacked relative to one of them.
    fs::path root;
    fs::path device;  // the mixer's memory
    fs::path backups; // the user's backup folder
    fs::path temp;    // the system's temporary folder
    std::string savedTemp;
    // Keeps a variable that was not set apart from one that was set to an empty text, so TearDown
    // can restore either state.
    bool hadTemp = false;
    Vantorin::Quillon::Test::FileMixerServer mixer;

    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // string. Afterwards it holds the real folder name.
        std::string pattern = (fs::temp_directory_path() / "kvbackup-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        device = root / "device";
        backups = root / "Backup";
        temp = root / "tmp";
        fs::create_directories(device / "presets");
        fs::create_directories(backups);
        fs::create_directories(temp);
        // TMPDIR is redirected after the root was made, so the root lies in the real temporary
        // folder while the operations' own folders land in "temp". The old value is copied first,
        // because the pointer from getenv may not survive setenv.
        if (const char* old = std::getenv("TMPDIR"))
        {
            hadTemp = true;
            savedTemp = old;
        }
        ::setenv("TMPDIR", temp.c_str(), 1);

        ASSERT_TRUE(mixer.start(folderUrl(device), 15));
    }
    void TearDown() override
    {
        // The server stops before its folder is deleted, so it isn't serving files that disappear
        // under it.
        mixer.stop();
        if (hadTemp)
            ::setenv("TMPDIR", savedTemp.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        // The overload with an error code doesn't throw, so a leftover that can't be deleted
        // doesn't fail the test.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // Returns a panel connected to the fixture's server; calling it twice gives two panels on one
    // mixer. The device name set here is the one a backup's file name is built from. The caller
    // disconnects the panel at the end of the test.
    SharedPtr<KVMixerComponent> connectPanel(const char* deviceName)
    {
        auto panel = makeShared<KVMixerComponent>();
        auto description = makeShared<QX::ServerDescription>();
        description->setServerId(mixer->id);
        panel->connect(description.get());
        if (IParameter* name = panel->findParameter("deviceName"))
            name->setValue(Variant(String(deviceName)), false);
        return panel;
    }

    // Drives the network, the mixer's downloads and the main loop until every operation ended.
    bool runUntilFinal(std::initializer_list<TransferOperation*> operations)
    {
        // A steady clock isn't affected by changes to the system time. The limit turns an
        // operation that hangs into a failed assertion instead of a test that never ends.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        QX::INetworkManager* manager = QXGetNetworkManager();
        for (;;)
        {
            // Server, panels and operations share this thread, so each round has to serve them in
            // turn: network traffic, the mixer's file transfers, then posted main loop work.
            // Leaving one out would stall the others until the deadline.
            manager->processPeriodic();
            mixer->files.process();
            GetMainLoop().pump(0);
            // Final means ended in whatever way, so the caller still checks which state was
            // reached. The check comes before the deadline test, so operations that finish in the
            // last round count.
            if (std::all_of(operations.begin(), operations.end(),
                            [](TransferOperation* operation)
                            { return AsyncOperation::isFinal(operation->getState()); }))
                return true;
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            // Waits briefly for network events so that the loop doesn't spin at full load.
            manager->waitForEvents(10);
        }
    }

    SharedPtr<BackupOperation> makeBackup(KVMixerComponent* panel, TransferBusy* busy)
    {
        auto backup = makeShared<BackupOperation>(panel, busy);
        backup->setLocation(folderUrl(backups));
        backup->setTypes(TransferOperation::getTransferTypes());
        // A fixed date makes the file name predictable: 2014, 3 and 5 appear as "2014-03-05",
        // padded with zeros.
        DateTimeData day;
        day.year = 2014;
        day.month = 3;
        day.day = 5;
        backup->setDate(day);
        return backup;
    }
};

} // namespace

TEST(TransferTypes, TheKindsWithAMixerFolderTakePartAndNamesFindTheirKind)
{
    // Compared as a vector, so the order of the kinds is checked along with their set.
    std::vector<std::string> keys;
    for (const KVPresetType* type : TransferOperation::getTransferTypes())
        keys.push_back(type->key.toUtf8());
    EXPECT_EQ(keys, (std::vector<std::string>{"scene", "channel", "geq", "reverb", "delay", "mixscene",
                                              "mutegroup"}));

    // Finding a kind by name needs only the list of types, so the operation gets no panel and is
    // never started.
    BackupOperation operation(nullptr, nullptr);
    operation.setTypes(TransferOperation::getTransferTypes());
    struct Case
    {
        const char* name;
        const char* key; // null: no kind
    } cases[] = {
        {"01.A.scene", "scene"},      {"05.Lead Vox.Vocal.channel", "channel"},
        {"01.Hall.reverb", "reverb"}, {"02.x.mixscene", "mixscene"},
        {"scene", nullptr},           {"01.scene.txt", nullptr},
        {"junk.txt", nullptr},        {"01.A.scene.bak", nullptr},
    };
    // Only the last extension decides. "05.Lead Vox.Vocal.channel" is a channel despite its inner
    // dots, "01.scene.txt" has its key in the wrong place, and a bare "scene" has no extension at
    // all.
    for (const Case& c : cases)
    {
        const KVPresetType* type = operation.findTypeForName(String::fromUTF8(c.name));
        // Both sides turn null into "none", since a std::string can't be built from a null
        // pointer.
        EXPECT_EQ(type ? type->key.toUtf8() : std::string("none"), c.key ? c.key : "none") << c.name;
    }
}

TEST_F(BackupTest, ABackupHoldsThePresetsOfEveryKindUnderTheMixersNamesAndLeavesNothingBehind)
{
    writeFile(device / "presets/scene/01.A.scene", "scene A");
    // An empty slot as the mixer keeps it, a file of zero bytes. The expected package below
    // doesn't contain it.
    writeFile(device / "presets/scene/02.* Empty Location *.scene", "");
    // A name no plain file name: never downloaded, never placed anywhere.
    writeFile(device / "presets/scene/..\\evil.scene", "evil");
    writeFile(device / "presets/channel/05.Lead Vox.Vocal.channel", "vox");
    writeFile(device / "presets/reverb/01.Hall.reverb", "hall");
    // The remaining kinds get empty folders, because a kind whose folder is missing makes the
    // listing, and with it the whole backup, fail.
    for (const char* key : {"geq", "delay", "mixscene", "mutegroup"})
        fs::create_directories(device / "presets" / key);
    // The user's own folder that happens to be called "temp".
    writeFile(backups / "temp/mine.txt", "mine");

    auto first = connectPanel("FOH Desk 2.0");
    auto second = connectPanel("FOH Desk 2.0");
    // Each panel has its own busy flag, so neither run blocks the other.
    TransferBusy firstBusy, secondBusy;
    auto one = makeBackup(first.get(), &firstBusy);
    auto two = makeBackup(second.get(), &secondBusy);
    // Blanks and dots are dropped from the device name, so "2.0" becomes "20".
    EXPECT_EQ(one->makeBackupName().toUtf8(), "FOHDesk20_2014-03-05");

    // Two panels backing up at once.
    auto announcements = makeShared<PresetAnnouncements>();
    ASSERT_TRUE(one->start());
    ASSERT_TRUE(two->start());
    EXPECT_EQ(firstBusy.get(), one.get());
    EXPECT_EQ(secondBusy.get(), two.get());
    // Both runs download files of the same names. Separate folders keep them from overwriting each
    // other.
    EXPECT_NE(one->getTempFolder().getPath(), two->getTempFolder().getPath());
    ASSERT_TRUE(runUntilFinal({one.get(), two.get()}));
    EXPECT_EQ(one->getState(), IAsyncInfo::kCompleted);
    EXPECT_EQ(two->getState(), IAsyncInfo::kCompleted);
    EXPECT_FALSE(firstBusy.isBusy());
    EXPECT_FALSE(secondBusy.isBusy());

    // Both runs want the same file name, so the later one gets " (2)" before the extension. The
    // user's own "temp" folder is neither used nor removed.
    EXPECT_EQ(filesBelow(backups), (std::set<std::string>{"FOHDesk20_2014-03-05.bak",
                                                          "FOHDesk20_2014-03-05 (2).bak", "temp/mine.txt"}));
    EXPECT_EQ(readFile(backups / "temp/mine.txt"), "mine");
    EXPECT_TRUE(fs::is_empty(temp)) << "the runs' own folders are gone";
    // The blank in " (2)" sorts before the dot of ".bak", so the numbered name comes first in the
    // expected list.
    std::sort(announcements->created.begin(), announcements->created.end());
    EXPECT_EQ(announcements->created,
              (std::vector<std::string>{"FOHDesk20_2014-03-05 (2).bak", "FOHDesk20_2014-03-05.bak"}));
    // The package has its own folder names: "presets/channel" becomes "Plen" and "presets/reverb"
    // becomes "FX/Reverb". The file names stay as they are on the mixer.
    const std::map<std::string, std::string> expected{{"Scene/01.A.scene", "scene A"},
                                                      {"Plen/05.Lead Vox.Vocal.channel", "vox"},
                                                      {"FX/Reverb/01.Hall.reverb", "hall"}};
    EXPECT_EQ(packageMembers(backups / "FOHDesk20_2014-03-05.bak"), expected);
    EXPECT_EQ(packageMembers(backups / "FOHDesk20_2014-03-05 (2).bak"), expected);
    first->disconnect(false);
    second->disconnect(false);
}

TEST_F(BackupTest, AFailedBackupWritesNoFileAndRemovesItsFolder)
{
    // The mixer has no folder for most kinds: the listing fails.
    writeFile(device / "presets/scene/01.A.scene", "scene A");
    writeFile(backups / "temp/mine.txt", "mine");
    auto panel = connectPanel("FOH/Desk");
    TransferBusy busy;
    auto backup = makeBackup(panel.get(), &busy);
    // A slash would split the path, so it becomes an underscore, unlike blanks and dots, which are
    // dropped.
    EXPECT_EQ(backup->makeBackupName().toUtf8(), "FOH_Desk_2014-03-05");
    // Starting succeeds, because the missing folders are noticed only once the mixer answers.
    ASSERT_TRUE(backup->start());
    ASSERT_TRUE(runUntilFinal({backup.get()}));
    EXPECT_NE(backup->getState(), IAsyncInfo::kCompleted);
    EXPECT_FALSE(busy.isBusy());
    EXPECT_EQ(filesBelow(backups), (std::set<std::string>{"temp/mine.txt"}));
    EXPECT_TRUE(fs::is_empty(temp));
    panel->disconnect(false);
}

TEST_F(BackupTest, ARestoreUploadsOnlySafeMembersOfATakingPartKind)
{
    // Only the scene folder is needed here, since a restore uploads just the kinds it finds in the
    // file.
    fs::create_directories(device / "presets/scene");
    writeFile(backups / "temp/mine.txt", "mine");
    const fs::path file = backups / "FOHDesk20_2014-03-05.bak";
    // One member for each outcome: a scene that is uploaded, a file of no known kind that is
    // passed over, and a name that leaves the folder and is refused.
    craftZip(file, {{"Scene/01.A.scene", "scene A"}, {"junk.txt", "junk"}, {"../evil.scene", "evil"}});

    auto panel = connectPanel("FOH Desk 2.0");
    TransferBusy busy;
    auto restore = makeShared<RestoreOperation>(panel.get(), &busy);
    restore->setLocation(folderUrl(backups));
    restore->setTypes(TransferOperation::getTransferTypes());
    Url url;
    url.fromUtf8Path(file.string().c_str(), IUrl::kFile);
    restore->setBackupFile(url);
    ASSERT_TRUE(restore->start());
    EXPECT_EQ(busy.get(), restore.get());
    ASSERT_TRUE(runUntilFinal({restore.get()}));
    EXPECT_EQ(restore->getState(), IAsyncInfo::kCompleted);
    EXPECT_FALSE(busy.isBusy());

    EXPECT_EQ(filesBelow(device), (std::set<std::string>{"presets/scene/01.A.scene"}));
    EXPECT_EQ(readFile(device / "presets/scene/01.A.scene"), "scene A");
    // Only the name that leaves the folder is reported. "junk.txt" is skipped without an entry.
    ASSERT_EQ(restore->getRefusedMembers().size(), 1u);
    EXPECT_EQ(restore->getRefusedMembers()[0], String("../evil.scene"));
    // The two places "../evil.scene" could reach: the root when resolved from one of its
    // subfolders, and "temp" when resolved from a run's own folder inside it.
    EXPECT_FALSE(fs::exists(root / "evil.scene"));
    EXPECT_FALSE(fs::exists(temp / "evil.scene"));
    EXPECT_TRUE(fs::is_empty(temp));
    EXPECT_EQ(readFile(backups / "temp/mine.txt"), "mine");
    panel->disconnect(false);
}

TEST_F(BackupTest, ARestoreOfAFileThatIsNoPackageDoesNothing)
{
    writeFile(backups / "broken.bak", "not a zip");
    auto panel = connectPanel("Desk");
    TransferBusy busy;
    auto restore = makeShared<RestoreOperation>(panel.get(), &busy);
    restore->setTypes(TransferOperation::getTransferTypes());
    Url url;
    url.fromUtf8Path((backups / "broken.bak").string().c_str(), IUrl::kFile);
    restore->setBackupFile(url);
    // The file is opened within start, so the failure is known at once and the loop needn't run.
    EXPECT_FALSE(restore->start());
    EXPECT_FALSE(busy.isBusy());
    EXPECT_TRUE(fs::is_empty(temp));
    EXPECT_EQ(filesBelow(device), std::set<std::string>{});
    panel->disconnect(false);
}

TEST_F(BackupTest, ACanceledBackupWritesNoFileAndRemovesItsFolder)
{
    // Each kind has a folder and a preset, named like "01.A.geq", so nothing but the cancel can
    // keep this backup from completing.
    for (const char* key : {"scene", "channel", "geq", "reverb", "delay", "mixscene", "mutegroup"})
        writeFile(device / "presets" / key / (std::string("01.A.") + key), "preset");
    auto panel = connectPanel("Desk");
    TransferBusy busy;
    auto backup = makeBackup(panel.get(), &busy);
    ASSERT_TRUE(backup->start());
    // Canceled before the first round of the loop, so no reply of the mixer has been handled yet.
    // The loop then runs until the operation reports its final state.
    backup->cancel();
    ASSERT_TRUE(runUntilFinal({backup.get()}));
    EXPECT_EQ(backup->getState(), IAsyncInfo::kCanceled);
    EXPECT_FALSE(busy.isBusy());
    EXPECT_EQ(filesBelow(backups), std::set<std::string>{});
    EXPECT_TRUE(fs::is_empty(temp));
    panel->disconnect(false);
}
