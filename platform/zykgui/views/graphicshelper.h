// Colours to and from text (igraphicshelper.h). Stateless; any thread.
#pragma once

#include "platform/base/refcounted.h"
#include "platform/zykgui/views/igraphicshelper.h"

namespace Zyk
{

class GraphicsHelper final : public Uncounted<IGraphicsHelper>
{
public:
    // Never destroyed: modules may still ask it while the process ends.
    static GraphicsHelper& instance();

    bool colorToCString(uint32 color, char* buffer, int32 size) override;
    bool colorFromCString(uint32& color, const char* text) override;
};

} // namespace Zyk
