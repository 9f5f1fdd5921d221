// The clipboard: one process-wide store of text. Objects are put on it through the object
// converters that modules register (a list row converter turns rows into their titles); the
// headless back end keeps the text in the process, a desktop back end hands it to the system.
// Main thread only.
#pragma once

#include "platform/base/export.h"
#include "platform/base/unknown.h"

namespace Zyk
{

class String;

// Turns a data object into another form. These are the first two operations of every object
// converter, under the converters' second ID, so that any object converter can serve the
// clipboard.
// {B8F8D127-F618-49CD-B3B7-2E1FEC4A7AB8}
struct IClipboardConverter : IUnknown
{
    virtual bool canConvert(IUnknown* data, const UIDBytes& format) = 0;
    // A new object of the form (one reference for the caller), or null.
    virtual IUnknown* convert(IUnknown* data, const UIDBytes& format) = 0;

    ZYK_DECLARE_IID(0xB8F8D127, 0xF618, 0x49CD, 0xB3, 0xB7, 0x2E, 0x1F, 0xEC, 0x4A, 0x7A, 0xB8)
};

// The text form: a stream of UTF-16LE code units.
// {8C89995D-5CD0-47F9-AA63-7471F3D7E3C3}
constexpr UIDBytes kClipboardTextFormat{0x8C89995D, 0x5CD0, 0x47F9, 0xAA, 0x63, 0x74,
                                        0x71,       0xF3,   0xD7,   0xE3, 0xC3};

struct IClipboard : IUnknown
{
    // The clipboard keeps a reference until the converter is unregistered; registering one
    // twice changes nothing.
    virtual tresult registerConverter(IClipboardConverter* converter) = 0;
    virtual tresult unregisterConverter(IClipboardConverter* converter) = 0;
    virtual void setText(const String& text) = 0;
    // False (and text left empty) when the clipboard holds no text.
    virtual bool getText(String& text) = 0;
    // Puts the text form of data, made by the first converter that can: kResultFalse (and
    // the clipboard unchanged) when none can, or the text is not whole UTF-16 code units.
    virtual tresult setData(IUnknown* data) = 0;
    // Hands what the clipboard holds to the system so that it outlives the process.
    virtual void flush() = 0;
    virtual void clear() = 0;

    // {458C5EF4-CB6A-4DF3-992A-E5D896CEF24B}
    ZYK_DECLARE_IID(0x458C5EF4, 0xCB6A, 0x4DF3, 0x99, 0x2A, 0xE5, 0xD8, 0x96, 0xCE, 0xF2, 0x4B)
};

ZYKGUI_API IClipboard& GetClipboard();

// Where a desktop back end keeps the clipboard's text: the system's clipboard, shared with other
// programs. Without one the process keeps the text itself.
struct IClipboardStore
{
    virtual void putText(const String& text) = 0;
    // False (and text left empty) when the system clipboard holds no text.
    virtual bool readText(String& text) = 0;
    // Lets the text outlive the process.
    virtual void keepText() = 0;
    virtual void clearText() = 0;

protected:
    ~IClipboardStore() = default;
};

// Installs the store (not counted: it must outlive the clipboard's use); null takes it away.
ZYKGUI_API void SetClipboardStore(IClipboardStore* store);

} // namespace Zyk
