// FileSelection: asks the user for files through the GUI library's file selector (a GUI class
// made by UID), offering the file types in order. Main thread only.
#pragma once

#include "platform/base/types.h"

#include <vector>

namespace Zyk
{

class FileType;
class String;
class Url;

class FileSelection
{
public:
    // mode is an IFileSelector mode; proposedName (without extension) is offered when saving.
    // False, and chosen unchanged, when no selector is offered or the user chose nothing.
    static bool choose(int32 mode, const FileType& type, const String& proposedName, const String& title,
                       Url& chosen);
    // Offers every type, opens in initialFolder unless it is empty, and appends every chosen
    // file in order; false, and chosen unchanged, as above.
    static bool choose(int32 mode, const std::vector<FileType>& types, const Url& initialFolder,
                       const String& proposedName, const String& title, std::vector<Url>& chosen);
    // One existing folder, opening in initialFolder unless it is empty; false, and chosen
    // unchanged, as above.
    static bool chooseFolder(const Url& initialFolder, const String& title, Url& chosen);
};

} // namespace Zyk
