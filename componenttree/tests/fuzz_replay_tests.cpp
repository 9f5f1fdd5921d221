// The corpora of the message-body, curve, model, remote-file, client-tree and file-service fuzz targets,
// replayed through the targets' entries.
#include "fuzz/corpusreplay.h"

// Each entry takes a byte buffer and its size, the usual shape of a libFuzzer target, but under
// its own name, so that several targets can be linked into one test program.
extern "C" int ZykFuzzMessageBody(const uint8_t* data, std::size_t size);
extern "C" int ZykFuzzCurves(const uint8_t* data, std::size_t size);

TEST(MessageBodyFuzzCorpus, EveryBodyThatReadsIsSentAndReadAgain)
{
    // The result must reach a minimum, so a corpus path that yields nothing fails the test instead
    // of passing silently.
    EXPECT_GE(Zyk::Fuzz::replayCorpus((std::string(ZYK_FUZZ_CORPORA) + "/componenttree/corpus").c_str(),
                                      ZykFuzzMessageBody),
              20);
}

// The body checks only the figure that replayCorpus returns; the property in the test's name has
// to be enforced inside the entry.
TEST(CurvesFuzzCorpus, EveryResultIsFiniteAndEveryPositionInRange)
{
    EXPECT_GE(
        Zyk::Fuzz::replayCorpus((std::string(ZYK_FUZZ_CORPORA) + "/curves/corpus").c_str(), ZykFuzzCurves),
        20);
}

extern "C" int ZykFuzzComponentModel(const uint8_t* data, std::size_t size);

TEST(ComponentModelFuzzCorpus, EveryModelReadsAndBuildsWithinItsBounds)
{
    EXPECT_GE(Zyk::Fuzz::replayCorpus((std::string(ZYK_FUZZ_CORPORA) + "/componentmodel/corpus").c_str(),
                                      ZykFuzzComponentModel),
              10);
}

extern "C" int ZykFuzzRemoteFiles(const uint8_t* data, std::size_t size);

TEST(RemoteFilesFuzzCorpus, BlocksInflationAndListedNamesStayInTheirBounds)
{
    // This corpus shares the componenttree folder with the message-body one but has a subfolder of
    // its own, since the two targets read their bytes differently.
    EXPECT_GE(
        Zyk::Fuzz::replayCorpus((std::string(ZYK_FUZZ_CORPORA) + "/componenttree/remotefiles_corpus").c_str(),
                                ZykFuzzRemoteFiles),
        8);
}

extern "C" int ZykFuzzClientTree(const uint8_t* data, std::size_t size);

TEST(ClientTreeFuzzCorpus, EveryMirroredValueStaysFiniteAndInItsRange)
{
    // The client-tree, file-service and server-tree corpora all lie under remotetree, so the
    // subfolder has to match the entry passed beside it.
    EXPECT_GE(
        Zyk::Fuzz::replayCorpus((std::string(ZYK_FUZZ_CORPORA) + "/remotetree/clienttree_corpus").c_str(),
                                ZykFuzzClientTree),
        10);
}

extern "C" int ZykFuzzFileService(const uint8_t* data, std::size_t size);

TEST(FileServiceFuzzCorpus, NothingOutsideTheServedFolderChangesAndNoUploadPassesItsCap)
{
    EXPECT_GE(
        Zyk::Fuzz::replayCorpus((std::string(ZYK_FUZZ_CORPORA) + "/remotetree/fileservice_corpus").c_str(),
                                ZykFuzzFileService),
        10);
}

extern "C" int ZykFuzzServerTree(const uint8_t* data, std::size_t size);

TEST(ServerTreeFuzzCorpus, OnlyWritableParametersChangeAndOnlySubscribersHearBack)
{
    // The minimum is set per corpus; here it is 9, so thinning the inputs below that number fails
    // the test.
    EXPECT_GE(
        Zyk::Fuzz::replayCorpus((std::string(ZYK_FUZZ_CORPORA) + "/remotetree/servertree_corpus").c_str(),
                                ZykFuzzServerTree),
        9);
}
