/*
 * Turns the theme's height list into one stepped parameter and keeps a single published object for
 * it. The share function hands out the live instance through a module-wide plain pointer, or
 * reads, filters and sorts the theme's items and builds a new instance. The constructor sets that
 * pointer only when registration succeeds, and the destructor clears it, so a later share starts
 * again from the theme.
 */
#include "Plugins/korviapanel/mixer/kvworkspaceparams.h"

#include "framework/components/runtimeenvironment.h"
#include "platform/zykgui/themes/theme.h"
#include "platform/zyksystem/iobjecttable.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace Vantorin::Quillon
{

using namespace Zyk;

ZYK_DEFINE_CLASS_ABSTRACT_HIDDEN(KVWorkspaceParams, Component)

namespace
{

// The one published instance; it clears this as it goes.
KVWorkspaceParams* shared = nullptr;

// A positive whole number as the theme writes it; 0 for anything else.
int32 pixelsOf(const std::string& text)
{
    int32 value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fill the whole text: "600" gives 600, while "600px" stops early and gives 0,
    // as do "-5" and a number too large for int32.
    return error == std::errc() && end == text.data() + text.size() && value > 0 ? value : 0;
}

} // namespace

SharedPtr<KVWorkspaceParams> KVWorkspaceParams::share()
{
    if (shared)
        return SharedPtr<KVWorkspaceParams>(shared);
    ITheme* theme = RuntimeEnvironment::instance().getTheme();
    // The theme library's resources are all of its one resource class.
    auto* resource = theme ? static_cast<ThemeResource*>(theme->getResource(kHeightsResource)) : nullptr;
    if (!resource)
        return nullptr;
    std::vector<int32> heights;
    for (const ThemeResource::Item& item : resource->items)
    {
        auto value = item.attributes.find("value");
        if (item.kind == "Height" && value != item.attributes.end())
            if (const int32 pixels = pixelsOf(value->second); pixels > 0)
                heights.push_back(pixels);
    }
    if (heights.empty())
        return nullptr;
    // The parameter's value is an index into this list and the lowest and highest getters read its
    // ends, so both depend on the order.
    std::sort(heights.begin(), heights.end());
    auto found = resource->attributes.find("default");
    // The default is a step, not a height in pixels; a missing or unreadable one becomes step 0,
    // the lowest height.
    const int32 defaultStep = found != resource->attributes.end() ? pixelsOf(found->second) : 0;
    auto made = makeShared<KVWorkspaceParams>(std::move(heights), defaultStep);
    // Another object in its place keeps it unpublished, and so of no use.
    return made->published ? made : nullptr;
}

KVWorkspaceParams::KVWorkspaceParams(std::vector<int32> stepHeights, int32 defaultStep)
    : Component(String("CustomParams")), heights(std::move(stepHeights))
{
    // The list must not be empty, or the clamp's upper bound would be -1; share returns before
    // that. With three heights, a default of 7 becomes step 2.
    const int32 last = int32(heights.size()) - 1;
    windowHeight = getParams().addInteger(0, last, kWindowHeightParam, kWindowHeightTag);
    if (windowHeight)
        windowHeight->setValue(Variant(std::clamp(defaultStep, int32(0), last)), false);
    published =
        GetObjectTable().registerObject(static_cast<IObject*>(this), UIDBytes{}, kObjectName, 0) == kResultOk;
    if (published)
        shared = this;
}

KVWorkspaceParams::~KVWorkspaceParams()
{
    if (published)
        GetObjectTable().unregisterObject(static_cast<IObject*>(this));
    if (shared == this)
        shared = nullptr;
}

int32 KVWorkspaceParams::getWindowPixels() const
{
    Variant step;
    if (windowHeight)
        windowHeight->getValue(step);
    // The clamp keeps a step outside the list from making at() throw.
    return heights.at(std::size_t(std::clamp(step.asInt(), int32(0), int32(heights.size()) - 1)));
}

} // namespace Vantorin::Quillon
