/*
 * Holds the elements of a component model as a tree and converts their attributes from and to
 * text. create() chooses the class from the element name; readAttributes then fills the object,
 * each class taking its own attributes and leaving the rest to its base, and listAttributes gives
 * them back as text. Parents own their children, and children point back at the parent. Texts are
 * cut to byte limits, and numbers are read leniently, with missing ones left at a default. A
 * parameter's tag and final range are worked out when asked for, because they depend on its
 * siblings and on ranges defined elsewhere in the model.
 */
#include "componenttree/model/modelelement.h"

#include "componenttree/model/componentmodel.h"
#include "componenttree/model/modeltext.h"
#include "platform/base/truncate.h"
#include "platform/zyktext/ixml.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace Vantorin::QX
{

namespace
{

struct FlagKeyword
{
    const char* keyword;
    uint32 bit;
};

// Table order is the order in which keywords are searched and listed.
constexpr FlagKeyword kFlagKeywords[] = {
    {"bipolar", kParamBipolar},   {"storable", kParamStorable}, {"private", kParamPrivate},
    {"linkable", kParamLinkable}, {"mutable", kParamMutable},   {"readonly", kParamReadOnly},
    {"user1", kParamUser1},       {"user2", kParamUser2},
};

// The position is the type's value: readType returns the index and ParamDefinition::listAttributes
// indexes with the type. The order must therefore match the kParam type constants, and a new
// keyword needs its constant at the same place.
constexpr const char* kTypeKeywords[] = {"toggle", "int", "list", "float", "string", "alias", "color"};

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

const char* skipSpace(const char* p, const char* end)
{
    while (p < end && isSpace(*p))
        ++p;
    return p;
}

// Gives six digits after the point, so 0.5 is listed as "0.500000" and finer digits are lost.
std::string numberText(double value)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%lf", value);
    return ModelElement::cut(text, 31);
}

// The longest 64-bit number takes 20 characters with its sign, so neither the buffer nor the cut
// shortens one.
std::string integerText(int64 value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%lld", static_cast<long long>(value));
    return ModelElement::cut(text, 31);
}

// The keyword must match whole and in lower case. A missing or unknown type is not an error but a
// toggle.
int32 readType(std::string_view text)
{
    for (int32 i = 0; i < int32(std::size(kTypeKeywords)); ++i)
        if (text == kTypeKeywords[i])
            return i;
    return kParamToggle;
}

// Reads the range attributes into record; int parameters floor min, max and def afterwards.
void readRange(const ModelAttributes& attributes, RangeRecord& record)
{
    // A failed read leaves the record's initial value in place. The presence bit lets
    // ParamDefinition::getRange tell a 0 that was written from one that was not.
    if (ModelElement::readNumber(attributes.get("min"), record.min))
        record.presence |= RangeRecord::kMinGiven;
    if (ModelElement::readNumber(attributes.get("max"), record.max))
        record.presence |= RangeRecord::kMaxGiven;
    if (ModelElement::readNumber(attributes.get("mid"), record.mid))
        record.presence |= RangeRecord::kMidGiven;
    // Without a default the minimum serves, which is why min is read first: min="-60" alone gives
    // a default of -60. The presence bit stays off, so the default of a named range still wins
    // over this derived one.
    if (ModelElement::readNumber(attributes.get("def"), record.def))
        record.presence |= RangeRecord::kDefGiven;
    else
        record.def = record.min;
    double steps = 0;
    if (ModelElement::readNumber(attributes.get("steps"), steps))
    {
        record.steps = Zyk::truncateToInt32(steps);
        record.presence |= RangeRecord::kStepsGiven;
    }
    // Units and curve have no presence bit; empty text stands for not given.
    record.units = ModelElement::cut(attributes.get("units"), ModelElement::kNameMaxBytes);
    record.curve = ModelElement::cut(attributes.get("curve"), ModelElement::kNameMaxBytes);
}

// Lists the values in force, not which of them were given: a default taken from the minimum
// appears like a written one.
void listRange(const RangeRecord& record, ModelAttributeList& list)
{
    list.emplace_back("min", numberText(record.min));
    list.emplace_back("max", numberText(record.max));
    list.emplace_back("mid", numberText(record.mid));
    list.emplace_back("def", numberText(record.def));
    list.emplace_back("steps", integerText(record.steps));
    list.emplace_back("units", record.units);
    list.emplace_back("curve", record.curve);
}

} // namespace

const Zyk::XmlAttributeText* ModelAttributes::find(std::string_view name) const
{
    for (int32 i = 0; i < count; ++i)
    {
        // Most names differ in their first letter; only those that match it are compared whole.
        const char* candidate = attributes[i].name;
        // The test for the terminator after the compared part rejects longer names: "min" does not
        // match "minimum". It reads within the candidate, since the comparison has just matched
        // that many characters. An empty name finds nothing, and name[0] is not read for it.
        if (!name.empty() && candidate[0] == name[0] &&
            std::strncmp(candidate, name.data(), name.size()) == 0 && candidate[name.size()] == '\0')
            return &attributes[i];
    }
    return nullptr;
}

std::string_view ModelAttributes::get(std::string_view name) const
{
    const Zyk::XmlAttributeText* found = find(name);
    // The view refers to the attribute's own text without copying it, so readers keep what they
    // need through cut(). A missing attribute and an empty one look the same to them.
    return found ? std::string_view(found->value, size_t(found->valueLength)) : std::string_view("", 0);
}

std::unique_ptr<ModelElement> ModelElement::create(std::string_view elementName)
{
    // The names known below all have a two-letter prefix, so this one test sends other elements
    // straight to the plain kind.
    if (elementName.size() < 3 || elementName[2] != ':')
        return std::make_unique<ModelElement>(kPlain, "");
    if (elementName == "qx:Definitions" || elementName == "qx:Parameters" || elementName == "qx:Templates")
    {
        // Sections are plain elements found by their names, which they keep.
        static constexpr const char* kSections[] = {"qx:Definitions", "qx:Parameters", "qx:Templates"};
        // The element gets the literal from the table, whose life does not depend on the caller's
        // text.
        for (const char* section : kSections)
            if (elementName == section)
                return std::make_unique<ModelElement>(kPlain, section);
    }
    if (elementName == "qx:Param")
        return std::make_unique<ParamDefinition>();
    if (elementName == "qx:Component")
        return std::make_unique<ComponentDefinition>();
    if (elementName == "qx:String")
        return std::make_unique<StringDefinition>();
    if (elementName == "qx:foreach")
        return std::make_unique<ForeachElement>();
    if (elementName == "qx:StringList")
        return std::make_unique<StringListDefinition>();
    if (elementName == "qx:Range")
        return std::make_unique<RangeDefinition>();
    if (elementName == "qx:Data")
        return std::make_unique<DataDefinition>();
    if (elementName == "qx:ParamList")
        return std::make_unique<ParamListDefinition>();
    if (elementName == "qx:Template")
        return std::make_unique<TemplateDefinition>();
    if (elementName == "xi:include")
        return std::make_unique<IncludeElement>();
    if (elementName == "qx:foreachparam")
        return std::make_unique<ForeachParamElement>();
    // The root is a ComponentModelElement and is not made here, so a caller has to expect null for
    // this name.
    if (elementName == "qx:ComponentModel")
        return nullptr;
    // An unknown element is kept as an unnamed plain one, so its children have a place in the tree
    // while a search for a section by name passes it by.
    return std::make_unique<ModelElement>(kPlain, "");
}

// The child must not be null. The returned reference stays good when more children are added,
// because the vector moves only the owning pointers and not the elements.
ModelElement& ModelElement::addChild(std::unique_ptr<ModelElement> child)
{
    child->parent = this;
    children.push_back(std::move(child));
    return *children.back();
}

// Appends the other's children in their order and makes this element their parent. The two
// elements must differ, as addChild would otherwise grow the list that the loop is walking.
void ModelElement::takeChildrenOf(ModelElement& other)
{
    for (auto& child : other.children)
        addChild(std::move(child));
    // Moving left null pointers behind, which later walks over the children would dereference.
    other.children.clear();
}

void ModelElement::readAttributes(const ModelAttributes& attributes)
{
    id = cut(attributes.get("id"), kIdMaxBytes);
}

void ModelElement::listAttributes(ModelAttributeList& list) const
{
    list.emplace_back("id", id);
}

ModelElement* ModelElement::findChildOfKind(Kind childKind) const
{
    for (const auto& child : children)
        if (child->kind == childKind)
            return child.get();
    return nullptr;
}

// Returns false with value untouched when there is no number, and callers rely on that to keep
// their defaults. Text after the number is ignored, so "3.5 dB" reads as 3.5.
bool ModelElement::readNumber(std::string_view text, double& value)
{
    if (text.empty())
        return false;
    if (text[0] == '#')
    {
        // Hex digits after "#": an unreadable text still counts as given, with 0. The digits
        // are taken as a 64-bit pattern, so the widest values read as negative numbers.
        const char* begin = skipSpace(text.data() + 1, text.data() + text.size());
        const char* end = text.data() + text.size();
        // from_chars takes no "0x" prefix in base 16 and would stop after the 0. With the skip,
        // "#0x10" and "#10" both give 16.
        if (end - begin > 1 && begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X'))
            begin += 2;
        uint64_t bits = 0;
        if (std::from_chars(begin, end, bits, 16).ec != std::errc())
            bits = 0;
        // The signed view of the pattern makes "#ffffffffffffffff" read as -1, while "#ff" is 255.
        value = double(static_cast<int64>(bits));
        return true;
    }
    const char* end = text.data() + text.size();
    const char* begin = skipSpace(text.data(), end);
    // from_chars accepts neither leading space nor a plus sign, so both are passed over first.
    if (begin < end && *begin == '+')
        ++begin;
    double parsed = 0;
    const auto result = std::from_chars(begin, end, parsed, std::chars_format::general);
    // from_chars leaves parsed unchanged in this case, so the result is derived from the matched
    // text. The sign of the exponent tells the two cases apart: "1e999" gives infinity, "-1e999"
    // minus infinity and "1e-999" zero.
    if (result.ec == std::errc::result_out_of_range)
    {
        // As the C conversion: beyond the range an infinity, below it zero.
        const std::string_view matched(begin, size_t(result.ptr - begin));
        const size_t exponent = matched.find_first_of("eE");
        const bool tiny = exponent != std::string_view::npos && exponent + 1 < matched.size() &&
                          matched[exponent + 1] == '-';
        const double magnitude = tiny ? 0.0 : std::numeric_limits<double>::infinity();
        value = (begin < end && *begin == '-') ? -magnitude : magnitude;
        return true;
    }
    if (result.ec != std::errc())
        return false;
    value = parsed;
    return true;
}

// Reads whole decimal numbers without passing through double, so large values stay exact. Values
// beyond 64 bits stop at the nearest limit: "9999999999999999999" gives 9223372036854775807.
// Without digits it returns false and leaves value as it was.
bool ModelElement::readDecimal(std::string_view text, int64& value)
{
    const char* end = text.data() + text.size();
    const char* begin = skipSpace(text.data(), end);
    if (begin < end && *begin == '+')
        ++begin;
    int64 parsed = 0;
    const auto result = std::from_chars(begin, end, parsed, 10);
    if (result.ec == std::errc::result_out_of_range)
        parsed = (begin < end && *begin == '-') ? std::numeric_limits<int64>::min()
                                                : std::numeric_limits<int64>::max();
    else if (result.ec != std::errc())
        return false;
    value = parsed;
    return true;
}

// A keyword counts wherever it occurs in the text, so the separator does not matter: "storable
// linkable" and "storable|linkable" give the same bits. A new keyword must therefore neither
// contain another one nor be contained in it. Unknown words are ignored.
uint32 ModelElement::readFlags(std::string_view text)
{
    uint32 flags = 0;
    for (const FlagKeyword& entry : kFlagKeywords)
        if (text.find(entry.keyword) != std::string_view::npos)
            flags |= entry.bit;
    return flags;
}

// Writes keywords in table order whatever order was read: "private storable" comes back as
// "storable private". Bits without a keyword, such as kParamTagGiven, are left out.
std::string ModelElement::flagsText(uint32 flags)
{
    std::string text;
    for (const FlagKeyword& entry : kFlagKeywords)
        if (flags & entry.bit)
        {
            if (!text.empty())
                text += ' ';
            text += entry.keyword;
        }
    return text;
}

std::string ModelElement::cut(std::string_view text, int32 maxBytes)
{
    if (int32(text.size()) <= maxBytes)
        return std::string(text);
    // The text is longer than the limit here, so text[length] exists. With a limit of 4, "abc"
    // followed by a two-byte character has a continuation byte at index 4; length goes back to 3,
    // and the result is "abc" without half a character.
    size_t length = size_t(maxBytes);
    // Back up over continuation bytes to the start of the character that the cut would split.
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    return std::string(text.substr(0, length));
}

ComponentModelElement::ComponentModelElement() : ModelElement(kRoot, "qx:ComponentModel") {}

void ComponentModelElement::readAttributes(const ModelAttributes& attributes)
{
    ModelElement::readAttributes(attributes);
    nameSpace = cut(attributes.get("namespace"), kNameMaxBytes);
}

// Most element classes list their own attributes ahead of the base's, which puts "id" last;
// RangeDefinition and ParamDefinition start with "id" instead.
void ComponentModelElement::listAttributes(ModelAttributeList& list) const
{
    list.emplace_back("namespace", nameSpace);
    ModelElement::listAttributes(list);
}

ModelElement* ComponentModelElement::findSection(std::string_view sectionName) const
{
    // Both tests count: the sections are plain elements, and so are unknown ones, which differ
    // from them by their empty name.
    for (const auto& child : getChildren())
        if (child->getKind() == kPlain && sectionName == child->getElementName())
            return child.get();
    return nullptr;
}

// Adds the section on first request and returns the same one afterwards. The name must be one of
// the three that create() keeps. With an unknown name the new element would be unnamed, not found
// the next time and added again; the root's own name would give null.
ModelElement& ComponentModelElement::getSection(std::string_view sectionName)
{
    if (ModelElement* section = findSection(sectionName))
        return *section;
    return addChild(ModelElement::create(sectionName));
}

void StringDefinition::readAttributes(const ModelAttributes& attributes)
{
    text = cut(attributes.get("text"), kStringTextMaxBytes);
    ModelElement::readAttributes(attributes);
}

void StringDefinition::listAttributes(ModelAttributeList& list) const
{
    list.emplace_back("text", text);
    ModelElement::listAttributes(list);
}

void RangeDefinition::readAttributes(const ModelAttributes& attributes)
{
    ModelElement::readAttributes(attributes);
    readRange(attributes, record);
}

void RangeDefinition::listAttributes(ModelAttributeList& list) const
{
    ModelElement::listAttributes(list);
    listRange(record, list);
}

void DataDefinition::readAttributes(const ModelAttributes& attributes)
{
    type = cut(attributes.get("type"), kShortNameMaxBytes);
    ModelElement::readAttributes(attributes);
}

void DataDefinition::listAttributes(ModelAttributeList& list) const
{
    list.emplace_back("type", type);
    ModelElement::listAttributes(list);
}

// A piece is taken whole or not at all, and a refusal leaves the text gathered so far. With a
// limit of 10 and 8 bytes held, a piece of 2 fits and one of 3 is refused.
bool DataDefinition::appendText(std::string_view piece, int64 maxBytes)
{
    if (int64(text.size()) + int64(piece.size()) > maxBytes)
        return false;
    text.append(piece);
    return true;
}

void ParamListDefinition::readAttributes(const ModelAttributes& attributes)
{
    inherit = cut(attributes.get("inherit"), kNameMaxBytes);
    int64 tag = 0;
    // Keeps the low 32 bits, going through unsigned types: "4294967297" becomes 1 and "-1" stays
    // -1. Without a readable number the list starts at 0.
    startTag = readDecimal(attributes.get("starttag"), tag) ? int32(uint32(uint64_t(tag))) : 0;
    ModelElement::readAttributes(attributes);
}

void ParamListDefinition::listAttributes(ModelAttributeList& list) const
{
    list.emplace_back("inherit", inherit);
    list.emplace_back("starttag", integerText(startTag));
    ModelElement::listAttributes(list);
}

void ParamDefinition::readAttributes(const ModelAttributes& attributes)
{
    // Has to come first: idText below is made from the id, and the flooring at the end works on
    // the record, both of which are filled here.
    RangeDefinition::readAttributes(attributes);
    idText = Zyk::MutableCString(getId().c_str());
    name = cut(attributes.get("name"), kNameMaxBytes);
    type = readType(attributes.get("type"));
    range = cut(attributes.get("range"), kShortNameMaxBytes);
    className = cut(attributes.get("classname"), kNameMaxBytes);
    flags = readFlags(attributes.get("flags"));
    int64 explicitTag = 0;
    // Must follow readFlags, whose assignment would wipe the bit set here. The bit, not the value,
    // marks a tag as given, so tag="0" counts and a negative tag is possible.
    if (readDecimal(attributes.get("tag"), explicitTag))
    {
        flags |= kParamTagGiven;
        tag = int32(uint32(uint64_t(explicitTag)));
    }
    // Flooring goes downwards for negative values too: -0.5 becomes -1, and 2.9 becomes 2. A
    // default that was taken from the minimum stays equal to it, and mid keeps its fraction.
    if (type == kParamInt)
    {
        record.min = std::floor(record.min);
        record.max = std::floor(record.max);
        record.def = std::floor(record.def);
    }
}

void ParamDefinition::listAttributes(ModelAttributeList& list) const
{
    RangeDefinition::listAttributes(list);
    list.emplace_back("name", name);
    list.emplace_back("type", kTypeKeywords[type]);
    list.emplace_back("range", range);
    list.emplace_back("classname", className);
    list.emplace_back("flags", flagsText(flags));
}

// A tag of its own wins; otherwise the tag is the list's start tag plus the place in the list.
// With a start tag of 100, the third child gets 102. Outside a parameter list the answer is -1.
// Inserting or removing an earlier child shifts the derived tags after it.
int32 ParamDefinition::getTag() const
{
    if (flags & kParamTagGiven)
        return tag;
    const ModelElement* list = getParent();
    if (!list || list->getKind() != kParamList)
        return -1;
    int32 position = 0;
    // Counts children of every kind, including parameters with a tag of their own, so giving one
    // parameter an explicit tag does not move its neighbours.
    for (const auto& child : list->getChildren())
    {
        if (child.get() == this)
            break;
        ++position;
    }
    // Tags wrap as the 32-bit sums they are.
    return int32(uint32(static_cast<const ParamListDefinition*>(list)->getStartTag()) + uint32(position));
}

void ParamDefinition::getRange(RangeRecord& result, const ComponentModel& model) const
{
    const RangeDefinition* named = range.empty() ? nullptr : model.findRange(range);
    // A range name that finds nothing is treated like no name: the definition's own values apply,
    // defaults included.
    if (!named)
    {
        result = record;
        return;
    }
    // Starts from the named range and lays only the given values over it. With a range of -60 to
    // 10 and default 0, a parameter that gives just def="-10" ends up with -60, 10 and -10.
    result = named->getRecord();
    if (record.presence & RangeRecord::kMinGiven)
        result.min = record.min;
    if (record.presence & RangeRecord::kMaxGiven)
        result.max = record.max;
    if (record.presence & RangeRecord::kMidGiven)
        result.mid = record.mid;
    if (record.presence & RangeRecord::kDefGiven)
        result.def = record.def;
    if (record.presence & RangeRecord::kStepsGiven)
        result.steps = record.steps;
    // Empty text cannot override, so a parameter is able to replace the units or curve of its
    // named range but not to remove them.
    if (!record.units.empty())
        result.units = record.units;
    if (!record.curve.empty())
        result.curve = record.curve;
}

void TemplateDefinition::readAttributes(const ModelAttributes& attributes)
{
    inherit = cut(attributes.get("inherit"), kNameMaxBytes);
    paramList = cut(attributes.get("paramlist"), kNameMaxBytes);
    // Only "public" is looked for, anywhere in the text, and kept as the lowest bit; other words
    // are dropped and do not come back in the list.
    templateFlags = attributes.get("flags").find("public") != std::string::npos ? 1u : 0u;
    ModelElement::readAttributes(attributes);
}

void TemplateDefinition::listAttributes(ModelAttributeList& list) const
{
    list.emplace_back("inherit", inherit);
    list.emplace_back("paramlist", paramList);
    list.emplace_back("flags", templateFlags & 1 ? "public" : "");
    ModelElement::listAttributes(list);
}

void ComponentDefinition::readAttributes(const ModelAttributes& attributes)
{
    templateName = cut(attributes.get("template"), kNameMaxBytes);
    className = cut(attributes.get("classname"), kNameMaxBytes);
    classData = cut(attributes.get("classdata"), kNameMaxBytes);
    name = cut(attributes.get("name"), kNameMaxBytes);
    group = cut(attributes.get("group"), kNameMaxBytes);
    // The base adds inherit, paramlist, flags and id, so a component takes the same attributes as
    // a template besides its own.
    TemplateDefinition::readAttributes(attributes);
}

void ComponentDefinition::listAttributes(ModelAttributeList& list) const
{
    list.emplace_back("template", templateName);
    list.emplace_back("classname", className);
    list.emplace_back("classdata", classData);
    list.emplace_back("name", name);
    list.emplace_back("group", group);
    TemplateDefinition::listAttributes(list);
}

void IncludeElement::readAttributes(const ModelAttributes& attributes)
{
    href = cut(attributes.get("href"), kHrefMaxBytes);
    ModelElement::readAttributes(attributes);
}

void IncludeElement::listAttributes(ModelAttributeList& list) const
{
    list.emplace_back("href", href);
    ModelElement::listAttributes(list);
}

void ForeachElement::readAttributes(const ModelAttributes& attributes)
{
    double value = 0;
    // Bounds go through readNumber, so they may be written as hex or with a fraction: "#10" gives
    // 16 and "3.9" gives 3. A missing or unreadable bound is 0.
    min = readNumber(attributes.get("min"), value) ? Zyk::truncateToInt32(value) : 0;
    value = 0;
    max = readNumber(attributes.get("max"), value) ? Zyk::truncateToInt32(value) : 0;
    ModelElement::readAttributes(attributes);
}

void ForeachElement::listAttributes(ModelAttributeList& list) const
{
    list.emplace_back("min", integerText(min));
    list.emplace_back("max", integerText(max));
    ModelElement::listAttributes(list);
}

void ForeachParamElement::readAttributes(const ModelAttributes& attributes)
{
    component = cut(attributes.get("component"), kNameMaxBytes);
    name = cut(attributes.get("name"), kNameMaxBytes);
    // Uses the same keywords and bits as a parameter's flags, so the two sets can be compared
    // directly.
    flags = readFlags(attributes.get("flags"));
    ModelElement::readAttributes(attributes);
}

void ForeachParamElement::listAttributes(ModelAttributeList& list) const
{
    list.emplace_back("component", component);
    list.emplace_back("name", name);
    list.emplace_back("flags", flagsText(flags));
    ModelElement::listAttributes(list);
}

} // namespace Vantorin::QX
