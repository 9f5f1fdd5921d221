// Colours to and from text, images from and to streams (igraphicshelper.h). Stateless; any
// thread.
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
    IImage* loadImage(IStream& stream, const char* mimeType) override;
    bool saveImage(IStream& stream, IImage& image, const char* mimeType) override;
};

} // namespace Zyk
