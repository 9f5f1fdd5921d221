// The look shared by the control kinds: the defaults of their look attributes and how a
// "textalign" word reads. Internal to the GUI library.
#pragma once

#include "platform/zykgui/views/graphics.h"

#include <string>

namespace Zyk::ControlLook
{

// Defaults of the look attributes: a dark panel with light text.
inline constexpr Color kDefaultBack{0, 0, 0, 0};
inline constexpr Color kDefaultText{230, 230, 230};
inline constexpr Color kDefaultFrame{110, 118, 126};
inline constexpr Color kDefaultHilite{64, 160, 255};
inline constexpr Color kDefaultThumb{230, 230, 230};
inline constexpr Color kDefaultScrollTrack{60, 64, 70};

// The alignment a "textalign" word names; fallback for none or an unknown word.
inline int32 alignmentOf(const std::string& text, int32 fallback)
{
    if (text == "left")
        return kAlignLeft | kAlignVCenter;
    if (text == "right")
        return kAlignRight | kAlignVCenter;
    if (text == "center")
        return kAlignCenter;
    // Text of several lines, read from its start.
    if (text == "topleft")
        return kAlignLeft | kAlignTop;
    return fallback;
}

} // namespace Zyk::ControlLook
