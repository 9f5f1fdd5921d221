// FileSelection: asks the user for one file through the GUI library's file selector (a GUI
// class made by UID), offering one file type. Main thread only.
#pragma once

#include "platform/base/types.h"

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
};

} // namespace Zyk
