#include "platform/zykgui/gtk/gtkloop.h"

#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"

#include <glib.h>

namespace Zyk::GtkLoop
{

namespace
{

// Without a wake-up descriptor GLib looks for posted work this often.
constexpr int kFallbackPollMilliseconds = 10;

struct LoopSource
{
    GSource base;
    gpointer tag; // the wake-up descriptor's poll record, null without one
};

GSource* attachedSource = nullptr;

gboolean prepare(GSource* source, gint* timeout)
{
    int due = GetMainLoop().getTimeUntilDue();
    if (!reinterpret_cast<LoopSource*>(source)->tag && (due < 0 || due > kFallbackPollMilliseconds))
        due = kFallbackPollMilliseconds;
    *timeout = due;
    return due == 0;
}

gboolean check(GSource* source)
{
    auto* loop = reinterpret_cast<LoopSource*>(source);
    if (loop->tag && (g_source_query_unix_fd(source, loop->tag) & G_IO_IN))
        return TRUE;
    return GetMainLoop().getTimeUntilDue() == 0;
}

gboolean dispatch(GSource*, GSourceFunc, gpointer)
{
    // pump clears the wake-up descriptor and delivers everything due.
    GetMainLoop().pump(0);
    return G_SOURCE_CONTINUE;
}

GSourceFuncs sourceFuncs = {prepare, check, dispatch, nullptr, nullptr, nullptr};

} // namespace

void attach()
{
    if (attachedSource)
        return;
    IMainLoop& loop = GetMainLoop();
    loop.setMainThread();
    GSource* source = g_source_new(&sourceFuncs, sizeof(LoopSource));
    g_source_set_name(source, "Zyk main loop");
    auto* loopSource = reinterpret_cast<LoopSource*>(source);
    loopSource->tag = nullptr;
    if (int handle = loop.getWakeUpHandle(); handle >= 0)
        loopSource->tag = g_source_add_unix_fd(source, handle, G_IO_IN);
    // A modal dialog runs a nested loop from inside a delivered message; posts and ticks must
    // go on meanwhile.
    g_source_set_can_recurse(source, TRUE);
    g_source_attach(source, nullptr);
    attachedSource = source;
}

void detach()
{
    if (!attachedSource)
        return;
    g_source_destroy(attachedSource);
    g_source_unref(attachedSource);
    attachedSource = nullptr;
}

bool isAttached()
{
    return attachedSource != nullptr;
}

} // namespace Zyk::GtkLoop
