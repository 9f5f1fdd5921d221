// Finding a form's controls as the user sees them: by the parameter they are bound to.
#pragma once

#include "platform/zykgui/views/controls.h"
#include "platform/zykgui/views/view.h"

namespace Vantorin::Quillon::Test
{

// The first control below view (or view itself) bound to the named parameter; null when none is.
inline Zyk::Control* controlBoundTo(Zyk::View& view, const char* name)
{
    if (auto* control = dynamic_cast<Zyk::Control*>(&view);
        control && control->getParameter() && control->getParameter()->getName() == name)
        return control;
    for (Zyk::int32 i = 0; i < view.countChildren(); i++)
        if (Zyk::Control* found = controlBoundTo(*view.getChild(i), name))
            return found;
    return nullptr;
}

} // namespace Vantorin::Quillon::Test
