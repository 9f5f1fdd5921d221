// The model of the client and server tests: "line/ch1" and "line/ch2" with a parameter of every
// kind, a "desk" component (class "TestDesk") with commands and a parameter menu, and an
// "alias" component (class "TestAlias", a ServerAliasComponent) with a float and a colour. Kept
// apart from the network headers, whose packet codes share names with the model's kinds.
#pragma once

#include "framework/core/objects/metaclass.h"

namespace Vantorin::QX
{
class ConsoloComponent;
}

namespace Vantorin::QX::Test
{

extern const char* const kSessionModel;

// Builds the model's template "Mixer" into root; classes by name only with resolveClasses.
bool buildSessionTree(ConsoloComponent& root, const Zyk::MetaClass& defaultClass, bool resolveClasses);

} // namespace Vantorin::QX::Test
