// ServerAliasComponent: a server node whose parameters stand for parameters elsewhere
// (AliasParam), which other code points at the parameters they stand for. Owned by its tree;
// main thread only.
#pragma once

#include "componenttree/server/servercomponent.h"

namespace Vantorin::QX
{

class ServerAliasComponent : public ServerComponent
{
    ZYK_DECLARE_CLASS(ServerAliasComponent, ServerComponent)

    explicit ServerAliasComponent(const Zyk::String& name = Zyk::String()) : ServerComponent(name) {}
    ServerAliasComponent(const ServerAliasComponent& other) = default;

    Object* clone() const override { return new ServerAliasComponent(*this); }
    // Adds an alias with the definition's name and tag instead of the parameter it describes;
    // a "string" or "color" definition fixes the alias's type, any other takes its original's.
    bool addParameter(const ParamDefinition& definition, const ComponentModel& model) override;
};

} // namespace Vantorin::QX
