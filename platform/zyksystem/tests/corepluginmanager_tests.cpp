// The plug-in manager's "Core" kind: modules that offer their classes through a class-info
// bundle are scanned, their classes of a known category listed and created as holders of the
// class record; a bundle without classes, a list that ends before its count and a class of
// another category are refused with their reasons; the ownership check is that of "Native".
#include "platform/base/coreclassinfo.h"
#include "platform/zyksystem/iclassfactory.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/zyksystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace Zyk;
namespace fs = std::filesystem;

namespace
{

// {5C0B7E21-4A6D-4F3B-8E19-2D7C6A0F9B34}
constexpr UIDBytes kFamilyClass{0x5C0B7E21, 0x4A6D, 0x4F3B, 0x8E, 0x19, 0x2D, 0x7C, 0x6A, 0x0F, 0x9B, 0x34};

std::vector<std::string> refusals()
{
    std::vector<std::string> all;
    for (int32 i = 0; i < GetPlugInManager().countRefusals(); i++)
    {
        char buffer[1024] = {};
        GetPlugInManager().getRefusal(i, buffer, sizeof(buffer));
        all.push_back(buffer);
    }
    return all;
}

class CorePlugInTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/zyk-core-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
        GetPlugInManager().clearRefusals();
        layerClasses = GetPlugInManager().countClasses();
    }
    void TearDown() override
    {
        GetPlugInManager().unloadAll();
        GetPlugInManager().clearRefusals();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    std::string place(const char* source, const char* name, mode_t mode = 0755)
    {
        std::string target = folder + "/" + name;
        fs::copy_file(source, target, fs::copy_options::overwrite_existing);
        ::chmod(target.c_str(), mode);
        return target;
    }

    std::string folder;
    int32 layerClasses = 0;
};

TEST_F(CorePlugInTest, ClassesOfAKnownCategoryAreListedAndCreatedAsHoldersOfTheirRecord)
{
    IPlugInManager& manager = GetPlugInManager();
    const std::string path = place(ZYK_CORE_MODULE_PATH, "family.so");
    ASSERT_EQ(manager.scanFolder(folder.c_str(), "Core"), 1);
    ASSERT_EQ(manager.countClasses(), layerClasses + 1);
    ClassDesc description;
    ASSERT_TRUE(manager.findClassDescription(description, kFamilyClass));
    EXPECT_EQ(description.category.toUtf8(), "HardwareDeviceFamilyManager");
    EXPECT_EQ(description.name.toUtf8(), "Test Family");
    EXPECT_EQ(description.description.toUtf8(), "a test family");

    // The class of another category and the list that ends before its count are refused.
    EXPECT_EQ(refusals(),
              (std::vector<std::string>{
                  path + ": class 1 skipped: category \"SomethingElse\" is none the program asks for",
                  path + ": class 2 skipped: the bundle's class list ends before its count"}));

    void* object = nullptr;
    ASSERT_EQ(manager.createInstance(kFamilyClass, IClassInfoHolder::iid, &object), kResultOk);
    auto* holder = static_cast<IClassInfoHolder*>(object);
    const Core::Plugins::ClassInfo* info = holder->getClassInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->name, "Test Family");
    EXPECT_NE(info->create(FourCC("Dfmg")), nullptr);
    EXPECT_EQ(info->create(FourCC("Xxxx")), nullptr);
    EXPECT_EQ(manager.releaseInstance(holder), kResultOk);

    // Scanned again, the module is not loaded twice.
    EXPECT_EQ(manager.scanFolder(folder.c_str(), "Core"), 0);
}

TEST_F(CorePlugInTest, ABundleWithoutClassesAndAForeignWritableModuleAreRefused)
{
    IPlugInManager& manager = GetPlugInManager();
    const std::string empty = place(ZYK_CORE_MODULE_EMPTY_PATH, "empty.so");
    const std::string writable = place(ZYK_CORE_MODULE_PATH, "writable.so", 0775);
    EXPECT_EQ(manager.scanFolder(folder.c_str(), "Core"), 0);
    EXPECT_EQ(manager.countClasses(), layerClasses);
    EXPECT_EQ(refusals(), (std::vector<std::string>{empty + ": its class-info bundle lists no class",
                                                    writable + ": writable by group or others"}));
    EXPECT_EQ(manager.scanFolder(folder.c_str(), "Script"), -1);
}

} // namespace
