// The elements of a component-model document ("qx:ComponentModel"): string lists, ranges, JSON
// data blocks, parameter lists and parameters, templates and component definitions, includes
// and the two loop forms. The reader (componentmodel.h) makes one element per XML element, by
// its name, and lets it read its attributes; the builder walks the tree afterwards.
//
// Texts are kept as UTF-8 bytes, each cut to the limit its attribute has (at a character
// boundary, so a cut never leaves half a character behind). An element owns its children; the
// tree does not change once read, except that the model moves the sections of included
// documents into its root. One thread at a time.
#pragma once

#include "platform/base/types.h"
#include "platform/zyktext/cstring.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Zyk
{
struct XmlAttributeText;
} // namespace Zyk

namespace Vantorin::QX
{

using Zyk::int32;
using Zyk::int64;
using Zyk::uint32;

class ComponentModel;

// The attributes of one XML element in UTF-8, as the parser hands them over: values are looked
// up by name where they lie, so reading an element makes no copies beyond the texts it keeps.
// Borrowed for one start of an element.
class ModelAttributes
{
public:
    ModelAttributes(const Zyk::XmlAttributeText* attributes, int32 count)
        : attributes(attributes), count(count)
    {
    }
    // The value of the attribute, empty when absent.
    std::string_view get(std::string_view name) const;
    bool contains(std::string_view name) const { return find(name) != nullptr; }

private:
    const Zyk::XmlAttributeText* attributes;
    int32 count;

    const Zyk::XmlAttributeText* find(std::string_view name) const;
};

// Name and text pairs, the inverse of reading.
using ModelAttributeList = std::vector<std::pair<std::string, std::string>>;

// The seven values of a range with the bits that tell which of them a definition gave.
struct RangeRecord
{
    enum Presence : uint32
    {
        kMinGiven = 1,
        kMaxGiven = 2,
        kMidGiven = 4,
        kDefGiven = 8,
        kStepsGiven = 16,
    };

    double min = 0.0;
    double max = 1.0;
    double mid = 0.0;
    double def = 0.0;
    int32 steps = 0;
    std::string units;
    std::string curve;
    uint32 presence = 0;
};

// Parameter flag keywords of "flags" (qx:Param, qx:foreachparam).
enum ParamFlags : uint32
{
    kParamBipolar = 0x1,
    kParamStorable = 0x2,
    kParamPrivate = 0x4,
    kParamLinkable = 0x8,
    kParamMutable = 0x10,
    kParamReadOnly = 0x20,
    kParamUser1 = 0x40,
    kParamUser2 = 0x80,
    kParamTagGiven = 0x100,
};

// Parameter types of "type" (qx:Param).
enum ParamKind : int32
{
    kParamToggle = 0,
    kParamInt = 1,
    kParamList = 2,
    kParamFloat = 3,
    kParamString = 4,
    kParamAlias = 5,
    kParamColor = 6,
};

class ModelElement
{
public:
    enum Kind : int32
    {
        kPlain,
        kRoot,
        kStringList,
        kString,
        kRange,
        kData,
        kParamList,
        kParam,
        kTemplate,
        kComponent,
        kInclude,
        kForeach,
        kForeachParam,
    };

    // The element of the kind its XML name selects (a plain element for any name not in the
    // table); null for "qx:ComponentModel", which only the reader makes, as the root.
    static std::unique_ptr<ModelElement> create(std::string_view elementName);

    ModelElement(Kind kind, const char* elementName) : kind(kind), elementName(elementName) {}
    virtual ~ModelElement() = default;
    ModelElement(const ModelElement&) = delete;
    ModelElement& operator=(const ModelElement&) = delete;

    Kind getKind() const { return kind; }
    // The name of the element kind: the table's name, or "" for a plain element.
    const char* getElementName() const { return elementName; }
    const std::string& getId() const { return id; }
    ModelElement* getParent() const { return parent; }

    int32 countChildren() const { return int32(children.size()); }
    ModelElement* getChild(int32 index) const { return children[size_t(index)].get(); }
    const std::vector<std::unique_ptr<ModelElement>>& getChildren() const { return children; }
    ModelElement& addChild(std::unique_ptr<ModelElement> child);
    // Moves every child of other to the end of this element's children.
    void takeChildrenOf(ModelElement& other);

    virtual void readAttributes(const ModelAttributes& attributes);
    // The attributes as read, by the names they were read from.
    virtual void listAttributes(ModelAttributeList& list) const;

    // The first direct child of the kind; null when none.
    ModelElement* findChildOfKind(Kind childKind) const;

    // Attribute limits in bytes of UTF-8.
    static constexpr int32 kIdMaxBytes = 63;
    static constexpr int32 kNameMaxBytes = 63;
    static constexpr int32 kShortNameMaxBytes = 31;
    static constexpr int32 kStringTextMaxBytes = 127;
    static constexpr int32 kHrefMaxBytes = 255;

    // Readers of the model's numbers and keywords, shared by the element kinds.
    // "#" and hex digits (always given; unreadable digits give 0), else one decimal number
    // after optional white space (text after it ignored). False when absent or not a number.
    static bool readNumber(std::string_view text, double& value);
    // A decimal integer after optional white space; false when there is none.
    static bool readDecimal(std::string_view text, int64& value);
    static uint32 readFlags(std::string_view text);
    static std::string flagsText(uint32 flags);
    // text cut to at most maxBytes, never inside a UTF-8 sequence.
    static std::string cut(std::string_view text, int32 maxBytes);

private:
    Kind kind;
    const char* elementName;
    std::string id;
    ModelElement* parent = nullptr;
    std::vector<std::unique_ptr<ModelElement>> children;
};

// The document root; it keeps the first of each section.
class ComponentModelElement : public ModelElement
{
public:
    ComponentModelElement();
    void readAttributes(const ModelAttributes& attributes) override;
    void listAttributes(ModelAttributeList& list) const override;
    const std::string& getNamespace() const { return nameSpace; }

    // The first child named so; null when there is none.
    ModelElement* findSection(std::string_view sectionName) const;
    // As findSection, making an empty section at the end when there is none.
    ModelElement& getSection(std::string_view sectionName);

private:
    std::string nameSpace;
};

class StringListDefinition : public ModelElement
{
public:
    StringListDefinition() : ModelElement(kStringList, "qx:StringList") {}
};

class StringDefinition : public ModelElement
{
public:
    StringDefinition() : ModelElement(kString, "qx:String") {}
    void readAttributes(const ModelAttributes& attributes) override;
    void listAttributes(ModelAttributeList& list) const override;
    const std::string& getText() const { return text; }

private:
    std::string text;
};

class RangeDefinition : public ModelElement
{
public:
    RangeDefinition() : RangeDefinition(kRange, "qx:Range") {}
    void readAttributes(const ModelAttributes& attributes) override;
    void listAttributes(ModelAttributeList& list) const override;
    const RangeRecord& getRecord() const { return record; }

protected:
    RangeDefinition(Kind kind, const char* elementName) : ModelElement(kind, elementName) {}
    RangeRecord record;
};

class DataDefinition : public ModelElement
{
public:
    DataDefinition() : ModelElement(kData, "qx:Data") { text.reserve(kInitialBufferBytes); }
    void readAttributes(const ModelAttributes& attributes) override;
    void listAttributes(ModelAttributeList& list) const override;
    const std::string& getType() const { return type; }
    const std::string& getText() const { return text; }
    // Appends UTF-8 text; false (nothing appended) when the block would grow beyond maxBytes.
    bool appendText(std::string_view piece, int64 maxBytes);
    // The type is "" or "application/json".
    bool isJson() const { return type.empty() || type == "application/json"; }

private:
    static constexpr int32 kInitialBufferBytes = 1024;
    std::string type;
    std::string text;
};

class ParamListDefinition : public ModelElement
{
public:
    ParamListDefinition() : ModelElement(kParamList, "qx:ParamList") {}
    void readAttributes(const ModelAttributes& attributes) override;
    void listAttributes(ModelAttributeList& list) const override;
    const std::string& getInherit() const { return inherit; }
    int32 getStartTag() const { return startTag; }

private:
    std::string inherit;
    int32 startTag = 0;
};

class ParamDefinition : public RangeDefinition
{
public:
    ParamDefinition() : RangeDefinition(kParam, "qx:Param") {}
    void readAttributes(const ModelAttributes& attributes) override;
    void listAttributes(ModelAttributeList& list) const override;

    // The display name ("name").
    const std::string& getName() const { return name; }
    // The id made once into the text library's string, which every parameter made from the
    // definition shares as its name instead of copying it.
    const Zyk::CString& getIdText() const { return idText; }
    int32 getType() const { return type; }
    const std::string& getRangeId() const { return range; }
    const std::string& getClassName() const { return className; }
    uint32 getFlags() const { return flags; }
    // The explicit tag, else the list's start tag plus the position in it, else -1.
    int32 getTag() const;
    // The range named by "range" overlaid with the parameter's own values, or its own range.
    void getRange(RangeRecord& result, const ComponentModel& model) const;

private:
    std::string name;
    Zyk::MutableCString idText;
    int32 type = kParamToggle;
    std::string range;
    std::string className;
    uint32 flags = 0;
    int32 tag = -1;
};

class TemplateDefinition : public ModelElement
{
public:
    TemplateDefinition() : TemplateDefinition(kTemplate, "qx:Template") {}
    void readAttributes(const ModelAttributes& attributes) override;
    void listAttributes(ModelAttributeList& list) const override;
    const std::string& getInherit() const { return inherit; }
    const std::string& getParamList() const { return paramList; }
    // Bit 1: "public"; kept, not interpreted.
    uint32 getTemplateFlags() const { return templateFlags; }

protected:
    TemplateDefinition(Kind kind, const char* elementName) : ModelElement(kind, elementName) {}

private:
    std::string inherit;
    std::string paramList;
    uint32 templateFlags = 0;
};

class ComponentDefinition : public TemplateDefinition
{
public:
    ComponentDefinition() : TemplateDefinition(kComponent, "qx:Component") {}
    void readAttributes(const ModelAttributes& attributes) override;
    void listAttributes(ModelAttributeList& list) const override;
    const std::string& getTemplate() const { return templateName; }
    const std::string& getClassName() const { return className; }
    const std::string& getClassData() const { return classData; }
    // The title ("name").
    const std::string& getName() const { return name; }
    const std::string& getGroup() const { return group; }

private:
    std::string templateName;
    std::string className;
    std::string classData;
    std::string name;
    std::string group;
};

class IncludeElement : public ModelElement
{
public:
    IncludeElement() : ModelElement(kInclude, "xi:include") {}
    void readAttributes(const ModelAttributes& attributes) override;
    void listAttributes(ModelAttributeList& list) const override;
    const std::string& getHref() const { return href; }

private:
    std::string href;
};

class ForeachElement : public ModelElement
{
public:
    ForeachElement() : ModelElement(kForeach, "qx:foreach") {}
    void readAttributes(const ModelAttributes& attributes) override;
    void listAttributes(ModelAttributeList& list) const override;
    int32 getMin() const { return min; }
    int32 getMax() const { return max; }

private:
    int32 min = 0;
    int32 max = 0;
};

class ForeachParamElement : public ModelElement
{
public:
    ForeachParamElement() : ModelElement(kForeachParam, "qx:foreachparam") {}
    void readAttributes(const ModelAttributes& attributes) override;
    void listAttributes(ModelAttributeList& list) const override;
    const std::string& getComponent() const { return component; }
    // The name of the loop variable that takes each parameter's display name.
    const std::string& getName() const { return name; }
    uint32 getFlags() const { return flags; }

private:
    std::string component;
    std::string name;
    uint32 flags = 0;
};

} // namespace Vantorin::QX
