// A theme's strings files and images, as anybody may write them. The low bit of the first byte
// chooses: 0, the rest is strings/en.xml; 1, the rest is a PNG that theme.xml names (its next
// bit also offers it as the double-resolution file). A strings file either fails the load with
// its file and line, or loads, and then every key it holds translates and expands within
// bounds. An image either loads with a size within the PNG limits, or is refused with a warning
// naming it; a form that shows it renders either way.
//
// The same entry replays the corpus in zykgui_tests.
#include "platform/zykgui/themes/theme.h"
#include "platform/zykgui/themes/themesource.h"
#include "platform/zykgui/views/graphics.h"
#include "platform/zykgui/windows/headlesswindow.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#ifdef ZYK_FUZZ_REPLAY
#define ZYK_FUZZ_ENTRY ZykFuzzThemeAssets
#else
#define ZYK_FUZZ_ENTRY LLVMFuzzerTestOneInput
#endif

namespace
{

using namespace Zyk;

constexpr const char* kStringsFile = "strings/en.xml";
constexpr const char* kImageFile = "images/i.png";
constexpr const char* kDoubleImageFile = "images/i@2x.png";
constexpr const char* kImageTheme =
    "<Theme name=\"f\"><Images><Image name=\"i\" file=\"images/i.png\"/></Images></Theme>";
constexpr const char* kImageForm = "<Forms><Form name=\"m\" size=\"40,40\"><Image rect=\"0,0,40,40\" "
                                   "image=\"i\"/><Label rect=\"0,0,40,12\" title=\"$A\"/></Form></Forms>";
constexpr int32 kRenderSide = 40;
constexpr size_t kMaxKeys = 64;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

class MemorySource final : public ThemeSource
{
public:
    std::map<std::string, std::string> files;

    bool readFile(const std::string& path, std::vector<uint8>& bytes) override
    {
        auto found = files.find(path);
        if (!isConfinedPath(path) || found == files.end())
            return false;
        bytes.assign(found->second.begin(), found->second.end());
        return true;
    }
    bool fileExists(const std::string& path) override { return isConfinedPath(path) && files.count(path); }
    std::vector<std::string> listFiles(const std::string& folder) override
    {
        std::vector<std::string> names;
        for (const auto& [path, content] : files)
            if (path.rfind(folder + "/", 0) == 0)
                names.push_back(path.substr(folder.size() + 1));
        return names;
    }
    std::string describe() const override { return "memory"; }
};

void checkStrings(const std::string& file)
{
    auto source = SharedPtr<MemorySource>::adopt(new MemorySource);
    source->files["theme.xml"] = "<Theme name=\"f\"/>";
    source->files[kStringsFile] = file;
    std::string error;
    SharedPtr<Theme> theme = Theme::load(source.get(), "en", error);
    if (!theme)
    {
        check(error.rfind(std::string("memory/") + kStringsFile + ":", 0) == 0);
        return;
    }
    // The keys the file seems to hold (a plain scan: the reader's own tree is the library's).
    std::vector<std::string> keys;
    for (size_t at = file.find("key=\""); at != std::string::npos && keys.size() < kMaxKeys;
         at = file.find("key=\"", at + 1))
    {
        const size_t begin = at + 5;
        const size_t end = file.find('"', begin);
        if (end == std::string::npos)
            break;
        keys.push_back(file.substr(begin, end - begin));
    }
    size_t longest = 0;
    for (const std::string& key : keys)
        if (const std::string* text = theme->translate(key))
            longest = std::max(longest, text->size());
    for (const std::string& key : keys)
    {
        const std::string variable = "$" + key;
        const std::string expanded = theme->expand(variable + " " + variable);
        // One pass: a translation is not expanded again.
        check(expanded.size() <= 2 * (longest + variable.size()) + 1);
    }
    check(theme->expand("no variables here") == "no variables here");
}

void checkImage(const std::string& png, bool doubled)
{
    auto source = SharedPtr<MemorySource>::adopt(new MemorySource);
    source->files["theme.xml"] = kImageTheme;
    source->files["forms/main.xml"] = kImageForm;
    source->files[kImageFile] = png;
    if (doubled)
        source->files[kDoubleImageFile] = png;
    std::string error;
    SharedPtr<Theme> theme = Theme::load(source.get(), "en", error);
    check(theme != nullptr);
    for (float scale : {1.f, 2.f})
    {
        SharedPtr<Image> image = theme->getTables().getImage("i", scale);
        if (!image)
        {
            check(!theme->getWarnings().empty());
            check(theme->getWarnings().back().find(kImageFile) != std::string::npos ||
                  theme->getWarnings().back().find(kDoubleImageFile) != std::string::npos);
            continue;
        }
        check(image->getPixelWidth() > 0 && image->getPixelWidth() <= Image::kPngMaxSidePixels);
        check(image->getPixelHeight() > 0 && image->getPixelHeight() <= Image::kPngMaxSidePixels);
    }
    SharedPtr<View> view = theme->createFormView("m", nullptr);
    check(view.get() != nullptr);
    HeadlessWindow window(kRenderSide, kRenderSide);
    window.setContent(view.get());
    window.render();
}

} // namespace

extern "C" int ZYK_FUZZ_ENTRY(const uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    if ((data[0] & 1) == 0)
        checkStrings(rest);
    else
        checkImage(rest, (data[0] & 2) != 0);
    return 0;
}
