/*
 * Exercises settings documents against real files: writing and replacing, refusing files that do
 * not fit, keeping damaged ones, choosing the location and saving on a signal. The fixture points
 * the XDG folders into a scratch folder and names the application "TestApp" before a test body
 * runs, and puts both back afterwards. A document holds named sections of attributes. Its
 * listeners copy their state into sections when it is flushed and take it out again when it is
 * restored, so most tests follow a value from a listener or section to the file and back.
 */
#include "framework/core/settings/settings.h"
#include "platform/zyksystem/ilogger.h"
#include "platform/zyksystem/isystem.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace Zyk;
namespace fs = std::filesystem;

namespace
{

std::string ascii(const String& text)
{
    // The temporary lives until the end of the return statement, by which time its characters have
    // been copied into the result.
    return MutableCString(text).str();
}

std::string readFile(const fs::path& path)
{
    // A file that cannot be opened reads as empty text rather than failing.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// An application titled "TestApp" whose settings folders all lie in a scratch folder.
class SettingsTest : public ::testing::Test
{
protected:
    fs::path root;
    // Nothing stored means that the variable was not set, which is different from set but empty.
    std::optional<std::string> savedConfig, savedState;

    void SetUp() override
    {
        // HOME must be set, as a string cannot be built from null. mkdtemp replaces the X's in
        // place, so it needs the string's own writable buffer, and the parent folder has to exist
        // before the call.
        std::string pattern = std::string(std::getenv("HOME")) + "/settings-XXXXXX";
        fs::create_directories(std::getenv("HOME"));
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        // Read before the variables are overwritten below; the other way round, TearDown would put
        // back the scratch paths.
        savedConfig = env("XDG_CONFIG_HOME");
        savedState = env("XDG_STATE_HOME");
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
        // The title gives the application its folder name, so appFolder below has to use the same
        // text.
        GetSystem().setApplicationIdentity(nullptr, "TestApp");
    }
    void TearDown() override
    {
        restore("XDG_CONFIG_HOME", savedConfig);
        restore("XDG_STATE_HOME", savedState);
        GetSystem().setApplicationIdentity(nullptr, nullptr);
        std::error_code ignored;
        // A test may have taken the write permission from this folder and stopped early; without
        // it the entries could not be deleted. Errors go to the ignored code, so a test that made
        // no folder does not throw here.
        fs::permissions(appFolder(), fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(root, ignored);
    }
    static std::optional<std::string> env(const char* name)
    {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    }
    static void restore(const char* name, const std::optional<std::string>& value)
    {
        // A variable that was not set before is removed, not set to an empty text.
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    fs::path appFolder() const { return root / "config" / "TestApp"; }
    fs::path settingsFile() const { return appFolder() / "TestApp.settings"; }
    // Lists temporary and hidden files as well, which is how leftovers of a write are noticed. The
    // order is not defined, so a test that expects several names must sort them; a folder that
    // does not exist throws.
    std::vector<std::string> folderEntries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(appFolder()))
            names.push_back(entry.path().filename().string());
        return names;
    }
};

// Keeps one number in a section of its own and records the order of the calls it gets.
struct Listener : Unknown, ISettingsListener
{
    std::vector<std::string> calls;
    int32 remembered = 0;
    tresult queryInterface(const UIDBytes& iid, void** object) override
    {
        ZYK_QUERY_INTERFACE(ISettingsListener, iid, object)
        return Unknown::queryInterface(iid, object);
    }
    ZYK_FORWARD_RETAIN_RELEASE(Unknown)
    void restore(Settings& settings) override
    {
        calls.push_back("restore");
        // Asking for the attributes makes the section if it is not there, so even a call with
        // nothing loaded leaves a "Listener" section in the document.
        remembered = int32(settings.getSectionAttributes(String("Listener")).getInt64("value"));
    }
    void flush(Settings& settings) override
    {
        calls.push_back("flush");
        // Runs before the document is written, so the number set here is already in the file of
        // the same flush.
        settings.getSectionAttributes(String("Listener")).setInt("value", remembered);
    }
};

TEST_F(SettingsTest, WritesTheApplicationsFileSafelyAndReadsItBack)
{
    XmlSettings settings;
    settings.setNameAndVersion(String("TestApp"), 1);
    Listener listener;
    settings.addListener(&listener);
    EXPECT_EQ(listener.calls, std::vector<std::string>{"restore"}); // at once, nothing loaded yet
    listener.remembered = 42;
    // Set directly, without a listener, to show that both ways end up in the file.
    settings.getSectionAttributes(String("Window")).setInt("width", 800);

    ASSERT_TRUE(settings.flush()); // the target does not exist yet
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"restore", "flush"}));
    // The list has to match exactly, so a leftover under any other name would fail it.
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"TestApp.settings"}); // no temporary file left
    std::string text = readFile(settingsFile());
    EXPECT_NE(text.find("<Settings"), std::string::npos);
    EXPECT_NE(text.find("xmlns:x="), std::string::npos);
    EXPECT_NE(text.find("name=\"TestApp\""), std::string::npos);
    EXPECT_NE(text.find("version=\"1\""), std::string::npos);
    EXPECT_NE(text.find("<Section path=\"Listener\">"), std::string::npos);
    EXPECT_NE(text.find("width=\"800\""), std::string::npos);

    ASSERT_TRUE(settings.flush()); // replaces the file that is there now
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"TestApp.settings"});

    XmlSettings again;
    again.setNameAndVersion(String("TestApp"), 1);
    Listener other;
    again.addListener(&other);
    ASSERT_TRUE(again.restore());
    // One call came from addListener and the second from the load, which is where 42 arrives.
    EXPECT_EQ(other.calls, (std::vector<std::string>{"restore", "restore"}));
    EXPECT_EQ(other.remembered, 42);
    EXPECT_EQ(again.getSectionAttributes(String("Window")).getInt64("width"), 800);
    again.removeListener(&other);
    // Removal flushes the listener a last time, so its state is not lost when it leaves before the
    // document is saved.
    EXPECT_EQ(other.calls.back(), "flush");
    // The listener was declared after the document and is destroyed first, so it has to be taken
    // off before the scope ends.
    settings.removeListener(&listener);
}

TEST_F(SettingsTest, LoadsOnlyADocumentOfItsNameVersionAndLanguage)
{
    XmlSettings written;
    written.setNameAndVersion(String("TestApp"), 1);
    written.getSectionAttributes(String("S")).setInt("v", 1);
    ASSERT_TRUE(written.saveFile(Url(written.getLocation())));

    struct Row
    {
        const char* name;
        int32 version;
        int32 flags;
        bool restored;
    };
    // The flags choose what is compared. Version 2 is refused under the flags of a new document,
    // yet loads with kCheckName alone, because the version is then not looked at.
    const Row rows[] = {
        {"TestApp", 1, Settings::kNewDocumentFlags, true},
        {"OtherApp", 1, Settings::kNewDocumentFlags, false},
        {"TestApp", 2, Settings::kNewDocumentFlags, false},
        {"TestApp", 2, Settings::kCheckName, true},
        {"TestApp", 1, Settings::kNewDocumentFlags | Settings::kCheckLanguage, false}, // no language
        // Refused by a later check, the document took nothing of the file: not its name either.
        {"Another", 1, Settings::kCheckLanguage, false},
        {"Another", 2, Settings::kCheckVersion, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        XmlSettings reader(String(row.name), row.version);
        reader.setFlags(row.flags);
        // Marks what the document held before. A successful load replaces the sections, so "Kept"
        // is gone; a refused one must leave it.
        reader.getSectionAttributes(String("Kept"));
        Listener listener;
        reader.addListener(&listener);
        // Every document reads the application's file: its location is set, not derived from the name.
        EXPECT_EQ(reader.loadFile(written.getLocation()), row.restored);
        // The false argument asks without making the section, otherwise the check itself would
        // create what it looks for.
        EXPECT_EQ(reader.getSection(String("S"), false) != nullptr, row.restored);
        EXPECT_EQ(reader.getSection(String("Kept"), false) != nullptr, !row.restored);
        if (!row.restored)
        {
            EXPECT_EQ(reader.getName(), String(row.name));
            EXPECT_EQ(reader.getVersion(), row.version);
        }
        reader.removeListener(&listener);
    }

    // Restoring by its own name finds no file of another name: nothing changes, listeners are
    // not told, and that is a success.
    XmlSettings other(String("OtherApp"), 1);
    Listener listener;
    other.addListener(&listener);
    // True means that nothing went wrong, not that something was loaded. The single "restore" in
    // the list, from addListener, tells the two apart.
    EXPECT_TRUE(other.restore());
    EXPECT_EQ(listener.calls, std::vector<std::string>{"restore"});
    EXPECT_EQ(other.countSections(), 1); // the listener's section only
    other.removeListener(&listener);
}

// What the logger hears while it is added.
struct LoggedEvents final : ILogSink
{
    std::vector<std::pair<int32, std::string>> events;
    // Registers its own address, so the object must stay in place while it lives; the destructor
    // takes the sink off before the events go.
    LoggedEvents() { GetLogger().addSink(this); }
    ~LoggedEvents() { GetLogger().removeSink(this); }
    void logEvent(const LogRecord& record) override { events.emplace_back(record.severity, record.message); }
};

TEST_F(SettingsTest, AnUnreadableFileIsKeptBesideTheNewOneAndSaidOnce)
{
    fs::create_directories(appFolder());
    // Breaks off inside a tag, so the text cannot be parsed although its name fits the document.
    const std::string damaged = "<?xml version=\"1.0\"?><Settings name=\"TestApp\"><Section";
    std::ofstream(settingsFile()) << damaged;

    XmlSettings settings(String("TestApp"), 1);
    LoggedEvents logged;
    // Here a file exists but cannot be read, and the answer is false, unlike for a file that is
    // not there.
    EXPECT_FALSE(settings.restore());
    settings.getSectionAttributes(String("Fresh")).setInt("value", 1);
    ASSERT_TRUE(settings.flush());
    EXPECT_TRUE(settings.restore()); // the new file reads back, and nothing more is said

    std::vector<std::string> entries = folderEntries();
    // A space sorts before a dot, so "TestApp (unreadable ..." comes first and "TestApp.settings"
    // second.
    std::sort(entries.begin(), entries.end());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1], "TestApp.settings");
    // Searching backwards from position 0 can match at the start alone, which makes this a test
    // for a prefix.
    EXPECT_EQ(entries[0].rfind("TestApp (unreadable ", 0), 0u) << entries[0];
    // ".settings" has 9 characters.
    EXPECT_EQ(entries[0].substr(entries[0].size() - 9), ".settings");
    // The damaged text must survive byte for byte, so that the user can still recover something
    // from it.
    EXPECT_EQ(readFile(appFolder() / entries[0]), damaged);
    // Two restores and a flush lie behind this, and the damaged file was reported once. The
    // message has to name the kept file, or the user could not find it.
    ASSERT_EQ(logged.events.size(), 1u);
    EXPECT_EQ(logged.events[0].first, 1);
    EXPECT_NE(logged.events[0].second.find(entries[0]), std::string::npos) << logged.events[0].second;
}

TEST_F(SettingsTest, AFailedWriteKeepsThePreviousFile)
{
    XmlSettings settings(String("TestApp"), 1);
    settings.getSectionAttributes(String("S")).setInt("v", 1);
    ASSERT_TRUE(settings.flush());
    const std::string before = readFile(settingsFile());

    // The writer refuses a control character halfway through the document.
    String bad("x");
    // The length is given as 1 because the text is a single control character, one that XML 1.0
    // does not allow.
    bad.append(u"\x01", 1);
    // "T" comes after "S" in the document, so part of the output has been produced by the time the
    // writer refuses.
    settings.getSectionAttributes(String("T")).setAttribute("bad", Variant(bad), 0);
    EXPECT_FALSE(settings.flush());
    EXPECT_EQ(readFile(settingsFile()), before);
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"TestApp.settings"});
    // Takes the bad value out again; otherwise the next flushes would fail because of it and not
    // for the reason under test.
    settings.getSectionAttributes(String("T")).removeAll();

    // The temporary file cannot be made.
    fs::create_directory(appFolder() / ".TestApp.settings.saving");
    // A folder stands under the temporary file's name, so opening that file for writing fails
    // before the real file is touched.
    EXPECT_FALSE(settings.flush());
    EXPECT_EQ(readFile(settingsFile()), before);
    fs::remove(appFolder() / ".TestApp.settings.saving");

    // A folder that cannot be written (permissions bind everybody but the superuser).
    if (geteuid() != 0)
    {
        // Reading and entering stay allowed while making new files does not, so the temporary file
        // is refused.
        fs::permissions(appFolder(), fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_FALSE(settings.flush());
        // Given back before the folder is inspected, and needed for the flush after this block.
        fs::permissions(appFolder(), fs::perms::owner_all);
        EXPECT_EQ(readFile(settingsFile()), before);
        EXPECT_EQ(folderEntries(), std::vector<std::string>{"TestApp.settings"});
    }
    // With the obstacles gone the same document saves again: a failed flush leaves it usable.
    EXPECT_TRUE(settings.flush());

    // The rename fails (a folder with content stands where the file goes): reported, and the
    // temporary file is gone.
    XmlSettings blocked(String("Blocked"), 1);
    fs::create_directories(appFolder() / "Blocked.settings" / "inside");
    // Here the temporary file is written in full and the last step fails, since a file cannot be
    // renamed over a folder.
    EXPECT_FALSE(blocked.flush());
    EXPECT_TRUE(fs::exists(appFolder() / "Blocked.settings" / "inside"));
    EXPECT_FALSE(fs::exists(appFolder() / ".Blocked.settings.saving"));
}

TEST_F(SettingsTest, LocationFollowsSubfoldersAndTheAlternativeFolder)
{
    struct Row
    {
        const char* name;
        const char* first;
        const char* second;
        int32 flags;
        fs::path expected;
    };
    // An empty name falls back to "UserSettings". Subfolders take the place of the application's
    // folder, and an empty one is skipped, so "" and "Only" give config/Only. The alternative flag
    // moves the file from the config to the state folder.
    const Row rows[] = {
        {"TestApp", "", "", 0, root / "config" / "TestApp" / "TestApp.settings"},
        {"", "", "", 0, root / "config" / "TestApp" / "UserSettings.settings"},
        {"a/b", "", "", Settings::kAltAppSettingsFolder, root / "state" / "TestApp"},
        {"Keys", "Vantorin", "Shared", 0, root / "config" / "Vantorin" / "Shared" / "Keys.settings"},
        {"Keys", "", "Only", 0, root / "config" / "Only" / "Keys.settings"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        XmlSettings settings(String(row.name), 1);
        settings.setSubFolders(String(row.first), String(row.second));
        // Added to the flags already set, so the document keeps its usual checks.
        settings.setFlags(settings.getFlags() | row.flags);
        String path;
        settings.getLocation().getNativePath(path);
        // For the name "a/b" just the folder is compared: the slash must not open a folder "a" of
        // its own.
        if (row.flags & Settings::kAltAppSettingsFolder)
            EXPECT_EQ(fs::path(ascii(path)).parent_path(), row.expected);
        else
            EXPECT_EQ(fs::path(ascii(path)), row.expected);
        String extension;
        EXPECT_TRUE(settings.getLocation().getExtension(extension));
        EXPECT_EQ(ascii(extension), "settings");
    }
}

TEST_F(SettingsTest, SectionsInsertInNameOrderButLoadInFileOrder)
{
    XmlSettings settings(String("TestApp"), 1);
    for (const char* name : {"b", "C", "a", "b"})
        settings.getSectionAttributes(String(name)).setInt("x", 1);
    std::vector<std::string> names;
    for (int32 i = 0; i < settings.countSections(); ++i)
        names.push_back(ascii(settings.getSectionAt(i)->getName()));
    // The second "b" finds the section that is there, so four calls make three sections. Upper
    // case sorts before lower case, which puts "C" ahead of "a".
    EXPECT_EQ(names, (std::vector<std::string>{"C", "a", "b"}));
    // Section names are case-sensitive, and false keeps the query from making a "B".
    EXPECT_EQ(settings.getSection(String("B"), false), nullptr);

    fs::create_directories(appFolder());
    std::ofstream(settingsFile())
        << "<?xml version=\"1.0\"?><Settings name=\"TestApp\" version=\"1\">"
           "<Section path=\"z\"/><Section path=\"m\"><Attributes k=\"v\"/></Section>"
           "</Settings>";
    ASSERT_TRUE(settings.restore());
    names.clear();
    for (int32 i = 0; i < settings.countSections(); ++i)
        names.push_back(ascii(settings.getSectionAt(i)->getName()));
    // The file's order is kept even though "m" would sort before "z", and the three sections from
    // before the load are gone.
    EXPECT_EQ(names, (std::vector<std::string>{"z", "m"}));
    // A section without an Attributes element has none at all, so callers of getAttributes must
    // expect null.
    EXPECT_EQ(settings.getSection(String("z"), false)->getAttributes(), nullptr);
    EXPECT_EQ(ascii(settings.getSectionAttributes(String("m")).getString("k")), "v");

    auto copy = SharedPtr<Object>::adopt(settings.clone());
    auto* cloned = static_cast<XmlSettings*>(copy.get());
    cloned->getSectionAttributes(String("m")).setInt("k", 2);
    // Both documents had "v" for this key; changing the clone must leave the original's attributes
    // alone.
    EXPECT_EQ(ascii(settings.getSectionAttributes(String("m")).getString("k")), "v");
}

TEST_F(SettingsTest, ADocumentAndSectionNamedLikeNumbersComeBackFromTheirFile)
{
    // The file keeps "2026" and "12345" as plain numbers' texts; the next start must still
    // find its document and the section's values.
    XmlSettings written(String("2026"), 1);
    // The value looks like a number too, so document name, section name and attribute are tested
    // together.
    written.getSectionAttributes(String("12345")).setAttribute("title", Variant(String("42")), 0);
    ASSERT_TRUE(written.flush());
    const std::string file = readFile(appFolder() / "2026.settings");
    EXPECT_NE(file.find("name=\"2026\""), std::string::npos) << file;
    EXPECT_NE(file.find("<Section path=\"12345\">"), std::string::npos) << file;

    XmlSettings again(String("2026"), 1);
    Listener listener;
    again.addListener(&listener);
    ASSERT_TRUE(again.restore());
    // The second call proves the load: a document whose name did not match would also leave the
    // section missing, but for another reason.
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"restore", "restore"})); // the file was read
    // Must not make the section, or the null check below could not fail.
    Settings::Section* section = again.getSection(String("12345"), false);
    ASSERT_NE(section, nullptr);
    ASSERT_NE(section->getAttributes(), nullptr);
    EXPECT_EQ(ascii(section->getAttributes()->getText("title")), "42");
    again.removeListener(&listener);
}

TEST_F(SettingsTest, AutoSaveReachesTheUserSettings)
{
    Settings::signalAutoSave(); // nobody listens yet: nothing happens
    EXPECT_FALSE(fs::exists(appFolder()));

    XmlSettings& user = XmlSettings::getUserSettings();
    // One shared object answers both calls. It does not belong to the fixture, so the name set on
    // it next stays after this test.
    EXPECT_EQ(&user, &XmlSettings::getUserSettings());
    user.setNameAndVersion(String("TestApp"), 1);
    user.getLocation();
    // No flush is called here; the file below can come only from the signal.
    Settings::signalAutoSave();
    EXPECT_TRUE(fs::exists(settingsFile()));

    Settings plain(String("x"), 1);
    // The base class does not store anything itself: both calls answer false, and saving is left
    // to a class such as XmlSettings.
    EXPECT_FALSE(plain.flush());
    EXPECT_FALSE(plain.restore());
}

} // namespace
