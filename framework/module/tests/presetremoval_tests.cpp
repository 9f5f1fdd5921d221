// The preset manager's removal goes through the desktop's trash: with the GIO form a removed
// preset lies in the freedesktop trash (files/ and info/<name>.trashinfo) and the manager says
// it is gone; with the plain form, which has no trash, the manager refuses and the file stays.
#include "framework/core/messaging/atomobserver.h"
#include "framework/core/messaging/message.h"
#include "framework/module/presets/presetmanager.h"
#include "framework/module/tests/presetfoldersupport.h"
#include "platform/base/refcounted.h"
#include "platform/zyksystem/gio/giodesktopfiles.h"
#include "platform/zyksystem/gio/tests/temporaryhome.h"
#include "platform/zyksystem/idesktopfiles.h"

#include <string>
#include <vector>

using namespace Zyk;
using namespace PresetTest;

namespace
{

// The manager's messages on its atom.
class ManagerSignals final : public RefCounted<IObserver>
{
public:
    std::vector<std::string> received;

    ManagerSignals()
    {
        atom.setObserver(this);
        atom.enable(true);
    }
    ~ManagerSignals() { atom.enable(false); }

    void notify(ISubject*, IMessage& message) override { received.emplace_back(message.getID().str()); }

private:
    AtomObserver atom{PresetManager::kSignalAtom};
};

class PresetRemovalTest : public PresetFolderTest
{
protected:
    // GLib reads HOME and XDG_DATA_HOME once: the temporary home is made before its first use,
    // and the preset folders lie below it (PresetFolderTest reads HOME), on the trash's volume.
    static void SetUpTestSuite()
    {
        theHome();
        UseGioDesktopFileServices();
    }
    static void TearDownTestSuite() { SetDesktopFileServices(nullptr); }
    void SetUp() override
    {
        ASSERT_TRUE(home->isValid());
        fs::remove_all(home->trash()); // each test sees only what it threw away
        PresetFolderTest::SetUp();
    }
    void TearDown() override
    {
        UseGioDesktopFileServices();
        PresetFolderTest::TearDown();
    }

    SharedPtr<IPreset> stored(const char* name)
    {
        const fs::path path = presets / name;
        writePreset(path);
        auto preset =
            SharedPtr<IPreset>::adopt(PresetPackageHandler::instance().openPreset(urlOf(path), nullptr));
        EXPECT_TRUE(preset) << path;
        return preset;
    }

    // One for the process: GLib keeps the folders it read first, also when the tests repeat.
    static TemporaryHome& theHome()
    {
        static TemporaryHome made;
        return made;
    }
    TemporaryHome* const home = &theHome();
};

} // namespace

TEST_F(PresetRemovalTest, ARemovedPresetLiesInTheTrashWithItsTrashInfo)
{
    SharedPtr<IPreset> preset = stored("Warm Pad.preset");
    ASSERT_TRUE(preset);
    ManagerSignals signals;
    auto manager = makeShared<PresetManager>(*store, getRegistry());
    ASSERT_TRUE(manager->removePreset(*preset));

    EXPECT_FALSE(fs::exists(presets / "Warm Pad.preset"));
    EXPECT_TRUE(fs::is_regular_file(home->trash() / "files" / "Warm Pad.preset"));
    const std::string info = TemporaryHome::readFile(home->trash() / "info" / "Warm Pad.preset.trashinfo");
    std::string escaped = (presets / "Warm Pad.preset").string();
    escaped.replace(escaped.find(' '), 1, "%20");
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + escaped + "\nDeletionDate=", 0), 0u) << info;
    EXPECT_EQ(signals.received, std::vector<std::string>{"PresetRemoved"});
}

TEST_F(PresetRemovalTest, WithoutATrashThePresetIsNotRemovedAndStaysWhereItWas)
{
    SharedPtr<IPreset> preset = stored("Bright.preset");
    ASSERT_TRUE(preset);
    const std::string before = TemporaryHome::readFile(presets / "Bright.preset");
    SetDesktopFileServices(nullptr); // the plain form: no trash
    ManagerSignals signals;
    auto manager = makeShared<PresetManager>(*store, getRegistry());
    EXPECT_FALSE(manager->removePreset(*preset));

    EXPECT_EQ(TemporaryHome::readFile(presets / "Bright.preset"), before);
    EXPECT_FALSE(fs::exists(home->trash() / "files" / "Bright.preset"));
    EXPECT_TRUE(signals.received.empty()) << "nothing was removed";
}
