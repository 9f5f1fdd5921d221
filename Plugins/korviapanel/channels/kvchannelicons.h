// The channel icons: the catalogue of instrument pictures a channel strip can carry, and the two
// list models of the icon picker.
//
// KVChannelIcons is the catalogue, one per module: the palette of icons, each with its image,
// title, id and category, read once from the panel theme's resource "ChannelIconPalette" (one
// "Icon" item per picture, in palette order; its "id" is the picture's path below the icons'
// folder, "<category>/<name>", its "title" the name unless the item gives another) and the
// theme's images "ChannelIcon:<id>". The mixer stores a channel's icon as its id, so every
// panel on the mixer shows the same picture; ids are opaque 8-bit texts that never change
// across versions. An icon whose picture the theme cannot give is left out. It also keeps the
// category last shown in any channel's picker, the default for channels without one.
//
// KVChannelIconCaterories lists "All" and the categories, bound to a channel's category
// parameter; KVChannelIconList lists the icons of the shown category, bound to the channel's
// icon id. A click on an item sets the bound parameter (with notification), a click beside
// the icons removes the icon; both select what their parameter names when a view attaches.
//
// Main thread only: the mixer's changes reach the panel there too. The catalogue lives until
// the module's kernel stops; the list models belong to their channel.
#pragma once

#include "framework/components/gui/listviewmodel.h"
#include "platform/zyktext/cstring.h"

#include <vector>

namespace Zyk
{
struct IParameter;
class Image;
} // namespace Zyk

namespace Vantorin::Quillon
{

class KVChannelIcons
{
public:
    struct Entry
    {
        Zyk::SharedPtr<Zyk::Image> image;
        Zyk::String title;
        Zyk::MutableCString id;
        Zyk::String category;
    };

    static constexpr const char* kPaletteResource = "ChannelIconPalette";
    static constexpr const char* kImagePrefix = "ChannelIcon:";
    static constexpr const char* kAllCategories = "All";

    static KVChannelIcons& instance();

    // Filled from the module's theme on first use with a theme (empty without its resource).
    const std::vector<Entry>& getPalette();
    // The pictures in palette order: all for an empty category or "All", else the category's.
    std::vector<Zyk::Image*> getIconsInCategory(const Zyk::String& category);
    // "All", then each category once, in palette order.
    std::vector<Zyk::String> getCategories();
    // The category at the index of getCategories, which becomes the current one; empty outside.
    Zyk::String getCategoryAt(Zyk::int32 index);
    // The first picture with the id (compared byte by byte); null when none has it.
    Zyk::Image* findImage(const Zyk::CString& id);
    // The id and title of the entry holding that very picture; false when none does.
    bool getIconId(Zyk::MutableCString& id, const Zyk::IUnknown* image);
    bool getIconTitle(Zyk::String& title, const Zyk::IUnknown* image);

    const Zyk::String& getCurrentCategory() const { return currentCategory; }
    void setCurrentCategory(const Zyk::String& category) { currentCategory = category; }

private:
    Zyk::String currentCategory;
    std::vector<Entry> palette;
    bool filled = false;

    void fill();
    const Entry* findEntry(const Zyk::IUnknown* image);
};

// The picker's category list, bound to a channel's "channelCategory".
class KVChannelIconCaterories : public Zyk::ListViewModel
{
    ZYK_DECLARE_CLASS(KVChannelIconCaterories, Zyk::ListViewModel)

    explicit KVChannelIconCaterories(Zyk::IParameter* category = nullptr);

    // Selects the row of the channel's category, else of the current one, else "All"; the
    // channel's own category becomes the current one.
    void selectCurrentCategory();

    bool onColumnClick(const Zyk::ItemIndex& index, Zyk::int32 column,
                       const Zyk::ColumnClick& click) override;
    void onViewAttached(bool attached) override;

private:
    Zyk::IParameter* category; // the channel's; the channel outlives its models
};

// The picker's icon list, bound to a channel's "iconid".
class KVChannelIconList : public Zyk::ListViewModel
{
    ZYK_DECLARE_CLASS(KVChannelIconList, Zyk::ListViewModel)

    explicit KVChannelIconList(Zyk::IParameter* iconId = nullptr);

    // The icons of a category, each with its picture and title; the channel's icon selected.
    void fill(const Zyk::String& category);
    // Selects the row of the channel's icon; none when the id is empty or not listed.
    void selectCurrentIcon();

    bool onColumnClick(const Zyk::ItemIndex& index, Zyk::int32 column,
                       const Zyk::ColumnClick& click) override;
    void onSelectionChanged() override;
    void onViewAttached(bool attached) override;

private:
    Zyk::IParameter* iconId; // the channel's; the channel outlives its models
    bool selecting = false;  // the model itself is selecting: no user's choice

    void setIconId(const Zyk::CString& id);
};

} // namespace Vantorin::Quillon
