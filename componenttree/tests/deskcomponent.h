// A server component with commands and a parameter menu of its own: it runs ("Desk", "Reset")
// and the menu items ("Scene", "Recall") and ("Scene", "Store") that its "scene" parameter's
// menu offers, and records every command it ran.
#pragma once

#include "componenttree/server/servercomponent.h"

#include <string>
#include <vector>

namespace Vantorin::QX::Test
{

class DeskComponent : public ServerComponent
{
    ZYK_DECLARE_CLASS(DeskComponent, ServerComponent)

    std::vector<std::string> ran;

    Object* clone() const override { return new DeskComponent(*this); }
    bool checkCommandCategory(const Zyk::CommandMsg& command) override;
    bool interpretCommand(const Zyk::CommandMsg& command) override;
    // "extendMenu" from the "scene" parameter fills its menu.
    void notify(Zyk::ISubject* subject, Zyk::IMessage& message) override;
};

} // namespace Vantorin::QX::Test
