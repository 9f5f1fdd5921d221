// Preset rows of list views: PresetItem is a row that holds one preset, PresetItemList the
// two-column list model ("icon" and "title") of such rows, which hands out a row's preset as the
// row's object. The local and on-mixer preset lists of the panel build on PresetFileList
// (presetfilelist.h). Main thread only.
#pragma once

#include "framework/components/gui/listviewmodel.h"
#include "framework/module/presets/preset.h"

namespace Vantorin::QX
{

class PresetItem : public Zyk::ListViewItem
{
    ZYK_DECLARE_CLASS(PresetItem, ListViewItem)
public:
    // Holds a reference to the preset (null in a new row).
    explicit PresetItem(Zyk::IPreset* preset = nullptr) : preset(preset) {}
    // The copy shares the preset.
    PresetItem(const PresetItem& other) = default;

    Zyk::IPreset* getPreset() const { return preset.get(); }
    void setPreset(Zyk::IPreset* newPreset) { preset = Zyk::SharedPtr<Zyk::IPreset>(newPreset); }

    Zyk::Object* clone() const override { return new PresetItem(*this); }

private:
    Zyk::SharedPtr<Zyk::IPreset> preset;
};

class PresetItemList : public Zyk::ListViewModel
{
    ZYK_DECLARE_CLASS(PresetItemList, ListViewModel)
public:
    static constexpr Zyk::int32 kIconWidth = 20;
    static constexpr Zyk::int32 kTitleWidth = 200;

    // The columns "icon" and "title", in this order, with empty headers.
    PresetItemList();

    // The preset of the row (a new reference), or null.
    Zyk::IUnknown* getItemObject(const Zyk::ItemIndex& index) override;
    // The preset of a row, not counted; null when there is no such row or it holds none.
    Zyk::IPreset* getPresetAt(const Zyk::ItemIndex& index);
};

} // namespace Vantorin::QX
