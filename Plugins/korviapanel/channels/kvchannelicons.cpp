/*
 * Builds a palette of channel pictures from the theme on demand and serves it to two list models,
 * one of categories and one of pictures. Lookups go through getPalette, so whichever comes first
 * triggers the reading. A click on a category stores its name in the bound parameter and in the
 * shared catalogue, while a click on a picture turns the row's image back into an id and stores
 * that. The two lists do not call each other: KVChannelIconList shows another category only when
 * its fill is called.
 */
#include "Plugins/korviapanel/channels/kvchannelicons.h"

#include "framework/components/runtimeenvironment.h"
#include "framework/core/objects/kernel.h"
#include "platform/base/iparameter.h"
#include "platform/zykgui/themes/theme.h"
#include "platform/zyktext/variant.h"

#include <memory>
#include <string>

namespace Vantorin::Quillon
{

using namespace Zyk;

ZYK_DEFINE_CLASS_ABSTRACT(KVChannelIconCaterories, ListViewModel)
ZYK_DEFINE_CLASS_ABSTRACT(KVChannelIconList, ListViewModel)

namespace
{

// Holds the one catalogue behind a function, so that the pointer exists whenever instance or
// releaseIcons first asks for it. After releaseIcons it is null again, and a further call of
// instance would start a new catalogue with no palette and no current category.
std::unique_ptr<KVChannelIcons>& sharedIcons()
{
    static std::unique_ptr<KVChannelIcons> icons;
    return icons;
}

// The pictures go with the kernel, before the theme that made them.
void releaseIcons()
{
    sharedIcons().reset();
}
const KernelTerminator releaseAtStop(releaseIcons, 100);

constexpr int32 kIconColumnWidth = 20;
constexpr int32 kTitleColumnWidth = 120;

// A null parameter gives an empty text, which the callers treat like a channel that has no
// category or icon set.
String textOf(IParameter* parameter)
{
    String text;
    if (parameter)
        parameter->getString(text);
    return text;
}

} // namespace

KVChannelIcons& KVChannelIcons::instance()
{
    std::unique_ptr<KVChannelIcons>& icons = sharedIcons();
    if (!icons)
        icons = std::make_unique<KVChannelIcons>();
    return *icons;
}

// The reference is to the catalogue's own vector, so it and the entries' addresses hold only while
// the catalogue lives.
const std::vector<KVChannelIcons::Entry>& KVChannelIcons::getPalette()
{
    if (!filled)
        fill();
    return palette;
}

// Reads the theme's items into the palette. With a theme but no palette resource, filled is
// already true, so the palette stays empty and the theme is not asked again.
void KVChannelIcons::fill()
{
    ITheme* theme = RuntimeEnvironment::instance().getTheme();
    // A channel made before the module's theme is loaded leaves the palette to a later user.
    filled = theme != nullptr;
    // The theme library's resources are all of its one resource class.
    auto* resource = theme ? static_cast<ThemeResource*>(theme->getResource(kPaletteResource)) : nullptr;
    if (!resource)
        return;
    for (const ThemeResource::Item& item : resource->items)
    {
        auto id = item.attributes.find("id");
        if (item.kind != "Icon" || id == item.attributes.end())
            continue;
        const std::string& path = id->second;
        const std::size_t slash = path.find('/');
        // Both halves of the path must have text: "drums/kick" has its slash at 5 and passes,
        // while "kick", "/kick" and "drums/" are skipped.
        if (slash == std::string::npos || slash == 0 || slash + 1 == path.size())
            continue;
        auto* image = static_cast<Image*>(theme->getImage((kImagePrefix + path).c_str()));
        if (!image)
            continue;
        auto title = item.attributes.find("title");
        Entry entry;
        entry.image = SharedPtr<Image>(image);
        entry.id = MutableCString(path.c_str());
        // Only the first slash divides: "drums/kick" gives category "drums" and the fallback title
        // "kick", and "a/b/c" gives "a" and "b/c".
        entry.category = String::fromUTF8(path.substr(0, slash).c_str());
        entry.title = String::fromUTF8(title != item.attributes.end() ? title->second.c_str()
                                                                      : path.substr(slash + 1).c_str());
        palette.push_back(std::move(entry));
    }
}

// The pointers are borrowed from the palette's entries, which keep the images alive. A category
// that no entry has gives an empty list.
std::vector<Image*> KVChannelIcons::getIconsInCategory(const String& category)
{
    const bool all = category.isEmpty() || category == String(kAllCategories);
    std::vector<Image*> images;
    for (const Entry& entry : getPalette())
        if (all || entry.category == category)
            images.push_back(entry.image.get());
    return images;
}

std::vector<String> KVChannelIcons::getCategories()
{
    // "All" is in the list before the scan, so it is there even with an empty palette, and a
    // palette category of the same name is not added twice. Entries of drums, keys, drums give
    // "All", "drums", "keys".
    std::vector<String> names{String(kAllCategories)};
    for (const Entry& entry : getPalette())
    {
        if (entry.category.isEmpty())
            continue;
        bool listed = false;
        for (const String& name : names)
            listed = listed || name == entry.category;
        if (!listed)
            names.push_back(entry.category);
    }
    return names;
}

// Builds the same list that the category model took its rows from, so a row number serves as the
// index: 0 is "All". An index outside the list leaves the current category as it was.
String KVChannelIcons::getCategoryAt(int32 index)
{
    const std::vector<String> names = getCategories();
    if (index < 0 || index >= int32(names.size()))
        return String();
    currentCategory = names[std::size_t(index)];
    return currentCategory;
}

Image* KVChannelIcons::findImage(const CString& id)
{
    for (const Entry& entry : getPalette())
        if (entry.id.length() == id.length() &&
            std::string_view(entry.id.str()) == std::string_view(id.str()))
            return entry.image.get();
    return nullptr;
}

// Finds an entry by the address of its image, not by its content, so only pointers that came from
// the palette match. The returned entry belongs to the palette.
const KVChannelIcons::Entry* KVChannelIcons::findEntry(const IUnknown* image)
{
    if (!image)
        return nullptr;
    for (const Entry& entry : getPalette())
        if (static_cast<const IUnknown*>(entry.image.get()) == image)
            return &entry;
    return nullptr;
}

bool KVChannelIcons::getIconId(MutableCString& id, const IUnknown* image)
{
    const Entry* entry = findEntry(image);
    if (entry)
        id = entry->id;
    return entry != nullptr;
}

bool KVChannelIcons::getIconTitle(String& title, const IUnknown* image)
{
    const Entry* entry = findEntry(image);
    if (entry)
        title = entry->title;
    return entry != nullptr;
}

// The rows are made once, here, in the order of getCategories; onColumnClick depends on that order
// when it passes a row number to getCategoryAt.
KVChannelIconCaterories::KVChannelIconCaterories(IParameter* category) : category(category)
{
    for (const String& name : KVChannelIcons::instance().getCategories())
        addItem(makeShared<ListViewItem>(name).get());
}

bool KVChannelIconCaterories::onColumnClick(const ItemIndex& index, int32, const ColumnClick&)
{
    // getCategoryAt runs before setValue because it is its argument, so the catalogue's current
    // category is already the new one when the parameter changes.
    if (category && resolveItem(index))
        category->setValue(Variant::held(KVChannelIcons::instance().getCategoryAt(index.getRow())), true);
    return false; // the view selects the row as usual
}

void KVChannelIconCaterories::onViewAttached(bool attached)
{
    if (attached)
        selectCurrentCategory();
}

// The catalogue is brought up to date before the check for a view, so this has an effect even
// while no view is attached. If no row has the wanted title, the old selection is still cleared
// and nothing is selected.
void KVChannelIconCaterories::selectCurrentCategory()
{
    KVChannelIcons& icons = KVChannelIcons::instance();
    String shown = textOf(category);
    if (shown.isEmpty())
        shown = icons.getCurrentCategory().isEmpty() ? String(KVChannelIcons::kAllCategories)
                                                     : icons.getCurrentCategory();
    else
        icons.setCurrentCategory(shown);
    if (!itemView)
        return;
    itemView->selectAll(false);
    for (int32 row = 0; row < countItems(); ++row)
        if (getItemAt(row)->getTitle() == shown)
        {
            itemView->selectItem(ItemIndex::fromRow(row), true);
            return;
        }
}

KVChannelIconList::KVChannelIconList(IParameter* iconId) : iconId(iconId)
{
    // Each row shows its picture before its title.
    if (IColumnHeaderList* columns = getColumns())
    {
        columns->addColumn(kIconColumnWidth, "", "icon", 0);
        columns->addColumn(kTitleColumnWidth, "", "title", 0);
    }
}

// Rows carry no id of their own. The picture set on each row is the link back to its palette
// entry, which selectCurrentIcon and onColumnClick follow with getIconId.
void KVChannelIconList::fill(const String& category)
{
    KVChannelIcons& icons = KVChannelIcons::instance();
    removeAll();
    for (Image* image : icons.getIconsInCategory(category))
    {
        String title;
        icons.getIconTitle(title, image);
        auto row = makeShared<ListViewItem>(title);
        row->setIcon(image);
        addItem(row.get());
    }
    // The view keeps row numbers: it selects the channel's icon among the new rows, so that no
    // selection of the old rows lingers or is dropped later as if the user had cleared it.
    selectCurrentIcon();
    signalChanged();
}

void KVChannelIconList::selectCurrentIcon()
{
    if (!itemView)
        return;
    const MutableCString id(textOf(iconId), kEncodingUTF8);
    KVChannelIcons& icons = KVChannelIcons::instance();
    // Clearing the selection can reach onSelectionChanged with no row selected. Without this flag
    // that would look like a click beside the icons and erase the channel's icon id.
    selecting = true;
    itemView->selectAll(false);
    for (int32 row = 0; !id.isEmpty() && row < countItems(); ++row)
    {
        MutableCString rowId;
        if (icons.getIconId(rowId, getItemAt(row)->getIcon()) && rowId == id)
        {
            itemView->selectItem(ItemIndex::fromRow(row), true);
            break;
        }
    }
    selecting = false;
}

void KVChannelIconList::setIconId(const CString& id)
{
    if (iconId)
        iconId->setValue(Variant::held(String::fromUTF8(id.str())), true);
}

// A click that hits no row, or a row whose picture is not in the palette, leaves the parameter
// alone; removing the icon is left to onSelectionChanged.
bool KVChannelIconList::onColumnClick(const ItemIndex& index, int32, const ColumnClick&)
{
    ListViewItem* row = resolveItem(index);
    MutableCString id;
    if (row && KVChannelIcons::instance().getIconId(id, row->getIcon()))
        setIconId(id);
    return false; // the view selects the row as usual
}

void KVChannelIconList::onSelectionChanged()
{
    // A click beside the icons clears the selection: the channel loses its icon.
    if (!selecting && !getFirstSelectedItem())
        setIconId(CString(""));
}

void KVChannelIconList::onViewAttached(bool attached)
{
    if (attached)
        selectCurrentIcon();
}

} // namespace Vantorin::Quillon
