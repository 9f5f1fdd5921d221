// The preset system's start-up in a program of its own, so that nothing has asked for the preset
// manager before the kernel starts: whatever the object table holds was published by the
// start-up itself, for plug-ins that look the manager up before this module uses it.
#include "framework/components/runtimeenvironment.h"
#include "framework/core/objects/kernel.h"
#include "framework/module/presets/presetmanager.h"
#include "framework/module/presets/presetsystem.h"
#include "platform/zyksystem/iobjecttable.h"
#include "platform/zyksystem/zyksystem.h"

#include <gtest/gtest.h>

using namespace Zyk;

TEST(PresetStartUp, TheManagerAndTheRegistryArePublishedBeforeAnybodyAsksForThem)
{
    ASSERT_TRUE(PresetSystem::isMainModule()) << "a test program is its own main module";
    ASSERT_TRUE(Kernel::instance().isStarted() || Kernel::instance().initialize());

    UnknownPtr<IPresetManager> published(GetObjectTable().getObjectByName(PresetManager::kObjectName));
    ASSERT_TRUE(published);
    EXPECT_EQ(GetObjectTable().getObjectByID(IPresetManager::iid),
              GetObjectTable().getObjectByName(PresetManager::kObjectName));
    EXPECT_NE(GetObjectTable().getObjectByName(PresetSystem::kRegistryObjectName), nullptr);

    // The published manager is the module's own, under the module's root, and asking for it
    // makes no second one.
    EXPECT_EQ(published.get(), &getPresetManager());
    IObjectNode* node = RuntimeEnvironment::instance().findChild(String(PresetManager::kObjectName));
    UnknownPtr<IPresetManager> child(node);
    EXPECT_EQ(child.get(), published.get());
}
