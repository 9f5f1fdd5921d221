/*
 * Checks how configuration documents get from XML into a registry, and how the registry stores
 * values and reports changes. Text goes through a memory stream to either
 * Configuration::loadStream, which fills a given registry, or a Loader, which keeps the entries in
 * its own list. A dotted id is split at its last dot into section and key on the way to the
 * registry. ChangeRecorder observes a registry to show which entries arrived and in what order.
 */
#include "framework/core/archives/attributes.h"
#include "framework/core/settings/configuration.h"
#include "framework/core/containers/memorystream.h"
#include "framework/core/messaging/message.h"
#include "platform/zyktext/string.h"
#include "framework/core/archives/xmlarchive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zyk;

namespace
{

SharedPtr<MemoryStream> streamOf(const std::string& text)
{
    auto stream = SharedPtr<MemoryStream>::adopt(new MemoryStream);
    stream->write(text.data(), int32(text.size()));
    // Writing leaves the position at the end, so without this step a reader would find nothing.
    stream->seek(0, IStream::kSeekSet);
    return stream;
}

std::string ascii(const String& text)
{
    // The result is a std::string with its own characters, so it stays valid after the temporary
    // is gone.
    return MutableCString(text).str();
}

// Collects the "changed" messages of a registry.
struct ChangeRecorder : Unknown, IObserver
{
    std::vector<std::string> changes;
    tresult queryInterface(const UIDBytes& iid, void** object) override
    {
        // Answers for IObserver here and leaves other interfaces to the base class.
        ZYK_QUERY_INTERFACE(IObserver, iid, object)
        return Unknown::queryInterface(iid, object);
    }
    ZYK_FORWARD_RETAIN_RELEASE(Unknown)
    void notify(ISubject*, IMessage& message) override
    {
        // Argument 0 is the section and argument 1 the key, recorded as "section/key". Other
        // messages are ignored.
        if (isMessage(message, "changed"))
            changes.push_back(ascii(message.getArg(0).asString()) + "/" +
                              ascii(message.getArg(1).asString()));
    }
};

// The first id has two dots and splits into "Audio.Engine" and "bufferSize"; "plainName" has none
// and so names no section.
constexpr const char* kDocument = R"(<Configuration>
    <Attribute id="Audio.Engine.bufferSize" value="512"/>
    <Attribute id="plainName" value="kept"/>
    <Attribute id="Network.discoveryPort" value="49152"/>
</Configuration>)";

TEST(ConfigurationTest, LoadedDocumentsFillTheRegistry)
{
    auto registry = SharedPtr<Configuration::Registry>::adopt(new Configuration::Registry);
    ChangeRecorder recorder;
    registry->addObserver(&recorder);
    ASSERT_TRUE(Configuration::loadStream(*streamOf(kDocument), registry.get()));
    // The recorder lives on the stack, so it has to be removed before it goes out of scope.
    registry->removeObserver(&recorder);

    Variant value;
    ASSERT_TRUE(registry->getValue(value, "Audio.Engine", "bufferSize"));
    // The value was the text "512" in the document and arrives in the registry as an integer.
    EXPECT_EQ(value.getType(), VariantData::kInt);
    EXPECT_EQ(value.asInt(), 512);
    ASSERT_TRUE(registry->getValue(value, "Network", "discoveryPort"));
    EXPECT_EQ(value.asInt(), 49152);
    // An id without a dot is not filed under an empty section, and it sends no message either, as
    // the recorded list shows.
    EXPECT_FALSE(registry->getValue(value, "", "plainName"));
    EXPECT_EQ(recorder.changes,
              (std::vector<std::string>{"Audio.Engine/bufferSize", "Network/discoveryPort"}));

    // Only configuration documents are read as such.
    EXPECT_FALSE(Configuration::loadStream(*streamOf("<Settings/>"), registry.get()));
}

TEST(ConfigurationTest, AnIdThatReadsAsANumberStillNamesItsSectionAndKey)
{
    auto registry = SharedPtr<Configuration::Registry>::adopt(new Configuration::Registry);
    // "1.5" could be read as a floating-point number and "7" as an integer. Ids must stay text, so
    // that "1.5" still splits into section "1" and key "5".
    const std::string document = R"(<Configuration>
        <Attribute id="1.5" value="2026"/>
        <Attribute id="7" value="kept"/>
    </Configuration>)";
    ASSERT_TRUE(Configuration::loadStream(*streamOf(document), registry.get()));
    Variant value;
    ASSERT_TRUE(registry->getValue(value, "1", "5"));
    EXPECT_EQ(value.asInt(), 2026);

    Configuration::Loader loader;
    ASSERT_TRUE(loadFromXmlStream(loader, *streamOf(document), 0));
    EXPECT_TRUE(loader.contains("1.5"));
    EXPECT_TRUE(loader.contains("7"));
    // An id lost in a conversion to a number could end up as an empty name, which this rules out.
    EXPECT_FALSE(loader.contains(""));
}

TEST(ConfigurationTest, LoaderKeepsEveryEntryInItsOwnList)
{
    Configuration::Loader loader;
    ASSERT_TRUE(loadFromXmlStream(loader, *streamOf(kDocument), 0));
    Variant value;
    // The loader keeps the dotless entry that the registry leaves out, and it keeps dotted ids
    // whole.
    ASSERT_TRUE(loader.getAttribute(value, "plainName"));
    EXPECT_EQ(ascii(value.asString()), "kept");
    EXPECT_TRUE(loader.contains("Audio.Engine.bufferSize"));
}

TEST(ConfigurationTest, AConfigurationInsideAnotherDocumentChangesNothingProcessWide)
{
    // The shared instance outlives this test, so the checks below look only for the values this
    // document carries.
    Configuration::Registry& global = Configuration::Registry::instance();
    // The x:id gives the nested element the name "c", under which it is found in the loaded list.
    const std::string document = R"(<Preset name="p"><Configuration x:id="c">
        <Attribute id="XML.Parsers.definitions" value="INJECTED"/>
        <Attribute id="Audio.Engine.injected" value="1"/>
    </Configuration></Preset>)";
    Attributes loaded;
    auto stream = streamOf(document);
    XmlArchive archive(*stream, nullptr, CString());
    ASSERT_TRUE(archive.loadAttributes("Preset", loaded));
    // The element still loads, as a plain list.
    Object* inner = loaded.getObject("c");
    ASSERT_TRUE(inner && inner->isKindOf(Configuration::Loader::kClass));
    EXPECT_TRUE(static_cast<Configuration::Loader*>(inner)->contains("Audio.Engine.injected"));

    Variant value;
    EXPECT_FALSE(global.getValue(value, "Audio.Engine", "injected"));
    String definitions;
    // The return value is left unchecked because the entry may or may not exist already; only the
    // document's text must be absent, and index gives -1 for that.
    global.getString(definitions, "XML.Parsers", "definitions");
    EXPECT_EQ(definitions.index(String("INJECTED")), -1);
}

TEST(ConfigurationTest, RegistryKeepsCopiesAndSignalsEveryChange)
{
    auto registry = SharedPtr<Configuration::Registry>::adopt(new Configuration::Registry);
    ChangeRecorder recorder;
    registry->addObserver(&recorder);

    String text("before");
    registry->setValue("A.B", "key", Variant(text));
    // Changes the caller's string after it was stored; the registry must still return "before".
    text.append("-changed");
    registry->setValue("A.B", "same", Variant(1));
    // Setting the same value again still sends a message, so observers can't take "changed" to
    // mean that the value differs.
    registry->setValue("A.B", "same", Variant(1));
    registry->removeObserver(&recorder);
    EXPECT_EQ(recorder.changes, (std::vector<std::string>{"A.B/key", "A.B/same", "A.B/same"}));

    String stored;
    ASSERT_TRUE(registry->getString(stored, "A.B", "key"));
    EXPECT_EQ(ascii(stored), "before");
    // An entry that exists but holds a number gives true with empty text, so the "before" left in
    // stored must be cleared.
    EXPECT_TRUE(registry->getString(stored, "A.B", "same"));
    EXPECT_TRUE(stored.isEmpty()); // not a string

    // Starts with a value so that the failed lookup can be seen to reset it to type 0.
    Variant out(7);
    EXPECT_FALSE(registry->getValue(out, "A.B", "never"));
    EXPECT_EQ(out.getType(), 0);
    EXPECT_FALSE(registry->getValue(out, "No.Section", "x"));

    Variant result;
    String section("A.B"), key("key");
    // The script method takes section and key as its two arguments and puts the value in result.
    Message call("getValue", Variant(section), Variant(key));
    ASSERT_TRUE(registry->invokeMethod(result, call));
    EXPECT_EQ(ascii(result.asString()), "before");
}

} // namespace
