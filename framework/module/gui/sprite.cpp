/*
 * Keeps the drag image's entries sorted by level, places them and paints them. Measuring gives an
 * entry its size at the origin, layout moves it into place and adds up the total size, and draw
 * shifts everything by the margin. Adding an entry does not lay it out, so prepare or layout has
 * to run before the size is read or the sprite is drawn.
 */
#include "framework/module/gui/sprite.h"

#include "platform/zyktext/string.h"

#include <algorithm>
#include <iterator>

namespace Zyk
{

void SpriteEntry::measure()
{
    Rect extent;
    measureText(extent, text.toUtf8(), font);
    // Any earlier position is lost, so layout must follow. A text of 50 by 14 with a small icon
    // becomes 50 + 16 + 2 = 68 by 16.
    rect = {0, 0, extent.getWidth(), extent.getHeight()};
    if (icon)
    {
        const int32 size = getIconSize();
        rect.right += size + 2;
        rect.bottom = std::max(rect.bottom, size);
    }
}

void Sprite::addEntry(IUnknown* icon, const String& text, int32 level, const Font& font, Color color)
{
    SpriteEntry entry;
    entry.icon = SharedPtr<IUnknown>(icon);
    entry.text = text;
    entry.level = level;
    entry.font = font;
    entry.color = color;
    entry.measure();
    if (level >= highestLevel)
    {
        highestLevel = level;
        entries.push_back(std::move(entry));
        return;
    }
    // Equal levels keep their order of adding: with levels 0, 2, 2, a new 0 goes in after the
    // first 0. With no greater level the place is the end.
    auto place =
        std::find_if(entries.begin(), entries.end(), [&](const SpriteEntry& e) { return e.level > level; });
    entries.insert(place, std::move(entry));
}

bool Sprite::prepare(int32 flags)
{
    if (entries.empty())
        return false;
    int32 headers = 0;
    int32 others = 0;
    SharedPtr<IUnknown> icon;
    // Three entries are enough to decide: three always include two headers or two others, and
    // either pair rules out the large icon below.
    auto end = std::next(entries.begin(), std::min<ptrdiff_t>(3, ptrdiff_t(entries.size())));
    for (auto entry = entries.begin(); entry != end; ++entry)
    {
        if (entry->isHeader())
            ++headers;
        else
        {
            ++others;
            icon = entry->icon;
        }
    }
    if (icon && headers < 2 && others < 2 && !(flags & kKeepIcons))
    {
        for (SpriteEntry& entry : entries)
        {
            // The entry is measured again to give up the room its icon took.
            entry.icon = nullptr;
            entry.measure();
        }
        SpriteEntry leading;
        leading.icon = icon;
        leading.flags = SpriteEntry::kLargeIcon | SpriteEntry::kFollowRight;
        // Below kFirstCountedLevel, so setEntryText does not count this entry. It goes straight to
        // the front without addEntry, leaving highestLevel alone.
        leading.level = kLeadingIconLevel;
        leading.font = Font::getDefaultFont();
        leading.color = Color(0, 0, 0);
        leading.measure();
        entries.push_front(std::move(leading));
    }
    layout();
    return true;
}

void Sprite::layout()
{
    width = height = 0;
    int32 x = 0;
    int32 y = 0;
    for (SpriteEntry& entry : entries)
    {
        // Moves by the difference from the present position, so layout can be repeated.
        entry.rect = rectOffset(entry.rect, x - entry.rect.left, y - entry.rect.top);
        width = std::max(width, entry.rect.right);
        height = std::max(height, entry.rect.bottom);
        // x is not set back afterwards: if a leading icon ends at 34, spacing 2 starts all entries
        // after it at x 36, the first beside the icon and the others below that one.
        if (entry.flags & SpriteEntry::kFollowRight)
            x = entry.rect.right + spacing;
        else
            y = entry.rect.bottom + spacing;
    }
    if (!entries.empty())
    {
        // The entry rectangles stay free of the margin; a content width of 100 gives a sprite 106
        // wide with margin 3.
        width += 2 * margin;
        height += 2 * margin;
    }
}

bool Sprite::setEntryText(int32 n, const String& text)
{
    auto entry = std::find_if(entries.begin(), entries.end(),
                              [](const SpriteEntry& e) { return e.level >= kFirstCountedLevel; });
    for (; entry != entries.end() && n > 0; --n)
        ++entry;
    // The end test must come before the entry is read. A negative n skips the loop above and is
    // refused here.
    if (n < 0 || entry == entries.end() || entry->text.compare(text, false) == 0)
        return false;
    entry->text = text;
    entry->measure();
    layout();
    return true;
}

void Sprite::draw(Graphics& graphics, const Rect&)
{
    const Rect all{0, 0, width, height};
    if (backgroundImage)
        graphics.drawImage(*backgroundImage, all);
    else
    {
        graphics.fillRect(all, SolidBrush{background});
        if (border.width > 0.f)
            graphics.drawRect(all, border);
    }
    for (const SpriteEntry& entry : entries)
    {
        const Rect placed = rectOffset(entry.rect, margin, margin);
        const int32 iconSize = entry.getIconSize();
        if (auto* image = dynamic_cast<Image*>(entry.icon.get()))
            graphics.drawImage(*image,
                               {placed.left, placed.top, placed.left + iconSize, placed.top + iconSize});
        // The gap of 2 must match the one measure adds, or the text no longer fits its rectangle.
        const int32 textLeft = iconSize > 0 ? placed.left + iconSize + 2 : placed.left;
        graphics.drawText({textLeft, placed.top, placed.right, placed.bottom}, entry.text.toUtf8(),
                          entry.font, SolidBrush{entry.color}, kAlignLeft, false);
    }
}

} // namespace Zyk
