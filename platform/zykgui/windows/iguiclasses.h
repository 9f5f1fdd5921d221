// GUI classes that the framework creates through the plug-in manager by class UID, and the
// calls it makes on them. A back end that offers one registers its class factory with the
// plug-in manager; until then creating one fails and the framework shows nothing. Main thread.
#pragma once

#include "platform/base/unknown.h"

namespace Zyk
{

struct ITranslationTable;

// Told the result of a dialog that runs without waiting.
struct IDialogResultHandler : IUnknown
{
    virtual void onDialogResult(int32 result) = 0;

    // {5C0B7E41-2A9D-4F36-8E15-D7A3C6B92F04}
    ZYK_DECLARE_IID(0x5C0B7E41, 0x2A9D, 0x4F36, 0x8E, 0x15, 0xD7, 0xA3, 0xC6, 0xB9, 0x2F, 0x04)
};

// The about box and other modal dialogs that run a view.
// {352F4422-89BC-437C-9977-82F9FCB06305}
constexpr UIDBytes kDialogClassID{0x352F4422, 0x89BC, 0x437C, 0x99, 0x77, 0x82, 0xF9, 0xFC, 0xB0, 0x63, 0x05};
struct IDialogRunner : IUnknown
{
    // The theme and the string table the dialog's texts come from; both not retained.
    virtual void setTheme(IUnknown* theme) = 0;
    virtual void setStringTable(ITranslationTable* table) = 0;
    // Runs the view modally; answers the dialog's result, or kResultNotShown when no dialog
    // could be shown (no view, one already open, or the back end failed to make it).
    virtual int32 runModal(IUnknown* view, int32 options) = 0;

    // What a dialog ends with: confirmed (the OK or Yes button) or not.
    static constexpr int32 kResultCanceled = 0;
    static constexpr int32 kResultConfirmed = 1;
    static constexpr int32 kResultNotShown = -1;

    // The dialog builder's operations (class kDialogBuilderClassID). Each shows a dialog and
    // waits for it: showDialog runs a view made by the caller; runDialog makes the view of the
    // theme's form bound to the controller (kResultCanceled when the theme has no such form);
    // runTextDialog asks for one line of text in the field of the form (the text is in and out;
    // true when confirmed). buttons names the button set, a back end's choice of buttons.
    virtual int32 showDialog(IUnknown* view, int32 buttons) = 0;
    virtual int32 runDialog(const uchar16* formName, IUnknown* controller, const uchar16* title,
                            int32 buttons, int32 options) = 0;
    virtual bool runTextDialog(uchar16* text, int32 size, const char* fieldName, const uchar16* title,
                               const uchar16* formName) = 0;
    // runDialog without waiting: handler (retained until then) gets the result when the dialog
    // ends. kResultFailed, and no call, when the dialog cannot open.
    virtual tresult runDialogAsync(const uchar16* formName, IUnknown* controller, const uchar16* title,
                                   int32 buttons, int32 options, IDialogResultHandler* handler) = 0;

    // {63732896-F562-4ACC-A083-D6140E45BE17}
    ZYK_DECLARE_IID(0x63732896, 0xF562, 0x4ACC, 0xA0, 0x83, 0xD6, 0x14, 0x0E, 0x45, 0xBE, 0x17)
};

// The dialog builder: the same interface as the about box, under its own class.
// {63732896-F562-4ACC-A083-D6140E45BE17}
constexpr UIDBytes kDialogBuilderClassID = IDialogRunner::iid;

// The application's menu bar.
// {32AC7729-5EE3-4273-AF9D-AF501E7CE5B0}
constexpr UIDBytes kMenuBarClassID{0x32AC7729, 0x5EE3, 0x4273, 0xAF, 0x9D, 0xAF,
                                   0x50,       0x1E,   0x7C,   0xE5, 0xB0};
struct IMenuBar : IUnknown
{
    // Builds the menus from a menu bar document (a URL, UTF-8); extension (not retained) is
    // asked to extend each menu; texts from table.
    virtual tresult loadMenuBar(const char* url, IUnknown* extension, ITranslationTable* table) = 0;

    // {35B765D3-B428-49BF-B6F3-B27B37C596EC}
    ZYK_DECLARE_IID(0x35B765D3, 0xB428, 0x49BF, 0xB6, 0xF3, 0xB2, 0x7B, 0x37, 0xC5, 0x96, 0xEC)
};

// The notification (tray) icon.
// {6D51B752-B1C9-44C2-B5B4-886C61100CE4}
constexpr UIDBytes kNotifyIconClassID{0x6D51B752, 0xB1C9, 0x44C2, 0xB5, 0xB4, 0x88,
                                      0x6C,       0x61,   0x10,   0x0C, 0xE4};
struct INotifyIcon : IUnknown
{
    virtual void setTitle(const uchar16* title) = 0;
    // An image of the theme; null for none. Retained by the icon.
    virtual void setImage(IUnknown* image) = 0;
    virtual void setVisible(bool state) = 0;
    // The second display form of the icon (what it shows differently is the back end's).
    virtual void setSecondFormVisible(bool state) = 0;
    // Where clicks and the context menu go; not retained.
    virtual void setHandler(IUnknown* handler) = 0;

    // {8E9D2252-E18F-4487-A6EE-18DB4B3F214C}
    ZYK_DECLARE_IID(0x8E9D2252, 0xE18F, 0x4487, 0xA6, 0xEE, 0x18, 0xDB, 0x4B, 0x3F, 0x21, 0x4C)
};

// The editor of the user's key bindings.
// {211BB2F0-AD36-44A8-9FF1-42F22E06BCCB}
constexpr UIDBytes kKeyBindingEditorClassID{0x211BB2F0, 0xAD36, 0x44A8, 0x9F, 0xF1, 0x42,
                                            0xF2,       0x2E,   0x06,   0xBC, 0xCB};
struct IKeyBindingEditor : IUnknown
{
    // Runs the editor modally; 0 when the user accepted the changes.
    virtual int32 runModal() = 0;

    // {DAE093AE-BA4E-435B-A1B6-A38E926442F8}
    ZYK_DECLARE_IID(0xDAE093AE, 0xBA4E, 0x435B, 0xA1, 0xB6, 0xA3, 0x8E, 0x92, 0x64, 0x42, 0xF8)
};

// The desktop's pictures of file types, from its icon theme; only a desktop back end has the
// class. Main thread only.
// {223054B4-92E8-472E-BC15-87CCB90C258F}
constexpr UIDBytes kFileTypeIconsClassID{0x223054B4, 0x92E8, 0x472E, 0xBC, 0x15, 0x87,
                                         0xCC,       0xB9,   0x0C,   0x25, 0x8F};
struct IFileTypeIcons : IUnknown
{
    // The icon theme's picture of the MIME type, size logical pixels square at the content
    // scale (an image, one reference for the caller); null when the theme has none.
    virtual IUnknown* getMimeTypeIcon(const char* mimeType, int32 size, float scale) = 0;

    // {57A6F140-FD9F-45A1-B346-4625B900F075}
    ZYK_DECLARE_IID(0x57A6F140, 0xFD9F, 0x45A1, 0xB3, 0x46, 0x46, 0x25, 0xB9, 0x00, 0xF0, 0x75)
};

} // namespace Zyk
