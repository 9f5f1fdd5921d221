// The menu bar document ("resource:///menubar.xml", described in platform/zykgui/SKINS.md): the
// application's menus, their command items, separators and submenus, read whole or not at all.
// It knows nothing of GTK: the menu bar builds its widgets from what it read.
#pragma once

#include "platform/base/types.h"

#include <string>
#include <vector>

namespace Zyk
{

struct IStream;

struct MenuBarEntry
{
    enum Kind : int32
    {
        kMenu,
        kItem,
        kSeparator
    };
    Kind kind = kItem;
    std::string name;     // a menu's name (what the application's menu extension is told)
    std::string title;    // as written: translated by the menu bar
    std::string category; // an item's command
    std::string command;
    std::vector<MenuBarEntry> children; // a menu's entries
};

struct MenuBarDocument
{
    // Bounds of a document: more is refused as a fault.
    static constexpr int32 kMaxEntries = 4096;
    static constexpr int32 kMaxDepth = 8; // menus inside menus, the bar's own counted
    static constexpr int32 kMaxTextBytes = 256;

    std::vector<MenuBarEntry> menus; // the bar's menus, left to right

    // Reads the document; on a fault nothing is kept and error says what and where.
    bool read(IStream* stream, std::string& error);
};

} // namespace Zyk
