// The measurement client's component model: the program's own "sonalyxdefs.xml" (the server's
// model, so that both sides list the wizard's parameters alike), which the build copies into the
// folder "korviapanel.resources" beside the module. Read when the first client is built; a
// program that carries the panel's classes itself (a test) names the document first. Released
// when the module's kernel stops (a ModuleModel). Main thread.
#pragma once

namespace Zyk
{
class CString;
struct IUrl;
} // namespace Zyk

namespace Vantorin::QX
{
class ConsoloComponent;
}

namespace Vantorin::Quillon
{

constexpr const char* kSonalyxDefinitionsFile = "sonalyxdefs.xml";
constexpr const char* kSonalyxTemplate = "SonalyxComponent";

// Builds the template's parameters below target as mirrored ones; false when the model cannot be
// read or lacks the template.
bool buildSonalyxClientTemplate(QX::ConsoloComponent& target);
// Reads the model from this document unless one is loaded already; false when it cannot be read.
bool loadSonalyxDefinitions(const Zyk::IUrl& url);

} // namespace Vantorin::Quillon
