// StorePresetDialog: asks the user for the name of a preset about to be stored, and in the full
// form for its description and sub-folder too. Every call opens the theme's form
// "StorePresetDialog" around a parameter container of its own ("Name", and for the full form
// "Description" and "Subfolder"), so the form binds its text boxes by those names; the name-only
// calls show the same form with only "Name" present. Nothing typed is checked here: the caller
// decides what a name may be. Main thread only.
#pragma once

#include "platform/zyktext/string.h"

namespace Zyk
{

struct IAsyncOperation;
struct IAttributes;

class StorePresetDialog
{
public:
    static constexpr const char* kFormName = "StorePresetDialog";
    static constexpr const char* kNameParam = "Name";
    static constexpr const char* kDescriptionParam = "Description";
    static constexpr const char* kSubfolderParam = "Subfolder";

    // Shows "Document:Title", "Document:Description" and "Preset:SubFolder" of the meta
    // information; confirmed, writes the three fields back and answers true. Otherwise the
    // meta information stays as it was.
    static bool run(IAttributes& metaInfo);
    // Confirmed, name becomes the typed text and the answer is true; otherwise name stays.
    static bool runName(String& name);
    // Returns at once (one reference for the caller; null when no dialog can open). The
    // operation completes with the typed name as its result when the dialog is confirmed, and
    // ends canceled with no result when it is not.
    static IAsyncOperation* runNameAsync(const String& name);
};

} // namespace Zyk
