/*
 * Parses a component-model document into an element tree, merges sections of the documents it
 * includes into that tree, and answers lookups by id. A load from a URL opens the file and goes on
 * as a load from a stream: the main document is read first, then its includes, and the sections
 * are indexed last, even after a failure. The nested reader builds the tree from the parser's
 * callbacks and tracks the element that is open. The indexes refer into the tree, so they hold
 * only as long as the sections stay unchanged.
 */
#include "componenttree/model/componentmodel.h"

#include "componenttree/model/modeltext.h"
#include "framework/core/archives/xmlparserclient.h"
#include "framework/core/containers/memorystream.h"
#include "framework/core/files/nativeurl.h"
#include "framework/core/files/url.h"
#include "framework/core/objects/debug.h"
#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/istringdictionary.h"
#include "platform/zyktext/string.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace Vantorin::QX
{

using namespace Zyk;

ZYK_DEFINE_CLASS(ComponentModel, Object)

namespace
{

constexpr const char* kDefinitions = "qx:Definitions";
constexpr const char* kParameters = "qx:Parameters";
constexpr const char* kTemplates = "qx:Templates";
constexpr int32 kReadChunkBytes = 64 * 1024;

// inheritOf returns a reference, so elements that inherit nothing need a string that outlives the
// call.
const std::string kNoText;

bool isTrimmedSpace(uchar16 c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The whole stream in memory, or null when it is longer than the limit.
SharedPtr<MemoryStream> readWhole(IStream& stream, int64 maxBytes)
{
    auto memory = makeShared<MemoryStream>(kReadChunkBytes);
    std::vector<char> chunk(static_cast<size_t>(kReadChunkBytes));
    int64 total = 0;
    for (;;)
    {
        const int32 count = stream.read(chunk.data(), kReadChunkBytes);
        if (count <= 0)
            break;
        // The total is checked before the chunk is written, so the copy cannot grow past the
        // limit. With 16 MB allowed, 256 full chunks of 64 KB pass and one byte more is refused.
        total += count;
        if (total > maxBytes)
            return nullptr;
        memory->write(chunk.data(), count);
    }
    // Writing left the position at the end, and the parser reads from the current position.
    memory->seek(0, IStream::kSeekSet);
    return memory;
}

// Keeps why a load failed, as one line, and says so on the debug output.
void refuse(std::string& error, const char* format, ...) __attribute__((format(printf, 2, 3)));
void refuse(std::string& error, const char* format, ...)
{
    // vsnprintf cuts a longer message to 1023 characters and a terminator, so a long document name
    // shortens the text and cannot overrun the buffer.
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    // The finished text goes through "%s" because a percent sign in a document or element name
    // would otherwise be read as a format.
    debugWarning("%s", text);
    error = text;
    // The messages end in a line break for the debug output; getLoadError promises one line
    // without it.
    while (!error.empty() && error.back() == '\n')
        error.pop_back();
}

} // namespace

// The content handler: one element per XML element below the root, the text of data blocks,
// and the limits of nesting and data.
class ComponentModel::Reader : public XmlParserClient
{
public:
    // The tree, the document name and the error text are held by reference or pointer and not
    // copied, so they must outlive the parse.
    Reader(ComponentModelElement& root, const char* documentName, std::string& error)
        : root(root), documentName(documentName), error(error)
    {
    }

    // Set when the reader itself stopped the parse (after telling why).
    bool hasReported() const { return reported; }

protected:
    // Names and attributes arrive as the document holds them, in UTF-8: the model keeps UTF-8,
    // so an element costs no text objects on the way.
    bool readsUtf8() const override { return true; }

    tresult onStartElementUtf8(const char* name, const XmlAttributeText* attributes, int32 count) override
    {
        const ModelAttributes modelAttributes(attributes, count);
        // While nothing is open, the element has to be the document's root. Its attributes go to
        // the root object passed in and no element is made for it.
        if (!open)
        {
            if (std::strcmp(name, "qx:ComponentModel") != 0)
            {
                refuse(error, "QX Component model has no qx:ComponentModel root: <%s> in %s\n", name,
                       documentName);
                reported = true;
                return kResultFailed;
            }
            root.readAttributes(modelAttributes);
            open = &root;
            depth = 1;
            return kResultOk;
        }
        // depth counts the elements now open, so the new one would be number depth + 1. With 63
        // open the next is accepted as the 64th; with 64 open it is refused.
        if (depth + 1 > kMaxElementDepth)
        {
            refuse(error, "QX Component model too deep: <%s> in %s exceeds %d levels\n", name, documentName,
                   int(kMaxElementDepth));
            reported = true;
            return kResultFailed;
        }
        std::unique_ptr<ModelElement> element = ModelElement::create(name);
        if (!element) // a second root inside the document is an element like any other
            element = std::make_unique<ModelElement>(ModelElement::kPlain, "");
        element->readAttributes(modelAttributes);
        // The tree takes ownership of the element; the returned reference makes it the parent of
        // the elements that start next and the target of text.
        open = &open->addChild(std::move(element));
        depth++;
        return kResultOk;
    }

    tresult onEndElementUtf8(const char*) override
    {
        // An accepted start moved one level down and added one to depth; the end undoes both
        // together, so the two stay in step.
        if (open)
        {
            open = open->getParent();
            depth--;
        }
        return kResultOk;
    }

    // A parser without the UTF-8 path: the same, with the texts turned into UTF-8 first.
    tresult onStartElement(const IString& name, const IStringDictionary& attributes) override
    {
        std::string elementName;
        appendUtf8(elementName, name.getText(), name.getLength());
        const int32 count = attributes.countEntries();
        // The list below points into these strings, so they get their full number before the loop:
        // growing the vector later could move them and leave the pointers dangling. Attribute i
        // uses slots 2i and 2i + 1, so attribute 3 has its key in 6 and its value in 7.
        std::vector<std::string> texts(size_t(count) * 2);
        std::vector<XmlAttributeText> list;
        list.reserve(size_t(count));
        for (int32 i = 0; i < count; ++i)
        {
            const IString* key = attributes.getKeyAt(i);
            const IString* value = attributes.getValueAt(i);
            if (!key || !value)
                continue;
            std::string& keyText = texts[size_t(i) * 2];
            std::string& valueText = texts[size_t(i) * 2 + 1];
            appendUtf8(keyText, key->getText(), key->getLength());
            appendUtf8(valueText, value->getText(), value->getLength());
            list.push_back({keyText.c_str(), valueText.c_str(), int32(valueText.size())});
        }
        // The size of the list is passed and not count, because pairs lacking a key or value were
        // skipped.
        return onStartElementUtf8(elementName.c_str(), list.data(), int32(list.size()));
    }

    tresult onEndElement(const IString&) override { return onEndElementUtf8(""); }

    tresult onCharacters(const uchar16* text, int32 count) override
    {
        // Text counts only inside a data block; elsewhere it is dropped. The kind check also makes
        // the cast to DataDefinition below valid.
        if (!open || open->getKind() != ModelElement::kData)
            return kResultOk;
        // Trims both ends of the piece by moving begin and count inwards. For "  AB C \n", 8
        // characters, begin becomes 2 and count 6, so "AB C" is added with its inner space.
        int32 begin = 0;
        while (begin < count && isTrimmedSpace(text[begin]))
            begin++;
        while (count > begin && isTrimmedSpace(text[count - 1]))
            count--;
        if (begin == count)
            return kResultOk;
        // appendUtf8 adds to what is there, so the buffer is emptied first; being a member, it can
        // keep its capacity from one call to the next.
        piece.clear();
        appendUtf8(piece, text + begin, count - begin);
        auto* data = static_cast<DataDefinition*>(open);
        // A block may be filled by several calls, so the limit is applied to the block as it
        // grows, not to the single piece.
        if (!data->appendText(piece, kMaxDataBlockBytes))
        {
            refuse(error,
                   "QX Component model data block too large: qx:Data \"%s\" in %s exceeds %lld bytes\n",
                   data->getId().c_str(), documentName, static_cast<long long>(kMaxDataBlockBytes));
            reported = true;
            return kResultFailed;
        }
        return kResultOk;
    }

private:
    ComponentModelElement& root;
    const char* documentName;
    std::string& error;
    // The element whose content is being read, null before the root has started. The tree owns it.
    ModelElement* open = nullptr;
    int32 depth = 0;
    // Tells readDocument that the error text already holds the reason, so that it does not replace
    // it with the parser's.
    bool reported = false;
    std::string piece;
};

ComponentModel::ComponentModel() : root(std::make_unique<ComponentModelElement>()) {}

ComponentModel::~ComponentModel() = default;

bool ComponentModel::load(const IUrl& url)
{
    loadError.clear();
    String urlText;
    url.getUrl(urlText, false);
    const std::string name = urlText.toUtf8();
    auto stream =
        SharedPtr<IStream>::adopt(GetFileSystem().openStream(NativeUrl(url), IFileSystem::kOpenModeRead));
    if (!stream)
    {
        refuse(loadError, "QX Component model not found: %s\n", name.c_str());
        return false;
    }
    // Includes are relative to the document, so a copy of its URL is taken up to the folder; the
    // caller's URL stays as it was.
    Url folder(url);
    folder.ascend();
    return loadFromStream(*stream, name.c_str(), &folder);
}

bool ComponentModel::loadFromStream(IStream& stream, const char* documentName, const IUrl* folder)
{
    // Cleared here as well as in load, because callers may come straight in with a stream.
    loadError.clear();
    // The && keeps includes from being read when the main document failed.
    const bool loaded = readDocument(stream, documentName, *root) && readIncludes(folder, documentName);
    // What a failed load read stays in the tree, and is found like the rest.
    indexSections();
    return loaded;
}

// Has to run after the includes are merged, or their elements would not be found. The keys are
// views of ids and the values bare pointers into the tree: removing a child or changing its id
// afterwards leaves an entry stale until the next call.
void ComponentModel::indexSections()
{
    const std::pair<const char*, SectionIndex*> sections[] = {
        {kDefinitions, &definitionIndex}, {kParameters, &parameterIndex}, {kTemplates, &templateIndex}};
    for (const auto& [name, index] : sections)
    {
        index->clear();
        // A document may lack a section; its index then stays empty and lookups in it return null.
        if (const ModelElement* section = root->findSection(name))
            for (const auto& child : section->getChildren())
                index->emplace(child->getId(), child.get()); // the first of an id stays
    }
}

bool ComponentModel::readDocument(IStream& stream, const char* documentName, ComponentModelElement& into)
{
    // A document already in memory is measured where it lies; any other is read into memory,
    // up to the limit.
    SharedPtr<IStream> document;
    UnknownPtr<IMemoryStream> memory(&stream);
    if (memory)
    {
        // Only what lies between the current position and the end is measured, since a memory
        // stream may arrive partly read.
        if (memory->getDataSize() - memory->tell() <= kMaxDocumentBytes)
            document = SharedPtr<IStream>(&stream);
    }
    else
        document = readWhole(stream, kMaxDocumentBytes);
    if (!document)
    {
        refuse(loadError, "QX Component model too large: %s exceeds %lld bytes\n", documentName,
               static_cast<long long>(kMaxDocumentBytes));
        return false;
    }
    auto reader = makeShared<Reader>(into, documentName, loadError);
    if (reader->parse(*document))
        return true;
    // A refusal by the reader also makes parse fail. Writing the parser's message then would hide
    // the real reason, such as an exceeded nesting limit.
    if (!reader->hasReported())
        refuse(loadError, "QX Component model not well formed: %s line %d: %s\n", documentName,
               int(reader->getErrorLine()), reader->getErrorText());
    return false;
}

bool ComponentModel::readIncludes(const IUrl* folder, const char* documentName)
{
    // Only the includes of the main document, and only those directly below its root.
    std::vector<std::string> hrefs;
    // The hrefs are copied out first, so that the walk over the root's children is over before
    // merging changes the tree.
    for (const auto& child : root->getChildren())
        if (child->getKind() == ModelElement::kInclude)
            hrefs.push_back(static_cast<const IncludeElement&>(*child).getHref());
    if (!folder)
        return true;
    for (const std::string& href : hrefs)
    {
        Url target;
        // A reference that does not resolve against the folder fails the whole load before its
        // target is opened.
        if (!target.resolveConfined(*folder, String::fromUTF8(href.c_str())))
        {
            refuse(loadError, "QX Component model include refused: \"%s\" in %s\n", href.c_str(),
                   documentName);
            return false;
        }
        String targetText;
        target.getUrl(targetText, false);
        const std::string targetName = targetText.toUtf8();
        auto stream = SharedPtr<IStream>::adopt(
            GetFileSystem().openStream(NativeUrl(target), IFileSystem::kOpenModeRead));
        if (!stream)
        {
            refuse(loadError, "QX Component model not found: %s\n", targetName.c_str());
            return false;
        }
        // Read into a tree of its own, so nothing of an include that fails reaches the main tree.
        // Includes merged in earlier passes stay.
        ComponentModelElement included;
        if (!readDocument(*stream, targetName.c_str(), included))
            return false;
        // Only these three sections are carried over; whatever else the included document holds
        // goes away with its tree at the end of the pass.
        for (const char* section : {kDefinitions, kParameters, kTemplates})
            if (ModelElement* from = included.findSection(section))
                root->getSection(section).takeChildrenOf(*from);
    }
    return true;
}

const ModelElement* ComponentModel::findInSection(const SectionIndex& index, std::string_view id) const
{
    const auto found = index.find(id);
    return found == index.end() ? nullptr : found->second;
}

const StringListDefinition* ComponentModel::findStringList(std::string_view id) const
{
    // The index holds one element per id, whatever its kind. If a range "x" comes before a string
    // list "x", this lookup gives null and does not go on to the list. The kind check is what
    // makes the cast valid.
    const ModelElement* found = findInSection(definitionIndex, id);
    return found && found->getKind() == ModelElement::kStringList
               ? static_cast<const StringListDefinition*>(found)
               : nullptr;
}

const RangeDefinition* ComponentModel::findRange(std::string_view id) const
{
    const ModelElement* found = findInSection(definitionIndex, id);
    return found && found->getKind() == ModelElement::kRange ? static_cast<const RangeDefinition*>(found)
                                                             : nullptr;
}

const DataDefinition* ComponentModel::findData(std::string_view id) const
{
    const ModelElement* found = findInSection(definitionIndex, id);
    return found && found->getKind() == ModelElement::kData ? static_cast<const DataDefinition*>(found)
                                                            : nullptr;
}

const ModelElement* ComponentModel::findTemplate(std::string_view id) const
{
    return findInSection(templateIndex, id);
}

const ModelElement* ComponentModel::findParamList(std::string_view id) const
{
    return findInSection(parameterIndex, id);
}

const std::string& ComponentModel::inheritOf(const ModelElement& element)
{
    // Components are read as templates here, so an inheritance chain can pass through both kinds.
    if (element.getKind() == ModelElement::kTemplate || element.getKind() == ModelElement::kComponent)
        return static_cast<const TemplateDefinition&>(element).getInherit();
    if (element.getKind() == ModelElement::kParamList)
        return static_cast<const ParamListDefinition&>(element).getInherit();
    return kNoText;
}

// Starts at the named template and puts each base in front of what is already there. If C inherits
// B and B inherits A, the chain grows from C to B, C and then to A, B, C.
void ComponentModel::getTemplateChain(std::string_view id, std::vector<const ModelElement*>& chain) const
{
    chain.clear();
    const ModelElement* found = findTemplate(id);
    if (!found)
        return;
    chain.push_back(found);
    const ModelElement* last = found;
    while (!inheritOf(*last).empty())
    {
        const ModelElement* base = findTemplate(inheritOf(*last));
        // A base that does not exist ends the chain without an error, and the templates found so
        // far are kept. The search for a repeat is needed because a loop of inheritance would
        // otherwise run on forever.
        if (!base || std::find(chain.begin(), chain.end(), base) != chain.end())
            break;
        chain.insert(chain.begin(), base);
        last = base;
    }
}

// Adds to the vector without clearing it, unlike getTemplateChain, so a caller can gather several
// lists in one. An id present in both a base and a derived list comes out twice; nothing is
// overridden here.
void ComponentModel::getParameters(std::string_view id, std::vector<const ParamDefinition*>& parameters) const
{
    std::vector<const ModelElement*> lists;
    const ModelElement* list = findParamList(id);
    while (list && std::find(lists.begin(), lists.end(), list) == lists.end())
    {
        lists.push_back(list);
        const std::string& inherit = inheritOf(*list);
        list = inherit.empty() ? nullptr : findParamList(inherit);
    }
    // The lists were gathered from the derived one to its base, so they are read backwards: for b
    // inheriting a, lists holds b, a and the parameters of a come out first.
    for (auto it = lists.rbegin(); it != lists.rend(); ++it)
        for (const auto& child : (*it)->getChildren())
            if (child->getKind() == ModelElement::kParam)
                parameters.push_back(static_cast<const ParamDefinition*>(child.get()));
}

void ComponentModel::getComponentParameters(const ComponentDefinition& definition,
                                            std::vector<const ParamDefinition*>& parameters) const
{
    // Points at a string owned by the definition or, below, by the template, so the model must
    // stay alive and unchanged during the call.
    const std::string* listId = &definition.getParamList();
    if (listId->empty() && !definition.getTemplate().empty())
    {
        const ModelElement* named = findTemplate(definition.getTemplate());
        // findTemplate returns elements of any kind, and only these two may be cast to
        // TemplateDefinition. For another kind listId stays empty and no named list is read.
        if (named &&
            (named->getKind() == ModelElement::kTemplate || named->getKind() == ModelElement::kComponent))
            listId = &static_cast<const TemplateDefinition*>(named)->getParamList();
    }
    if (!listId->empty())
        getParameters(*listId, parameters);
    // Enclosed parameters are added last, behind those of the named list, and also when there is
    // no named list.
    if (const ModelElement* own = definition.findChildOfKind(ModelElement::kParamList))
        for (const auto& child : own->getChildren())
            if (child->getKind() == ModelElement::kParam)
                parameters.push_back(static_cast<const ParamDefinition*>(child.get()));
}

} // namespace Vantorin::QX
