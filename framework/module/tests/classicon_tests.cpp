// Class and category icons looked up in the current theme and then the module's own, and the
// presentation of a plug-in class: its image named by a file URL comes through the graphics
// library's image loader, its description through "Class:TextResource". The themes and files
// are written into a temporary folder; the first theme loaded is the current one, so the
// program loads no other.
#include "framework/components/runtimeenvironment.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/files/nativeurl.h"
#include "framework/core/files/url.h"
#include "framework/module/classfactory.h"
#include "framework/module/pluginclass.h"
#include "framework/module/pluginmetainfo.h"
#include "platform/zykgui/themes/itheme.h"
#include "platform/zykgui/themes/ithememanager.h"
#include "platform/zykgui/views/graphics.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyksystem/iclassfactory.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/zyksystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Zyk;
namespace fs = std::filesystem;

namespace
{

// Two themes of small PNG images are written to a temporary folder, and the tests check which
// image object a plug-in class or category gets back from them. SetUpTestSuite loads one theme
// through the theme manager and the other through RuntimeEnvironment, once for the process.
// shellImage and moduleImage then fetch the expected pointers, so the icon tests compare identity
// and not pixels. The last test instead registers two classes with the plug-in manager and reads
// them back through PlugInMetaInfo. The static folder is shared by the tests and also marks the
// setup as done.
void writePng(const fs::path& path, int32 width)
{
    // The height is the same for each image; only the width tells one file from another.
    Bitmap bitmap(width, 2);
    std::vector<uint8> png;
    // ASSERT_TRUE leaves this helper alone: after a failed encode the test counts as failed, but
    // the caller carries on without the file.
    ASSERT_TRUE(bitmap.encodePng(png));
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
}

// A theme folder whose images are named as given, each a PNG of its own.
void writeTheme(const fs::path& folder, const char* themeName, const std::vector<std::string>& images)
{
    // This creates the theme folder along with its images folder. It has to come first, since
    // neither the stream below nor writePng creates folders.
    fs::create_directories(folder / "images");
    std::ofstream xml(folder / "theme.xml");
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Theme name=\"" << themeName << "\">\n  <Images>\n";
    for (size_t i = 0; i < images.size(); ++i)
    {
        // Files are numbered because an image name such as "ClassIcon:Fx:Dyn/Pro:Comp" holds a
        // slash, which a path would read as a folder. Index 0 gives icon0.png, 1 pixel wide, and
        // index 1 gives icon1.png, 2 pixels wide.
        const std::string file = "images/icon" + std::to_string(i) + ".png";
        writePng(folder / file, int32(i) + 1);
        // The name goes into the XML unescaped, so it must hold no quote, ampersand or less-than
        // sign.
        xml << "    <Image name=\"" << images[i] << "\" file=\"" << file << "\"/>\n";
    }
    // The stream closes on return, so theme.xml is complete before the caller loads the folder.
    xml << "  </Images>\n</Theme>\n";
}

Url folderUrl(const fs::path& folder)
{
    Url url;
    url.fromUtf8Path(folder.string().c_str(), IUrl::kFolder);
    return url;
}

class ClassIconTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The themes stay loaded for the whole process (the first one is the current theme): a
        // repeated suite keeps them, and their folder goes when the process ends.
        if (!folder.empty())
            return;
        // mkdtemp replaces the X characters in place, so this must be a writable array; afterwards
        // it holds the real path.
        char pattern[] = "/tmp/zyk-classicons-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
        // atexit takes a plain function pointer, so the lambda captures nothing and reaches folder
        // as a static. It is registered after folder was constructed and therefore runs before
        // folder is destroyed.
        std::atexit(
            []
            {
                // With an error code remove_all reports a failure instead of throwing; an
                // exception leaving an exit handler would terminate the process.
                std::error_code ignored;
                fs::remove_all(folder, ignored);
            });
        // No image name is in both themes, so the pointer a lookup returns also tells which theme
        // answered.
        writeTheme(folder / "shell.theme", "shell", {"ClassIcon:Fx:Dyn/Pro:Comp", "ClassIcon:Fx:Eq"});
        writeTheme(folder / "module.theme", "module", {"ClassIcon:Fx", "ClassIcon:Fx:Dyn"});
        // This has to be checked before the first load: with another theme already current, the
        // shell theme would not become the current one.
        ASSERT_EQ(GetThemeManager().getCurrentTheme(), nullptr);
        ASSERT_EQ(GetThemeManager().loadTheme(nullptr, NativeUrl(folderUrl(folder / "shell.theme")).get(),
                                              "zyk.shell", nullptr),
                  kResultOk);
        RuntimeEnvironment::instance().setApplicationId("zyk.classicontests");
        ASSERT_TRUE(RuntimeEnvironment::instance().loadTheme(folderUrl(folder / "module.theme")));
    }
    static IUnknown* shellImage(const char* name)
    {
        // The theme is found by the id passed to loadTheme, "zyk.shell", and not by the name
        // "shell" in its XML. The result is used unchecked, so the setup must have succeeded.
        return GetThemeManager().getTheme("zyk.shell")->getImage(name);
    }
    static IUnknown* moduleImage(const char* name)
    {
        return RuntimeEnvironment::instance().getTheme()->getImage(name);
    }

    static fs::path folder;
};

fs::path ClassIconTest::folder;

} // namespace

TEST_F(ClassIconTest, AClassAnswersItsOwnIconThenItsSubCategorysThenItsCategorysFromEitherTheme)
{
    // The cases below rest on this: what shellImage returns stands for the current theme.
    ASSERT_EQ(GetThemeManager().getCurrentTheme(), GetThemeManager().getTheme("zyk.shell"));
    struct Case
    {
        const char* category;
        const char* subCategory;
        const char* name;
        // True starts the search at the class's own icon; false starts at the category level even
        // where the class has an icon, as the second case shows.
        bool classSpecific;
        IUnknown* expected;
    };
    // For "Fx", "Eq/Para", "Bell" there is no icon of the class itself, so the part before the
    // slash gives ClassIcon:Fx:Eq, which the shell theme has. For "Fx", "Delay", "Echo" neither
    // the class nor the sub-category has one, and ClassIcon:Fx answers. "Gen" has no image in
    // either theme and ends in null.
    const Case cases[] = {
        {"Fx", "Dyn/Pro", "Comp", true, shellImage("ClassIcon:Fx:Dyn/Pro:Comp")},
        // The category icon takes the sub-category up to its first "/", here in the module's theme.
        {"Fx", "Dyn/Pro", "Comp", false, moduleImage("ClassIcon:Fx:Dyn")},
        {"Fx", "Eq/Para", "Bell", true, shellImage("ClassIcon:Fx:Eq")},
        // Found only in the module's theme.
        {"Fx", "Delay", "Echo", true, moduleImage("ClassIcon:Fx")},
        {"", "", "Comp", false, nullptr},
        {"Gen", "", "Osc", true, nullptr},
    };
    for (const Case& c : cases)
    {
        PlugInClass plugInClass(UIDBytes{}, String(c.name), String(c.category));
        plugInClass.setSubCategory(String(c.subCategory));
        EXPECT_EQ(plugInClass.getIcon(c.classSpecific), c.expected) << c.category << ":" << c.subCategory;
    }
    PlugInClass comp(UIDBytes{}, String("Comp"), String("Fx"));
    comp.setSubCategory(String("Dyn/Pro"));
    EXPECT_EQ(comp.getClassIcon(), shellImage("ClassIcon:Fx:Dyn/Pro:Comp"));
    // A category without any class reaches the same sub-category icon.
    EXPECT_EQ(PlugInCategory(String("Fx"), String("Eq"), String()).getIcon(), shellImage("ClassIcon:Fx:Eq"));
}

TEST_F(ClassIconTest, AssignTakesTheDescriptionButKeepsTheTitle)
{
    ClassDesc description;
    description.classID = UIDBytes{0x11, 0x22, 0x33, 1, 2, 3, 4, 5, 6, 7, 8};
    description.name = String("Comp");
    description.category = String("Fx");
    description.subCategory = String("Dyn/Pro");
    PlugInClass plugInClass;
    // The title is set before assign and differs from the name "Comp", so the check below would
    // notice if assign overwrote it.
    plugInClass.setTitle(String("Compressor"));
    plugInClass.assign(description);
    EXPECT_EQ(plugInClass.getClassID(), UID(description.classID));
    EXPECT_EQ(plugInClass.getName().toUtf8(), "Comp");
    EXPECT_EQ(plugInClass.getSubCategory().toUtf8(), "Dyn/Pro");
    EXPECT_EQ(plugInClass.getTitle().toUtf8(), "Compressor");
    // The lookup works on the assigned fields: category, sub-category and name together give
    // ClassIcon:Fx:Dyn/Pro:Comp.
    EXPECT_EQ(plugInClass.getIcon(true), shellImage("ClassIcon:Fx:Dyn/Pro:Comp"));
}

TEST_F(ClassIconTest, MetaInformationLoadsAnImageNamedByAFileUrlAndTheTextResourceDescription)
{
    writePng(folder / "picture.png", 7);
    std::ofstream(folder / "about.txt", std::ios::binary) << "First line\nSecond line";
    std::ofstream(folder / "broken.png", std::ios::binary) << "no picture";

    constexpr UIDBytes kPictureClassID{0x5A1E0001, 0x1, 0x2, 1, 2, 3, 4, 5, 6, 7, 8};
    constexpr UIDBytes kBrokenClassID{0x5A1E0002, 0x1, 0x2, 1, 2, 3, 4, 5, 6, 7, 8};
    auto* registry = ClassFactory::createRegistry();
    auto addClass = [&](const UIDBytes& classID, const char* name, const char* image)
    {
        auto attributes = SharedPtr<Attributes>::adopt(new Attributes);
        auto picture = makeShared<Url>();
        picture->fromUtf8Path((folder / image).string().c_str(), IUrl::kFile);
        attributes->setAttribute(CString("Class:ImageResource"),
                                 Variant().setObject(static_cast<IUrl*>(picture.get())), IAttributes::kShare);
        // Both classes point to the same text file, so they differ only in their image.
        auto text = makeShared<Url>();
        text->fromUtf8Path((folder / "about.txt").string().c_str(), IUrl::kFile);
        attributes->setAttribute(CString("Class:TextResource"),
                                 Variant().setObject(static_cast<IUrl*>(text.get())), IAttributes::kShare);
        registry->registerClass({0, classID, "ControlPanel", name, "", ""}, nullptr, nullptr,
                                static_cast<IAttributes*>(attributes.get()));
    };
    addClass(kPictureClassID, "Pictured", "picture.png");
    addClass(kBrokenClassID, "Broken", "broken.png");
    ASSERT_EQ(GetPlugInManager().registerFactory(registry), kResultOk);
    // The reference from createRegistry is given up only after the manager has been handed the
    // registry, and the pointer is not used again.
    registry->release();

    PlugInMetaInfo info;
    ASSERT_TRUE(info.load(kPictureClassID));
    UnknownPtr<IImage> image{info.getImage()};
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getWidth(), 7);
    // about.txt has one bare newline and none at its end, yet the description has a carriage
    // return and a newline after both lines: it is not the file's bytes unchanged.
    EXPECT_EQ(info.getDescription().toUtf8(), "First line\r\nSecond line\r\n");

    // A file that is no image gives the description without an image.
    ASSERT_TRUE(info.load(kBrokenClassID));
    // The same info object is loaded a second time, so null here also shows that the first class's
    // picture is not carried over.
    EXPECT_EQ(info.getImage(), nullptr);
    EXPECT_EQ(info.getDescription().toUtf8(), "First line\r\nSecond line\r\n");
}
