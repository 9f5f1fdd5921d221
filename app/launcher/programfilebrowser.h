// The program's file browser, shown in the "File Browser" window: a file browser whose root
// lists the places a user keeps presets in: the content folder (where the preset folders are),
// the mounted packages and the computer's volumes. A package file in a listed folder is a
// package node, so its contents can be shown as a folder. Beside the tree, the focused item is
// described in frames of the program's own look.
//
// The launcher makes it as its child ("FileBrowser"). Main thread only.
#pragma once

namespace Zyk
{
class Component;
}

namespace ProgramFileBrowser
{
constexpr const char* kName = "FileBrowser";
// The scope of the information frames' forms in the program's theme.
constexpr const char* kFormScope = "QX";

// A new browser (one reference for the caller).
Zyk::Component* create();
} // namespace ProgramFileBrowser
