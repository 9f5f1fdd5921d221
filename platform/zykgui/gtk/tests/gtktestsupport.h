// What the GTK back end's tests share: GLib's loop run until it is idle, the screenshot folder,
// and the GUI tests' helpers (test fonts, heap messages, parameters).
#pragma once

#include "platform/zykgui/tests/guitestsupport.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <string>

namespace GtkTest
{

using namespace GuiTest;

// Runs GLib's default context without blocking until nothing is pending (events, redraws,
// the main loop's due work). Never waits for timers; answers the iterations run.
inline int flushEvents(int limit = 1000)
{
    int count = 0;
    while (count < limit && g_main_context_pending(nullptr))
    {
        g_main_context_iteration(nullptr, FALSE);
        ++count;
    }
    return count;
}

// Where tests keep their screenshots (inside the build folder); created on first use.
inline std::string screenshotPath(const std::string& name)
{
    std::filesystem::create_directories(ZYK_GTK_SCREENSHOT_DIR);
    return std::string(ZYK_GTK_SCREENSHOT_DIR) + "/" + name;
}

} // namespace GtkTest
