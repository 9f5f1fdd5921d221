// Every writer of a user's file keeps the old file until the new one is whole: with a file
// system whose streams refuse every byte after the first few (a full disk), each writer reports
// failure, the old file is unchanged byte for byte and no temporary file is left beside it; with
// the system's own file system the same writer replaces the file.
#include "Plugins/korviapanel/mixer/kvmixermodels.h"
#include "Plugins/korviapanel/presets/kvcustompresettarget.h"
#include "Plugins/korviapanel/presets/kvpreset.h"
#include "Plugins/korviapanel/presets/kvpresetmediator.h"
#include "Plugins/korviapanel/presets/kvpresettype.h"
#include "Plugins/korviapanel/setup/kvmixersettings.h"
#include "Plugins/korviapanel/tests/mixertestsupport.h"
#include "framework/components/options/shortcutlisting.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/archives/storableobject.h"
#include "framework/core/files/nativeurl.h"
#include "framework/core/files/url.h"
#include "framework/core/settings/settings.h"
#include "framework/module/objects/objectconverter.h"
#include "platform/base/refcounted.h"
#include "platform/zykgui/commands/ikeybindingmodel.h"
#include "platform/zykgui/windows/iguiclasses.h"
#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyksystem/installedfilesystem.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/zyksystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Zyk;
using namespace Vantorin::Quillon;
using namespace Vantorin::Quillon::Test;
namespace fs = std::filesystem;

namespace
{

// A stream that takes the first limit bytes written to it and refuses every byte after them.
class LimitedStream final : public RefCounted<IFileStream>
{
public:
    // The limit counts down in left over the life of this stream.
    LimitedStream(SharedPtr<IStream> file, int64 limit) : file(std::move(file)), left(limit) {}

    int32 read(void* buffer, int32 size) override { return file->read(buffer, size); }
    int32 write(const void* buffer, int32 size) override
    {
        // With the allowance used up the write reports an error, even for a request of no bytes.
        if (left <= 0)
            return -1;
        // A request that crosses the limit is cut short, not refused: with 8 left, a write of 50
        // bytes passes on 8 and returns 8, and the next one returns -1. A writer therefore has to
        // notice both a short count and an error.
        const int32 taken = int32(std::min<int64>(size, left));
        const int32 written = file->write(buffer, taken);
        // Only bytes the file really took are charged; a failed write leaves the allowance as it
        // was.
        left -= written > 0 ? written : 0;
        return written;
    }
    int64 tell() override { return file->tell(); }
    bool isSeekable() override { return file->isSeekable(); }
    // Seeking back does not restore any allowance, since it counts bytes written and not the
    // position.
    int64 seek(int64 offset, int32 mode) override { return file->seek(offset, mode); }
    tresult sync() override
    {
        // The wrapped stream is held as a plain IStream, so its file interface is asked for here;
        // a stream without one counts as a failed sync.
        UnknownPtr<IFileStream> synced(file.get());
        return synced ? synced->sync() : kResultFailed;
    }

private:
    SharedPtr<IStream> file;
    int64 left;
};

// The system's file system, except that every stream opened for writing is a LimitedStream.
class FullDiskFileSystem final : public RefCounted<IFileSystem>
{
public:
    explicit FullDiskFileSystem(IFileSystem& real, int64 limit) : real(real), limit(limit) {}

    IStream* openStream(const SystemUrl& url, int32 mode) override
    {
        // The real file system opens the file first, so creating or truncating it works as usual
        // and only the bytes that follow are limited.
        IStream* opened = real.openStream(url, mode);
        if (!opened || (mode & IFileSystem::kOpenWrite) == 0)
            return opened;
        // The wrapper takes over the reference to the opened stream. Each stream gets the full
        // limit for itself, so a second file opened by the same writer starts afresh.
        return new LimitedStream(SharedPtr<IStream>::adopt(opened), limit);
    }
    bool fileExists(const SystemUrl& url) override { return real.fileExists(url); }
    // Removing, renaming and moving stay fully working, so a writer is able to clean up its
    // temporary file, and one that moved a cut-off file over the old one would be caught by the
    // test.
    tresult removeFile(const SystemUrl& url, int32 flags) override { return real.removeFile(url, flags); }
    tresult removeFolder(const SystemUrl& url, int32 flags) override { return real.removeFolder(url, flags); }
    tresult createFolder(const SystemUrl& url) override { return real.createFolder(url); }
    tresult renameFile(const SystemUrl& url, const char* name, int32 flags) override
    {
        return real.renameFile(url, name, flags);
    }
    tresult moveFile(const SystemUrl& to, const SystemUrl& from, int32 flags) override
    {
        return real.moveFile(to, from, flags);
    }
    tresult copyFile(const SystemUrl& to, const SystemUrl& from, int32 flags) override
    {
        return real.copyFile(to, from, flags);
    }
    bool isCaseSensitive() override { return real.isCaseSensitive(); }
    tresult getNativePath(char* buffer, int32 size, const SystemUrl& url) override
    {
        return real.getNativePath(buffer, size, url);
    }
    tresult newIterator(IFileIterator*& iterator, const SystemUrl& folder) override
    {
        return real.newIterator(iterator, folder);
    }
    tresult getFileInfo(FileInfo& info, const SystemUrl& url) override { return real.getFileInfo(info, url); }

private:
    // Held by reference: the real file system has to outlive this object.
    IFileSystem& real;
    int64 limit;
};

// Installs a file system for the life of the object.
class InstalledFileSystem
{
public:
    explicit InstalledFileSystem(IFileSystem& files) { SetFileSystem(&files); }
    // Null puts the system's own file system back, which the second half of each case relies on.
    ~InstalledFileSystem() { SetFileSystem(nullptr); }
    // A copy would reset the file system when it is destroyed, while the first object still counts
    // on it.
    InstalledFileSystem(const InstalledFileSystem&) = delete;
    InstalledFileSystem& operator=(const InstalledFileSystem&) = delete;
};

// An export that writes a text of its own.
class TextExport final : public StreamExportFilter
{
public:
    bool canExport(IUnknown*, IUnknown*, int32) override { return true; }
    // Fails on purpose, so an export can succeed only by way of exportToStream.
    tresult exportObject(IUnknown*, IUnknown*, int32) override { return kResultFailed; }
    tresult exportToStream(IStream& stream, int32) override
    {
        const std::string text = "An exported document of the test, longer than the disk takes.\n";
        // A short count is a failure too: on the limited stream the write returns fewer bytes than
        // the text has.
        return stream.write(text.data(), int32(text.size())) == int32(text.size()) ? kResultOk
                                                                                   : kResultFailed;
    }
};

std::string readFile(const fs::path& path)
{
    // Binary mode keeps the comparison exact to the byte. A file that cannot be opened reads as an
    // empty string, which differs from the old text.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted before two listings are
    // compared.
    std::sort(names.begin(), names.end());
    return names;
}

Url fileUrl(const fs::path& path)
{
    Url url;
    url.fromUtf8Path(path.string().c_str(), IUrl::kFile);
    return url;
}

class SafeWriteTest : public ::testing::Test
{
protected:
    // The process id keeps test processes running side by side out of each other's folder.
    // Declared before documents, which is built from it.
    fs::path root = fs::temp_directory_path() / ("kvsafewrite-" + std::to_string(::getpid()));
    fs::path documents = root / "documents";
    // Empty when the variable was not set, which differs from set to an empty text; teardown
    // restores either state.
    std::optional<std::string> savedConfig;
    SharedPtr<ZarnMixerComponent> panel;

    void SetUp() override
    {
        ASSERT_TRUE(loadDefinitions());
        if (const char* config = std::getenv("XDG_CONFIG_HOME"))
            savedConfig = config;
        // Clears what an earlier process with the same id may have left.
        fs::remove_all(root);
        fs::create_directories(documents);
        ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        // Made only after XDG_CONFIG_HOME points into the test folder, so that settings paths
        // derived from it stay away from the user's own.
        panel = makeShared<ZarnMixerComponent>();
        panel->setName(String("Stage Left"));
        ASSERT_EQ(panel->initialize(nullptr), kResultOk);
    }
    void TearDown() override
    {
        // Null when SetUp stopped before the panel was made.
        if (panel)
            panel->terminate();
        panel.reset();
        if (savedConfig)
            ::setenv("XDG_CONFIG_HOME", savedConfig->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        // With an error code the removal does not throw, so a leftover file cannot break the
        // teardown.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    KVPresetMediator& mediatorOf(const char* path, const char* name)
    {
        // An empty path means the panel itself; otherwise the path, such as "aux/ch3", is looked
        // up from the panel down.
        auto* component =
            *path ? unknown_cast<Component>(static_cast<IObjectNode*>(panel->lookupChild(String(path))))
                  : static_cast<Component*>(panel.get());
        KVPresetMediator* found = component ? unknown_cast<KVPresetMediator>(static_cast<IObjectNode*>(
                                                  component->findChild(String(name))))
                                            : nullptr;
        EXPECT_NE(found, nullptr) << path << "/" << name;
        return *found;
    }
    bool storePreset(const char* path, const char* mediator, int32 type, const fs::path& file)
    {
        // The type and the target file travel in the preset; the mediator decides whether and how
        // it is stored.
        auto preset = makeShared<KVPreset>(getPresetType(type), fileUrl(file));
        return mediatorOf(path, mediator).storePreset(*preset);
    }
    fs::path mixerSettingsFile()
    {
        auto* settings = unknown_cast<KVMixerSettings>(
            static_cast<IObjectNode*>(panel->findChild(String("mixersettings"))));
        Url url;
        // The settings object is asked for its own location, so the test watches the file that
        // save() writes and not a path it guessed.
        EXPECT_TRUE(settings && settings->getSettingsUrl(url));
        String path;
        url.getNativePath(path);
        return fs::path(path.toUtf8());
    }
    bool saveMixerSettings()
    {
        auto* settings = unknown_cast<KVMixerSettings>(
            static_cast<IObjectNode*>(panel->findChild(String("mixersettings"))));
        return settings && settings->save();
    }
    static SharedPtr<IKeyBindingModel> keyBindings()
    {
        IKeyBindingModel* model = nullptr;
        if (GetPlugInManager().createInstance(kKeyBindingEditorClassID, IKeyBindingModel::iid,
                                              reinterpret_cast<void**>(&model)) != kResultOk ||
            !model)
            return nullptr;
        // Adopted before prepare() is called, so a model that fails to prepare is released on the
        // way out.
        auto held = SharedPtr<IKeyBindingModel>::adopt(model);
        return held->prepare() == kResultOk ? held : nullptr;
    }
};

} // namespace

TEST_F(SafeWriteTest, AWriteTheDiskRefusesHalfwayKeepsTheOldFileAndLeavesNoTemporaryFile)
{
    // One writer under test: the file it is expected to replace and a call that reports whether it
    // succeeded. The call runs twice, so it must not depend on state from its first run.
    struct Case
    {
        const char* writer;
        fs::path file;
        std::function<bool()> write;
        bool canSucceed; // a channel-names preset is never written by the panel
    };
    // Fetched while the system's file system is in place, before a case runs.
    const fs::path settingsFile = mixerSettingsFile();
    // The file named in a case and the one its call writes have to be the same, or the checks
    // would look at a file nobody touched.
    const Case cases[] = {
        {"scene preset", documents / "Show.scene",
         [&]
         { return storePreset("", KVPresetMediator::kName, KVPresetType::kScene, documents / "Show.scene"); },
         true},
        {"aux mix preset", documents / "mix.auxmix",
         [&] {
             return storePreset("aux/ch3", KVAuxPresetTarget::kName, KVPresetType::kAuxMix,
                                documents / "mix.auxmix");
         },
         true},
        {"channel names preset", documents / "names.chnames",
         [&]
         {
             return storePreset("", KVChannelNamesPresetTarget::kName, KVPresetType::kChannelNames,
                                documents / "names.chnames");
         },
         false},
        {"panel settings", settingsFile, [&] { return saveMixerSettings(); }, true},
        {"user settings", documents / "User.settings",
         [&]
         {
             XmlSettings settings(String("User"), 1);
             settings.getSectionAttributes(String("Window")).setInt("width", 800);
             return settings.saveFile(fileUrl(documents / "User.settings"));
         },
         true},
        {"storable object", documents / "object.xml",
         [&] { return makeShared<StorableObject>()->saveToFile(fileUrl(documents / "object.xml")); }, true},
        {"export", documents / "export.txt",
         [&]
         { return makeShared<TextExport>()->exportToUrl(fileUrl(documents / "export.txt"), 0) == kResultOk; },
         true},
        {"shortcut listing", documents / "shortcuts.txt",
         [&]
         {
             // A new model for each call; a null one makes the call report failure, which the
             // second run would show.
             SharedPtr<IKeyBindingModel> model = keyBindings();
             return model && ShortcutListing::write(fileUrl(documents / "shortcuts.txt"), *model);
         },
         true},
        {"key bindings", documents / "keys.xml",
         [&]
         {
             SharedPtr<IKeyBindingModel> model = keyBindings();
             return model && model->saveMapping(NativeUrl(fileUrl(documents / "keys.xml"))) == kResultOk;
         },
         true},
    };
    // Fewer bytes than the documents written here need, so a writer gets partway into its output
    // before it is refused.
    constexpr int64 kBytesTheDiskTakes = 8;
    // Text that none of the writers produces, so any difference from it later means the file was
    // replaced.
    const std::string old = "The file as the user kept it: a first line,\nand a second one.\n";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.writer);
        // The panel's settings file lies outside the documents folder, and its folder may not
        // exist yet.
        fs::create_directories(c.file.parent_path());
        // The unnamed stream closes at the end of the statement, so the old text is complete
        // before the writer starts.
        std::ofstream(c.file, std::ios::binary) << old;
        // Listed with the old file already there, so an unchanged listing rules out both a missing
        // file and an extra one.
        const std::vector<std::string> before = namesIn(c.file.parent_path());
        {
            // Wraps the file system in use at this point, so it has to be made before the next
            // line installs it. On leaving the block the installation is undone first and the
            // wrapper destroyed after it.
            FullDiskFileSystem full(GetFileSystem(), kBytesTheDiskTakes);
            InstalledFileSystem installed(full);
            // The channel names case fails here as well, though for it the disk is not the reason.
            EXPECT_FALSE(c.write());
        }
        // Checked with the system's file system back in place, so the reading does not go through
        // the wrapper.
        EXPECT_EQ(readFile(c.file), old);
        EXPECT_EQ(namesIn(c.file.parent_path()), before) << "no temporary file is left";

        // The same writer on the system's file system replaces the file.
        EXPECT_EQ(c.write(), c.canSucceed);
        // Ties the reported result to the file: a writer that reports success must have changed
        // it, and the channel names case must leave the old text even with room on the disk.
        EXPECT_EQ(readFile(c.file) != old, c.canSucceed);
        // Replacing keeps the name and adds nothing beside it, so the listing is the same after a
        // successful write too.
        EXPECT_EQ(namesIn(c.file.parent_path()), before);
    }
}
