/*
 * Gathers header and item lines into a Sprite made on the first add, then wraps that sprite in an
 * image and lets go of it, so one builder serves drag after drag. A view has to be set first:
 * without one no sprite is made and the add calls drop their text. Font and text colour live in
 * the builder rather than in the sprite and outlast it.
 */
#include "framework/module/gui/spritebuilder.h"

#include "framework/components/gui/draghandler.h"
#include "framework/components/runtimeenvironment.h"
#include "platform/zykgui/themes/itheme.h"
#include "platform/zykgui/themes/visualstyle.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/zyksystem.h"

namespace Zyk
{

SpriteBuilder::SpriteBuilder() : font(Font::getDefaultFont()) {}

SpriteBuilder::~SpriteBuilder() = default;

void SpriteBuilder::setView(IView* newView, ITheme* newTheme)
{
    view = newView;
    theme = newTheme;
}

Sprite* SpriteBuilder::getSprite()
{
    // A sprite under construction is returned as it is, so a theme passed to setView after the
    // first add only affects the next sprite.
    if (sprite || !view)
        return sprite.get();
    sprite = makeShared<Sprite>();
    ITheme* source = theme ? theme : RuntimeEnvironment::instance().getTheme();
    const IVisualStyle* style = source ? source->getVisualStyle(kStyleName) : nullptr;
    // Without a style the sprite is still usable: it keeps its own defaults and the builder's
    // current font and colour.
    if (!style)
        return sprite.get();
    font = style->getFont("textfont", Font::getDefaultFont());
    // The fallback is the current colour, so one read from an earlier style stays when this style
    // has none; the font falls back to the default font instead.
    textColor = style->getColor("textcolor", textColor);
    sprite->background = style->getColor("backcolor", sprite->background);
    if (auto* themeStyle = dynamic_cast<const VisualStyle*>(style))
        sprite->backgroundImage = themeStyle->getImage("background", 1.f);
    sprite->margin = int32(style->getMetric("margin", 3.f));
    sprite->spacing = int32(style->getMetric("spacing", 2.f));
    sprite->border.width = style->getMetric("border", 0.f);
    sprite->border.color = style->getColor("bordercolor", sprite->border.color);
    return sprite.get();
}

void SpriteBuilder::addHeader(const String& text, int32 level)
{
    Sprite* target = getSprite();
    if (!target)
        return;
    // Works on a copy, so the bold style does not carry over to later items.
    Font headerFont = font;
    headerFont.style |= Font::kBold;
    target->addEntry(nullptr, text, level, headerFont, textColor);
}

void SpriteBuilder::addItem(IUnknown* icon, const String& text, int32 level, const Font* itemFont,
                            const Color* itemColor)
{
    Sprite* target = getSprite();
    if (!target)
        return;
    target->addEntry(icon, text, level, itemFont ? *itemFont : font, itemColor ? *itemColor : textColor);
}

ISpriteImage* SpriteBuilder::createSprite(int32 flags)
{
    // getSprite has to run before prepare, as it may be what creates the sprite. Each failure up
    // to setup leaves the sprite and its entries in the builder.
    if (!view || !getSprite() || !sprite->prepare(flags))
        return nullptr;
    ISpriteImage* image = nullptr;
    if (GetPlugInManager().createInstance(kSpriteImageClassID, ISpriteImage::iid,
                                          reinterpret_cast<void**>(&image)) != kResultOk ||
        !image)
        return nullptr;
    image->setup(view, {0, 0, sprite->getWidth(), sprite->getHeight()}, sprite.get(),
                 ISpriteImage::kUpdateNow);
    sprite = nullptr;
    return image;
}

bool SpriteBuilder::createDragSprite(DragHandler& handler, int32 flags)
{
    ISpriteImage* image = createSprite(flags);
    if (!image)
        return false;
    // The pointer holds its own reference, so the creation reference can be given back before the
    // test, and the early return leaks nothing.
    UnknownPtr<IDragSprite> sprite(image);
    GetPlugInManager().releaseInstance(image);
    if (!sprite)
        return false;
    handler.setSprite(sprite.get());
    handler.setSpriteOffset(getDragOffset());
    return true;
}

void SpriteBuilder::updateItemText(ISpriteImage* image, int32 n, const String& text)
{
    auto* shown = image ? dynamic_cast<Sprite*>(image->getContent()) : nullptr;
    if (!shown || !shown->setEntryText(n, text))
        return;
    const Rect fits{0, 0, shown->getWidth(), shown->getHeight()};
    if (image->getSize() == fits)
        image->redraw(ISpriteImage::kUpdateNow);
    else
        image->resize(fits, ISpriteImage::kUpdateNow);
}

} // namespace Zyk
