/*
 * Checks that attribute trees and single objects survive being written as XML and read back. The
 * helpers save() and load() run an XmlArchive over a memory stream, with the document text in
 * between as a std::string that tests can search or write by hand. Plain values become XML
 * attributes and objects become elements named after their class. Much of the file deals with
 * texts that look like numbers, because the XML form keeps no types. The rest covers what must
 * fail or be skipped: unwritable values, broken documents, unknown classes, deep nesting and
 * sections switched off by a condition.
 */
#include "framework/core/archives/xmlarchive.h"

#include "framework/core/archives/persistentattributes.h"
#include "framework/core/archives/xmlparserclient.h"
#include "framework/core/files/filetype.h"
#include "framework/core/files/urlwithtitle.h"
#include "framework/core/objects/boxed.h"
#include "framework/core/settings/settings.h"
#include "framework/core/tests/archivetestsupport.h"
#include "framework/core/text/stringdictionary.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/zyktext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

using namespace Zyk;
using namespace Zyk::ArchiveTest;

namespace
{

// A small stored object: a level and a label.
class Probe : public Object
{
    ZYK_DECLARE_CLASS(Probe, Object)

    Probe() = default;
    Probe(int64 level, const char* label) : level(level), label(label) {}

    // The order of the two calls is the order of the XML attributes, which a later test compares
    // literally as level="4" label="four".
    bool save(const Storage& storage) const override
    {
        Attributes& list = storage.getAttributes();
        list.setInt64("level", level);
        list.setAttribute("label", Variant(label), 0);
        return true;
    }
    // Returning false makes the archive skip the object, which the "refusesToLoad" case uses. A
    // probe without a level still loads, and the skipped-section cases depend on that.
    bool load(const Storage& storage) override
    {
        Attributes& list = storage.getAttributes();
        level = list.getInt64("level");
        label = list.getString("label");
        // Looks up a name in the context list given to the archive, which is how a loaded object
        // finds one that is not in the document.
        owner = storage.getContextObject("owner");
        return level >= 0; // a negative level does not load
    }

    int64 level = 0;
    String label;
    // A plain pointer that this class does not release; the context has to keep the object alive.
    Object* owner = nullptr;
};
// "XmlProbe" is the name under which the class appears as an element, so the hand-written
// documents below depend on it.
ZYK_DEFINE_CLASS_PERSISTENT(Probe, Object, "XmlProbe")

class Abstract : public Object
{
    ZYK_DECLARE_CLASS(Abstract, Object)
};
// Registered by name but not creatable, so an element <Abstract> is known to the archive and still
// cannot become an object.
ZYK_DEFINE_CLASS_ABSTRACT(Abstract, Object)

SharedPtr<Probe> probe(int64 level, const char* label)
{
    return SharedPtr<Probe>::adopt(new Probe(level, label));
}

// Writes the list under the given root element and returns the document. A failed save is reported
// but does not stop the test, so the text may then be incomplete.
std::string save(const Attributes& list, int32 options = 0, const char* root = "Root")
{
    SharedPtr<MemoryStream> stream = SharedPtr<MemoryStream>::adopt(new MemoryStream);
    XmlArchive archive(*stream, nullptr, CString());
    archive.setOptions(options);
    EXPECT_TRUE(archive.saveAttributes(root, list));
    return bytesOf(*stream);
}

// Expects the root element to be called "Root", so a document with another root fails. Without a
// filter the document may create any registered class that allows it.
bool load(const std::string& xml, Attributes& list, int32 options = 0,
          const ArchiveClassFilter* filter = nullptr)
{
    SharedPtr<MemoryStream> stream = streamOf(xml);
    XmlArchive archive(*stream, nullptr, CString());
    archive.setOptions(options);
    archive.setClassFilter(filter);
    return archive.loadAttributes("Root", list);
}

// Counts what the text library's parser sees, to show a written file is well-formed XML.
class ElementCounter : public Unknown, public IXmlContentHandler
{
public:
    tresult queryInterface(const UIDBytes& iid, void** object) override
    {
        ZYK_QUERY_INTERFACE(IXmlContentHandler, iid, object)
        return Unknown::queryInterface(iid, object);
    }
    ZYK_FORWARD_RETAIN_RELEASE(Unknown)
    tresult startElement(const IString&, const IStringDictionary&) override
    {
        // Counts opening tags only; the parser itself checks that they are closed properly.
        elements++;
        return kResultOk;
    }
    tresult endElement(const IString&) override { return kResultOk; }
    tresult characters(const uchar16*, int32) override { return kResultOk; }
    tresult condition(const IString&, const IString&) override { return kResultOk; }

    int elements = 0;
};

// Searches the recorded debug warnings for a piece of text. Warnings pile up across tests, so
// DebugClearWarnings() has to run first or an older one could match.
bool warned(const char* className)
{
    for (int32 i = 0; i < DebugCountWarnings(); ++i)
    {
        char text[512] = {};
        const void* module = nullptr;
        if (DebugGetWarning(i, text, sizeof(text), &module) == kResultOk && std::strstr(text, className))
            return true;
    }
    return false;
}

// Written in front of a text that would otherwise come back as a different one, such as "007",
// which reads as 7. A text that itself starts with this character gets a second one, so that
// removing one on loading restores it.
const char* kMarker = "\xEF\xBF\xB9"; // U+FFF9 in UTF-8

// A tree with every kind of value the XML form keeps: values first, since they are written as
// XML attributes ahead of the object elements.
SharedPtr<Attributes> sampleTree()
{
    SharedPtr<Attributes> root = SharedPtr<Attributes>::adopt(new Attributes);
    root->setInt64("count", 42);
    root->setInt64("negative", -7);
    // 2 to the power of 40, which does not fit into 32 bits.
    root->setInt64("wide", int64(1) << 40);
    root->setDouble("gain", -2.5);
    root->setDouble("tiny", 1.25e-7);
    root->setAttribute("name", Variant(String("Stage \"left\" & <right>")), 0);
    // This text and the next ones look like numbers but are not what the number would print: 007
    // would return as 7 and 2.50 as 2.5. They must keep their spelling.
    root->setAttribute("leadingZero", Variant(String("007")), 0);
    root->setAttribute("trailingZero", Variant(String("2.50")), 0);
    root->setAttribute("spaced", Variant(String(" 5")), 0);
    root->setAttribute("markerFirst", Variant(String::fromUTF8("\xEF\xBF\xB9x")), 0);
    // Covers characters of two, three and four UTF-8 bytes; the last needs a surrogate pair in
    // UTF-16.
    root->setAttribute("unicode",
                       Variant(String::fromUTF8("Gr\xC3\xBC\xC3\x9F"
                                                "e \xE2\x82\xAC \xF0\x9D\x84\x9E")),
                       0);
    root->setAttribute("empty", Variant(String()), 0);

    SharedPtr<Attributes> nested = SharedPtr<Attributes>::adopt(new Attributes);
    nested->setInt64("a", 1);
    SharedPtr<Attributes> deeper = SharedPtr<Attributes>::adopt(new Attributes);
    deeper->setAttribute("b", Variant(String("x")), 0);
    // The smart pointer is a temporary that lets go of the probe at the end of this statement, so
    // kShare is needed for the list to hold its own reference.
    deeper->queueObject("probes", probe(3, "deep").get(), IAttributes::kShare);
    nested->setObject("deeper", deeper.get(), IAttributes::kShare);
    root->setObject("nested", nested.get(), IAttributes::kShare);

    // Two objects queued under one ID form a queue, which is written as a <List> element. A single
    // object set with setObject() gets an element of its own, like "single" below.
    root->queueObject("probes", probe(1, "one").get(), IAttributes::kShare);
    root->queueObject("probes", probe(2, "0.10").get(), IAttributes::kShare);
    root->setObject("single", probe(9, "solo").get(), IAttributes::kShare);
    // A queue with an empty ID, to show that objects without a name are kept too, in their order.
    root->queueObject("", probe(10, "anonymous").get(), IAttributes::kShare);
    root->queueObject("", probe(11, "").get(), IAttributes::kShare);

    // Containers with their own way of storing entries, nested in a plain list. The dictionary
    // again holds "007", so the spelling has to survive on this route as well.
    SharedPtr<PersistentAttributes> persistent =
        SharedPtr<PersistentAttributes>::adopt(new PersistentAttributes);
    persistent->setInt64("a", 1);
    persistent->setAttribute("b", Variant(String("t")), 0);
    root->setObject("persistent", persistent.get(), IAttributes::kShare);

    SharedPtr<StringDictionary> dictionary = SharedPtr<StringDictionary>::adopt(new StringDictionary);
    dictionary->setEntry(*String("a").getTextObject(), *String("007").getTextObject());
    dictionary->setEntry(*String("b").getTextObject(), *String("2").getTextObject());
    root->setObject("dictionary", dictionary.get(), IAttributes::kShare);
    return root;
}

} // namespace

TEST(XmlArchive, TreeRoundTripsAndIsWellFormedXml)
{
    SharedPtr<Attributes> tree = sampleTree();
    std::string xml = save(*tree);

    SharedPtr<MemoryStream> check = streamOf(xml);
    SharedPtr<IXmlParser> parser = SharedPtr<IXmlParser>::adopt(CreateXmlParser(0));
    ElementCounter counter;
    parser->setHandler(&counter);
    ASSERT_EQ(parser->parse(check.get()), kResultOk) << parser->getErrorText() << "\n" << xml;
    // The number of elements for exactly the tree built by sampleTree(); adding an object there
    // changes it.
    EXPECT_EQ(counter.elements, 17) << xml;

    EXPECT_NE(xml.find(std::string("leadingZero=\"") + kMarker + "007\""), std::string::npos) << xml;
    EXPECT_NE(xml.find(std::string("trailingZero=\"") + kMarker + "2.50\""), std::string::npos);
    // One marker belongs to the text and one was added by the writer.
    EXPECT_NE(xml.find(std::string("markerFirst=\"") + kMarker + kMarker + "x\""), std::string::npos);
    EXPECT_NE(xml.find("<List x:id=\"probes\">"), std::string::npos);
    EXPECT_NE(xml.find("<XmlProbe x:id=\"single\""), std::string::npos);
    EXPECT_NE(xml.find("<Attributes x:id=\"nested\" a=\"1\">"), std::string::npos);

    Attributes loaded;
    ASSERT_TRUE(load(xml, loaded)) << xml;
    // The earlier checks look at the document; this one compares the whole tree that came out of
    // it with the one that went in.
    EXPECT_TRUE(sameTree(*tree, loaded)) << xml;
}

TEST(XmlArchive, NumberTextsFollowTheirTextForm)
{
    // A string that is exactly a number's text reads back as the number; a float without a
    // fraction reads back as an integer: the text form is all the format keeps.
    Attributes list;
    list.setAttribute("digits", Variant(String("42")), 0);
    list.setDouble("whole", 3.0);
    list.setAttribute("word", Variant(String("fader")), 0);
    std::string xml = save(list);
    // "42" is exactly what the number 42 prints, so it gets no marker, and 3.0 prints as "3". From
    // here on nothing in the document tells their former types.
    EXPECT_NE(xml.find("<Root digits=\"42\" whole=\"3\" word=\"fader\"/>"), std::string::npos) << xml;

    Attributes loaded;
    ASSERT_TRUE(load(xml, loaded));
    Variant value;
    loaded.getAttribute(value, "digits");
    EXPECT_EQ(value.getType(), VariantData::kInt);
    loaded.getAttribute(value, "whole");
    EXPECT_EQ(value.getType(), VariantData::kInt);
    loaded.getAttribute(value, "word");
    EXPECT_EQ(value.getType(), VariantData::kString);
}

namespace
{

// Lists the entries as "id=value" using the value's text form, so the number 1 and the text "1"
// look the same. That is intended where a test compares texts across a round trip.
std::string entriesOf(const Attributes& list)
{
    std::string result;
    for (int32 i = 0; i < list.countAttributes(); ++i)
    {
        const AttributeEntry* entry = list.getAttributeAt(i);
        String value;
        entry->getValue().toString(value);
        result += std::string(i ? "," : "") + entry->getID().str() + "=" + text(value);
    }
    return result;
}

std::string settingsOf(const Object& object)
{
    // The cast is unchecked, so this may be given a Settings object only.
    const auto& settings = static_cast<const Settings&>(object);
    std::string result = "name=" + text(settings.getName());
    for (int32 i = 0; i < settings.countSections(); ++i)
    {
        const Settings::Section* section = settings.getSectionAt(i);
        result += " [" + text(section->getName()) + "]";
        // A section may have no attributes, in which case just its name appears.
        if (section->getAttributes())
            result += entriesOf(*section->getAttributes());
    }
    return result;
}

std::string objectText(const Object& object)
{
    String value;
    object.toString(value, 0);
    return text(value);
}

SharedPtr<Object> settingsWith(const char* name, const char* section)
{
    auto settings = SharedPtr<Settings>::adopt(new Settings(String(name), 1));
    // The value looks like a number as well, so a case tests the section name or document name and
    // the value at once.
    settings->getSectionAttributes(String(section)).setAttribute("label", Variant(String("2024")), 0);
    // Creates a second pointer with its own reference, because the local one gives up its
    // reference on return.
    return SharedPtr<Object>(settings.get());
}

} // namespace

TEST(XmlArchive, TextsThatLookLikeNumbersKeepTheirTextThroughTheirLoaders)
{
    // The archive gives a text that is exactly a number's text back as the number; every
    // loader of user text reads it by its text form, so nothing is lost or merged.
    struct Case
    {
        const char* what;
        // A function instead of an object, so that the object is created when its case runs.
        std::function<SharedPtr<Object>()> original;
        // Has to return an object of the original's class, since texts casts to that class without
        // a check. It starts without the original's content, so matching text can only come from
        // the document.
        std::function<SharedPtr<Object>()> fresh; // what the document is loaded into
        std::function<std::string(const Object&)> texts;
        std::string expected;
    };
    const Case cases[] = {
        {"boxed string", [] { return makeShared<Boxed::String>(String("42")); },
         [] { return makeShared<Boxed::String>(); }, objectText, "42"},
        {"url title",
         [] { return makeShared<UrlWithTitle>(Url(String("file:///music/2024.wav")), String("2024")); },
         [] { return makeShared<UrlWithTitle>(); },
         [](const Object& object)
         {
             // The title alone would not reveal a damaged address, so both are put into the text.
             String url;
             static_cast<const UrlWithTitle&>(object).getUrl(url, true);
             return objectText(object) + " " + text(url);
         },
         "2024 file:///music/2024.wav"},
        {"persistent attribute IDs",
         []
         {
             auto list = SharedPtr<PersistentAttributes>::adopt(new PersistentAttributes);
             // Here the IDs look like numbers, not just the values. "7" holds an integer and "8" a
             // text, which covers both kinds of value under such an ID.
             list->setInt("7", 1);
             list->setAttribute("8", Variant(String("x")), 0);
             list->setAttribute("1.5", Variant(String("2.5")), 0);
             return SharedPtr<Object>(list.get());
         },
         [] { return makeShared<PersistentAttributes>(); },
         [](const Object& object) { return entriesOf(static_cast<const Attributes&>(object)); },
         "7=1,8=x,1.5=2.5"},
        {"settings section", [] { return settingsWith("App", "12345"); },
         [] { return makeShared<Settings>(String("App"), 1); }, settingsOf, "name=App [12345]label=2024"},
        {"settings document name", [] { return settingsWith("2026", "S"); },
         [] { return makeShared<Settings>(String("2026"), 1); }, settingsOf, "name=2026 [S]label=2024"},
        {"file type",
         [] {
             return makeShared<Boxed::FileType>(FileType(String("2024"), String("1"), String("text/x-roff")));
         },
         [] { return makeShared<Boxed::FileType>(); },
         [](const Object& object)
         {
             const FileType& type = static_cast<const Boxed::FileType&>(object).get();
             return text(type.getDescription()) + " ." + text(type.getExtension()) + " " +
                    text(type.getMimeType());
         },
         "2024 .1 text/x-roff"},
        {"dictionary",
         []
         {
             auto dictionary = SharedPtr<StringDictionary>::adopt(new StringDictionary);
             // Key and value both look like numbers, and both must come back as text.
             dictionary->setEntry(*String("7").getTextObject(), *String("2026").getTextObject());
             return SharedPtr<Object>(dictionary.get());
         },
         [] { return makeShared<StringDictionary>(); },
         [](const Object& object)
         {
             const auto& dictionary = static_cast<const StringDictionary&>(object);
             std::string result;
             for (int32 i = 0; i < dictionary.countEntries(); ++i)
                 result +=
                     text(String(dictionary.getKeyAt(i))) + "=" + text(String(dictionary.getValueAt(i)));
             return result;
         },
         "7=2026"},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.what);
        SharedPtr<Object> original = row.original();
        ASSERT_EQ(row.texts(*original), row.expected); // the case holds what it claims to

        SharedPtr<MemoryStream> stream = SharedPtr<MemoryStream>::adopt(new MemoryStream);
        ASSERT_TRUE(saveToXmlStream(*original, *stream, 0));
        const std::string xml = bytesOf(*stream);
        // A marker would hide what this test is about: the texts must go out bare, return as
        // numbers and be turned back into text by the loaders.
        EXPECT_EQ(xml.find(kMarker), std::string::npos) << xml; // each text is a number's own text

        SharedPtr<Object> loaded = row.fresh();
        // Saving leaves the stream at its end, so it has to go back to the start before it is
        // read.
        stream->seek(0, IStream::kSeekSet);
        if (!loadFromXmlStream(*loaded, *stream, 0))
        {
            // Notes the failure and goes on, so the remaining cases still run.
            ADD_FAILURE() << "not loaded: " << xml;
            continue;
        }
        EXPECT_EQ(row.texts(*loaded), row.expected) << xml;
    }
}

TEST(XmlArchive, EmptyQueuesAndUnwritableValues)
{
    Attributes list;
    list.setInt64("a", 1);
    // A queue without elements leaves no trace in the document, so after loading the ID is absent
    // rather than present and empty.
    SharedPtr<AttributeQueue> empty = SharedPtr<AttributeQueue>::adopt(new AttributeQueue);
    list.setObject("nothing", empty.get(), IAttributes::kShare);
    std::string xml = save(list);
    EXPECT_EQ(xml.find("List"), std::string::npos) << xml;
    Attributes loaded;
    ASSERT_TRUE(load(xml, loaded));
    EXPECT_FALSE(loaded.contains("nothing"));

    // A queue element that holds no object, and a null object, fail the save.
    SharedPtr<MemoryStream> stream = SharedPtr<MemoryStream>::adopt(new MemoryStream);
    XmlArchive archive(*stream, nullptr, CString());
    Attributes numbers;
    // A <List> holds object elements, and a bare number has no element form, so the save must
    // report failure instead of losing the value.
    numbers.queueAttribute("q", Variant(int32(5)), 0);
    EXPECT_FALSE(archive.saveAttributes("Root", numbers));
    Attributes null;
    null.setObject("o", nullptr, 0);
    EXPECT_FALSE(archive.saveAttributes("Root", null));

    // Texts XML cannot carry fail the save instead of being cut or replaced.
    const std::u16string unwritable[] = {std::u16string(u"a\0b", 3), std::u16string(1, char16_t(0xD800)),
                                         std::u16string(u"x\x01")};
    for (const std::u16string& text : unwritable)
    {
        // A new stream and archive for each text, so an earlier failure cannot cause the next one.
        SharedPtr<MemoryStream> target = SharedPtr<MemoryStream>::adopt(new MemoryStream);
        XmlArchive textArchive(*target, nullptr, CString());
        Attributes texts;
        String value;
        value.assign(text.data(), int32(text.size()));
        texts.setAttribute("t", Variant::held(value), 0);
        // Prints the code of the first character, as the text itself may not be printable.
        EXPECT_FALSE(textArchive.saveAttributes("Root", texts)) << int(text[0]);
    }
}

TEST(XmlArchive, TextsGoOutAsTheirUtf8AndComeBackUnchanged)
{
    // Characters of every UTF-8 length (a surrogate pair for the four-byte one), entities, and
    // texts made only of a number's characters that are no number.
    struct Case
    {
        std::u16string text;
        // The bytes expected between the quotes of the XML attribute.
        std::string written;
    };
    // Markup characters become entities, the rest goes out as UTF-8: the euro sign takes three
    // bytes and U+1F600 four. "e" and "-+." consist of characters found in numbers but are none,
    // so they are written without a marker.
    const Case cases[] = {
        {u"Kanal \u00E9", "Kanal \xC3\xA9"},
        {u"\u20AC 5", "\xE2\x82\xAC 5"},
        {u"\U0001F600 x", "\xF0\x9F\x98\x80 x"},
        {u"Bass & <Drums> \"1\"", "Bass &amp; &lt;Drums&gt; &quot;1&quot;"},
        {u"", ""},
        {u"e", "e"},
        {u"-+.", "-+."},
    };
    for (const Case& c : cases)
    {
        Attributes list;
        String value;
        value.assign(c.text.data(), int32(c.text.size()));
        list.setAttribute("t", Variant::held(value), 0);
        const std::string xml = save(list);
        // The search includes both quotes, so an added marker or a cut text would not match.
        EXPECT_NE(xml.find("t=\"" + c.written + "\""), std::string::npos) << xml;
        Attributes loaded;
        ASSERT_TRUE(load(xml, loaded)) << xml;
        String back;
        ASSERT_TRUE(loaded.getString("t", back)) << xml;
        EXPECT_EQ(back, value) << xml;
    }
}

TEST(XmlArchive, UnknownRefusedAndFailingClassesAreSkippedWithTheirChildren)
{
    DebugClearWarnings();
    // Four elements, three of which must disappear: one of an unknown class, one that cannot be
    // created and one whose load() returns false. The probe inside the unknown element is valid,
    // but it goes with its parent and must not move up into the root.
    std::string xml = "<?xml version=\"1.0\"?>\n"
                      "<Root a=\"1\">\n"
                      "  <NoSuchClass x:id=\"ghost\"><XmlProbe x:id=\"inside\" level=\"1\"/></NoSuchClass>\n"
                      "  <Abstract x:id=\"abstract\"/>\n"
                      "  <XmlProbe x:id=\"refusesToLoad\" level=\"-1\"/>\n"
                      "  <XmlProbe x:id=\"kept\" level=\"5\" label=\"ok\"/>\n"
                      "</Root>\n";
    Attributes loaded;
    ASSERT_TRUE(load(xml, loaded));
    // Just "a" and "kept" remain. One bad element does not fail the document.
    EXPECT_EQ(loaded.countAttributes(), 2);
    EXPECT_EQ(loaded.getInt64("a"), 1);
    auto* kept = unknown_cast<Probe>(static_cast<IObject*>(loaded.getObject("kept")));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->level, 5);
    EXPECT_TRUE(warned("NoSuchClass"));
    EXPECT_TRUE(warned("Abstract"));

    // A caller that reads outside documents names the classes they may create.
    DebugClearWarnings();
    // XmlProbe is a known class but is not named here, so it is now skipped with a warning like an
    // unknown one, and "a" is the single entry left.
    ArchiveClassList onlyLists{&PersistentAttributes::kClass};
    Attributes filtered;
    ASSERT_TRUE(load(xml, filtered, 0, &onlyLists));
    EXPECT_EQ(filtered.countAttributes(), 1);
    EXPECT_TRUE(warned("XmlProbe"));
}

TEST(XmlArchive, MisnamedRootUnbalancedAndTruncatedDocumentsFail)
{
    // In order: a wrong root name, an element closed by the wrong tag, a missing end, a second
    // root, no text, and a cut inside the opening tag. Loading must return false for them instead
    // of handing back what was read so far as a success.
    const char* documents[] = {
        "<Other/>", "<Root><XmlProbe></Root>", "<Root><XmlProbe level=\"1\">", "<Root></Root><Root/>",
        "",         "<Root a=\"1\"",
    };
    for (const char* xml : documents)
    {
        Attributes loaded;
        EXPECT_FALSE(load(xml, loaded)) << xml;
    }
}

TEST(XmlArchive, NestingBeyondTheDepthLimitFails)
{
    std::string deep;
    for (int i = 0; i < 100; ++i)
        deep += "<Attributes>";
    for (int i = 0; i < 100; ++i)
        deep += "</Attributes>";
    // With the root this makes 101 nested elements, more than the default limit allows.
    std::string xml = "<Root>" + deep + "</Root>";
    Attributes loaded;
    EXPECT_FALSE(load(xml, loaded));

    SharedPtr<MemoryStream> stream = streamOf(xml);
    XmlArchive archive(*stream, nullptr, CString());
    // The same document loads once the limit is raised, which shows that the depth was the reason
    // for the failure and not the document.
    archive.setMaxDepth(200);
    Attributes allowed;
    EXPECT_TRUE(archive.loadAttributes("Root", allowed));
}

TEST(XmlArchive, CharacterDataAndNamespaceOptions)
{
    const int32 options = XmlArchive::kCharacterData | XmlArchive::kNamespace;
    Attributes list;
    list.setInt64("a", 1);
    SharedPtr<MemoryStream> body = SharedPtr<MemoryStream>::adopt(new MemoryStream);
    // Includes "]]>", the sequence that ends a CDATA section. It must not cut the text short, nor
    // may "<" be read as markup.
    String text = String::fromUTF8("line <1>\nend ]]> \xE2\x82\xAC");
    // The stream holds UTF-16, two bytes per character and no terminating zero. The comparison
    // below uses the same size.
    body->write(text.getChars(), text.length() * 2);
    // Character data is an entry with the ID "CDATA" whose value is a stream, not a string.
    list.setAttribute("CDATA", Variant().setObject(static_cast<IStream*>(body.get())), IAttributes::kShare);

    std::string xml = save(list, options);
    EXPECT_NE(xml.find(std::string("xmlns:x=\"") + XmlArchive::kNamespaceUri + "\""), std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<![CDATA["), std::string::npos) << xml;

    Attributes loaded;
    ASSERT_TRUE(load(xml, loaded, options));
    // The namespace declaration belongs to the format and must not turn up as an attribute of the
    // list.
    EXPECT_FALSE(loaded.contains("xmlns:x"));
    Variant value;
    ASSERT_TRUE(loaded.getAttribute(value, "CDATA"));
    UnknownPtr<IMemoryStream> read(value.getObject());
    ASSERT_TRUE(read);
    ASSERT_EQ(read->getDataSize(), text.length() * 2);
    // Compares bytes, so line break, markup characters and the euro sign must all be intact.
    EXPECT_EQ(std::memcmp(read->getDataPointer(), text.getChars(), size_t(text.length()) * 2), 0);

    // Without the option the stream is neither written nor collected.
    std::string plain = save(list, 0);
    EXPECT_EQ(plain.find("CDATA"), std::string::npos) << plain;
    Attributes withoutOption;
    // Reads the document that does contain character data, so it is the missing option that keeps
    // the entry out.
    ASSERT_TRUE(load(xml, withoutOption));
    EXPECT_FALSE(withoutOption.contains("CDATA"));
}

TEST(XmlArchive, ObjectsReachTheContextAndWholeObjectsUseTheirClassName)
{
    SharedPtr<Attributes> context = SharedPtr<Attributes>::adopt(new Attributes);
    SharedPtr<Probe> owner = probe(0, "owner");
    // The name under which Probe::load() looks for its owner.
    context->setObject("owner", owner.get(), IAttributes::kShare);

    SharedPtr<MemoryStream> stream = streamOf("<Root><XmlProbe x:id=\"p\" level=\"2\"/></Root>");
    XmlArchive archive(*stream, context.get(), "name");
    Attributes loaded;
    ASSERT_TRUE(archive.loadAttributes("Root", loaded));
    auto* read = unknown_cast<Probe>(static_cast<IObject*>(loaded.getObject("p")));
    ASSERT_NE(read, nullptr);
    // Compares addresses: the probe must receive the very object from the context, not a copy.
    EXPECT_EQ(read->owner, owner.get());

    SharedPtr<MemoryStream> out = SharedPtr<MemoryStream>::adopt(new MemoryStream);
    Probe original(4, "four");
    ASSERT_TRUE(saveToXmlStream(original, *out, 0));
    // An object saved by itself is the root element under its class name, with no <Root> around it
    // and no x:id.
    EXPECT_NE(bytesOf(*out).find("<XmlProbe level=\"4\" label=\"four\"/>"), std::string::npos)
        << bytesOf(*out);
    out->seek(0, IStream::kSeekSet);
    Probe copy;
    ASSERT_TRUE(loadFromXmlStream(copy, *out, 0));
    EXPECT_EQ(copy.level, 4);
    EXPECT_EQ(copy.label, String("four"));
}

namespace
{

// The test's stand-in for the conditional evaluator: "platform" keeps for "win" or an empty
// value and skips otherwise.
bool platformCondition(const String& key, const String& value, bool skipping)
{
    // Returns the state it was given, so a key it does not know neither starts nor ends a skipped
    // section.
    if (key != String("platform"))
        return skipping;
    return !value.isEmpty() && value.compare(String("win"), false) != 0;
}

// Puts the module's own evaluator back afterwards.
struct ConditionScope
{
    // The evaluator is static and thus shared by every reader in the process, so a test that left
    // its own in place would affect those that follow.
    ConditionScope() { XmlParserClient::setConditionEvaluator(platformCondition); }
    ~ConditionScope() { XmlParserClient::setConditionEvaluator(previous); }

    // Initialized before the constructor body runs, so it holds the evaluator that was in place
    // earlier. An assignment after the call in the constructor would save the test's own.
    XmlParserClient::ConditionEvaluator previous = XmlParserClient::getConditionEvaluator();
};

} // namespace

TEST(XmlArchive, SkippedSectionsSkipWholeElementsAndKeepTheReaderBalanced)
{
    ConditionScope conditions;
    struct Case
    {
        const char* name;
        const char* body;
        const char* expected; // IDs read, in order
    };
    // An element is skipped as a whole once its start is skipped: in the second case the section
    // ends inside "a", yet "inner" stays out and reading resumes after "a" closes. In the third
    // case the section starts inside "a" and outlasts it, so "hidden" is dropped until the next
    // condition. Losing count of open elements would close the wrong one and fail the document.
    const Case cases[] = {
        {"section around elements",
         "<?condition platform=\"mac\"?><XmlProbe x:id=\"a\"/><?condition platform=\"\"?><XmlProbe "
         "x:id=\"b\"/>",
         "b"},
        {"section ends inside a skipped element",
         "<?condition platform=\"mac\"?><Attributes x:id=\"a\"><?condition platform=\"\"?>"
         "<XmlProbe x:id=\"inner\"/></Attributes><XmlProbe x:id=\"b\"/>",
         "b"},
        {"section starts inside a read element",
         "<Attributes x:id=\"a\"><?condition platform=\"mac\"?><XmlProbe x:id=\"inner\"/></Attributes>"
         "<XmlProbe x:id=\"hidden\"/><?condition platform=\"win\"?><XmlProbe x:id=\"b\"/>",
         "a b"},
        {"section runs to the end of the root",
         "<XmlProbe x:id=\"a\"/><?condition platform=\"linux\"?><XmlProbe x:id=\"hidden\"/>", "a"},
    };
    for (const Case& c : cases)
    {
        std::string xml = std::string("<Root>") + c.body + "</Root>";
        Attributes loaded;
        ASSERT_TRUE(load(xml, loaded)) << c.name;
        std::string ids;
        // Collects the IDs at the top level, joined by spaces, so a nested element that moved up
        // would appear here.
        for (int32 i = 0; i < loaded.countAttributes(); ++i)
            ids += std::string(ids.empty() ? "" : " ") + loaded.getAttributeAt(i)->getID().str();
        EXPECT_EQ(ids, c.expected) << c.name;
    }

    Attributes skippedRoot;
    // With the root itself skipped there is nothing to load, so the call fails and the list stays
    // empty.
    EXPECT_FALSE(load("<?condition platform=\"mac\"?><Root a=\"1\"/>", skippedRoot));
    EXPECT_TRUE(skippedRoot.isEmpty());
}
