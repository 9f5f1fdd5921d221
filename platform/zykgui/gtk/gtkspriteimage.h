// The drag image on the desktop (kSpriteImageClassID): a small popup window that draws the
// sprite's content (what the framework's sprite builder composed) and follows the pointer as
// the drag handler moves it, placed relative to the view where the drag started. The content
// draws at its own opacity where the desktop composites windows. Main thread only.
#pragma once

#include "platform/base/refcounted.h"
#include "platform/base/sharedptr.h"
#include "platform/zykgui/views/idraghandler.h"
#include "platform/zykgui/views/isprite.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _cairo cairo_t;

namespace Zyk
{

class GtkSpriteImage final : public RefCounted<ISpriteImage, IDragSprite>
{
public:
    GtkSpriteImage();
    ~GtkSpriteImage() override;

    // The popup window (tests read its place and pixels).
    GtkWidget* getWidget() const { return popup; }

    // ISpriteImage
    tresult setup(IView* view, const Rect& size, IDrawable* content, int32 flags) override;
    IDrawable* getContent() const override { return content.get(); }
    Rect getSize() const override { return size; }
    void redraw(int32 flags) override;
    void resize(const Rect& size, int32 flags) override;

    // IDragSprite: where is in the coordinates of the view the drag started in.
    void moveTo(Point where, bool update) override;
    void show(bool update) override;
    void hide(bool update) override;

private:
    GtkWidget* popup = nullptr;
    GtkWidget* area = nullptr;
    IView* view = nullptr; // not retained: the drag's source view outlives its drag image
    SharedPtr<IDrawable> content;
    Rect size;

    static int onDraw(GtkWidget* widget, cairo_t* context, void* data);
};

IUnknown* createGtkSpriteImage();

} // namespace Zyk
