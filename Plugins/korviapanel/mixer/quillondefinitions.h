// The panel module's one component-model builder with the mixers' model ("quillondefs.xml"
// and the DSP definitions it includes): every panel and every demo mixer builds its tree from
// it. The model is read on first use from the folder "korviapanel.resources" beside the
// module's file; a program that carries the panel's classes itself (a test) names the document
// first. Released when the module's kernel stops. Main thread.
#pragma once

#include <string>

namespace Zyk
{
class CString;
struct IUrl;
} // namespace Zyk

namespace Vantorin::QX
{
class ConsoloComponent;
class ConsoloComponentBuilder;
} // namespace Vantorin::QX

namespace Vantorin::Quillon
{

constexpr const char* kQuillonDefinitionsFile = "quillondefs.xml";
constexpr const char* kModuleResourcesFolder = "korviapanel.resources";

// The builder, with its model loaded when the document could be read (an empty model builds
// nothing, and the builder says so on the debug output).
QX::ConsoloComponentBuilder& getQuillonDefinitions();
// Builds the template below target, each component of its registered class or a plain mirrored
// one; false when the template is missing or the build was refused.
bool buildQuillonTemplate(QX::ConsoloComponent& target, const Zyk::CString& templateName);
// Reads the model from this document unless one is loaded already; false when it cannot be read.
bool loadQuillonDefinitions(const Zyk::IUrl& url);
// Why the model could not be read (the document, and the line of one that is not well formed);
// empty once it is loaded. Looks for the document first, as getQuillonDefinitions does.
std::string getQuillonDefinitionsError();

} // namespace Vantorin::Quillon
