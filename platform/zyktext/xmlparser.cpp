#include "platform/zyktext/xmlparser.h"

#include "platform/base/istream.h"
#include "platform/base/sharedptr.h"
#include "platform/zyktext/textdictionary.h"
#include "platform/zyktext/textobject.h"
#include "platform/zyktext/unicodetext.h"
#include "platform/zyktext/zyktext.h"

// The entity-expansion limits are declared only for builds with DTD support, which Debian's
// expat has.
#ifndef XML_DTD
#define XML_DTD
#endif
#include <expat.h>

#include <cstring>
#include <string_view>
#include <vector>

namespace Zyk
{

namespace
{

constexpr int32 kReadChunkBytes = 16384;
// Larger documents are read chunk by chunk, so that expat's buffer stays bounded.
constexpr int64 kMaxWholeReadBytes = 64 << 20;
// Expansion beyond this factor of the input is refused once the output passes the threshold.
constexpr float kMaxEntityAmplification = 100.0f;
constexpr unsigned long long kEntityAmplificationThresholdBytes = 1024 * 1024;
constexpr std::string_view kConditionTarget = "condition";

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::u16string decode(const char* utf8, std::size_t bytes)
{
    std::u16string text;
    Unicode::decode(kEncodingUTF8, utf8, bytes, text);
    return text;
}

SharedPtr<IString> makeText(const char* utf8, std::size_t bytes)
{
    return SharedPtr<IString>::adopt(new TextObject(decode(utf8, bytes)));
}

// Splits the text of a condition instruction into key="value" pairs.
template <class Visit>
bool forEachConditionPair(std::string_view data, Visit visit)
{
    std::size_t i = 0;
    int pairs = 0;
    auto skipSpace = [&]
    {
        while (i < data.size() && isSpace(data[i]))
            ++i;
    };
    for (skipSpace(); i < data.size(); skipSpace())
    {
        std::size_t keyStart = i;
        while (i < data.size() && !isSpace(data[i]) && data[i] != '=' && data[i] != '"' && data[i] != '\'')
            ++i;
        std::string_view key = data.substr(keyStart, i - keyStart);
        skipSpace();
        if (key.empty() || i >= data.size() || data[i] != '=')
            return false;
        ++i;
        skipSpace();
        if (i >= data.size() || (data[i] != '"' && data[i] != '\''))
            return false;
        char quote = data[i++];
        std::size_t end = data.find(quote, i);
        if (end == std::string_view::npos)
            return false;
        if (!visit(key, data.substr(i, end - i)))
            return true; // stopped by the handler; the caller knows
        i = end + 1;
        ++pairs;
    }
    return pairs > 0;
}

// Documents up to this size leave their parser to the thread's next parse.
constexpr int32 kMaxKeptBufferBytes = 1 << 20;

// The thread's last parser, reset, for its next parse. A new parser allocated its buffers anew,
// and the document's buffer is large enough that the C library swept up every small block
// freed since (the previous document's tree, typically) at each allocation. A parse that
// starts while another of the thread runs (from a handler) finds none and makes its own.
struct KeptParser
{
    XML_Parser parser = nullptr;
    ~KeptParser()
    {
        if (parser)
            XML_ParserFree(parser);
    }
};
thread_local KeptParser keptParser;

XML_Parser takeParser()
{
    if (XML_Parser kept = keptParser.parser)
    {
        keptParser.parser = nullptr;
        return kept;
    }
    return XML_ParserCreate(nullptr);
}

// Reset here, so that a kept parser holds no handler or document of the parse that used it.
void giveBack(XML_Parser parser, bool keep)
{
    if (keep && !keptParser.parser && XML_ParserReset(parser, nullptr))
        keptParser.parser = parser;
    else
        XML_ParserFree(parser);
}

// The state of one parse: the expat parser, the handler and the text run being collected.
class ParseRun
{
public:
    ParseRun(IXmlContentHandler& handler) : handler(handler), parser(takeParser())
    {
        // Not retained: the handler outlives the parse.
        if (handler.queryInterface(IXmlUtf8ContentHandler::iid, reinterpret_cast<void**>(&utf8Handler)) ==
                kResultOk &&
            utf8Handler)
            utf8Handler->release();
        else
            utf8Handler = nullptr;
    }
    ~ParseRun()
    {
        if (parser)
            giveBack(parser, chunkBytes > 0 && chunkBytes <= kMaxKeptBufferBytes);
    }
    ParseRun(const ParseRun&) = delete;
    ParseRun& operator=(const ParseRun&) = delete;

    tresult run(IStream& stream, std::string& errorText, int32& errorLine)
    {
        if (!parser)
            return fail(errorText, errorLine, "out of memory", 0);
        configure();
        int64 left = 0; // of the length the stream told, not read yet
        chunkBytes = readChunkBytes(stream, left);
        if (chunkBytes < 0)
            return fail(errorText, errorLine, "the stream could not be read", 0);
        for (;;)
        {
            void* buffer = XML_GetBuffer(parser, chunkBytes);
            if (!buffer)
                return fail(errorText, errorLine, "out of memory", 0);
            int32 got = stream.read(buffer, chunkBytes);
            if (got < 0 || got > chunkBytes)
                return fail(errorText, errorLine, "the stream could not be read", 0);
            left -= got;
            // Once the told length is in, a read of one byte tells whether the stream has ended
            // with this chunk. Expat then parses it as the last one, which spares a second
            // call and the walk over the whole buffer that counts its lines after a call that
            // is not the last.
            char extra = 0;
            int32 extraGot = 0;
            if (got > 0 && left == 0)
            {
                extraGot = stream.read(&extra, 1);
                if (extraGot < 0 || extraGot > 1)
                    return fail(errorText, errorLine, "the stream could not be read", 0);
            }
            bool last = got == 0 || (left == 0 && extraGot == 0);
            if (XML_ParseBuffer(parser, got, last) != XML_STATUS_OK)
                return reportFailure(errorText, errorLine);
            if (last)
                return kResultOk;
            if (extraGot > 0 && XML_Parse(parser, &extra, extraGot, XML_FALSE) != XML_STATUS_OK)
                return reportFailure(errorText, errorLine);
        }
    }

private:
    IXmlContentHandler& handler;
    IXmlUtf8ContentHandler* utf8Handler = nullptr;
    std::vector<XmlAttributeText> utf8Attributes; // reused from element to element
    XML_Parser parser;
    int32 chunkBytes = 0; // of the reads into expat's buffer
    int32 depth = 0;
    // The run in UTF-8 as expat hands it over: most runs are the layout between elements,
    // told by their bytes and dropped without being decoded.
    std::string textRun;
    std::u16string decodedRun; // reused from run to run
    bool runHasCData = false;
    tresult stopResult = kResultOk;
    const char* stopReason = nullptr;
    int32 stopLine = 0;

    static ParseRun& of(void* userData) { return *static_cast<ParseRun*>(userData); }

    // A stream that knows its length is read in one piece: expat then tokenizes the document
    // in one run instead of carrying each chunk's unfinished token over to the next.
    // -1 when the stream could not be put back where it stood. left: the length the stream
    // tells from where it stands, -1 when it tells none.
    static int32 readChunkBytes(IStream& stream, int64& left)
    {
        left = -1;
        const int64 at = stream.isSeekable() ? stream.tell() : -1;
        if (at < 0)
            return kReadChunkBytes;
        const int64 end = stream.seek(0, IStream::kSeekEnd);
        if (stream.seek(at, IStream::kSeekSet) != at)
            return -1;
        if (end >= at)
            left = end - at;
        return end - at > kReadChunkBytes && end - at <= kMaxWholeReadBytes ? int32(end - at)
                                                                            : kReadChunkBytes;
    }

    void configure()
    {
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, &onStartElement, &onEndElement);
        // Without a handler expat passes the text between elements to no one.
        if (!utf8Handler || utf8Handler->wantsCharacters())
        {
            XML_SetCharacterDataHandler(parser, &onCharacters);
            XML_SetCdataSectionHandler(parser, &onStartCData, nullptr);
        }
        XML_SetProcessingInstructionHandler(parser, &onInstruction);
        XML_SetEntityDeclHandler(parser, &onEntityDeclaration);
        XML_SetSkippedEntityHandler(parser, &onSkippedEntity);
        XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
        XML_SetBillionLaughsAttackProtectionMaximumAmplification(parser, kMaxEntityAmplification);
        XML_SetBillionLaughsAttackProtectionActivationThreshold(parser, kEntityAmplificationThresholdBytes);
    }

    bool stopped() const { return stopResult != kResultOk; }

    // Stops with an error of our own (the document is refused) or by the handler's answer.
    void stop(tresult result, const char* reason, bool withLine)
    {
        if (stopped())
            return;
        stopResult = result;
        stopReason = reason;
        stopLine = withLine ? int32(XML_GetCurrentLineNumber(parser)) : 0;
        XML_StopParser(parser, XML_FALSE);
    }

    // Answers false when the handler stopped the parse.
    bool check(tresult answer)
    {
        if (answer != kResultOk)
            stop(kResultAborted, "stopped by the content handler", false);
        return answer == kResultOk;
    }

    tresult fail(std::string& errorText, int32& errorLine, const char* reason, int32 line)
    {
        errorText = reason;
        errorLine = line;
        return kResultFailed;
    }

    tresult reportFailure(std::string& errorText, int32& errorLine)
    {
        if (stopped())
        {
            errorText = stopReason;
            errorLine = stopLine;
            return stopResult;
        }
        return fail(errorText, errorLine, XML_ErrorString(XML_GetErrorCode(parser)),
                    int32(XML_GetCurrentLineNumber(parser)));
    }

    // Hands the collected text run to the handler. Runs of white space outside CDATA sections
    // are layout.
    bool flushText()
    {
        bool layout = !runHasCData;
        for (std::size_t i = 0; layout && i < textRun.size(); ++i)
            layout = isSpace(textRun[i]);
        bool ok = true;
        if (!textRun.empty() && !layout)
        {
            decodedRun.clear();
            Unicode::decode(kEncodingUTF8, textRun.data(), textRun.size(), decodedRun);
            ok = check(handler.characters(decodedRun.data(), int32(decodedRun.size())));
        }
        textRun.clear();
        runHasCData = false;
        return ok;
    }

    static void XMLCALL onStartElement(void* userData, const XML_Char* name, const XML_Char** attributes)
    {
        ParseRun& self = of(userData);
        if (self.stopped() || !self.flushText())
            return;
        if (++self.depth > kXmlMaxDepth)
            return self.stop(kResultFailed, "elements nest too deeply", true);
        if (self.utf8Handler)
        {
            self.utf8Attributes.clear();
            for (const XML_Char** a = attributes; a[0] && a[1]; a += 2)
                self.utf8Attributes.push_back({a[0], a[1], int32(std::strlen(a[1]))});
            self.check(self.utf8Handler->startElementUtf8(name, self.utf8Attributes.data(),
                                                          int32(self.utf8Attributes.size())));
            return;
        }
        auto dictionary = SharedPtr<TextDictionary>::adopt(new TextDictionary);
        for (const XML_Char** a = attributes; a[0] && a[1]; a += 2)
            dictionary->setEntry(decode(a[0], std::strlen(a[0])), decode(a[1], std::strlen(a[1])));
        SharedPtr<IString> elementName = makeText(name, std::strlen(name));
        self.check(self.handler.startElement(*elementName, *dictionary));
    }

    static void XMLCALL onEndElement(void* userData, const XML_Char* name)
    {
        ParseRun& self = of(userData);
        if (self.stopped() || !self.flushText())
            return;
        --self.depth;
        if (self.utf8Handler)
        {
            self.check(self.utf8Handler->endElementUtf8(name));
            return;
        }
        SharedPtr<IString> elementName = makeText(name, std::strlen(name));
        self.check(self.handler.endElement(*elementName));
    }

    static void XMLCALL onCharacters(void* userData, const XML_Char* text, int length)
    {
        ParseRun& self = of(userData);
        if (!self.stopped() && length > 0)
            self.textRun.append(text, std::size_t(length));
    }

    static void XMLCALL onStartCData(void* userData) { of(userData).runHasCData = true; }

    static void XMLCALL onInstruction(void* userData, const XML_Char* target, const XML_Char* data)
    {
        ParseRun& self = of(userData);
        if (self.stopped() || kConditionTarget != target || !self.flushText())
            return;
        bool wellFormed =
            forEachConditionPair(data ? data : "",
                                 [&](std::string_view key, std::string_view value)
                                 {
                                     SharedPtr<IString> keyText = makeText(key.data(), key.size());
                                     SharedPtr<IString> valueText = makeText(value.data(), value.size());
                                     return self.check(self.handler.condition(*keyText, *valueText));
                                 });
        if (!wellFormed)
            self.stop(kResultFailed, "malformed condition", true);
    }

    static void XMLCALL onEntityDeclaration(void* userData, const XML_Char*, int, const XML_Char*, int,
                                            const XML_Char*, const XML_Char* systemId, const XML_Char*,
                                            const XML_Char*)
    {
        if (systemId)
            of(userData).stop(kResultFailed, "external entities are not read", true);
    }

    static void XMLCALL onSkippedEntity(void* userData, const XML_Char*, int)
    {
        of(userData).stop(kResultFailed, "reference to an undeclared entity", true);
    }
};

} // namespace

void XmlParser::setHandler(IXmlContentHandler* newHandler)
{
    handler = newHandler;
}

tresult XmlParser::parse(IStream* stream)
{
    errorText.clear();
    errorLine = 0;
    if (!handler || !stream)
    {
        errorText = handler ? "no stream" : "no content handler";
        return kResultFailed;
    }
    ParseRun run(*handler);
    return run.run(*stream, errorText, errorLine);
}

const char* XmlParser::getErrorText() const
{
    return errorText.c_str();
}

int32 XmlParser::getErrorLine() const
{
    return errorLine;
}

IXmlParser* CreateXmlParser(int32)
{
    return new XmlParser;
}

} // namespace Zyk
