// FileOperationTexts: the user texts of the file operations (scope "FileOperations"), one
// accessor each, so that nodes use them as menu entries and progress titles. Each answers the
// translated text. Main thread.
#pragma once

#include "platform/zyktext/string.h"

namespace Zyk
{

class FileOperationTexts
{
public:
    static const String& copyingFiles();     // "Copying files"
    static const String& copyingFile();      // "Copying %(1)"
    static const String& deleteFile();       // "Delete File..."
    static const String& deleteFolder();     // "Delete Folder..."
    static const String& deletingFiles();    // "Deleting Files"
    static const String& deletingFile();     // "Deleting %(1)"
    static const String& movingFiles();      // "Moving files"
    static const String& movingFile();       // "Moving %(1)"
    static const String& newFolderMenu();    // "New Folder..."
    static const String& newFolderName();    // "New folder"
    static const String& createNewFolder();  // "Create new folder"
    static const String& renameFileMenu();   // "Rename File..."
    static const String& renameFile();       // "Rename File"
    static const String& renameFolderMenu(); // "Rename Folder..."
    static const String& renameFolder();     // "Rename Folder"
    // The warning when a rename or a new folder is given a name no file may have.
    static const String& nameNotAllowed(); // "This name is not allowed."
};

} // namespace Zyk
