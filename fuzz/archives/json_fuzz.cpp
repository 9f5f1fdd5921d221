// The JSON archive reader over arbitrary text; whatever it reads is written again.
#include "framework/core/archives/attributes.h"
#include "framework/core/archives/jsonarchive.h"
#include "fuzz/archives/fuzzsupport.h"

#ifdef ZYK_FUZZ_REPLAY
// The replay build gives the entry a name of its own, so it can link beside other targets' entries
// in one test program; libFuzzer itself calls the fixed name below.
#define ZYK_FUZZ_ENTRY ZykFuzzJsonArchive
#else
#define ZYK_FUZZ_ENTRY LLVMFuzzerTestOneInput
#endif

extern "C" int ZYK_FUZZ_ENTRY(const uint8_t* data, std::size_t size)
{
    using namespace Zyk;
    SharedPtr<MemoryStream> input = Fuzz::streamOf(data, size);
    JsonArchive reader(*input, nullptr, CString());
    SharedPtr<Attributes> list = SharedPtr<Attributes>::adopt(new Attributes);
    if (reader.loadAttributes(CString(), *list))
    {
        // The written text is dropped without being compared, so this half only exercises the
        // writer.
        SharedPtr<MemoryStream> output = SharedPtr<MemoryStream>::adopt(new MemoryStream);
        JsonArchive writer(*output, nullptr, CString());
        writer.saveAttributes(CString(), *list);
    }
    return 0;
}
