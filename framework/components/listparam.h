// List parameters: the value is the index of the selected entry (type 4). ListParam holds the
// entries (boxed strings, boxed values with or without a display text, or other objects) that
// give the index its text; MenuParam lets its controller extend a context menu; PaletteParam
// also holds a palette for views that draw entries as swatches. Main thread only.
#pragma once

#include "framework/components/intparam.h"
#include "platform/base/iparamtypes.h"

#include <vector>

namespace Zyk
{

class ListParam : public IntParam, public IListParam
{
    ZYK_DECLARE_CLASS(ListParam, IntParam)

    explicit ListParam(const CString& name = CString());
    // Copies the integer part and clones every entry (display texts included).
    ListParam(const ListParam& other);
    ~ListParam() override;

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Object)
    Object* clone() const override { return new ListParam(*this); }
    bool invokeMethod(Variant& result, IMessage& call) override;

    int32 getType() const override { return kList; }
    // Skip separators (entries whose text is "-").
    void increment() override;
    void decrement() override;
    // The entry's text; with a formatter a boxed value is printed through it.
    void toString(String& text, const Variant& value) const override;
    // By the formatter's value, else by the entries' texts (case-sensitive).
    void fromString(const String& text, bool update) override;

    // IListParam
    void appendString(const String& text, int32 index) override;
    void appendValue(const Variant& value, const String& text, int32 index) override;
    void appendValue(const Variant& value, int32 index) override;
    int32 indexOf(const Variant& value) const override;
    void getValueAt(Variant& value, int32 index) const override;
    bool setValueAt(int32 index, const Variant& value) override;
    void getSelectedValue(Variant& value) const override;
    bool selectValue(const Variant& value, bool update) override;
    // An index that names no entry changes nothing.
    void removeAt(int32 index) override;
    void removeAll() override;
    bool isEmpty() const override { return entries.empty(); }

    int32 countEntries() const { return int32(entries.size()); }
    // The entry object at the index (not a new reference), or null.
    Object* entryAt(int32 index) const;
    // The text of a plain text entry (as appendString adds), lent without a reference while
    // the entry stays in the list; null for an entry of another kind or an index outside.
    const String* textAt(int32 index) const;

protected:
    // Takes the entry (adopted); an index outside the list appends.
    void insertEntry(Object* entry, int32 index);

private:
    std::vector<SharedPtr<Object>> entries;

    bool isSeparator(int32 index) const;
};

class MenuParam : public ListParam, public IMenuExtension
{
    ZYK_DECLARE_CLASS(MenuParam, ListParam)

    explicit MenuParam(const CString& name = CString()) : ListParam(name) {}
    MenuParam(const MenuParam& other) = default;

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Object)
    Object* clone() const override { return new MenuParam(*this); }

    // Hands "extendMenu" (the menu as its argument) to a controller that observes; nothing
    // otherwise.
    tresult extendMenu(IUnknown* menu, IUnknown* context) override;
};

class PaletteParam : public ListParam, public IPaletteProvider
{
    ZYK_DECLARE_CLASS(PaletteParam, ListParam)

    explicit PaletteParam(const CString& name = CString(), IUnknown* palette = nullptr);
    // Shares the palette.
    PaletteParam(const PaletteParam& other) = default;

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Object)
    Object* clone() const override { return new PaletteParam(*this); }
    // "palette", then the list's properties.
    bool getProperty(Variant& value, const CString& name) override;
    bool setProperty(const CString& name, const Variant& value) override;

    IUnknown* getPalette() const override { return palette.get(); }
    void setPalette(IUnknown* newPalette) override { palette = SharedPtr<IUnknown>(newPalette); }

    // {BC2A3778-2BB7-4144-932D-DD5E85F41415}: what a palette object answers.
    static constexpr UIDBytes kPaletteIID{0xBC2A3778, 0x2BB7, 0x4144, 0x93, 0x2D, 0xDD,
                                          0x5E,       0x85,   0xF4,   0x14, 0x15};

private:
    SharedPtr<IUnknown> palette;
};

} // namespace Zyk
