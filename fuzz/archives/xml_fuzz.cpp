// The XML archive reader over arbitrary text, with conditional sections in force and character
// data collected; whatever it reads is written again.
#include "framework/core/archives/attributes.h"
#include "platform/zyktext/string.h"
#include "framework/core/archives/xmlarchive.h"
#include "framework/core/archives/xmlparserclient.h"
#include "fuzz/archives/fuzzsupport.h"

#ifdef ZYK_FUZZ_REPLAY
#define ZYK_FUZZ_ENTRY ZykFuzzXmlArchive
#else
#define ZYK_FUZZ_ENTRY LLVMFuzzerTestOneInput
#endif

namespace
{

// Any non-empty value but "win" skips, whatever the key, so every condition moves the flag.
bool fuzzCondition(const Zyk::String&, const Zyk::String& value, bool)
{
    return !value.isEmpty() && value != Zyk::String("win");
}

} // namespace

extern "C" int ZYK_FUZZ_ENTRY(const uint8_t* data, std::size_t size)
{
    using namespace Zyk;
    XmlParserClient::ConditionEvaluator previous = XmlParserClient::getConditionEvaluator();
    XmlParserClient::setConditionEvaluator(fuzzCondition);
    const int32 options = XmlArchive::kCharacterData | XmlArchive::kNamespace;
    SharedPtr<MemoryStream> input = Fuzz::streamOf(data, size);
    XmlArchive reader(*input, nullptr, CString());
    reader.setOptions(options);
    reader.setClassFilter(&Fuzz::outsideClasses());
    SharedPtr<Attributes> list = SharedPtr<Attributes>::adopt(new Attributes);
    if (reader.loadAttributes("Root", *list))
    {
        SharedPtr<MemoryStream> output = SharedPtr<MemoryStream>::adopt(new MemoryStream);
        XmlArchive writer(*output, nullptr, CString());
        writer.setOptions(options);
        writer.saveAttributes("Root", *list);
    }
    XmlParserClient::setConditionEvaluator(previous);
    return 0;
}
