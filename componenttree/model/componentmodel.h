// ComponentModel: a component-model document ("qx:ComponentModel") read into an element tree
// (modelelement.h), with the documents it includes merged in, and the lookups that the builder
// asks of it: templates and their inheritance, parameter lists with everything they inherit,
// ranges, string lists and data blocks by id.
//
// A document comes from the module's resources, but the reader still treats it as input: it
// refuses documents, element nesting and data blocks beyond the limits below with a warning
// naming the document, the element and the limit, and a document that is not well formed with
// its file and line. Whatever was read before a failure stays in the tree.
//
// Created empty, loaded once by its owner (a builder) and shared by reference; not changed
// after loading. Main thread.
#pragma once

#include "componenttree/model/modelelement.h"
#include "framework/core/objects/metaclass.h"

#include <unordered_map>

namespace Zyk
{
struct IStream;
struct IUrl;
} // namespace Zyk

namespace Vantorin::QX
{

class ComponentModel : public Zyk::Object
{
    ZYK_DECLARE_CLASS(ComponentModel, Zyk::Object)

    // A model document with its includes; the shipped models are a few hundred kilobytes.
    static constexpr Zyk::int64 kMaxDocumentBytes = 16 * 1024 * 1024;
    // Elements nested within one another, the root counting as 1.
    static constexpr int32 kMaxElementDepth = 64;
    // The text of one "qx:Data" block.
    static constexpr Zyk::int64 kMaxDataBlockBytes = 1024 * 1024;

    ComponentModel();
    ~ComponentModel() override;

    // Reads the document and then its includes (resolved against its folder). False when a
    // document cannot be opened, is not well formed, exceeds a limit or is no component model.
    bool load(const Zyk::IUrl& url);
    // Reads a document from a stream; documentName names it in warnings. Includes resolve
    // against folder, and are not read without one.
    bool loadFromStream(Zyk::IStream& stream, const char* documentName, const Zyk::IUrl* folder);
    // Why the last load failed, the warning's text in one line (the document, and the line of
    // one that is not well formed); empty after a load that succeeded.
    const std::string& getLoadError() const { return loadError; }

    ComponentModelElement& getRoot() { return *root; }
    const ComponentModelElement& getRoot() const { return *root; }

    // First child of the section with the id, when it is of the kind asked for; else null.
    const StringListDefinition* findStringList(std::string_view id) const;
    const RangeDefinition* findRange(std::string_view id) const;
    const DataDefinition* findData(std::string_view id) const;
    // First child of "qx:Templates" / "qx:Parameters" with the id, of any kind.
    const ModelElement* findTemplate(std::string_view id) const;
    const ModelElement* findParamList(std::string_view id) const;

    // The template and those it inherits, base first; empty when there is no such template.
    // An inheritance loop ends where a template would come a second time.
    void getTemplateChain(std::string_view id, std::vector<const ModelElement*>& chain) const;
    // The parameters of the list and of those it inherits, base list first.
    void getParameters(std::string_view id, std::vector<const ParamDefinition*>& parameters) const;
    // The component's own parameter list chain (or that of the template it names, when it names
    // none), then the parameters of its enclosed "qx:ParamList".
    void getComponentParameters(const ComponentDefinition& definition,
                                std::vector<const ParamDefinition*>& parameters) const;

    // The inheritance of a template element; "" for elements that are no templates.
    static const std::string& inheritOf(const ModelElement& element);

private:
    class Reader;
    // The first child of a section by id. The builder looks ranges, lists and templates up for
    // every parameter and component it makes, so they are indexed once a load ends.
    using SectionIndex = std::unordered_map<std::string_view, const ModelElement*>;

    std::unique_ptr<ComponentModelElement> root;
    std::string loadError;
    SectionIndex definitionIndex;
    SectionIndex parameterIndex;
    SectionIndex templateIndex;

    const ModelElement* findInSection(const SectionIndex& index, std::string_view id) const;
    void indexSections();
    bool readDocument(Zyk::IStream& stream, const char* documentName, ComponentModelElement& into);
    bool readIncludes(const Zyk::IUrl* folder, const char* documentName);
};

} // namespace Vantorin::QX
