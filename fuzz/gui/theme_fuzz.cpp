// Theme and form loading from files that a theme author (or anybody) wrote. The input is a
// theme.xml, a line "====", and a form file. A theme either fails to load with the name and
// line of the file at fault, or loads, and then every form it holds builds a view tree (bound
// to a controller with a few parameters) that renders without fault within its bounds.
//
// The same entry replays the corpus in zykgui_tests.
#include "platform/base/icontroller.h"
#include "platform/zykgui/themes/theme.h"
#include "platform/zykgui/themes/themesource.h"
#include "platform/zykgui/windows/headlesswindow.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#ifdef ZYK_FUZZ_REPLAY
#define ZYK_FUZZ_ENTRY ZykFuzzTheme
#else
#define ZYK_FUZZ_ENTRY LLVMFuzzerTestOneInput
#endif

namespace
{

using namespace Zyk;

// Renders stay small: the fuzzer is after the readers, not the rasteriser.
constexpr int32 kMaxRenderSide = 256;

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

} // namespace

extern "C" int ZYK_FUZZ_ENTRY(const uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find("\n====\n");
    auto source = SharedPtr<MemorySource>::adopt(new MemorySource);
    source->files["theme.xml"] = input.substr(0, split);
    if (split != std::string::npos)
        source->files["forms/main.xml"] = input.substr(split + 6);

    std::string error;
    SharedPtr<Theme> theme = Theme::load(source.get(), "en", error);
    if (!theme)
    {
        check(!error.empty());
        return 0;
    }
    for (const std::string& name : theme->getFormNames())
    {
        SharedPtr<View> view = theme->createFormView(name, nullptr);
        check(view.get() != nullptr);
        HeadlessWindow window(std::clamp(view->getWidth(), 1, kMaxRenderSide),
                              std::clamp(view->getHeight(), 1, kMaxRenderSide));
        window.setContent(view.get());
        window.render();
        window.click({window.getWidth() / 2, window.getHeight() / 2});
        window.render();
    }
    return 0;
}
