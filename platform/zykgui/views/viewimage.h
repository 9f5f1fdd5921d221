// A picture of a part of a view as the view draws it at the moment it is drawn: what a drag
// shows of its source (a list's row, a control). Holds the view while it lives. Main thread
// only.
#pragma once

#include "platform/base/refcounted.h"
#include "platform/base/sharedptr.h"
#include "platform/zykgui/views/isprite.h"
#include "platform/zykgui/views/view.h"

namespace Zyk
{

class ZYKGUI_API ViewImage final : public RefCounted<IDrawable>
{
public:
    // part is in the view's coordinates; the picture's (0,0) is its top left corner.
    ViewImage(View* view, const Rect& part);

    // IDrawable
    void draw(Graphics& graphics, const Rect& update) override;
    float getOpacity() const override { return kOpacity; }

private:
    // Shown a little transparent, so that what lies under the pointer stays in sight.
    static constexpr float kOpacity = 0.8f;
    SharedPtr<View> view;
    Rect part;
};

} // namespace Zyk
