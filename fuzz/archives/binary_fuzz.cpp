// The binary attribute archive reader over arbitrary bytes, as a preset or backup from outside
// reaches it; whatever it reads is written again.
#include "framework/core/archives/attributes.h"
#include "framework/module/binaryarchive.h"
#include "fuzz/archives/fuzzsupport.h"

#ifdef ZYK_FUZZ_REPLAY
#define ZYK_FUZZ_ENTRY ZykFuzzBinaryArchive
#else
#define ZYK_FUZZ_ENTRY LLVMFuzzerTestOneInput
#endif

extern "C" int ZYK_FUZZ_ENTRY(const uint8_t* data, std::size_t size)
{
    using namespace Zyk;
    SharedPtr<MemoryStream> input = Fuzz::streamOf(data, size);
    BinaryArchive reader(*input, nullptr, CString());
    reader.setClassFilter(&Fuzz::outsideClasses());
    SharedPtr<Attributes> list = SharedPtr<Attributes>::adopt(new Attributes);
    if (reader.loadAttributes(CString(), *list))
    {
        SharedPtr<MemoryStream> output = SharedPtr<MemoryStream>::adopt(new MemoryStream);
        BinaryArchive writer(*output, nullptr, CString());
        writer.saveAttributes("X", *list);
    }
    return 0;
}
