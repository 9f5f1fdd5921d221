#include "framework/core/containers/unknownlist.h"
#include "framework/core/messaging/message.h"
#include "framework/core/objects/kernel.h"
#include "framework/core/objects/metaclassregistry.h"
#include "framework/module/objects/iexportitem.h"
#include "framework/module/objects/objectconverter.h"
#include "framework/module/objects/packageurl.h"
#include "framework/module/objects/propertypath.h"
#include "framework/module/objects/textlistbuilder.h"
#include "framework/module/objects/trigger.h"
#include "platform/base/gccstringwarnings.h"
#include "platform/zyksystem/iobjecttable.h"
#include "platform/zyksystem/zyksystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zyk;

namespace
{

// An object with a text property "title", an integer "level" and an object property "child".
class Node : public Object
{
public:
    String title;
    int32 level = 0;
    SharedPtr<Node> child;

    // A missing child is passed on to the base class like an unknown name, so that no null object
    // is handed out as a value.
    bool getProperty(Variant& value, const CString& name) override
    {
        if (name == "title")
            value = Variant(title);
        else if (name == "level")
            value = Variant(level);
        else if (name == "child" && child)
            value.setObject(static_cast<IObject*>(child.get()));
        else
            return Object::getProperty(value, name);
        return true;
    }
    // Only "level" can be written through this class; "title" and "child" go to the base class,
    // and the tests set those fields directly.
    bool setProperty(const CString& name, const Variant& value) override
    {
        if (name != "level")
            return Object::setProperty(name, value);
        level = value.asInt();
        return true;
    }
};

// Returns a std::string, which copies the characters before the temporary MutableCString is
// destroyed.
std::string text(const Variant& value)
{
    return MutableCString(value.asString()).str();
}

// Writes down each execution with the target's title.
class RecordingAction : public TriggerAction
{
public:
    // Keeps the log by reference, so the vector must outlive the action and its clones. A clone
    // adds an apostrophe to the name, "a" becoming "a'", which lets the log tell it from the
    // original.
    explicit RecordingAction(std::vector<std::string>& log, std::string name)
        : log(log), name(std::move(name))
    {
    }
    ZYK_BEGIN_GCC12_STRING_BUILDING
    void execute(IObject* target) override
    {
        Variant title;
        // A target with the title "target" gives "first:target"; no target, or one without that
        // property, gives "first:none".
        log.push_back(name + (target && target->getProperty(title, "title") ? ":" + text(title) : ":none"));
    }
    ZYK_END_GCC12_STRING_BUILDING
    Object* clone() const override { return new RecordingAction(log, name + "'"); }

private:
    std::vector<std::string>& log;
    std::string name;
};

// The tests read the log right after this call, so they count on signal having notified the
// observers by the time it returns.
void send(Object& subject, const char* id)
{
    Message message(id);
    subject.signal(message);
}

// The message carries the name of the property but not its new value, so a trigger that cares
// about the value has to read it for itself.
void sendPropertyChanged(Object& subject, const char* property)
{
    const String name(property); // the message borrows the text
    Message message("propertyChanged", Variant(name));
    subject.signal(message);
}

} // namespace

TEST(PropertyPath, ReadsAPropertyDirectlyOrThroughObjectProperties)
{
    auto root = makeShared<Node>();
    root->title = "root";
    root->child = makeShared<Node>();
    root->child->title = "child";
    Variant value;

    // Without a dot the whole text is the property name, asked of the given object itself.
    PropertyPath direct(root.get(), "title");
    ASSERT_TRUE(direct.getValue(value));
    EXPECT_EQ(text(value), "root");

    // All but the last part leads to the target: "child" is read from the root as an object, then
    // "title" is asked of that child.
    PropertyPath chained(root.get(), "child.title");
    EXPECT_EQ(chained.getTarget(), static_cast<IObject*>(root->child.get()));
    ASSERT_TRUE(chained.getValue(value));
    EXPECT_EQ(text(value), "child");

    // "title" exists but holds text and not an object, so the path ends there with no target and
    // no value.
    PropertyPath notAnObject(root.get(), "title.length");
    EXPECT_EQ(notAnObject.getTarget(), nullptr);
    EXPECT_FALSE(notAnObject.getValue(value));

    PropertyPath withoutObject(nullptr, "title");
    EXPECT_FALSE(withoutObject.getValue(value));
    // The property name is taken from the path even without an object to read it from.
    EXPECT_EQ(withoutObject.getPropertyName(), "title");
}

TEST(PropertyPath, StartsFromAnObjectOfTheObjectTable)
{
    auto published = makeShared<Node>();
    published->child = makeShared<Node>();
    published->child->title = "from the table";
    ASSERT_EQ(
        GetObjectTable().registerObject(static_cast<IObject*>(published.get()), UIDBytes(), "pathroot", 0),
        kResultOk);
    // This start object has neither a child nor a title, so the text found below can only come
    // from the published one.
    auto anyObject = makeShared<Node>();
    Variant value;
    // The prefix makes the path start at the table: "pathroot" is the registered name, "child" the
    // object property and "title" the value read.
    PropertyPath path(anyObject.get(), "object://pathroot.child.title");
    ASSERT_TRUE(path.getValue(value));
    EXPECT_EQ(text(value), "from the table");
    // A registered name alone names no property, so there is nothing to read although the object
    // exists.
    PropertyPath withoutDot(anyObject.get(), "object://pathroot");
    EXPECT_FALSE(withoutDot.getValue(value));
    // The table is process-wide and would otherwise keep an entry for an object that ends with
    // this test.
    GetObjectTable().unregisterObject(static_cast<IObject*>(published.get()));
}

TEST(Trigger, AnEventTriggerRunsItsActionsInOrderOnItsTarget)
{
    std::vector<std::string> log;
    auto subject = makeShared<Node>();
    auto target = makeShared<Node>();
    target->title = "target";
    auto trigger = SharedPtr<EventTrigger>::adopt(new EventTrigger("fire"));
    trigger->setTarget(target.get());
    // The new action is handed over without a release, so its reference is left to the trigger.
    // The order of these calls is the order of execution.
    trigger->addAction(new RecordingAction(log, "first"));
    trigger->addAction(new RecordingAction(log, "second"));
    trigger->observe(subject.get());

    // A signal of another name comes first, to show that observing the subject is not enough to
    // run the actions.
    send(*subject, "other");
    EXPECT_TRUE(log.empty());
    send(*subject, "fire");
    EXPECT_EQ(log, (std::vector<std::string>{"first:target", "second:target"}));
    // Observing nothing ends the observation; an observing trigger holds itself and would stay
    // alive after the test.
    trigger->observe(nullptr);
}

// The event comes from the subject, but the value compared is the target's: only target->level is
// changed here and the subject's level stays 0.
TEST(Trigger, APropertyTriggerFiresOnlyForItsPropertyAtItsValue)
{
    std::vector<std::string> log;
    auto subject = makeShared<Node>();
    auto target = makeShared<Node>();
    target->title = "t";
    auto trigger = SharedPtr<PropertyTrigger>::adopt(new PropertyTrigger("level", Variant(int32(3))));
    trigger->setTarget(target.get());
    trigger->addAction(new RecordingAction(log, "a"));
    trigger->observe(subject.get());

    // The value already matches, so only the name of the changed property can keep the trigger
    // from firing.
    target->level = 3;
    sendPropertyChanged(*subject, "title");
    EXPECT_TRUE(log.empty()) << "another property";
    // Now the name matches and the value does not, 2 against the wanted 3.
    target->level = 2;
    sendPropertyChanged(*subject, "level");
    EXPECT_TRUE(log.empty()) << "another value";
    target->level = 3;
    sendPropertyChanged(*subject, "level");
    EXPECT_EQ(log, (std::vector<std::string>{"a:t"}));
    trigger->observe(nullptr);
}

// The local class counts its living objects. The counter is static because member functions of a
// local class cannot use the ordinary local variables around it.
TEST(Trigger, AfterItsSubjectIsDestroyedATriggerNoLongerObservesAndLetsItselfGo)
{
    static int32 alive = 0;
    class CountedTrigger : public EventTrigger
    {
    public:
        CountedTrigger() : EventTrigger("fire") { alive++; }
        ~CountedTrigger() override { alive--; }
    };
    std::vector<std::string> log;
    auto subject = makeShared<Node>();
    auto target = makeShared<Node>();
    {
        // The only reference held by the test ends with this block, so whatever keeps the trigger
        // alive afterwards is its own.
        auto trigger = SharedPtr<CountedTrigger>::adopt(new CountedTrigger);
        trigger->setTarget(target.get());
        trigger->addAction(new RecordingAction(log, "a"));
        trigger->observe(subject.get());
    }
    EXPECT_EQ(alive, 1) << "observing, it holds itself";
    send(*subject, "fire");
    EXPECT_EQ(log.size(), 1u);

    // Only the message is sent; the subject itself stays alive, which makes it possible to signal
    // it again below.
    send(*subject, "destroyed");
    // On this message the trigger gives up its reference to itself, and as that is the last one it
    // is destroyed at once.
    EXPECT_EQ(alive, 0);
    send(*subject, "fire");
    // The size stays at 1: the second "fire" no longer reaches an action.
    EXPECT_EQ(log.size(), 1u);
}

TEST(Trigger, AClonedTriggerHasTheNamesValueAndClonesOfTheActions)
{
    std::vector<std::string> log;
    // Can live on the stack because it is only cloned and does not observe anything, so it takes
    // no reference to itself.
    EventTrigger original("fire");
    original.addAction(new RecordingAction(log, "a"));
    auto copy = SharedPtr<Object>::adopt(original.clone());
    auto* trigger = static_cast<EventTrigger*>(copy.get());
    EXPECT_EQ(trigger->getEventName(), "fire");
    ASSERT_EQ(trigger->countActions(), 1);
    trigger->fire();
    // The apostrophe proves that the action was cloned and not shared, and "none" that the copy
    // fired without a target, as none was set.
    EXPECT_EQ(log, (std::vector<std::string>{"a':none"}));
}

TEST(Trigger, TheTriggerClassesHaveTheirParentsAndAreNotCreatedByName)
{
    // Holds references, since the parent check compares the addresses of the class objects and a
    // copy would have another one.
    struct Case
    {
        const MetaClass& metaClass;
        const MetaClass& parent;
    } cases[] = {
        {Trigger::kClass, Object::kClass},
        {EventTrigger::kClass, Trigger::kClass},
        {PropertyTrigger::kClass, Trigger::kClass},
        {TriggerAction::kClass, Object::kClass},
        {MethodInvoker::kClass, TriggerAction::kClass},
        {PropertySetter::kClass, TriggerAction::kClass},
        {DeferredTrigger::kClass, Object::kClass},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.metaClass.getParent(), &c.parent) << c.metaClass.getName();
        // A null result means that the class cannot be looked up by its own name, although its
        // class object exists.
        EXPECT_EQ(Kernel::instance().getClassRegistry().findClass(c.metaClass.getName()), nullptr)
            << c.metaClass.getName();
    }
}

namespace
{

// Known only to these tests, so that no class but Convertible can answer it.
struct IProbeInterface : IUnknown
{
    // {9A3E5C71-0B2D-4F86-8C1E-7D4B2A6F9E03}
    ZYK_DECLARE_IID(0x9A3E5C71, 0x0B2D, 0x4F86, 0x8C, 0x1E, 0x7D, 0x4B, 0x2A, 0x6F, 0x9E, 0x03)
};

// {2B7D9F14-6C3A-4E58-A1B0-5F8E2D7C4A96}
constexpr UIDBytes kConvertedClass{0x2B7D9F14, 0x6C3A, 0x4E58, 0xA1, 0xB0, 0x5F,
                                   0x8E,       0x2D,   0x7C,   0x4A, 0x96};
// {6D1F3B85-2E94-4C07-B8A3-9E5C1D7F2B40}
constexpr UIDBytes kWanted{0x6D1F3B85, 0x2E94, 0x4C07, 0xB8, 0xA3, 0x9E, 0x5C, 0x1D, 0x7F, 0x2B, 0x40};

// Has two interface bases, so a pointer to the object and one to its IProbeInterface part may
// differ. The tests cast explicitly before they compare addresses.
class Convertible : public Object, public IProbeInterface
{
    ZYK_DECLARE_CLASS(Convertible, Object)

public:
    // The probe interface is tried first and everything else is left to Object.
    tresult queryInterface(const UIDBytes& iid, void** object) override
    {
        ZYK_QUERY_INTERFACE(IProbeInterface, iid, object)
        return Object::queryInterface(iid, object);
    }
    // Sends the reference counting of both bases to Object, so that one count decides the object's
    // lifetime whichever interface is used.
    ZYK_FORWARD_RETAIN_RELEASE(Object)
};

// The class id defined here must stay equal to kConvertedClass, by which the converter is asked
// for this class. No class here carries kWanted, so a request for it has to go to the filters.
ZYK_DEFINE_CLASS_HIDDEN(Convertible, Object)
ZYK_DEFINE_CLASS_UID(Convertible, 0x2B7D9F14, 0x6C3A, 0x4E58, 0xA1, 0xB0, 0x5F, 0x8E, 0x2D, 0x7C, 0x4A, 0x96)

class ScriptedFilter final : public RefCounted<IConvertFilter>
{
public:
    // The answer is borrowed and not retained; the test must keep it alive as long as the filter
    // may be asked.
    ScriptedFilter(std::vector<std::string>& log, std::string name, IUnknown* answer)
        : log(log), name(std::move(name)), answer(answer)
    {
    }
    // Agrees to every request, so a filter without an answer is one that promises a conversion and
    // then fails.
    bool canConvert(IUnknown*, const UID&) override
    {
        log.push_back("can " + name);
        return true;
    }
    IUnknown* convert(IUnknown*, const UID&) override
    {
        log.push_back("convert " + name);
        // Takes a reference of its own and detaches it, so the caller owns what it receives; the
        // tests adopt the result accordingly.
        return answer ? SharedPtr<IUnknown>(answer).detach() : nullptr;
    }

private:
    std::vector<std::string>& log;
    std::string name;
    IUnknown* answer;
};

class ScriptedExport final : public RefCounted<IExportFilter>
{
public:
    // The answer of canExport and the result of exportObject are set separately, which allows a
    // filter that agrees and then fails.
    ScriptedExport(std::vector<std::string>& log, std::string name, bool can, tresult result)
        : log(log), name(std::move(name)), can(can), result(result)
    {
    }
    // Leaves no entry, so the log lists just the exports carried out.
    bool canExport(IUnknown*, IUnknown*, int32) override { return can; }
    tresult exportObject(IUnknown*, IUnknown*, int32) override
    {
        log.push_back("export " + name);
        return result;
    }

private:
    std::vector<std::string>& log;
    std::string name;
    bool can;
    tresult result;
};

// The answers are placeholders; the converter test needs only an object that implements
// IExportItem.
class ExportItem final : public RefCounted<IExportItem>
{
public:
    bool getName(String&) override { return false; }
    bool getFileType(FileType&) override { return false; }
    bool isRemote() override { return false; }
    tresult exportTo(const IUrl&, IProgressNotify*) override { return kResultOk; }
};

// Counts how often it is asked and finds something or not, as told.
class ScriptedImport final : public RefCounted<IImportFilter>
{
public:
    explicit ScriptedImport(bool finds) : finds(finds) {}
    IUnknown* getDescription() override { return nullptr; }
    bool isReserved() override { return false; }
    bool collect(IUnknownList&, IUnknown*, int32) override
    {
        calls++;
        return finds;
    }
    int32 calls = 0;

private:
    bool finds;
};

} // namespace

TEST(ObjectConverter, AnObjectAlreadyOfTheInterfaceOrClassIsItsOwnAnswer)
{
    std::vector<std::string> log;
    ObjectConverter converter;
    // Would agree and leave an entry if it were asked, so the empty log below shows that the
    // filters were passed over.
    auto never = makeShared<ScriptedFilter>(log, "never", nullptr);
    converter.addConvertFilter(never.get());
    auto object = makeShared<Convertible>();

    // Asked for an interface, the converter answers with the object's own pointer to it. The
    // result carries a reference, hence adopt.
    auto asInterface = SharedPtr<IUnknown>::adopt(
        converter.convert(static_cast<IObject*>(object.get()), IProbeInterface::iid));
    EXPECT_EQ(asInterface.get(), static_cast<IProbeInterface*>(object.get()));
    auto asClass =
        SharedPtr<IUnknown>::adopt(converter.convert(static_cast<IObject*>(object.get()), kConvertedClass));
    // An answer by class id may come as any interface of the object, so it is cast back before the
    // comparison.
    EXPECT_EQ(Object::castFrom(asClass.get()), object.get());
    EXPECT_TRUE(converter.canConvert(static_cast<IObject*>(object.get()), kConvertedClass));
    EXPECT_TRUE(log.empty()) << "no filter is asked";

    EXPECT_EQ(converter.convert(nullptr, kWanted), nullptr);
    EXPECT_EQ(converter.convert(static_cast<IObject*>(object.get()), UID()), nullptr);
}

TEST(ObjectConverter, FiltersAreAskedInRegistrationOrderUntilOneConverts)
{
    std::vector<std::string> log;
    ObjectConverter converter;
    auto result = makeShared<Convertible>();
    auto first = makeShared<ScriptedFilter>(log, "first", nullptr);
    auto second = makeShared<ScriptedFilter>(log, "second", static_cast<IObject*>(result.get()));
    auto third = makeShared<ScriptedFilter>(log, "third", static_cast<IObject*>(result.get()));
    // The first filter has no answer and the other two have the same one, so only the log can show
    // which of them converted.
    for (auto* filter : {first.get(), second.get(), third.get()})
        converter.addConvertFilter(filter);
    auto source = makeShared<Node>();

    auto converted =
        SharedPtr<IUnknown>::adopt(converter.convert(static_cast<IObject*>(source.get()), kWanted));
    EXPECT_EQ(converted.get(), static_cast<IObject*>(result.get()));
    // The null from "first" sends the search on to "second", whose answer ends it; "third" is not
    // even asked whether it can.
    EXPECT_EQ(log, (std::vector<std::string>{"can first", "convert first", "can second", "convert second"}));

    EXPECT_TRUE(converter.removeConvertFilter(second.get()));
    EXPECT_FALSE(converter.removeConvertFilter(second.get())) << "removed already";
    auto never = makeShared<ScriptedFilter>(log, "never", nullptr);
    // A filter that was not added and a null pointer are both refused with false.
    EXPECT_FALSE(converter.removeConvertFilter(never.get()));
    EXPECT_FALSE(converter.removeExportFilter(nullptr));
}

TEST(ObjectConverter, ExportsThroughEveryFilterThatCanAndAnswersTheFirstFailure)
{
    std::vector<std::string> log;
    ObjectConverter converter;
    auto cannot = makeShared<ScriptedExport>(log, "cannot", false, kResultFailed);
    auto fine = makeShared<ScriptedExport>(log, "fine", true, kResultOk);
    auto failing = makeShared<ScriptedExport>(log, "failing", true, kNotImplemented);
    auto after = makeShared<ScriptedExport>(log, "after", true, kResultOk);
    // With no filters nothing can be exported, and a filter that refuses does not change that. The
    // null arguments do not matter, as the scripted filters ignore them.
    EXPECT_FALSE(converter.canExport(nullptr, nullptr, 0));
    converter.addExportFilter(cannot.get());
    EXPECT_FALSE(converter.canExport(nullptr, nullptr, 0));
    for (auto* filter : {fine.get(), failing.get(), after.get()})
        converter.addExportFilter(filter);
    EXPECT_TRUE(converter.canExport(nullptr, nullptr, 0));
    EXPECT_EQ(converter.exportObject(nullptr, nullptr, 0), kNotImplemented);
    // "cannot" is passed over, "fine" succeeds without ending the run, and "failing" stops it with
    // its own error, so "after" has no entry.
    EXPECT_EQ(log, (std::vector<std::string>{"export fine", "export failing"}));
}

TEST(ObjectConverter, ExportItemsAreTakenAsTheyAreAndOtherDataGoesToTheFilters)
{
    ObjectConverter converter;
    auto finding = makeShared<ScriptedImport>(true);
    auto empty = makeShared<ScriptedImport>(false);
    // The one that finds nothing goes first, to show that its false does not keep the next from
    // being asked.
    converter.addImportFilter(empty.get());
    converter.addImportFilter(finding.get());
    UnknownList result;

    auto item = makeShared<ExportItem>();
    EXPECT_TRUE(converter.collect(result, item.get(), 0));
    EXPECT_TRUE(result.contains(item.get()));
    // The item went straight into the list, so neither filter has been called so far.
    EXPECT_EQ(empty->calls + finding->calls, 0);

    auto data = makeShared<Node>();
    EXPECT_TRUE(converter.collect(result, static_cast<IObject*>(data.get()), 0));
    EXPECT_EQ(empty->calls, 1);
    EXPECT_EQ(finding->calls, 1);
    // With the finding filter gone only the empty one is left, and the same data is no longer
    // collected.
    converter.removeImportFilter(finding.get());
    EXPECT_FALSE(converter.collect(result, static_cast<IObject*>(data.get()), 0));
    EXPECT_NE(converter.getDescription(), nullptr);
}

TEST(ObjectConverter, TheModuleHasOneConverterAnsweringBothIdentifiers)
{
    ObjectConverter& converter = ObjectConverter::instance();
    EXPECT_EQ(&ObjectConverter::instance(), &converter);
    EXPECT_TRUE(UnknownPtr<IObjectConverter>(static_cast<IObject*>(&converter)));
    // The second identifier must lead to the same interface pointer as the first. A raw
    // queryInterface returns a counted reference, which is released at the end.
    void* second = nullptr;
    ASSERT_EQ(static_cast<IObject*>(&converter)->queryInterface(IObjectConverter::iid2, &second), kResultOk);
    EXPECT_EQ(second, static_cast<IObjectConverter*>(&converter));
    static_cast<IObjectConverter*>(second)->release();
}

TEST(TextListBuilder, TwentyItemsThenAnEllipsis)
{
    String list;
    TextListBuilder builder(list);
    // Offers 25 items for 20 places: the list is full right after the 20th, the 21st becomes the
    // ellipsis, and 22 to 25 leave no trace.
    for (int32 i = 1; i <= 25; ++i)
    {
        String item("item ");
        item.appendIntValue(i);
        builder.append(item);
        EXPECT_EQ(builder.isFull(), i >= 20) << i;
    }
    std::string expected;
    // Each item, the 20th included, is followed by a line break, so the ellipsis stands on a line
    // of its own.
    for (int32 i = 1; i <= 20; ++i)
        expected += "item " + std::to_string(i) + "\n";
    expected += "...";
    EXPECT_EQ(MutableCString(list).str(), expected);

    String single("Title: ");
    TextListBuilder one(single);
    one.append("only");
    EXPECT_TRUE(single == String("Title: only")) << "the target is not cleared and gets no separator";
}

TEST(PackageUrl, NamesThePackageAsHostAndTheMemberAsPath)
{
    // The member path has no leading slash; the url puts one between host and path. Without a
    // third argument the type is a file.
    PackageUrl url("preset-42", "data/state.xml");
    String text;
    url.getUrl(text, false);
    EXPECT_EQ(MutableCString(text).str(), std::string("package://preset-42/data/state.xml"));
    EXPECT_EQ(url.getType(), IUrl::kFile);
    PackageUrl folder("preset-42", "data", IUrl::kFolder);
    EXPECT_EQ(folder.getType(), IUrl::kFolder);
}
