// The process's file icons across the framework's shutdown: the kernel releases them, and a use
// after that gets new ones instead of reaching the released ones. A program of its own, as it
// ends the module's kernel.
#include "framework/browser/files/fileicons.h"
#include "framework/components/runtimeenvironment.h"
#include "framework/core/objects/kernel.h"
#include "platform/zykgui/themes/itheme.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"

#include <gtest/gtest.h>

using namespace Zyk;

TEST(FileIconsInstance, AUseAfterTheKernelReleasedTheIconsMakesNewOnes)
{
    GetMainLoop().setMainThread();
    RuntimeEnvironment& root = RuntimeEnvironment::instance();
    ASSERT_TRUE(root.loadTheme(Url(
        String::fromUTF8((std::string("file://") + ZYK_FRAMEWORK_THEME_DIR + "/").c_str()), Url::kFolder)));
    Url take;
    take.fromUtf8Path("/tmp/Take 1.wav", IUrl::kFile);
    IUnknown* audio = root.getTheme()->getImage("FileIcon:WAV");
    ASSERT_NE(audio, nullptr);

    auto before = SharedPtr<IUnknown>::adopt(FileIcons::instance().getUrlIcon(take, 0));
    EXPECT_EQ(before.get(), audio);
    Kernel::instance().terminate();
    // Released with the kernel: what answers now was made after it.
    auto after = SharedPtr<IUnknown>::adopt(FileIcons::instance().getUrlIcon(take, 0));
    EXPECT_EQ(after.get(), audio);
    Kernel::instance().terminate();
}
