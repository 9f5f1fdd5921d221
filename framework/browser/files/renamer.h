// Renamer: the "RenameDialog" form around one item's name. The dialog shows the string
// parameter "Name" and runs until the user cancels or gives a name the renamer accepts: the
// unchanged name (nothing happens), or a name no other item has, which the item then gets.
// A refused name reopens the dialog with what was typed. Subclasses say what an item is, how
// to tell whether a name is taken and how to rename (the file renamer below, the preset
// renamers).
//
// FileRenamer: a Renamer for one file or folder. The name is shown without the file's
// extension unless the user switches "Show Extension" on (where allowed); a name that differs
// from the current one only in letter case reaches the file system.
//
// Made for one rename on the main thread.
#pragma once

#include "framework/components/component.h"
#include "framework/core/files/url.h"

namespace Zyk
{

class Renamer : public Component
{
public:
    static constexpr int32 kNameTag = 0;
    static constexpr const char* kFormName = "RenameDialog";

    Renamer();

    // Runs the dialog titled title until a name is accepted (true when the item got it) or the
    // user cancels (false).
    bool runDialog(const String& title);
    // Takes name as entered: true when it is accepted (unchanged, or the item was renamed or
    // tried to be: see getResult), false when the dialog must ask again. Refused are names that
    // are empty after trimming (silently), names no file may have ("This name is not allowed.")
    // and names already taken (the error text).
    bool tryRename(const String& name);

    const String& getCurrentName() const { return currentName; }
    // What the user typed last.
    const String& getEnteredName() const { return enteredName; }
    // Whether the item got its new name.
    bool getResult() const { return result; }

    virtual bool canRename() { return true; }
    // A chance to adjust the entered name before it is judged.
    virtual void prepareName(String& /*name*/) {}
    virtual bool nameExists(const String& /*name*/) { return false; }
    // Renames the item; true on success.
    virtual bool doRename(const String& /*name*/) { return true; }

    Object* clone() const override { return nullptr; }

protected:
    // Shown when a name is taken; empty for "An object with this name already exists.".
    String errorText;
    String currentName;
    IParameter* nameParam = nullptr;

private:
    String enteredName;
    bool result = false;
};

class FileRenamer : public Renamer
{
public:
    static constexpr int32 kShowExtensionTag = 200;

    // mayShowExtension adds the toggle "Show Extension" (off at first).
    FileRenamer(const IUrl& url, bool mayShowExtension);

    // The item's URL with the entered name in place of its own (with the item's extension
    // unless the extension is shown).
    Url getNewUrl() const;

    // A name equal to the current one but for letter case is not taken; otherwise whether
    // something of the new name exists.
    bool nameExists(const String& name) override;
    // Releases the item ("ReleaseFile") and moves it to the new name; a failure is shown.
    bool doRename(const String& name) override;
    // "Show Extension": the name in the dialog gains or loses the extension.
    bool paramChanged(IParameter* parameter) override;

private:
    Url itemUrl;
    bool showExtension = false;

    bool isFolder() const { return itemUrl.getType() == IUrl::kFolder; }
    Url makeUrl(const String& name) const;
    bool getItemExtension(String& extension) const;
    void readCurrentName();
};

} // namespace Zyk
