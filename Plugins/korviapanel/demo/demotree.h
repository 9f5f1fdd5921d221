// Builds a demo mixer's tree: the model's template from the module's definitions, every
// component a plain server node whatever class the template names (the panel's classes belong
// to the panel; the demo only holds values). Main thread.
#pragma once

namespace Vantorin::QX
{
class ConsoloComponent;
}

namespace Vantorin::Quillon
{

// False when the template is missing or its build was refused; the tree is then incomplete.
bool buildDemoTree(QX::ConsoloComponent& root, const char* templateName);

} // namespace Vantorin::Quillon
