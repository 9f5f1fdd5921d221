// The tree that a server in another process publishes to the two-process tests and to the
// benchmark: built from a model document by the server program (componenttree_treeserver) and
// by the client alike, with values of its own on the server side, and the list entries that
// the server sends when a client picks a scenario.
#pragma once

#include "componenttree/model/consolocomponent.h"

#include <functional>
#include <string>
#include <vector>

namespace Vantorin::QX::Test
{

// The class name under which the server program builds alias components: their parameters
// stand for others (or for nothing), so a colour among them may not be readable.
constexpr const char* kAliasClassName = "TreeServerAlias";
// The component of the model whose parameters are aliases on the server side.
constexpr const char* kAliasComponent = "aux";
// Setting this parameter makes the server replace the entries of kScenarioList with those of
// listScenario(the new value).
constexpr const char* kScenarioParameter = "line/ch1/gain";
constexpr const char* kScenarioList = "line/ch1/mode";

// Builds the template "Mixer" of the model document into root.
bool buildRemoteTree(ConsoloComponent& root, const char* modelPath, const Zyk::MetaClass& defaultClass,
                     bool resolveClasses);

// Calls each(path, parameter) for every parameter of root and its ConsoloComponent children,
// depth first in child order; paths as the packets carry them.
void forEachParameter(ConsoloComponent& root,
                      const std::function<void(const std::string& path, Zyk::IParameter& parameter)>& each);

// Gives every remote parameter outside kAliasComponent a value that no default has, and
// disables every fourth of them outside "line/ch1", whose parameters the tests change. The same tree always
// gets the same values.
void giveDistinctValues(ConsoloComponent& root);

// The entries (UTF-8) that the server gives kScenarioList for a scenario; empty for none.
std::vector<std::string> listScenario(int index);

} // namespace Vantorin::QX::Test
