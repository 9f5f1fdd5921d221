/*
 * Asks for a new name in a dialog and applies it to an item. runDialog loops over the form and
 * hands what was typed to tryRename, which judges the name with the virtual prepareName and
 * nameExists and then calls doRename. Acceptance and success are separate: tryRename's answer ends
 * the loop, result tells whether the item was renamed. FileRenamer supplies the last two steps for
 * a file or folder and keeps the shown name in step with its extension switch.
 */
#include "framework/browser/files/renamer.h"

#include "framework/browser/files/fileoperation.h"
#include "framework/browser/files/fileoperationtexts.h"
#include "framework/components/application/alert.h"
#include "framework/core/files/nativeurl.h"
#include "framework/core/text/localstring.h"
#include "framework/module/gui/dialogbuilder.h"
#include "platform/base/iparameter.h"
#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

namespace Zyk
{

ZYK_BEGIN_LOCAL_STRINGS("FileOperations")
static LocalString kNameTaken("An object with this name already exists.");
static LocalString kFolderExists("A folder with this name already exists.");
static LocalString kFileExists("A file with this name already exists.");
static LocalString kFolderNotRenamed("Could not rename this folder.");
static LocalString kFileNotRenamed("Could not rename this file.");
ZYK_END_LOCAL_STRINGS

Renamer::Renamer() : Component(String("Renamer"))
{
    nameParam = getParams().addString("Name", kNameTag);
}

bool Renamer::runDialog(const String& title)
{
    enteredName = currentName;
    for (;;)
    {
        nameParam->setValue(Variant(enteredName), false);
        DialogBuilder builder;
        if (builder.runDialog(String(kFormName), static_cast<IController*>(this), title) !=
            DialogBuilder::kConfirmed)
            return false;
        String typed;
        nameParam->getString(typed);
        // Unchanged names and failed renames end the loop too, with result false, so the caller
        // sees the same answer as for a cancel.
        if (tryRename(typed))
            return result;
    }
}

bool Renamer::tryRename(const String& name)
{
    // Kept untrimmed, as the dialog reopens with it; getNewUrl trims again for itself.
    enteredName = name;
    prepareName(enteredName);
    result = false;
    if (enteredName.compare(currentName, true) == 0)
        return true;
    String trimmed(enteredName);
    trimmed.trimWhitespace();
    if (trimmed.isEmpty())
        return false;
    if (!FileOperation::isAllowedName(trimmed))
    {
        Alert::warn(FileOperationTexts::nameNotAllowed());
        return false;
    }
    if (!nameExists(trimmed))
    {
        // Accepted even if the rename fails: reporting that is left to doRename, and the dialog
        // does not come back.
        result = doRename(trimmed);
        return true;
    }
    Alert::warn(errorText.isEmpty() ? kNameTaken.getText() : errorText);
    return false;
}

FileRenamer::FileRenamer(const IUrl& url, bool mayShowExtension) : itemUrl(url)
{
    errorText = isFolder() ? kFolderExists.getText() : kFileExists.getText();
    if (mayShowExtension)
        getParams().addParam("Show Extension", kShowExtensionTag);
    readCurrentName();
    nameParam->setValue(Variant(currentName), false);
}

// Must run again whenever showExtension changes: tryRename compares the entry with currentName, so
// both need the same form.
void FileRenamer::readCurrentName()
{
    // A folder's name is shown whole: a dot in it starts no extension.
    itemUrl.getName(currentName, showExtension || isFolder());
}

bool FileRenamer::getItemExtension(String& extension) const
{
    // As the name has it: Url::getExtension answers it in lower case.
    String whole, stem;
    itemUrl.getName(whole, true);
    itemUrl.getName(stem, false);
    if (isFolder() || whole.length() == stem.length())
        return false;
    // For "Take.WAV" the stem has 4 characters, so the extension starts at 5, past the dot: "WAV".
    extension = whole.subString(stem.length() + 1);
    return true;
}

Url FileRenamer::makeUrl(const String& name) const
{
    String newName(name);
    String extension;
    // With the extension hidden, "Mix" for "Take.WAV" becomes "Mix.WAV", and "Mix.mid" becomes
    // "Mix.mid.WAV".
    if (!showExtension && getItemExtension(extension))
        newName.append(String(".")).append(extension);
    Url url(itemUrl);
    url.setName(newName, isFolder() ? IUrl::kFolder : IUrl::kFile);
    return url;
}

Url FileRenamer::getNewUrl() const
{
    String name(getEnteredName());
    name.trimWhitespace();
    return makeUrl(name);
}

bool FileRenamer::nameExists(const String& name)
{
    // Where the file system ignores case, "take" would find the item "Take" itself and block the
    // change.
    if (name.compare(currentName, false) == 0)
        return false;
    return GetFileSystem().fileExists(NativeUrl(makeUrl(name)));
}

bool FileRenamer::doRename(const String& name)
{
    const Url newUrl = makeUrl(name);
    signalFileSystem("ReleaseFile", itemUrl);
    // The target comes first, the source second.
    if (GetFileSystem().moveFile(NativeUrl(newUrl), NativeUrl(itemUrl), 0) == kResultOk)
        return true;
    Alert::error(isFolder() ? kFolderNotRenamed.getText() : kFileNotRenamed.getText());
    return false;
}

bool FileRenamer::paramChanged(IParameter* parameter)
{
    if (!parameter || parameter->getTag() != kShowExtensionTag)
        return Renamer::paramChanged(parameter);
    Variant value;
    parameter->getValue(value);
    const bool show = value.asInt() != 0;
    // Without this a repeated "on" would append the extension twice.
    if (show == showExtension)
        return true;
    showExtension = show;
    String extension;
    if (getItemExtension(extension))
    {
        String text;
        nameParam->getString(text);
        const String suffix = String(".").append(extension);
        // Works on the text being edited, so typing survives the switch. For "Take.WAV", switching
        // on turns "Mix" into "Mix.WAV"; switching off cuts "Mix.wav" to "Mix" but leaves
        // "Mix.mid" whole.
        if (show)
            text.append(suffix);
        else if (text.length() >= suffix.length() &&
                 text.subString(text.length() - suffix.length()).compare(suffix, false) == 0)
            text.truncate(text.length() - suffix.length());
        nameParam->setValue(Variant(text), false);
    }
    readCurrentName();
    return true;
}

} // namespace Zyk
