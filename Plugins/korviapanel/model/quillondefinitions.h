// The panel module's one component-model builder with the mixers' model ("quillondefs.xml"
// and the DSP definitions it includes): every panel and every demo mixer builds its tree from
// it. The model is read on first use from the folder "korviapanel.resources" beside the
// module's file; a program that carries the panel's classes itself (a test) names the document
// first. Released when the module's kernel stops. Main thread.
//
// ModuleModel is one such document with its builder; the measurement client's model is another.
#pragma once

#include "platform/base/sharedptr.h"

#include <string>
#include <string_view>
#include <vector>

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

// A model document of the module and the builder that reads it. Its owner releases it when the
// module's kernel stops, before the class registry the builder was made from.
class ModuleModel
{
public:
    explicit ModuleModel(const char* file);
    ModuleModel(const ModuleModel&) = delete;
    ModuleModel& operator=(const ModuleModel&) = delete;
    ~ModuleModel();

    // The builder; the document is looked for beside the module once, unless one is loaded.
    QX::ConsoloComponentBuilder& getBuilder();
    // Reads the model from this document unless one is loaded already; false when it cannot be
    // read.
    bool load(const Zyk::IUrl& url);
    bool isLoaded() const { return loaded; }
    const char* getFile() const { return file; }
    void release();

private:
    const char* file;
    Zyk::SharedPtr<QX::ConsoloComponentBuilder> builder;
    bool loaded = false;
    bool looked = false; // beside the module, once: a document that failed is not read again

    QX::ConsoloComponentBuilder& made();
};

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
// The texts of the model's string list of that id, in order; empty when the model has none.
std::vector<std::string> getQuillonStringList(std::string_view id);

} // namespace Vantorin::Quillon
