// The application's identity and the system's folders and names.
//
// Folders follow the XDG base directories; every one can be redirected by the environment
// (relative values are ignored, as the XDG rules ask). [company/]title is the application's
// identity, each part made a legal file name; the title defaults to the executable's name.
//   'Sett'  settings root          $XDG_CONFIG_HOME, else $HOME/.config
//   'Apps'  application settings   'Sett'/[company/]title
//   'xAps'  alternative settings   ($XDG_STATE_HOME, else $HOME/.local/state)/[company/]title
//   'Supp'  application support    ($XDG_DATA_HOME, else $HOME/.local/share)/[company/]title
//   'Cont'  user content           ($XDG_DOCUMENTS_DIR, else $HOME/Documents)/[company/]title
//   'Depl'  deployment             $ZYK_DEPLOYMENT_DIR, else the executable's folder (what ships
//                                  with the program, such as its factory presets)
// $HOME, when unset, is the user's home from the password database. The folders are not
// created here; opening a file for creation makes the folders above it.
//
// Process-wide and thread-safe; the caller does not release it.
#pragma once

#include "platform/base/types.h"
#include "platform/base/unknown.h"

namespace Zyk
{

struct ISystem : IUnknown
{
    static constexpr uint32 kAppSettingsFolder = FourCC("Apps");
    static constexpr uint32 kAltAppSettingsFolder = FourCC("xAps");
    static constexpr uint32 kSettingsFolder = FourCC("Sett");
    static constexpr uint32 kAppSupportFolder = FourCC("Supp");
    static constexpr uint32 kContentFolder = FourCC("Cont");
    static constexpr uint32 kDeploymentFolder = FourCC("Depl");
    // The user's desktop and documents folders themselves (no application part).
    static constexpr uint32 kDesktopFolder = FourCC("Desk");
    static constexpr uint32 kDocumentsFolder = FourCC("Docs");

    // Null counts as "". Set once at start-up, before any folder is asked for.
    virtual tresult setApplicationIdentity(const char* company, const char* title) = 0;
    // Texts are UTF-8 and terminated; kResultFailed when they do not fit (never cut).
    virtual tresult getCompanyName(char* buffer, int32 size) = 0;
    virtual tresult getApplicationTitle(char* buffer, int32 size) = 0;
    // The absolute native path of a folder, without a trailing "/". kResultFailed for an
    // unknown code, no home folder, or a path that does not fit.
    virtual tresult getLocation(char* buffer, int32 size, uint32 folderCode) = 0;
    // "Linux" and the kernel release.
    virtual tresult getOSName(char* buffer, int32 size) = 0;
    virtual tresult getComputerName(char* buffer, int32 size) = 0;

    // {6B3E9F20-8A14-4D7C-9F52-0C1E7A4B6D89}
    ZYK_DECLARE_IID(0x6B3E9F20, 0x8A14, 0x4D7C, 0x9F, 0x52, 0x0C, 0x1E, 0x7A, 0x4B, 0x6D, 0x89)
};

} // namespace Zyk
