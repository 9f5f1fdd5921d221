// The desktop's file types in the GTK back end: descriptions and MIME types of extensions from
// the shared MIME database (through GIO's content types), which the system library's file type
// registry asks for types no module registered; and the icon theme's pictures of MIME types,
// made by class UID (kFileTypeIconsClassID) for the file icons of browsers.
#pragma once

#include "platform/base/unknown.h"

namespace Zyk::GtkFileTypes
{

// Gives the registry the shared MIME database; again changes nothing.
void install();

// A new IFileTypeIcons over GTK's default icon theme (one reference for the caller).
IUnknown* createFileTypeIcons();

} // namespace Zyk::GtkFileTypes
