// XmlParserClient: the base of the framework's XML readers (the XML archive's reader and the
// component-model reader). It owns a parser of the text library, hands it itself as the content
// handler and keeps the skip flag that conditional sections drive.
//
// Skipping works on whole elements, so a reader's view of the document always nests the way
// the document does: an element that starts while the skip flag is set is skipped with
// everything inside it, whatever conditions inside it say, and an element that started while
// the flag was clear always gets its end, even when a condition inside it set the flag.
// Character data is passed on only while the flag is clear and outside skipped elements.
//
// What a condition means is decided by the module's condition evaluator (set once at start-up
// by the code that knows platforms, languages and definitions); without one a condition
// changes nothing. A subclass may decide for itself by overriding evaluateCondition.
//
// One parse at a time, on one thread. A client may live on the stack: the parser does not
// retain it.
#pragma once

#include "framework/core/objects/unknown.h"
#include "platform/base/sharedptr.h"
#include "platform/zyktext/ixml.h"

namespace Zyk
{

class String;

class XmlParserClient : public Unknown, public IXmlContentHandler, public IXmlUtf8ContentHandler
{
public:
    // Answers the new skip flag for a condition's key and value, given the flag before it.
    using ConditionEvaluator = bool (*)(const String& key, const String& value, bool skipping);

    // Module-wide; null restores "a condition changes nothing". Set on the main thread before
    // documents are read.
    static void setConditionEvaluator(ConditionEvaluator evaluator);
    static ConditionEvaluator getConditionEvaluator();

    XmlParserClient();
    ~XmlParserClient() override;

    // Runs the parser over the stream from its current position. False without a parser, for
    // a malformed document or when a handler stopped the parse.
    bool parse(IStream& stream);
    // After a failed parse: the parser's short description and the 1-based line of the fault
    // (0 when it has no place in the text, such as a stop by the handler).
    const char* getErrorText() const;
    int32 getErrorLine() const;

    bool isSkipping() const { return skipping; }
    void setSkipping(bool state) { skipping = state; }

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Unknown)

    // IXmlContentHandler: whole-element skipping, then the on... operations below.
    tresult startElement(const IString& name, const IStringDictionary& attributes) final;
    tresult endElement(const IString& name) final;
    tresult characters(const uchar16* text, int32 count) final;
    tresult condition(const IString& key, const IString& value) final;
    // IXmlUtf8ContentHandler, answered only when readsUtf8 does: the same skipping, then the
    // UTF-8 operations below.
    tresult startElementUtf8(const char* name, const XmlAttributeText* attributes, int32 count) final;
    tresult endElementUtf8(const char* name) final;
    bool wantsCharacters() final { return readsCharacters(); }

protected:
    // Any answer but kResultOk stops the parse, which then fails.
    virtual tresult onStartElement(const IString& name, const IStringDictionary& attributes) = 0;
    virtual tresult onEndElement(const IString& name) = 0;
    virtual tresult onCharacters(const uchar16* text, int32 count);
    // True for a reader that takes element starts and ends in UTF-8, through the two below,
    // instead of onStartElement and onEndElement.
    virtual bool readsUtf8() const { return false; }
    virtual tresult onStartElementUtf8(const char* name, const XmlAttributeText* attributes, int32 count);
    virtual tresult onEndElementUtf8(const char* name);
    // False for a reader whose onCharacters ignores every text, so the parser need not pass
    // any (asked of readers that answer readsUtf8).
    virtual bool readsCharacters() const { return true; }
    // The module's evaluator, else the flag as it is.
    virtual bool evaluateCondition(const String& key, const String& value, bool skipping);

private:
    SharedPtr<IXmlParser> parser;
    bool skipping = false;
    int32 skippedDepth = 0; // open elements of the subtree being skipped
};

} // namespace Zyk
