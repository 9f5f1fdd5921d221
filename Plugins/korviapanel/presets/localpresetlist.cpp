/*
 * Shows local preset files with a delete icon in the title cell, and holds the title drawing that
 * the on-mixer list shares. A click is offered to the icon first and goes on to the base list if
 * the icon does not take it. Title cells are painted here, cells of other columns by the base. The
 * icon is told of selection changes and of each title cell before it is painted.
 */
#include "Plugins/korviapanel/presets/localpresetlist.h"

#include "Plugins/korviapanel/presets/kvpresethandler.h"
#include "framework/core/archives/attributes.h"
#include "framework/module/presets/presetdraghandler.h"
#include "platform/zykgui/themes/visualstyle.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/variant.h"

namespace Vantorin::Quillon
{

using namespace Zyk;

namespace
{

constexpr char kActiveDetail[] = "active";

Color styleColor(const ItemDrawInfo& info, const char* name, Color fallback)
{
    return info.style ? info.style->getColor(name, fallback) : fallback;
}

} // namespace

LocalPresetList::LocalPresetList() : deleteIcon(*this, false) {}

void LocalPresetList::setHandler(KVPresetHandler* presetHandler)
{
    // The handler is kept here for getHandler and also given to the base, which does the listing.
    handler = SharedPtr<KVPresetHandler>(presetHandler);
    setFileHandler(presetHandler);
}

void LocalPresetList::setFileTypes(PresetFileTypeFilter* filter)
{
    fileTypes = SharedPtr<PresetFileTypeFilter>(filter);
}

void LocalPresetList::onSelectionChanged()
{
    deleteIcon.viewFocusChanged(itemView);
}

bool LocalPresetList::onColumnClick(const ItemIndex& index, int32 column, const ColumnClick& click)
{
    return deleteIcon.onColumnClick(index, click) || PresetFileList::onColumnClick(index, column, click);
}

bool LocalPresetList::drawCell(const ItemIndex& index, int32 column, const ItemDrawInfo& info)
{
    ListViewItem* row = resolveItem(index);
    MutableCString columnID;
    if (!row || getColumnType(columnID, column) != kTitleColumn)
        return PresetFileList::drawCell(index, column, info);
    deleteIcon.cellDrawn(index.getRow(), info);
    // Without a preset in the row there is no icon, and the title gets the full cell.
    drawTitleCell(info, *row, row == getFocusItem(), getPresetAt(index) ? &deleteIcon : nullptr);
    return true;
}

bool LocalPresetList::isActive(const ListViewItem& row)
{
    return const_cast<ListViewItem&>(row).getDetails().getInt64(CString(kActiveDetail)) != 0;
}

void LocalPresetList::drawTitleCell(const ItemDrawInfo& info, const ListViewItem& row, bool focused,
                                    const IconDeleteHandler* deleteIcon)
{
    if (!info.graphics)
        return;
    const bool active = isActive(row);
    // Focus wins over active for the background, yet a focused active row still gets the active
    // title colour below.
    const char* background = focused  ? "cellBackgroundSelected"
                             : active ? "cellBackgroundActive"
                                      : "cellBackground";
    // The fallback has alpha 0, so without a style colour the cell is left unfilled.
    const Color back = styleColor(info, background, Color(0, 0, 0, 0));
    if (back.alpha != 0)
        info.graphics->fillRect(info.rect, SolidBrush{back});
    // A copy, so narrowing the title's rectangle leaves info whole for drawIcon.
    ItemDrawInfo title = info;
    if (deleteIcon)
        title.rect = deleteIcon->titleRect(info.rect);
    if (active)
        title.textColor = styleColor(info, "activetextcolor", Color::fromArgb(kDefaultActiveTextArgb));
    ItemModelPainter::drawTitle(title, row.getTitle(), row.isEnabled());
    if (deleteIcon)
        deleteIcon->drawIcon(info);
}

} // namespace Vantorin::Quillon
