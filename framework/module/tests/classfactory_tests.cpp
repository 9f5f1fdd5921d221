// The module's class factory: registration order, attributes, duplicate UIDs, creation.
#include "framework/core/archives/attributes.h"
#include "framework/core/text/localstring.h"
#include "framework/module/classfactory.h"
#include "platform/base/sharedptr.h"
#include "platform/zyksystem/ilocalemanager.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <string>

using namespace Zyk;

namespace
{

// The three identifiers differ in each field. The first two are registered by the tests, while the
// third stays unregistered throughout.
constexpr UIDBytes kFirstID{0x11111111, 0x1111, 0x1111, 1, 1, 1, 1, 1, 1, 1, 1};
constexpr UIDBytes kSecondID{0x22222222, 0x2222, 0x2222, 2, 2, 2, 2, 2, 2, 2, 2};
constexpr UIDBytes kUnknownID{0x33333333, 0x3333, 0x3333, 3, 3, 3, 3, 3, 3, 3, 3};

// Counted does not implement this interface, so asking a created object for it must fail.
struct IAbsent : IUnknown
{
    ZYK_DECLARE_IID(0x44444444, 0x4444, 0x4444, 4, 4, 4, 4, 4, 4, 4, 4)
};

// Shared by the tests and not reset between them, so a check for 0 also relies on earlier tests
// having released their objects.
int liveObjects = 0;

class Counted : public Unknown
{
public:
    Counted() { liveObjects++; }
    ~Counted() override { liveObjects--; }
};

// Stands for a class that is registered properly but whose creation yields no object.
IUnknown* createNothing(const UIDBytes&, void*)
{
    return nullptr;
}

// Index 0 is the latest entry of the record; an empty string means that there was none to read.
std::string newestWarning()
{
    char buffer[256] = {};
    return DebugGetWarning(0, buffer, sizeof(buffer), nullptr) == kResultOk ? buffer : "";
}

// Each test gets the module's factory fresh: the last reference destroys it.
class ClassFactoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // instance hands out a reference that the caller owns, so it is adopted without adding
        // another. An empty factory here shows that the one of the previous test is gone.
        factory = SharedPtr<ClassFactory>::adopt(ClassFactory::instance());
        ASSERT_TRUE(factory);
        ASSERT_TRUE(factory->isEmpty());
    }

    // Answers what registerClass answers, false for an identifier already taken. The parameters
    // put the name before the category, while the description wants the category first.
    bool add(const UIDBytes& id, const char* name, const char* category = "ControlPanel",
             const char* subCategory = "", IAttributes* attributes = nullptr)
    {
        return factory->registerClass({0, id, category, name, subCategory, ""},
                                      PluginConstructor<Counted, IUnknown>, nullptr, attributes);
    }

    SharedPtr<ClassFactory> factory;
};

} // namespace

TEST_F(ClassFactoryTest, DescriptionsFollowRegistrationOrderAndRefuseIndexesOutside)
{
    // The larger identifier is registered first, so a factory that sorted by identifier would fail
    // the checks below.
    ASSERT_TRUE(add(kSecondID, "Second", "DemoServer", "Rack"));
    ASSERT_TRUE(add(kFirstID, "First", "FrameworkService"));
    EXPECT_EQ(factory->getNumClasses(), 2);
    ClassDesc description;
    ASSERT_TRUE(factory->getClassDescription(description, 0));
    EXPECT_EQ(description.name.toUtf8(), "Second");
    EXPECT_EQ(description.category.toUtf8(), "DemoServer");
    EXPECT_EQ(description.subCategory.toUtf8(), "Rack");
    EXPECT_TRUE(description.classID == kSecondID);
    ASSERT_TRUE(factory->getClassDescription(description, 1));
    EXPECT_EQ(description.name.toUtf8(), "First");
    // With two classes the valid indexes are 0 and 1; the calls try the nearest value on either
    // side.
    EXPECT_FALSE(factory->getClassDescription(description, -1));
    EXPECT_FALSE(factory->getClassDescription(description, 2));
}

TEST_F(ClassFactoryTest, SecondClassWithRegisteredUIDWarnsAndIsNotAdded)
{
    ASSERT_TRUE(add(kFirstID, "Original"));
    // Everything but the identifier differs, so the refusal can rest on nothing else.
    EXPECT_FALSE(add(kFirstID, "Intruder", "DemoServer", "Rack"));
    EXPECT_EQ(newestWarning(), "UID conflict on class registration: Intruder (DemoServer Rack)");
    EXPECT_EQ(factory->getNumClasses(), 1);
    ClassDesc description;
    ASSERT_TRUE(factory->getClassDescription(description, 0));
    // The first registration stays in place and is not overwritten by the refused one.
    EXPECT_EQ(description.name.toUtf8(), "Original");
    // The registrations after the conflict go on.
    EXPECT_TRUE(add(kSecondID, "Next"));
    EXPECT_EQ(factory->getNumClasses(), 2);
}

TEST_F(ClassFactoryTest, CreatesByUIDAndLeavesNothingAliveOnFailure)
{
    ASSERT_TRUE(add(kFirstID, "Counted"));
    ASSERT_TRUE(factory->registerClass({0, kSecondID, "ControlPanel", "Empty", "", ""}, createNothing,
                                       nullptr, nullptr));

    void* object = nullptr;
    ASSERT_EQ(factory->createInstance(kFirstID, IUnknown::iid, &object), kResultOk);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(liveObjects, 1);
    // The caller holds the only reference.
    EXPECT_EQ(static_cast<IUnknown*>(object)->release(), 0);
    EXPECT_EQ(liveObjects, 0);

    // The first two cases end without an object. In the third one is constructed and then found to
    // lack the interface, so the factory has to release it before it returns.
    struct Case
    {
        UIDBytes classID;
        UIDBytes iid;
        tresult expected;
    };
    const Case cases[] = {
        {kUnknownID, IUnknown::iid, kClassNotRegistered}, // no such class
        {kSecondID, IUnknown::iid, kClassNotRegistered},  // its create function answers null
        {kFirstID, IAbsent::iid, kNoInterface},           // the object lacks the interface
    };
    for (const Case& c : cases)
    {
        // The variable still holds the address of the instance released above, which would spoil
        // the null check.
        object = nullptr;
        EXPECT_EQ(factory->createInstance(c.classID, c.iid, &object), c.expected);
        EXPECT_EQ(object, nullptr);
        EXPECT_EQ(liveObjects, 0);
    }
}

TEST_F(ClassFactoryTest, AttributesArePassedOnWithTheFolderWhenAsked)
{
    auto registered = SharedPtr<Attributes>::adopt(new Attributes);
    // The attribute belongs to the registration and has to come back when the class is queried by
    // its identifier.
    registered->setAttribute(CString("Class:Revision"), Variant(int32(1)), 0);
    ASSERT_TRUE(add(kFirstID, "Panel", "ControlPanel", "Mixers", registered.get()));
    ASSERT_TRUE(add(kSecondID, "Plain"));

    auto list = SharedPtr<Attributes>::adopt(new Attributes);
    ASSERT_TRUE(factory->getClassAttributes(*static_cast<IAttributes*>(list.get()), kFirstID, 0));
    Variant revision;
    ASSERT_TRUE(list->getAttribute(revision, CString("Class:Revision")));
    EXPECT_EQ(revision.asInt(), 1);
    // Also makes sure that the folder found further down comes from the later query, since the
    // list is not emptied in between.
    EXPECT_FALSE(list->contains(CString("Class:Folder")));

    // The result tells whether something was added: a class without attributes answers false even
    // though it is registered.
    EXPECT_FALSE(factory->getClassAttributes(*static_cast<IAttributes*>(list.get()), kSecondID, 0));
    // Set after registration and still effective, so the folder is added at the time of the query.
    // Its text is the subcategory, "Mixers" for the first class.
    factory->setAddFolderAttribute(true);
    EXPECT_TRUE(factory->getClassAttributes(*static_cast<IAttributes*>(list.get()), kFirstID, 0));
    String folder;
    ASSERT_TRUE(list->getString(CString("Class:Folder"), folder));
    EXPECT_EQ(folder.toUtf8(), "Mixers");
}

TEST_F(ClassFactoryTest, UnknownUIDAnswersOnlyWhatTheProviderAdds)
{
    // Passes the query's argument on as a value, so the 7 given to the factory can be recognised
    // in the list.
    struct Provider : IClassAttributeProvider
    {
        bool getClassAttributes(IAttributes& list, const UIDBytes&, int32 argument) override
        {
            return list.setAttribute(CString("Provided"), Variant(argument), 0);
        }
    } provider;
    auto list = SharedPtr<Attributes>::adopt(new Attributes);
    IAttributes& attributes = *list;
    // Without a provider an unknown identifier adds nothing and answers false.
    EXPECT_FALSE(factory->getClassAttributes(attributes, kUnknownID, 7));
    factory->setAttributeProvider(&provider);
    EXPECT_TRUE(factory->getClassAttributes(attributes, kUnknownID, 7));
    EXPECT_EQ(list->countAttributes(), 1);
    Variant provided;
    ASSERT_TRUE(list->getAttribute(provided, CString("Provided")));
    EXPECT_EQ(provided.asInt(), 7);
    // The provider is a local that ends before the factory does, so its pointer must not stay
    // behind.
    factory->setAttributeProvider(nullptr);
}

TEST_F(ClassFactoryTest, AnswersBothFactoryIdentifiersAndIsOneObjectPerModule)
{
    // One interface answers to two identifiers, and both must lead to the same address.
    for (const UIDBytes& iid : {IClassFactory::iid, IClassFactory::iid2})
    {
        void* part = nullptr;
        ASSERT_EQ(factory->queryInterface(iid, &part), kResultOk);
        EXPECT_EQ(part, static_cast<IClassFactory*>(factory.get()));
        // A successful query adds a reference. If it were kept, the factory would outlive the test
        // and the next one would not start empty.
        static_cast<IClassFactory*>(part)->release();
    }
    // A second call gives another reference to the living object instead of a new factory.
    auto again = SharedPtr<ClassFactory>::adopt(ClassFactory::instance());
    EXPECT_EQ(again.get(), factory.get());
}

TEST_F(ClassFactoryTest, LocalizedAttributesOnlyForTextsTheTableTranslatesDifferently)
{
    // A table that knows "Panel" and "mixes" and answers every other key unchanged.
    struct Table : Uncounted<ITranslationTable>
    {
        tresult translate(IString** text, const char*, const char* key) override
        {
            // The text object belongs to a local String that lets go of it on return, so the
            // caller needs the extra reference taken here. An unknown key still gets a text,
            // itself, together with kResultFalse.
            const std::string k(key);
            const bool known = k == "Panel" || k == "mixes";
            String answer(known ? (k == "Panel" ? "Pult" : "mischt") : key);
            *text = answer.getTextObject();
            (*text)->retain();
            return known ? kResultOk : kResultFalse;
        }
        const char* getTableId() const override { return "test"; }
        const char* getLanguage() const override { return "de"; }
    } table;
    // Registered directly because the add helper leaves the description empty, and this test needs
    // one that the table translates.
    factory->registerClass({0, kFirstID, "ControlPanel", "Panel", "", "mixes"},
                           PluginConstructor<Counted, IUnknown>, nullptr, nullptr);
    ASSERT_TRUE(add(kSecondID, "Plain"));
    // The table is set for the whole process, not for this factory, and is a local of this test.
    // It has to be reset before it goes out of scope.
    LocalString::setStringTable(&table);
    factory->setAddLocalizedAttributes(true);

    auto list = SharedPtr<Attributes>::adopt(new Attributes);
    EXPECT_TRUE(factory->getClassAttributes(*static_cast<IAttributes*>(list.get()), kFirstID, 0));
    String text;
    // The name "Panel" becomes "Pult" and the description "mixes" becomes "mischt", each stored
    // under its own attribute.
    ASSERT_TRUE(list->getString(CString("Class:LocalizedName"), text));
    EXPECT_EQ(text.toUtf8(), "Pult");
    ASSERT_TRUE(list->getString(CString("Class:LocalizedDescription"), text));
    EXPECT_EQ(text.toUtf8(), "mischt");

    // Emptied so that the count of 0 below speaks for the second class alone.
    list->removeAll();
    // The table answers "Plain" with the same word, so there is no difference to report and no
    // attribute is added.
    EXPECT_FALSE(factory->getClassAttributes(*static_cast<IAttributes*>(list.get()), kSecondID, 0));
    EXPECT_EQ(list->countAttributes(), 0);
    LocalString::resetStringTable();
}
