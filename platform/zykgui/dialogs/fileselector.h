// The file selector in its headless form (kFileSelectorClassID, ifileselector.h). Nobody picks
// a file, so each run takes the next path queued with QueueHeadlessFileSelection (none queued,
// or an empty one: the user canceled) and is recorded in the selector's script: the kind is the
// mode, the text the title, the proposed name and the offered extensions, separated by "|"
// ("Export|Consolo|xml"), then the initial folder when one was set ("Export|Consolo|xml|/home"). A desktop
// back end registers its own form under the same class. Main thread only.
#pragma once

#include "platform/base/export.h"
#include "platform/zyksystem/iscriptedservice.h"

namespace Zyk
{

// Its reset also forgets the queued paths.
ZYKGUI_API IScriptedService& GetHeadlessFileSelectorScript();
// An absolute native path (UTF-8), or null or "" for a canceled run.
ZYKGUI_API void QueueHeadlessFileSelection(const char* path);

} // namespace Zyk
