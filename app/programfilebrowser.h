// The program's file browser, shown in the "File Browser" window: a file browser whose root
// lists the places a user keeps presets in: the content folder (where the preset folders are),
// the mounted packages and the computer's volumes. A package file in a listed folder is a
// package node, so its contents can be shown as a folder.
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

// A new browser (one reference for the caller).
Zyk::Component* create();
} // namespace ProgramFileBrowser
