// Colours to and from text (igraphicshelper.h). Stateless; any thread.
#pragma once

#include "platform/zykgui/igraphicshelper.h"

namespace Zyk
{

class GraphicsHelper final : public IGraphicsHelper
{
public:
    // Never destroyed: modules may still ask it while the process ends.
    static GraphicsHelper& instance();

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    int32 retain() override { return 1; }
    int32 release() override { return 1; }

    bool colorToCString(uint32 color, char* buffer, int32 size) override;
    bool colorFromCString(uint32& color, const char* text) override;
};

} // namespace Zyk
