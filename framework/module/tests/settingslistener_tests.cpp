/*
 * Checks that a settings listener is called at both ends of its registration: adding it loads its
 * value, removing it writes the value back.
 */
#include "framework/core/settings/settings.h"
#include "framework/module/settingslistener.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zyk;

namespace
{

// Keeps one number in the section "Panel".
class PanelState final : public SettingsListener
{
public:
    int32 width = 0;
    std::vector<std::string> calls;

    void restore(Settings& settings) override
    {
        calls.push_back("restore");
        Variant value;
        // A missing attribute sets the width to 0; it doesn't keep the value from before.
        width =
            settings.getSectionAttributes(String("Panel")).getAttribute(value, "width") ? value.asInt() : 0;
    }
    void flush(Settings& settings) override
    {
        calls.push_back("flush");
        settings.getSectionAttributes(String("Panel")).setAttribute("width", Variant(width), 0);
    }
};

} // namespace

TEST(SettingsListener, RestoresWhenRegisteredAndFlushesWhenRemoved)
{
    auto settings = SharedPtr<Settings>::adopt(new Settings(String("test")));
    // Stored before the listener is added, because addListener calls restore at once.
    settings->getSectionAttributes(String("Panel")).setAttribute("width", Variant(640), 0);
    auto state = SharedPtr<PanelState>::adopt(new PanelState);

    UnknownPtr<ISettingsListener> listener(static_cast<ISubject*>(state.get()));
    ASSERT_TRUE(listener);
    settings->addListener(listener.get());
    EXPECT_EQ(state->width, 640);

    // Changes only the member; the settings hold 640 until the removal flushes 800 into them.
    state->width = 800;
    settings->removeListener(listener.get());
    Variant stored;
    ASSERT_TRUE(settings->getSectionAttributes(String("Panel")).getAttribute(stored, "width"));
    EXPECT_EQ(stored.asInt(), 800);
    // One call each: neither adding nor removing does both.
    EXPECT_EQ(state->calls, (std::vector<std::string>{"restore", "flush"}));
}
