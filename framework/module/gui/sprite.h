// The drag image: a Sprite is a short list of entries (header lines and icon-and-text items)
// laid out top to bottom, or side by side where an entry says so, inside a margin. A
// SpriteBuilder fills it while something is dragged and hands it to the GUI library's sprite
// image. Main thread only.
#pragma once

#include "platform/base/refcounted.h"
#include "platform/base/sharedptr.h"
#include "platform/zykgui/views/graphics.h"
#include "platform/zykgui/views/isprite.h"
#include "platform/zyktext/string.h"

#include <list>

namespace Zyk
{

struct SpriteEntry
{
    enum Flags : int32
    {
        kFollowRight = 1 << 0, // the next entry goes to the right of this one, not below
        kLargeIcon = 1 << 1,
    };
    static constexpr int32 kIconSize = 16;
    static constexpr int32 kLargeIconSize = 32;

    Rect rect;
    int32 level = 0;
    String text;
    Font font;
    Color color;
    SharedPtr<IUnknown> icon; // an Image of the GUI library draws; any other only takes room
    int32 flags = 0;

    bool isHeader() const { return (font.style & Font::kBold) && !icon; }
    int32 getIconSize() const { return !icon ? 0 : (flags & kLargeIcon) ? kLargeIconSize : kIconSize; }
    // rect from the text's extent in its font, widened and heightened for the icon.
    void measure();
};

class Sprite final : public RefCounted<IDrawable>
{
public:
    // An entry text's level where counting for setEntryText starts: entries below it were put
    // in front by prepare.
    static constexpr int32 kFirstCountedLevel = -99;
    static constexpr int32 kLeadingIconLevel = -100;
    // prepare's flags.
    enum PrepareFlags : int32
    {
        kKeepIcons = 1 << 0, // never replace a single item's icon by a large one in front
    };

    Color background{255, 255, 255};
    SharedPtr<Image> backgroundImage; // drawn over the whole sprite in place of the background
    Pen border{Color(0, 0, 0), 0.f};
    int32 margin = 3;
    int32 spacing = 2;

    // Entries go in order of level: one of the highest level so far is appended, any other
    // goes before the first entry of a greater level.
    void addEntry(IUnknown* icon, const String& text, int32 level, const Font& font, Color color);
    // Readies the sprite for showing: a lone item with an icon (beside at most one header)
    // shows the icon large in front, then its text; false when there are no entries.
    bool prepare(int32 flags);
    void layout();
    // Changes the text of the n-th entry counted from the first of level kFirstCountedLevel or
    // above; false when there is none or the text is the same apart from letter case.
    bool setEntryText(int32 n, const String& text);

    int32 getWidth() const { return width; }
    int32 getHeight() const { return height; }
    bool isEmpty() const { return entries.empty(); }
    const std::list<SpriteEntry>& getEntries() const { return entries; }

    // IDrawable
    void draw(Graphics& graphics, const Rect& update) override;
    float getOpacity() const override { return 0.8f; }

private:
    int32 width = 0;
    int32 height = 0;
    int32 highestLevel = -1;
    std::list<SpriteEntry> entries;
};

} // namespace Zyk
