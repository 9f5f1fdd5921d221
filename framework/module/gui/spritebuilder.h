// SpriteBuilder: what a drag handler uses to build the picture of what is dragged. Header lines
// and icon-and-text items go into a Sprite styled by the theme's visual style "Standard.Sprite";
// createSprite hands it to the GUI library's sprite image, which shows it beside the pointer.
// Main thread only.
#pragma once

#include "framework/module/gui/sprite.h"

namespace Zyk
{

class DragHandler;
struct ISpriteImage;
struct ITheme;

class SpriteBuilder
{
public:
    static constexpr const char* kStyleName = "Standard.Sprite";

    SpriteBuilder();
    ~SpriteBuilder();

    // The view the drag starts from (not retained) and the theme its style comes from (the
    // module's theme when null).
    void setView(IView* newView, ITheme* newTheme = nullptr);
    IView* getView() const { return view; }

    // The sprite being built, made on first use from the theme's style; null without a view.
    Sprite* getSprite();
    // A header line: the builder's font with the header style.
    void addHeader(const String& text, int32 level);
    // An item: the builder's font and text colour where none are given.
    void addItem(IUnknown* icon, const String& text, int32 level, const Font* itemFont = nullptr,
                 const Color* itemColor = nullptr);
    // The image showing the sprite (one reference for the caller, to be given back through the
    // plug-in manager); null without a view or entries, or when the GUI library has no sprite
    // image. The builder then starts a new sprite for the next drag.
    ISpriteImage* createSprite(int32 flags);
    // Makes the image as createSprite does and gives it to the handler as the sprite that
    // follows the pointer, below it (the handler keeps it above a finger); false, the handler
    // unchanged, when there is no image or it cannot be moved.
    bool createDragSprite(DragHandler& handler, int32 flags);

    // Where the image goes from the pointer: below it, or above it for touch drags.
    static Point getDragOffset() { return {0, 30}; }
    static Point getDragOffsetAbove() { return {0, -60}; }
    // Changes the text of the n-th item of the sprite an image shows, and redraws or resizes the
    // image to fit; nothing when the text is the same.
    static void updateItemText(ISpriteImage* image, int32 n, const String& text);

    const Font& getFont() const { return font; }
    Color getTextColor() const { return textColor; }

private:
    Font font;
    Color textColor{0, 0, 0, 255};
    SharedPtr<Sprite> sprite;
    IView* view = nullptr;   // not counted
    ITheme* theme = nullptr; // not counted
};

} // namespace Zyk
