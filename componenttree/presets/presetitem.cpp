/*
 * Builds the two columns and finds the preset behind a row; getItemObject goes through getPresetAt
 * and adds the reference its caller receives.
 */
#include "componenttree/presets/presetitem.h"

namespace Vantorin::QX
{

ZYK_DEFINE_CLASS(PresetItem, ListViewItem)
ZYK_DEFINE_CLASS_ABSTRACT(PresetItemList, ListViewModel)

PresetItemList::PresetItemList()
{
    if (Zyk::IColumnHeaderList* columns = getColumns())
    {
        columns->addColumn(kIconWidth, "", "icon", 0);
        columns->addColumn(kTitleWidth, "", "title", 0);
    }
}

Zyk::IPreset* PresetItemList::getPresetAt(const Zyk::ItemIndex& index)
{
    Zyk::ListViewItem* row = resolveItem(index);
    // A row of another class holds no preset, and the static_cast below relies on this test.
    if (!row || !row->isKindOf(PresetItem::kClass))
        return nullptr;
    return static_cast<PresetItem*>(row)->getPreset();
}

Zyk::IUnknown* PresetItemList::getItemObject(const Zyk::ItemIndex& index)
{
    Zyk::IPreset* preset = getPresetAt(index);
    if (!preset)
        return nullptr;
    preset->retain();
    return preset;
}

} // namespace Vantorin::QX
