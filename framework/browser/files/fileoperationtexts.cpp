/*
 * Keeps the display texts of the file operations as file-local strings and hands each out by
 * reference through a static accessor, so that other files share one translated text. Texts
 * containing %(1) are patterns that the caller still has to fill, as the tasks do with formatText.
 */
#include "framework/browser/files/fileoperationtexts.h"

#include "framework/core/text/localstring.h"

namespace Zyk
{

// The scope name is the same as in fileoperation.cpp, yet the constants are separate: kDeleteFile
// is a menu text here and a question there.
ZYK_BEGIN_LOCAL_STRINGS("FileOperations")
static LocalString kCopyingFiles("Copying files");
static LocalString kCopyingFile("Copying %(1)");
static LocalString kDeleteFile("Delete File...");
static LocalString kDeleteFolder("Delete Folder...");
static LocalString kDeletingFiles("Deleting Files");
static LocalString kDeletingFile("Deleting %(1)");
static LocalString kMovingFiles("Moving files");
static LocalString kMovingFile("Moving %(1)");
static LocalString kNewFolderMenu("New Folder...");
// This text also goes into a path: createNewFolder appends it to the parent folder as the proposed
// name.
static LocalString kNewFolderName("New folder");
static LocalString kCreateNewFolder("Create new folder");
static LocalString kRenameFileMenu("Rename File...");
static LocalString kRenameFile("Rename File");
static LocalString kRenameFolderMenu("Rename Folder...");
static LocalString kRenameFolder("Rename Folder");
// Shown by createNewFolder for a rejected name that is not empty.
static LocalString kNameNotAllowed("This name is not allowed.");
ZYK_END_LOCAL_STRINGS

const String& FileOperationTexts::copyingFiles()
{
    // The LocalString converts to const String& by itself, so no getText call is needed, here or
    // in the accessors below.
    return kCopyingFiles;
}
const String& FileOperationTexts::copyingFile()
{
    return kCopyingFile;
}
const String& FileOperationTexts::deleteFile()
{
    return kDeleteFile;
}
const String& FileOperationTexts::deleteFolder()
{
    return kDeleteFolder;
}
const String& FileOperationTexts::deletingFiles()
{
    return kDeletingFiles;
}
const String& FileOperationTexts::deletingFile()
{
    return kDeletingFile;
}
const String& FileOperationTexts::movingFiles()
{
    return kMovingFiles;
}
const String& FileOperationTexts::movingFile()
{
    return kMovingFile;
}
const String& FileOperationTexts::newFolderMenu()
{
    return kNewFolderMenu;
}
const String& FileOperationTexts::newFolderName()
{
    return kNewFolderName;
}
const String& FileOperationTexts::createNewFolder()
{
    return kCreateNewFolder;
}
const String& FileOperationTexts::renameFileMenu()
{
    return kRenameFileMenu;
}
const String& FileOperationTexts::renameFile()
{
    return kRenameFile;
}
const String& FileOperationTexts::renameFolderMenu()
{
    return kRenameFolderMenu;
}
const String& FileOperationTexts::renameFolder()
{
    return kRenameFolder;
}
const String& FileOperationTexts::nameNotAllowed()
{
    return kNameNotAllowed;
}

} // namespace Zyk
