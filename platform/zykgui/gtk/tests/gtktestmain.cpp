// The GTK tests' entry: GTK starts once, on the display the Xvfb wrapper opened. Without a
// display the program skips (exit code 77) on a developer's machine, but fails under CI or
// scripts/test.sh, which must never pass by skipping.
#include "platform/zykgui/gtk/gtkbackend.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace
{

bool isSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // What the CTest entries set, for a run by hand: X11 only, no accessibility bus, no
    // desktop settings, core input events (those GDK's test functions send).
    setenv("GDK_BACKEND", "x11", 0);
    setenv("GDK_CORE_DEVICE_EVENTS", "1", 0);
    setenv("NO_AT_BRIDGE", "1", 0);
    setenv("GSETTINGS_BACKEND", "memory", 0);
    if (!Zyk::GtkBackend::start(argc, argv))
    {
        if (isSet("CI") || isSet("ZYK_REQUIRE_XVFB"))
        {
            std::fprintf(stderr, "GTK cannot open a display: the GTK tests must run here\n");
            return 1;
        }
        std::printf("GTK cannot open a display: skipping the GTK tests\n");
        return 77;
    }
    // A GTK or GLib call on the wrong object or in the wrong state stops the test program.
    g_log_set_always_fatal(GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_FATAL_MASK));
    return RUN_ALL_TESTS();
}
