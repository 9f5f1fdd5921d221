// The panel module's one component-model builder with the mixers' model ("quillondefs.xml"
// and the DSP definitions it includes): every panel and every demo mixer builds its tree from
// it. The model is read on first use from the folder "korviapanel.resources" beside the
// module's file; a program that carries the panel's classes itself (a test) names the document
// first. Released when the module's kernel stops. Main thread.
#pragma once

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

} // namespace Vantorin::Quillon
