// DebugMenuComponent: answers the commands of the category "Debug" that a developer menu
// sends. The application makes one as its child, so the commands reach it through the tree.
// Whether such a menu is shown is the program's matter. Main thread.
#pragma once

#include "framework/components/component.h"

namespace Zyk
{

class DebugMenuComponent : public Component
{
    ZYK_DECLARE_CLASS(DebugMenuComponent, Component)

public:
    static constexpr const char* kCategory = "Debug";

    DebugMenuComponent();
    DebugMenuComponent(const DebugMenuComponent& other) : Component(other) {}

    Object* clone() const override { return new DebugMenuComponent(*this); }

    // ICommandHandler: the category "Debug", then what Component answers.
    bool checkCommandCategory(const CommandMsg& message) override;
    // The own table first (a row's answer counts when true), then the children.
    bool interpretCommand(const CommandMsg& message) override;

    // The table's operations.
    bool stopDebugging(const CommandMsg& message);
    bool saveSettings(const CommandMsg& message);
    bool notHandled(const CommandMsg&) { return false; }
};

} // namespace Zyk
