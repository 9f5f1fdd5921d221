// The measurement server's component model ("sonalyxdefs.xml", a resource of the program): one
// builder for every server, its model read when the first server is built. Released when the
// module's kernel stops. Main thread.
#pragma once

namespace Zyk
{
class CString;
}

namespace Vantorin::QX
{

class ConsoloComponent;

constexpr const char* kSonalyxDefinitionsUrl = "resource:///sonalyxdefs.xml";

// Builds the template's parameters into target, as plain server components; false when the
// model cannot be read or has no such template.
bool buildSonalyxTemplate(ConsoloComponent& target, const Zyk::CString& templateName);

} // namespace Vantorin::QX
