// The corpora of the message-body, curve, model and remote-file fuzz targets, replayed through the targets'
// entries.
#include "fuzz/corpusreplay.h"

extern "C" int ZykFuzzMessageBody(const uint8_t* data, std::size_t size);
extern "C" int ZykFuzzCurves(const uint8_t* data, std::size_t size);

TEST(MessageBodyFuzzCorpus, EveryBodyThatReadsIsSentAndReadAgain)
{
    EXPECT_GE(Zyk::Fuzz::replayCorpus(ZYK_FUZZ_CORPORA "/componenttree/corpus", ZykFuzzMessageBody), 20);
}

TEST(CurvesFuzzCorpus, EveryResultIsFiniteAndEveryPositionInRange)
{
    EXPECT_GE(Zyk::Fuzz::replayCorpus(ZYK_FUZZ_CORPORA "/curves/corpus", ZykFuzzCurves), 20);
}

extern "C" int ZykFuzzComponentModel(const uint8_t* data, std::size_t size);

TEST(ComponentModelFuzzCorpus, EveryModelReadsAndBuildsWithinItsBounds)
{
    EXPECT_GE(Zyk::Fuzz::replayCorpus(ZYK_FUZZ_CORPORA "/componentmodel/corpus", ZykFuzzComponentModel), 10);
}

extern "C" int ZykFuzzRemoteFiles(const uint8_t* data, std::size_t size);

TEST(RemoteFilesFuzzCorpus, BlocksInflationAndListedNamesStayInTheirBounds)
{
    EXPECT_GE(
        Zyk::Fuzz::replayCorpus(ZYK_FUZZ_CORPORA "/componenttree/remotefiles_corpus", ZykFuzzRemoteFiles), 8);
}
