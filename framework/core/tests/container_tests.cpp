/*
 * Checks the ownership, ordering, lookup, iteration and script access of the object containers,
 * then the name index. The elements are Numbers, equal by value and able to count their own
 * deaths, so a test tells identity from equality and sees when a reference is released. makeFilled
 * builds a container through add, and valuesOf reads it back through its iterator. The typed tests
 * run the same body for list, array and stack; the plain tests cover what is particular to one
 * class. A death counter is declared before the objects that point to it, because their
 * destructors write to it.
 */
#include "framework/core/containers/objectarray.h"
#include "framework/core/containers/objecthashtable.h"
#include "framework/core/containers/objectlist.h"
#include "framework/core/containers/unknownlist.h"
#include "framework/core/objects/kernel.h"
#include "platform/base/gccstringwarnings.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/variant.h"

#include "framework/core/containers/nameindex.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Zyk;

namespace
{

// A value-like element: equal by value, ordered by value, hashed by value; counts its deaths.
class Number : public Object
{
    ZYK_DECLARE_CLASS(Number, Object)

    Number(int32 value, int* deaths = nullptr) : value(value), deaths(deaths) {}
    // The counter is borrowed and may be null. It has to outlive the Number and its clones, since
    // clone passes the same pointer on and their deaths add up in one count.
    ~Number() override
    {
        if (deaths)
            ++*deaths;
    }

    int32 value;

    Object* clone() const override { return new Number(value, deaths); }
    bool equals(const Object& other) const override
    {
        return other.isKindOf(kClass) && static_cast<const Number&>(other).value == value;
    }
    // The cast is unchecked, so a sorted container must hold nothing but Numbers. Comparing,
    // rather than subtracting, keeps the sign right for values far apart.
    int32 compare(const Object& other) const override
    {
        int32 v = static_cast<const Number&>(other).value;
        return value < v ? -1 : value > v ? 1 : 0;
    }
    bool toString(String& text, int32) const override
    {
        text.empty();
        text.appendIntValue(value);
        return true;
    }
    // The guard avoids a division by zero. With 512 buckets, 3 and 515 both give 3, which the hash
    // table test uses to force a collision.
    int32 getHashCode(int32 size) const override { return size > 0 ? value % size : 0; }

private:
    int* deaths;
};
ZYK_DEFINE_CLASS_ABSTRACT_HIDDEN(Number, Object)

// A hash that ignores the range it is given.
class WildHash : public Number
{
public:
    using Number::Number;
    // For 77 this gives -77000231, negative and far outside a table's bucket range. Values beyond
    // 2147 would overflow int32.
    int32 getHashCode(int32) const override { return -value * 1000003; }
};

// Null becomes -1, so one comparison can check for a missing element. This works as long as no
// test stores a Number with the value -1.
int32 valueOf(Object* object)
{
    return object ? static_cast<Number*>(object)->value : -1;
}

// A script call: a method name and its arguments.
class Call final : public Unknown, public IMessage
{
public:
    Call(const char* id, std::vector<Variant> args = {}) : id(id), args(std::move(args)) {}
    tresult queryInterface(const UIDBytes& iid, void** object) override
    {
        return Unknown::queryInterface(iid, object);
    }
    ZYK_FORWARD_RETAIN_RELEASE(Unknown)
    const CString& getID() const override { return id; }
    int32 getArgCount() const override { return int32(args.size()); }
    const Variant& getArg(int32 index) const override
    {
        // The result is a reference, so an index out of range answers with the member none rather
        // than a temporary that would be gone on return.
        return index >= 0 && index < getArgCount() ? args[std::size_t(index)] : none;
    }

private:
    CString id;
    std::vector<Variant> args;
    Variant none;
};

// A string value that holds its text.
Variant textValue(const char* text)
{
    return Variant::held(String(text));
}

// The container starts with the reference that new gives. Ownership is set before the first add,
// so it already applies to each element. With owning false, the Numbers made here from values are
// left for the caller to release.
template <class C>
SharedPtr<C> makeFilled(std::initializer_list<int32> values, int* deaths = nullptr, bool owning = true)
{
    auto container = SharedPtr<C>::adopt(new C);
    container->setOwnsObjects(owning);
    for (int32 v : values)
        container->add(new Number(v, deaths));
    return container;
}

// The loop ends at the first null from next, which is unambiguous because the containers refuse to
// add null.
std::vector<int32> valuesOf(const Container& container)
{
    std::vector<int32> values;
    auto it = SharedPtr<Iterator>::adopt(container.newIterator());
    while (Object* object = it->next())
        values.push_back(valueOf(object));
    return values;
}

// The fixture is empty: it exists to carry the type parameter, and each TYPED_TEST below runs once
// for each class in ContainerTypes.
template <class C>
class AnyContainer : public ::testing::Test
{
};
using ContainerTypes = ::testing::Types<ObjectList, ObjectArray, ObjectStack>;
TYPED_TEST_SUITE(AnyContainer, ContainerTypes);

} // namespace

TYPED_TEST(AnyContainer, IndexingOutsideTheRangeGivesNull)
{
    auto c = makeFilled<TypeParam>({1, 2, 3});
    EXPECT_EQ(c->at(-1), nullptr);
    EXPECT_EQ(c->at(3), nullptr);
    EXPECT_EQ(valueOf(c->at(2)), 3);
    EXPECT_EQ(c->count(), 3);
    // Equal to the second element but a different object: index goes by identity and answers -1,
    // while indexOfEqual and findEqual go by equals and reach position 1.
    Number outsider(2);
    EXPECT_EQ(c->index(&outsider), -1);
    EXPECT_EQ(c->indexOfEqual(outsider), 1);
    EXPECT_EQ(c->findEqual(outsider), c->at(1));
    EXPECT_FALSE(c->add(nullptr));
}

TYPED_TEST(AnyContainer, AddSortedKeepsEqualElementsInInsertionOrder)
{
    auto c = makeFilled<TypeParam>({});
    EXPECT_FALSE(c->addSorted(nullptr));
    // Kept by pointer because the two 2s cannot be told apart by value. The second is inserted
    // behind this one, so this one must end at index 1, right after 0.
    auto* firstTwo = new Number(2);
    for (Object* n : {static_cast<Object*>(new Number(5)), static_cast<Object*>(firstTwo),
                      static_cast<Object*>(new Number(9)), static_cast<Object*>(new Number(2)),
                      static_cast<Object*>(new Number(0))})
        EXPECT_TRUE(c->addSorted(n));
    EXPECT_EQ(valuesOf(*c), (std::vector<int32>{0, 2, 2, 5, 9}));
    EXPECT_EQ(c->at(1), firstTwo);
}

TYPED_TEST(AnyContainer, OwningReleasesOnRemoveAllAndDestructionBorrowingNever)
{
    int deaths = 0;
    {
        auto owning = makeFilled<TypeParam>({1, 2, 3}, &deaths);
        // remove hands the reference back: the container no longer releases it.
        Object* taken = owning->at(0);
        EXPECT_TRUE(owning->remove(taken));
        // The element has already left the container, so a second remove finds nothing and reports
        // false. The pointer is still good, as its reference has not been released yet.
        EXPECT_FALSE(owning->remove(taken));
        EXPECT_EQ(deaths, 0);
        taken->release();
        EXPECT_EQ(deaths, 1);
    }
    // One death came from the release by hand, and the two elements still inside died with the
    // container.
    EXPECT_EQ(deaths, 3);

    deaths = 0;
    // This Number lives on the stack, so a container that released it would try to delete memory
    // that new did not give. The count staying at 0 shows that neither removeAll nor destruction
    // does so.
    Number kept(7, &deaths);
    {
        auto borrowing = makeFilled<TypeParam>({}, &deaths, false);
        borrowing->add(&kept);
        borrowing->removeAll();
        EXPECT_TRUE(borrowing->isEmpty());
        // Added again so that the destructor, too, meets a container that is not empty.
        borrowing->add(&kept);
    }
    EXPECT_EQ(deaths, 0);
}

// The copy must own its elements even when the source only borrows, since nobody else holds a
// reference to the fresh clones.
TYPED_TEST(AnyContainer, CloneHoldsOwnedClonesOfTheSource)
{
    int deaths = 0;
    for (bool owning : {true, false})
    {
        // In the owning round the source dies at the end of the loop body and brings the count to
        // 4, so the borrowing round has to start from 0 again.
        deaths = 0;
        auto source = makeFilled<TypeParam>({4, 5}, &deaths, owning);
        auto copy = SharedPtr<Object>::adopt(source->clone());
        auto* container = static_cast<Container*>(copy.get());
        EXPECT_TRUE(copy->isClass(TypeParam::kClass));
        EXPECT_TRUE(container->ownsObjects());
        EXPECT_EQ(valuesOf(*container), (std::vector<int32>{4, 5}));
        EXPECT_NE(container->at(0), source->at(0));
        copy.reset();
        // The clones share the source's counter, so exactly 2 means that both clones died and both
        // originals still live.
        EXPECT_EQ(deaths, 2);
        // A borrowing source does not release the Numbers makeFilled created, so the test gives up
        // their references itself.
        if (!owning)
        {
            for (Object* object : {source->at(0), source->at(1)})
                object->release();
        }
    }
}

TYPED_TEST(AnyContainer, ScriptAccess)
{
    auto c = makeFilled<TypeParam>({10, 11, 12});
    Variant count;
    EXPECT_TRUE(c->getProperty(count, "count"));
    EXPECT_EQ(count.asInt(), 3);

    struct Row
    {
        Variant arg;
        int32 expected;
    };
    // A fractional index is cut toward zero: 2.9 reads index 2 and -0.9 reads index 0. Index 5 is
    // out of range and gives null, hence -1. Text is not parsed as a number: "1" reads index 0,
    // not 1.
    for (const Row& row :
         {Row{Variant(2.9), 12}, Row{Variant(-0.9), 10}, Row{Variant(int32(5)), -1}, Row{textValue("1"), 10}})
    {
        Variant result;
        Call call("at", {row.arg});
        EXPECT_TRUE(c->invokeMethod(result, call));
        EXPECT_EQ(valueOf(Object::castFrom(result.getObject())), row.expected);
    }

    Variant found;
    Call byText("findEqual", {textValue("11")});
    EXPECT_TRUE(c->invokeMethod(found, byText));
    EXPECT_EQ(Object::castFrom(found.getObject()), c->at(1));
    // The text 11 found the element with that value. Here the key is an object, which matches by
    // equals although it is not in the container.
    Number key(12);
    Call byObject("findEqual", {Variant().setObject(static_cast<IObject*>(&key))});
    EXPECT_TRUE(c->invokeMethod(found, byObject));
    EXPECT_EQ(Object::castFrom(found.getObject()), c->at(2));

    Variant iterator;
    Call newIterator("newIterator");
    EXPECT_TRUE(c->invokeMethod(iterator, newIterator));
    Variant next;
    Call callNext("next");
    auto* it = Object::castFrom(iterator.getObject());
    // Stops the test here, because the lines below call through this pointer.
    ASSERT_NE(it, nullptr);
    EXPECT_TRUE(it->invokeMethod(next, callNext));
    EXPECT_EQ(Object::castFrom(next.getObject()), c->at(0));
    Call unknown("nothing");
    // A method name the container does not know is reported through the return value, not through
    // an empty result.
    EXPECT_FALSE(c->invokeMethod(next, unknown));
}

TYPED_TEST(AnyContainer, InterfaceIteratorOutlivesTheCallersReference)
{
    auto c = makeFilled<TypeParam>({1, 2});
    UnknownPtr<IContainer> container(static_cast<IObject*>(c.get()));
    ASSERT_TRUE(bool(container));
    auto it = SharedPtr<IUnknownIterator>::adopt(container->createIterator());
    // Both references of the test go before the walk starts. If either stayed, the container would
    // live anyway and the test would prove nothing about the iterator.
    container = UnknownPtr<IContainer>();
    c.reset();
    std::vector<int32> seen;
    while (!it->done())
        seen.push_back(valueOf(Object::castFrom(it->nextUnknown())));
    EXPECT_EQ(seen, (std::vector<int32>{1, 2}));
    EXPECT_EQ(it->nextUnknown(), nullptr);
}

TEST(ObjectList, FirstIteratorSkipsTheElementRemovedUnderIt)
{
    // The list borrows these Numbers, so removing one from the list does not destroy it. They are
    // declared first and so outlive the list.
    std::vector<Number> numbers{{1}, {2}, {3}, {4}};
    auto list = makeFilled<ObjectList>({}, nullptr, false);
    for (Number& n : numbers)
        list->add(&n);

    auto it = SharedPtr<Iterator>::adopt(list->newIterator());
    EXPECT_EQ(valueOf(it->next()), 1);
    // The element next would return goes: the iterator moves on to the one after it.
    EXPECT_TRUE(list->remove(list->at(1)));
    // The element just returned goes: nothing changes for the iterator.
    EXPECT_TRUE(list->remove(list->at(0)));
    // After 1 was returned the iterator stood at 2. Removing 2 moved it to 3, and removing 1,
    // already behind it, changed nothing.
    EXPECT_EQ(valueOf(it->next()), 3);
    EXPECT_EQ(valueOf(it->next()), 4);
    EXPECT_TRUE(it->done());

    // Puts the iterator back on an element, 3, so that removeAll empties the list while the
    // iterator still points into it.
    it->first();
    list->removeAll();
    EXPECT_TRUE(it->done());
    EXPECT_EQ(it->next(), nullptr);
}

TEST(ObjectList, TrackedIteratorSurvivesTheDeathOfAnEmbeddedList)
{
    // A unique_ptr deletes the list outright, whatever references exist, as happens to a list that
    // is a member of another object. The iterator therefore cannot keep it alive and has to learn
    // of its death.
    auto list = std::make_unique<ObjectList>();
    auto* number = new Number(1);
    list->setOwnsObjects(true);
    list->add(number);
    auto it = SharedPtr<Iterator>::adopt(list->newIterator());
    list.reset();
    EXPECT_TRUE(it->done());
    EXPECT_EQ(it->next(), nullptr);
    // Repositioning must also be harmless once the list is gone, and must leave the iterator done.
    it->first();
    it->last();
    EXPECT_TRUE(it->done());
}

TEST(ObjectArray, IteratorRunsOffBothEnds)
{
    auto array = makeFilled<ObjectArray>({1, 2});
    auto it = SharedPtr<Iterator>::adopt(array->newIterator());
    EXPECT_EQ(valueOf(it->next()), 1);
    EXPECT_EQ(valueOf(it->next()), 2);
    EXPECT_TRUE(it->done());
    EXPECT_EQ(it->next(), nullptr);
    // Two steps past the end: the way back returns null twice before the last element.
    EXPECT_EQ(it->previous(), nullptr);
    EXPECT_EQ(it->previous(), nullptr);
    // The iterator is back on the last element, so it is no longer done although the call before
    // returned null.
    EXPECT_FALSE(it->done());
    EXPECT_EQ(valueOf(it->previous()), 2);
    // last stands on the final element itself, so previous returns 2 before it steps back to 1.
    // Walking off the front then counts as done too.
    it->last();
    EXPECT_EQ(valueOf(it->previous()), 2);
    EXPECT_EQ(valueOf(it->previous()), 1);
    EXPECT_TRUE(it->done());
    EXPECT_EQ(it->previous(), nullptr);
}

// Each growth copies the array: growing by a fixed step made n appends copy it n / step times,
// quadratic work for a large array.
TEST(ObjectArray, AppendsGrowTheStorageGeometrically)
{
    for (int32 step : {1, 10})
    {
        SCOPED_TRACE(step);
        ObjectArray array(0, step);
        std::vector<Number> numbers;
        // The array stores the addresses of these elements, so the vector must not reallocate
        // while it is being used.
        numbers.reserve(10000);
        for (int32 i = 0; i < 10000; ++i)
            numbers.emplace_back(i);
        int32 growths = 0;
        for (Number& n : numbers)
        {
            const int32 before = array.getCapacity();
            ASSERT_TRUE(array.add(&n));
            if (array.getCapacity() != before)
            {
                ++growths;
                // However fast the storage grows, the capacity stays a multiple of the step.
                EXPECT_EQ(array.getCapacity() % step, 0);
            }
        }
        EXPECT_EQ(array.count(), 10000);
        // Growing by a fixed step of 10 would take 1000 growths, and a step of 1 would take 10000.
        // Doubling from 1 reaches 16384 in 15, so the limit also leaves room for a gentler factor.
        EXPECT_LE(growths, 30);
        EXPECT_EQ(array.at(9999), &numbers[9999]);
        // The numbers are declared after the array and die before it, so the array lets go of them
        // first.
        array.removeAll();
    }
}

TEST(ObjectArray, GrowsByWholeStepsAndShrinksOnlyWhenEmpty)
{
    ObjectArray array(0, 4);
    std::vector<Number> numbers{{0}, {1}, {2}, {3}, {4}};
    for (Number& n : numbers)
        EXPECT_TRUE(array.add(&n));
    // Five elements with a step of 4: the first growth gives 4 and the fifth append takes it to 8.
    EXPECT_EQ(array.getCapacity(), 8);
    // A capacity below the five elements held is refused, not met by dropping elements.
    EXPECT_FALSE(array.resize(3));
    EXPECT_FALSE(array.resize(0));
    // The same object may be held twice: the array is now 4, 0, 1, 2, 3, 4. With six elements,
    // index 7 lies past the end and is refused, and removeAt(5) takes the last one.
    EXPECT_TRUE(array.insertAt(0, &numbers[4]));
    EXPECT_FALSE(array.insertAt(7, &numbers[4]));
    EXPECT_TRUE(array.removeAt(5));
    EXPECT_FALSE(array.removeAt(5));
    std::vector<int32> seen;
    for (Object* object : array)
        seen.push_back(valueOf(object));
    EXPECT_EQ(seen, (std::vector<int32>{4, 0, 1, 2, 3}));
    array.sortByCompare();
    EXPECT_EQ(valueOf(array.at(0)), 0);
    EXPECT_EQ(valueOf(array.at(4)), 4);
    // A capacity that rounds up beyond 32 bits fails and keeps everything.
    ObjectArray wide(0, 1 << 30);
    // INT32_MAX needs two steps of 2^30, which is 2^31, one more than int32 can hold.
    EXPECT_FALSE(wide.resize(INT32_MAX));
    EXPECT_EQ(wide.getCapacity(), 0);
    array.removeAll();
    EXPECT_EQ(array.getCapacity(), 0);
}

TEST(ObjectHashTable, FindsValueObjectsByAnEqualKey)
{
    int deaths = 0;
    {
        ObjectHashTable table;
        EXPECT_EQ(table.getBucketCount(), 512);
        table.setOwnsObjects(true);
        // With 512 buckets 3, 515 and 1027 all hash to 3, while 44 has a bucket of its own.
        // Lookups in the shared bucket must therefore compare by equals.
        for (int32 v : {3, 515, 1027, 44})
            EXPECT_TRUE(table.add(new Number(v, &deaths)));
        // Same bucket as 3, yet found by value.
        EXPECT_EQ(valueOf(table.lookup(Number(515))), 515);
        EXPECT_EQ(table.lookup(Number(4)), nullptr);
        auto copy = SharedPtr<Object>::adopt(table.clone());
        auto* clone = static_cast<ObjectHashTable*>(copy.get());
        EXPECT_EQ(clone->count(), 4);
        EXPECT_NE(clone->lookup(Number(44)), table.lookup(Number(44)));
        copy.reset();
        EXPECT_EQ(deaths, 4);

        Object* taken = table.lookup(Number(1027));
        EXPECT_TRUE(table.remove(taken));
        EXPECT_FALSE(table.contains(Number(1027)));
        EXPECT_EQ(table.count(), 3);
        taken->release();
        // A hash outside the bucket range still lands in a bucket.
        EXPECT_TRUE(table.add(new WildHash(77, &deaths)));
        // The key repeats the negative hash, so add and lookup have to bring it into range in the
        // same way. A plain remainder would stay negative.
        EXPECT_NE(table.lookup(WildHash(77)), nullptr);
    }
    // Four clones died with the copy and 1027 by hand. The table then held 3, 515, 44 and the 77,
    // which makes 4 + 1 + 4.
    EXPECT_EQ(deaths, 4 + 5);
}

TEST(UnknownList, HoldsOneReferencePerElementAndComparesIdentity)
{
    int deaths = 0;
    auto list = SharedPtr<UnknownList>::adopt(new UnknownList);
    auto shared = SharedPtr<Number>::adopt(new Number(1, &deaths));
    // With true the list takes a reference of its own and shared keeps its one. With false, on the
    // next line, the list takes over the reference from new, so nobody else has to release it.
    EXPECT_TRUE(list->add(static_cast<IObject*>(shared.get()), true));
    EXPECT_TRUE(list->add(static_cast<IObject*>(new Number(2, &deaths)), false));
    EXPECT_FALSE(list->add(nullptr, true));
    // Another interface of the same object is the same element.
    EXPECT_TRUE(list->contains(static_cast<IObserver*>(shared.get())));
    Number stranger(3);
    EXPECT_FALSE(list->contains(static_cast<IObject*>(&stranger)));
    EXPECT_EQ(Object::castFrom(list->getFirst()), shared.get());
    EXPECT_EQ(valueOf(Object::castFrom(list->getLast())), 2);

    auto it = SharedPtr<IUnknownIterator>::adopt(list->createIterator());
    EXPECT_EQ(valueOf(Object::castFrom(it->nextUnknown())), 1);
    EXPECT_EQ(valueOf(Object::castFrom(it->nextUnknown())), 2);
    EXPECT_TRUE(it->done());
    EXPECT_EQ(it->nextUnknown(), nullptr);

    // remove hands the reference back.
    EXPECT_TRUE(list->remove(static_cast<IObject*>(shared.get())));
    EXPECT_FALSE(list->remove(static_cast<IObject*>(shared.get())));
    (void)shared->release();
    // The iterator keeps the list, and with it the elements, alive.
    list.reset();
    EXPECT_EQ(deaths, 0);
    it.reset();
    // Element 1 left the list earlier and is kept by shared, so just element 2 dies with the list.
    EXPECT_EQ(deaths, 1);
    shared.reset();
    EXPECT_EQ(deaths, 2);
}

TEST(ContainerClasses, ConcreteClassesAreCreatedByNameAndTheBasesStayHidden)
{
    MetaClassRegistry& registry = Kernel::instance().getClassRegistry();
    for (const char* name : {"ObjectList", "ObjectStack", "ObjectArray", "ObjectHashTable"})
    {
        auto object = SharedPtr<Object>::adopt(registry.createObject(name));
        ASSERT_TRUE(bool(object)) << name;
        // The created object must report the same name it was asked for, so a class registered
        // under another's name would fail here.
        EXPECT_STREQ(object->getMetaClass().getName(), name);
    }
    auto stack = SharedPtr<Object>::adopt(registry.createObject("ObjectStack"));
    EXPECT_TRUE(stack->isKindOf(ObjectList::kClass));
    auto table = SharedPtr<Object>::adopt(registry.createObject("ObjectHashTable"));
    // Creation by name passes no arguments, so the table and the array must come out with their
    // defaults, 512 buckets and a grow step of 10.
    EXPECT_EQ(static_cast<ObjectHashTable*>(table.get())->getBucketCount(), 512);
    auto array = SharedPtr<Object>::adopt(registry.createObject("ObjectArray"));
    EXPECT_EQ(static_cast<ObjectArray*>(array.get())->getGrowStep(), 10);
    EXPECT_EQ(registry.findClass("Container"), nullptr);
    EXPECT_EQ(registry.findClass("Iterator"), nullptr);
}

// The index answers as a scan from the front does, on lists with repeated names, through
// appends and removals anywhere (the first, a repeated one, the last), on both sides of its size.
ZYK_BEGIN_GCC12_STRING_BUILDING
TEST(NameIndex, AnswersAsAScanFromTheFrontThroughAppendsAndRemovals)
{
    for (size_t count : {NameIndex::kMinCount, size_t(300)})
    {
        SCOPED_TRACE(count);
        std::vector<std::string> names;
        NameIndex index;
        // Captures the vector by reference, so the index reads the names as they are at the time
        // of the call, after each change.
        auto nameAt = [&names](size_t i) { return names[i].c_str(); };
        auto scan = [&names](const std::string& name)
        {
            for (size_t i = 0; i < names.size(); ++i)
                if (names[i] == name)
                    return int32(i);
            return int32(-1);
        };
        auto expectLikeScan = [&]
        {
            // Goes two names past those in use: for 300 entries n0 to n99 exist, while n100 and
            // n101 must give -1.
            for (size_t i = 0; i < count / 3 + 2; ++i)
            {
                const std::string name = "n" + std::to_string(i);
                ASSERT_EQ(index.find(name, names.size(), nameAt), scan(name)) << name;
            }
        };
        for (size_t i = 0; i < count; ++i)
        {
            names.push_back("n" + std::to_string(i % (count / 3))); // every name three times
            // The index is told after the vector has changed, because nameAt must already find the
            // new entry at the position given.
            index.appended(names.back(), names.size() - 1, nameAt);
        }
        expectLikeScan();
        for (size_t at : {size_t(0), size_t(1), count / 2, count / 3, size_t(0)})
        {
            // Copied before the erase, which destroys or overwrites the entry. removed then gets
            // the old position and the new size. Each later entry moves down by one, and a
            // repeated name must now answer with its next copy.
            const std::string name = names[at];
            names.erase(names.begin() + std::ptrdiff_t(at));
            index.removed(name, at, names.size(), nameAt);
            expectLikeScan();
        }
        const std::string last = names.back();
        names.pop_back();
        index.removed(last, names.size(), names.size(), nameAt);
        expectLikeScan();
        // A later copy must not displace an earlier one: with 300 entries n0 still stands at 97
        // here, so the new one at 294 is not the answer.
        names.push_back("n0");
        index.appended(names.back(), names.size() - 1, nameAt);
        expectLikeScan();

        // findOrAdd answers as find, and records a name it lacks for the entry appended next.
        for (const std::string name : {"n1", "fresh", "fresh", "n2"})
        {
            // Taken before the call, as findOrAdd may record the name and the append below changes
            // the list.
            const int32 expected = scan(name);
            const int32 found = index.findOrAdd(name, names.size(), nameAt);
            EXPECT_EQ(found, expected) << name;
            // A negative answer obliges the caller to append the name at once: the index has
            // already noted it for position names.size(). The second "fresh" must then find the
            // entry that the first one added.
            if (found < 0)
                names.push_back(name);
            expectLikeScan();
            EXPECT_EQ(index.find("fresh", names.size(), nameAt), scan("fresh"));
        }
    }
}
ZYK_END_GCC12_STRING_BUILDING
