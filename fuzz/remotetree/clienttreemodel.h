// The small tree the client-tree fuzz target mirrors: a "strip" with a parameter of every type
// (float, toggle, integer, string, list, colour, a read-only meter and a private toggle) and its
// child "send" with a float and a list, every list of three entries. Apart from the target
// because the model's kinds and the network's packet codes share names.
#pragma once

namespace Vantorin::QX
{
class ConsoloComponent;
}

namespace Vantorin::QX::Fuzz
{

// Builds the tree into root of class RemoteComponent; false when the builder refused it.
bool buildClientTree(ConsoloComponent& root);

} // namespace Vantorin::QX::Fuzz
