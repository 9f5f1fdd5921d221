// The interfaces of the parameter kinds beside IParameter: lists, scroll positions, colours,
// images, commands, aliases and palettes. Main thread only, like IParameter.
#pragma once

#include "platform/base/unknown.h"

namespace Zyk
{

class CString;
class String;
class Variant;
struct IParameter;

// A list parameter: its value is the index of the selected entry.
struct IListParam : IUnknown
{
    // index < 0 or beyond the end appends; otherwise inserts at index.
    virtual void appendString(const String& text, int32 index) = 0;
    // An entry that shows text instead of the value's own text.
    virtual void appendValue(const Variant& value, const String& text, int32 index) = 0;
    virtual void appendValue(const Variant& value, int32 index) = 0;
    // -1 when no entry equals the value.
    virtual int32 indexOf(const Variant& value) const = 0;
    // Empty for an index out of range.
    virtual void getValueAt(Variant& value, int32 index) const = 0;
    // False (nothing changed) for a bad index or an entry that is no boxed value.
    virtual bool setValueAt(int32 index, const Variant& value) = 0;
    virtual void getSelectedValue(Variant& value) const = 0;
    // False when no entry equals the value.
    virtual bool selectValue(const Variant& value, bool update) = 0;
    virtual void removeAt(int32 index) = 0;
    virtual void removeAll() = 0;
    virtual bool isEmpty() const = 0;

    // {143641B5-92A0-4A2E-B70C-84C57E8FBDB3}
    ZYK_DECLARE_IID(0x143641B5, 0x92A0, 0x4A2E, 0xB7, 0x0C, 0x84, 0xC5, 0x7E, 0x8F, 0xBD, 0xB3)
};

// A scroll position over a range with a visible page.
struct IScrollParam : IUnknown
{
    // The visible part of the range as a fraction; above 1 everything is visible.
    virtual float getPageSize() const = 0;
    virtual void setPageSize(float pageSize) = 0;
    virtual void setRange(int32 max, float pageSize) = 0;
    virtual bool canScroll() const = 0;

    // {E7B2515E-0937-4A79-AFC2-0A5873F06D6F}
    ZYK_DECLARE_IID(0xE7B2515E, 0x0937, 0x4A79, 0xAF, 0xC2, 0x0A, 0x58, 0x73, 0xF0, 0x6D, 0x6F)
};

// A colour: alpha in the top byte, red, green, blue in the bytes below (0xAARRGGBB).
struct IColorParam : IUnknown
{
    virtual void getColor(uint32& color) const = 0;
    virtual void setColor(uint32 color, bool update) = 0;

    // {82B6BB43-B4ED-4D1C-B1AB-1B25254CC373}
    ZYK_DECLARE_IID(0x82B6BB43, 0xB4ED, 0x4D1C, 0xB1, 0xAB, 0x1B, 0x25, 0x25, 0x4C, 0xC3, 0x73)
};

struct IImageProvider : IUnknown
{
    // Not counted for the caller.
    virtual IUnknown* getImage() const = 0;
    virtual void setImage(IUnknown* image, bool update) = 0;

    // {9E539BC2-6155-4851-8ADD-5B1083570AB1}
    ZYK_DECLARE_IID(0x9E539BC2, 0x6155, 0x4851, 0x8A, 0xDD, 0x5B, 0x10, 0x83, 0x57, 0x0A, 0xB1)
};

// A button that issues a command of the application's command system.
struct ICommandParameter : IUnknown
{
    virtual const CString& getCategory() const = 0;
    virtual const CString& getCommandName() const = 0;
    virtual void setCommand(const CString& category, const CString& name) = 0;
    // Asks whether the command would be handled, enables the parameter accordingly and
    // returns the answer.
    virtual bool updateEnabled() = 0;

    // {A99CC915-729D-4ED8-A8A2-549A6D309A13}
    ZYK_DECLARE_IID(0xA99CC915, 0x729D, 0x4ED8, 0xA8, 0xA2, 0x54, 0x9A, 0x6D, 0x30, 0x9A, 0x13)
};

// A parameter that stands for another one (its original), which it does not count.
struct IAliasParam : IUnknown
{
    virtual void setOriginal(IParameter* original) = 0;

    // {18DE48EE-1B7A-462F-9E24-F9386DB892EA}
    ZYK_DECLARE_IID(0x18DE48EE, 0x1B7A, 0x462F, 0x9E, 0x24, 0xF9, 0x38, 0x6D, 0xB8, 0x92, 0xEA)
};

// A palette object for views that offer a choice of colours or images.
struct IPaletteProvider : IUnknown
{
    // Not counted for the caller.
    virtual IUnknown* getPalette() const = 0;
    // Counts the new palette and releases the old one.
    virtual void setPalette(IUnknown* palette) = 0;

    // {9226D84D-AE00-4BAA-B838-FFF01702B334}
    ZYK_DECLARE_IID(0x9226D84D, 0xAE00, 0x4BAA, 0xB8, 0x38, 0xFF, 0xF0, 0x17, 0x02, 0xB3, 0x34)
};

// A colour palette: steps from one colour to the next or previous one. The two further
// arguments are reserved (0).
struct IColorPalette : IUnknown
{
    virtual uint32 getNextColor(uint32 color, int32 reserved1, int32 reserved2) = 0;
    virtual uint32 getPreviousColor(uint32 color, int32 reserved1, int32 reserved2) = 0;

    // {F1B7737D-26CA-45CE-9338-1C693C17D650}
    ZYK_DECLARE_IID(0xF1B7737D, 0x26CA, 0x45CE, 0x93, 0x38, 0x1C, 0x69, 0x3C, 0x17, 0xD6, 0x50)
};

// An object that adds entries to a context menu.
struct IMenuExtension : IUnknown
{
    virtual tresult extendMenu(IUnknown* menu, IUnknown* context) = 0;

    // {A019385A-E02C-46E1-9FE9-E08352860244}
    ZYK_DECLARE_IID(0xA019385A, 0xE02C, 0x46E1, 0x9F, 0xE9, 0xE0, 0x83, 0x52, 0x86, 0x02, 0x44)
};

} // namespace Zyk
