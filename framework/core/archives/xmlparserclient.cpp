/*
 * Stands between the XML parser and a reader, passing on only the events outside skipped content.
 * Conditions change the skip flag, while a depth counter tracks the open elements of a skipped
 * subtree. The UTF-16 and UTF-8 callbacks share both, so their skipping logic must stay the same.
 */
#include "framework/core/archives/xmlparserclient.h"

#include "platform/zyktext/string.h"
#include "platform/zyktext/zyktext.h"

namespace Zyk
{

namespace
{

// Constant-initialised, so it is already null before any static initialiser installs an evaluator,
// whatever the order of the source files.
XmlParserClient::ConditionEvaluator conditionEvaluator = nullptr;

} // namespace

void XmlParserClient::setConditionEvaluator(ConditionEvaluator evaluator)
{
    conditionEvaluator = evaluator;
}

XmlParserClient::XmlParserClient() : parser(SharedPtr<IXmlParser>::adopt(CreateXmlParser(0)))
{
    if (parser)
        parser->setHandler(this);
}

XmlParserClient::~XmlParserClient()
{
    if (parser)
        parser->setHandler(nullptr);
}

XmlParserClient::ConditionEvaluator XmlParserClient::getConditionEvaluator()
{
    return conditionEvaluator;
}

bool XmlParserClient::parse(IStream& stream)
{
    if (!parser)
        return false;
    // A parse that stopped early can leave both set. The reset also means that setSkipping has no
    // effect when called before parse.
    skipping = false;
    skippedDepth = 0;
    return parser->parse(&stream) == kResultOk;
}

const char* XmlParserClient::getErrorText() const
{
    return parser ? parser->getErrorText() : "no XML parser";
}

int32 XmlParserClient::getErrorLine() const
{
    return parser ? parser->getErrorLine() : 0;
}

tresult XmlParserClient::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IXmlContentHandler, iid, object)
    if (readsUtf8())
    {
        ZYK_QUERY_INTERFACE(IXmlUtf8ContentHandler, iid, object)
    }
    return Unknown::queryInterface(iid, object);
}

tresult XmlParserClient::startElement(const IString& name, const IStringDictionary& attributes)
{
    // The flag starts a skipped subtree and the depth keeps it going. For <a><b/></a> the depth
    // runs 1, 2, 1, 0, even if a condition inside a clears the flag.
    if (skippedDepth > 0 || skipping)
    {
        skippedDepth++;
        return kResultOk;
    }
    return onStartElement(name, attributes);
}

tresult XmlParserClient::endElement(const IString& name)
{
    // Tests the depth alone: an element that was passed on must get its end even if a condition
    // inside it has since set the flag.
    if (skippedDepth > 0)
    {
        skippedDepth--;
        return kResultOk;
    }
    return onEndElement(name);
}

tresult XmlParserClient::startElementUtf8(const char* name, const XmlAttributeText* attributes, int32 count)
{
    if (skippedDepth > 0 || skipping)
    {
        skippedDepth++;
        return kResultOk;
    }
    return onStartElementUtf8(name, attributes, count);
}

tresult XmlParserClient::endElementUtf8(const char* name)
{
    if (skippedDepth > 0)
    {
        skippedDepth--;
        return kResultOk;
    }
    return onEndElementUtf8(name);
}

tresult XmlParserClient::onStartElementUtf8(const char*, const XmlAttributeText*, int32)
{
    return kResultFalse; // only a reader that answers readsUtf8 is called here
}

tresult XmlParserClient::onEndElementUtf8(const char*)
{
    return kResultFalse;
}

tresult XmlParserClient::characters(const uchar16* text, int32 count)
{
    if (skippedDepth > 0 || skipping)
        return kResultOk;
    return onCharacters(text, count);
}

tresult XmlParserClient::condition(const IString& key, const IString& value)
{
    // Conditions inside skipped elements are evaluated too, so the flag they leave counts once the
    // depth is back to 0.
    skipping =
        evaluateCondition(String(const_cast<IString*>(&key)), String(const_cast<IString*>(&value)), skipping);
    return kResultOk;
}

tresult XmlParserClient::onCharacters(const uchar16*, int32)
{
    return kResultOk;
}

bool XmlParserClient::evaluateCondition(const String& key, const String& value, bool state)
{
    return conditionEvaluator ? conditionEvaluator(key, value, state) : state;
}

} // namespace Zyk
