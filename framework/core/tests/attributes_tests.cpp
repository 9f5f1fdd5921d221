/*
 * Checks the attribute list, its queues, its entry storage and how all of them save and load.
 * Small helper classes make ownership visible: objects that clone or refuse to, one that is no
 * framework object, a list known only by its interface, and one that logs its own release. Most
 * tests fill a list, act on it and compare the names in order, the values and the reference
 * counts. Saving goes through a second list used as the tree, which is then inspected and loaded
 * into a fresh object. Several tests repeat their steps at sizes around the points where the list
 * starts its name index or leaves its built-in storage.
 */
#include "framework/core/archives/attribute.h"
#include "framework/core/archives/attributeentries.h"
#include "framework/core/archives/attributefilter.h"
#include "framework/core/archives/attributequeue.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/archives/persistentattributes.h"
#include "framework/core/archives/storage.h"
#include "platform/base/sharedptr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace Zyk;

namespace
{

// A value-like object: clones carry the same number.
class Gain : public Object
{
    ZYK_DECLARE_CLASS(Gain, Object)

    explicit Gain(int32 db = 0) : db(db) {}
    // A copy has another address but the same number, which is how the tests tell a clone from a
    // shared original.
    Object* clone() const override { return new Gain(db); }

    int32 db;
};
ZYK_DEFINE_CLASS(Gain, Object)

class Unclonable : public Object
{
    // Stands for a class that can't be copied: storing it with the clone flag must cope with the
    // null returned here.
    ZYK_DECLARE_CLASS(Unclonable, Object)
    Object* clone() const override { return nullptr; }
};
ZYK_DEFINE_CLASS(Unclonable, Object)

// An interface that is no framework object, as one of another module looks from here.
class Foreign : public Unknown
{
};

// release() returns the count that is left, so raising it first gives the present count: 1 goes to
// 2 and back to 1.
int32 countOf(IUnknown* object)
{
    object->retain();
    return object->release();
}

// Uses nothing but the interface, so it works on any implementation. The loop ends at the first
// index for which getAttributeName returns false.
std::vector<std::string> namesOf(const IAttributes& list)
{
    std::vector<std::string> names;
    MutableCString name;
    for (int32 i = 0; list.getAttributeName(name, i); ++i)
        names.emplace_back(name.str());
    return names;
}

// An Object reaches IUnknown through more than one interface base, so a plain conversion would be
// ambiguous. Going through IObject each time also gives one address per object, which the
// comparisons in the tests rely on.
IUnknown* unknownOf(Object* object)
{
    return static_cast<IObject*>(object);
}

// A string value that holds its text, so it outlives the String it was made from.
Variant heldText(const char* text)
{
    return Variant::held(String(text));
}

// Gives null for a null object or one of another class; objects of derived classes pass.
template <class T>
T* as(Object* object)
{
    return object && object->isKindOf(T::kClass) ? static_cast<T*>(object) : nullptr;
}

// An attribute list of another implementation: answers IAttributes but is no Attributes.
class ForeignList : public Unknown, public IAttributes
{
public:
    // Does the real work for the calls forwarded below. It is never handed out by queryInterface,
    // so code that is given this list sees the interface and not an Attributes.
    Attributes inner;

    tresult queryInterface(const UIDBytes& iid, void** object) override
    {
        ZYK_QUERY_INTERFACE(IAttributes, iid, object)
        return Unknown::queryInterface(iid, object);
    }
    ZYK_FORWARD_RETAIN_RELEASE(Unknown)
    tresult createInstance(const UIDBytes& c, const UIDBytes& i, void** o) override
    {
        return inner.createInstance(c, i, o);
    }
    bool isEmpty() const override { return inner.isEmpty(); }
    int32 countAttributes() const override { return inner.countAttributes(); }
    bool getAttributeName(MutableCString& n, int32 i) const override { return inner.getAttributeName(n, i); }
    bool getAttributeValue(Variant& v, int32 i) const override { return inner.getAttributeValue(v, i); }
    bool setAttribute(const CString& id, const Variant& v, int32 f) override
    {
        return inner.setAttribute(id, v, f);
    }
    bool getAttribute(Variant& v, const CString& id) const override { return inner.getAttribute(v, id); }
    bool queueAttribute(const CString& id, const Variant& v, int32 f) override
    {
        return inner.queueAttribute(id, v, f);
    }
    bool unqueueAttribute(const CString& id, Variant& v) override { return inner.unqueueAttribute(id, v); }
    bool contains(const CString& id) const override { return inner.contains(id); }
    bool removeAttribute(const CString& id) override { return inner.removeAttribute(id); }
    void removeAll() override { inner.removeAll(); }
    void copyFrom(const IAttributes& other) override { inner.copyFrom(other); }
    void addFrom(const IAttributes& other, const IAttributeFilter* f) override { inner.addFrom(other, f); }
};

// A script call: an identifier and its arguments.
class Call : public Unknown, public IMessage
{
public:
    Call(const char* id, std::vector<Variant> args) : id(id), args(std::move(args)) {}
    tresult queryInterface(const UIDBytes& iid, void** object) override
    {
        // IMessage is not answered here. The tests pass the call by reference, so nothing has to
        // query for it.
        return Unknown::queryInterface(iid, object);
    }
    ZYK_FORWARD_RETAIN_RELEASE(Unknown)
    const CString& getID() const override { return id; }
    int32 getArgCount() const override { return int32(args.size()); }
    const Variant& getArg(int32 index) const override
    {
        // An index out of range yields an empty value. It is static because the method returns a
        // reference, which must stay valid after the return.
        static const Variant none;
        return index >= 0 && index < getArgCount() ? args[size_t(index)] : none;
    }

private:
    // Points at the caller's text without copying it, so the name must outlive the call; the tests
    // pass literals.
    CString id;
    std::vector<Variant> args;
};

// Notes, as it is released, its number and how many entries the list it sits in still shows.
class Probe : public Object
{
    ZYK_DECLARE_CLASS(Probe, Object)

    Probe() = default;
    // Neither the list nor the log is owned. Both must still exist when the probe is destroyed,
    // since the destructor uses them.
    Probe(int32 number, const Attributes* list, std::vector<std::pair<int32, int32>>* log)
        : number(number), list(list), log(log)
    {
    }
    ~Probe() override
    {
        // A probe made by the default constructor has no log and no list and records nothing.
        if (log)
            log->push_back({number, list->countAttributes()});
    }

    int32 number = 0;
    const Attributes* list = nullptr;
    // Pairs of the probe's number and the list's entry count at the moment of release, in the
    // order of the releases.
    std::vector<std::pair<int32, int32>>* log = nullptr;
};
ZYK_DEFINE_CLASS(Probe, Object)

std::vector<std::string> namesOf(const AttributeEntries& entries)
{
    std::vector<std::string> names;
    for (const AttributeEntry& entry : entries)
        names.push_back(entry.getID().str());
    return names;
}

// The upper bound is left out: numbered(2, 5) gives "e2", "e3", "e4". The tests use numbered(i, i
// + 1)[0] to get a single name.
std::vector<std::string> numbered(int from, int to)
{
    std::vector<std::string> names;
    for (int i = from; i < to; ++i)
        names.push_back("e" + std::to_string(i));
    return names;
}

} // namespace

TEST(Attributes, OrderIsInsertionOrderAndReplacingKeepsThePlace)
{
    Attributes list;
    list.setInt("a", 1);
    list.setInt("b", 2);
    list.setInt("a", 3);
    list.setInt("", 4); // the empty ID is a name like any other
    // The second write to "a" changed its value in place, so "a" still comes first.
    EXPECT_EQ(namesOf(list), (std::vector<std::string>{"a", "b", ""}));
    EXPECT_EQ(list.getInt64("a"), 3);
    EXPECT_FALSE(list.contains("A")); // case-sensitive

    EXPECT_TRUE(list.removeAttribute("a"));
    EXPECT_FALSE(list.removeAttribute("a"));
    list.setInt("a", 5);
    // Removing "a" gave up its place, so setting it again appends it after "".
    EXPECT_EQ(namesOf(list), (std::vector<std::string>{"b", "", "a"}));

    MutableCString name("kept");
    Variant value(7);
    // With three entries the last index is 2, so 3 is just past the end. The name is emptied on
    // failure, while the value calls below leave their output as it was.
    EXPECT_FALSE(list.getAttributeName(name, 3));
    EXPECT_TRUE(name.isEmpty());
    EXPECT_FALSE(list.getAttributeValue(value, -1));
    EXPECT_FALSE(list.getAttribute(value, "missing"));
    EXPECT_EQ(value.asInt(), 7); // untouched
}

// A plain CString only points at its text, which may be a caller's buffer that is gone after
// the call: the entry keeps a copy. An interned constant lives forever and is shared.
TEST(Attributes, AnIdFromATemporaryBufferIsCopiedAndAConstantShared)
{
    for (int32 before : {0, 20}) // scanned and indexed lists
    {
        SCOPED_TRACE(before);
        Attributes list;
        for (int32 i = 0; i < before; ++i)
            list.setInt(("filler" + std::to_string(i)).c_str(), i);
        {
            auto buffer = std::make_unique<char[]>(8);
            // Five bytes are the four letters and the terminator.
            std::memcpy(buffer.get(), "gain", 5);
            list.setAttribute(CString(buffer.get()), Variant(int32(1)), 0);
            // Overwriting the buffer exposes an entry that still pointed into it: it would now be
            // named "trim".
            std::memcpy(buffer.get(), "trim", 5);
        } // the buffer is freed here
        const CString trim = CString::constant("trim");
        list.setAttribute(trim, Variant(int32(2)), 0);

        MutableCString name;
        ASSERT_TRUE(list.getAttributeName(name, before));
        EXPECT_STREQ(name.str(), "gain");
        EXPECT_EQ(list.getInt64("gain"), 1);
        EXPECT_EQ(list.getInt64("trim"), 2);
        // This compares addresses, not text: the entry must point at the constant's own
        // characters.
        EXPECT_EQ(list.findAttribute("trim")->getID().str(), trim.str());
    }
}

TEST(Attributes, StoreFlagsDecideWhoHoldsAnObject)
{
    enum class Stored
    {
        kSame,
        kClone,
        kNull
    };
    struct Row
    {
        const char* name;
        int32 flags;
        bool sourceHeld;
        bool unclonable;
        // The change caused by the entry alone. The test's own references, from a held source or a
        // retain for the take flag, are added where the count is checked.
        int32 delta; // on the original while the entry lives
        Stored stored;
        bool held;
    };
    const Row rows[] = {
        {"none, borrowed source", 0, false, false, 0, Stored::kSame, false},
        {"none, held source", 0, true, false, 1, Stored::kSame, true},
        {"take", IAttributes::kTake, false, false, 0, Stored::kSame, true},
        {"share", IAttributes::kShare, false, false, 1, Stored::kSame, true},
        {"clone", IAttributes::kClone, false, false, 0, Stored::kClone, true},
        {"take wins over clone and share", IAttributes::kTake | IAttributes::kClone | IAttributes::kShare,
         false, false, 0, Stored::kSame, true},
        {"clone before share", IAttributes::kClone | IAttributes::kShare, false, false, 0, Stored::kClone,
         true},
        {"clone of a class that does not copy", IAttributes::kClone, false, true, 0, Stored::kNull, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        SharedPtr<Object> original =
            SharedPtr<Object>::adopt(row.unclonable ? static_cast<Object*>(new Unclonable) : new Gain(6));
        // The test's pointer is the only holder here; the same count is expected again once the
        // list is gone.
        const int32 before = countOf(unknownOf(original.get()));
        {
            Variant source;
            source.setObject(unknownOf(original.get()));
            if (row.sourceHeld)
                source.share();
            // With the take flag the entry adopts a reference without adding one. The test raises
            // the count first, so that its own pointer stays valid after the list releases the
            // object.
            if (row.flags & IAttributes::kTake)
                original->retain(); // the reference handed over
            Attributes list;
            list.setAttribute("x", source, row.flags);
            const Variant& value = list.findAttribute("x")->getValue();
            // For "none, held source" the entry adds 1 and the source holds 1, so the difference
            // is 2. For "take" only the reference handed over counts, which makes 1. For "clone"
            // the original gains nothing and it is 0.
            EXPECT_EQ(countOf(unknownOf(original.get())) - before,
                      row.delta + ((row.flags & IAttributes::kTake) ? 1 : 0) + (row.sourceHeld ? 1 : 0));
            EXPECT_EQ(value.isShared(), row.held);
            // Borrowed from the list, so it is used only while the list exists.
            Object* stored = list.getObject("x");
            switch (row.stored)
            {
            case Stored::kSame:
                EXPECT_EQ(stored, original.get());
                break;
            case Stored::kClone:
                ASSERT_NE(stored, nullptr);
                EXPECT_NE(stored, original.get());
                EXPECT_EQ(static_cast<Gain*>(stored)->db, 6);
                break;
            case Stored::kNull:
                // A clone that fails still makes an entry: its type is object and its pointer is
                // null. Code that reads such entries has to check the pointer and not just the
                // type.
                EXPECT_EQ(value.getType(), VariantData::kObject);
                EXPECT_EQ(value.getObject(), nullptr);
                break;
            }
        }
        EXPECT_EQ(countOf(unknownOf(original.get())), before); // the list gave back what it held
    }
}

TEST(Attributes, CloneOfAnObjectOfNoFrameworkClassIsShared)
{
    SharedPtr<Foreign> foreign = SharedPtr<Foreign>::adopt(new Foreign);
    Variant source;
    source.setObject(foreign.get());
    Attributes list;
    // The object can't be asked for a clone, so the entry takes a reference instead: one for the
    // test's pointer and one for the entry make 2.
    list.setAttribute("x", source, IAttributes::kClone);
    EXPECT_EQ(countOf(foreign.get()), 2);
    // The reader's getObject is named explicitly because the one in Attributes returns an Object,
    // which this value is not.
    EXPECT_EQ(list.AttributeReader::getObject("x"), foreign.get());
}

TEST(Attributes, StringsAreAlwaysHeldAndNumbersCopied)
{
    Attributes list;
    {
        // The String ends with this block, so the name read back below shows that the entry kept
        // the text itself, even with no flag set.
        String text("channel");
        list.setAttribute("name", Variant(text), 0);
    }
    list.setCString("label", "Input 1", kEncodingASCII);
    // A negative fraction tells truncation from rounding down: -2.9 has to read as -2 and not as
    // -3.
    list.setDouble("gain", -2.9);
    EXPECT_TRUE(list.findAttribute("name")->getValue().isShared());
    EXPECT_EQ(list.getString("name"), String("channel"));
    EXPECT_EQ(list.getCString("label", kEncodingASCII), "Input 1");
    EXPECT_EQ(list.getInt64("gain"), -2);        // truncated toward zero
    EXPECT_EQ(list.getString("gain"), String()); // not a string
    EXPECT_EQ(list.getText("gain"), String("-2.9"));
    EXPECT_TRUE(list.getCString("gain", kEncodingASCII).isEmpty());
    EXPECT_EQ(list.getInt64("missing"), 0);
}

TEST(Attributes, AValueReadFromTheListItselfIsStoredWhileTheListGrows)
{
    // Each new entry takes the value of the entry before it, past the size where the list looks
    // names up through its index and across many blocks of its storage: a value whose entry
    // moved while the new one was added would be read after it was freed.
    Attributes list;
    list.setCString("copy0", "Input 1", kEncodingASCII);
    for (int i = 1; i < 300; ++i)
    {
        const std::string name = "copy" + std::to_string(i);
        // The value is passed as a reference into the list that is being extended, so it must be
        // secured before the storage can change.
        list.setAttribute(name.c_str(), list.getAttributeAt(i - 1)->getValue(), 0);
    }
    // An existing entry written with a value of the list keeps its place.
    list.setAttribute("copy7", list.getAttributeAt(299)->getValue(), 0);
    ASSERT_EQ(list.countAttributes(), 300);
    for (int32 i = 0; i < list.countAttributes(); ++i)
        ASSERT_EQ(list.getAttributeAt(i)->getValue().asString(), String("Input 1")) << i;
    EXPECT_STREQ(list.getAttributeAt(7)->getID().str(), "copy7");

    // Removed by its own name: the entries after it move up, and each is still found.
    ASSERT_TRUE(list.removeAttribute(list.getAttributeAt(5)->getID()));
    // The ID passed is a reference into the very entry being removed, so the lookup has to be
    // finished with it before the entry goes.
    ASSERT_TRUE(list.removeAttribute(list.getAttributeAt(list.countAttributes() - 1)->getID()));
    EXPECT_EQ(list.countAttributes(), 298);
    EXPECT_FALSE(list.contains("copy5"));
    EXPECT_FALSE(list.contains("copy299"));
    // Comparing the entries' addresses checks that lookup by name and access by index agree after
    // the moves, even where values are equal.
    for (int32 i = 0; i < list.countAttributes(); ++i)
        ASSERT_EQ(list.findAttribute(list.getAttributeAt(i)->getID()), list.getAttributeAt(i)) << i;
}

TEST(AttributeQueue, ValuesLeaveFirstInFirstOut)
{
    Attributes list;
    list.setInt("q", 5);
    list.queueAttribute("q", Variant(1), 0); // the 5 is replaced by a queue
    // Asserted and not just expected, because the next line uses the pointer.
    ASSERT_NE(as<AttributeQueue>(list.getObject("q")), nullptr);
    EXPECT_EQ(as<AttributeQueue>(list.getObject("q"))->count(), 1);
    list.queueAttribute("q", Variant(2), 0);
    list.queueAttribute("q", Variant(String("three")), 0);

    Variant value;
    ASSERT_TRUE(list.unqueueAttribute("q", value));
    EXPECT_EQ(value.asInt(), 1);
    ASSERT_TRUE(list.unqueueAttribute("q", value));
    EXPECT_EQ(value.asInt(), 2);
    ASSERT_TRUE(list.unqueueAttribute("q", value));
    EXPECT_EQ(value.asString(), String("three"));
    // An empty queue returns false, as a missing one does below, but its entry remains and can
    // take new values.
    EXPECT_FALSE(list.unqueueAttribute("q", value));
    EXPECT_TRUE(as<AttributeQueue>(list.getObject("q"))->isEmpty()); // the entry stays

    list.setInt("n", 5);
    EXPECT_FALSE(list.unqueueAttribute("n", value)); // no queue: nothing changes
    EXPECT_FALSE(list.unqueueAttribute("absent", value));
    EXPECT_EQ(list.getInt64("n"), 5);
}

TEST(AttributeQueue, UnqueuedObjectCarriesTheQueueReferenceToTheCaller)
{
    SharedPtr<Gain> gain = SharedPtr<Gain>::adopt(new Gain(3));
    const int32 before = countOf(unknownOf(gain.get()));
    Attributes list;
    // The queue adds a reference of its own, so the count is before + 1 from here on.
    list.queueObject("q", gain.get(), IAttributes::kShare);
    {
        Variant out;
        // The queue's reference moves into out instead of being copied and dropped: the count
        // stays at before + 1, and out is marked as shared so that it releases it later.
        ASSERT_TRUE(list.unqueueAttribute("q", out));
        EXPECT_EQ(out.getObject(), unknownOf(gain.get()));
        EXPECT_TRUE(out.isShared());
        EXPECT_EQ(countOf(unknownOf(gain.get())), before + 1); // and that one is out's
    }
    EXPECT_EQ(countOf(unknownOf(gain.get())), before);
}

TEST(AttributeQueue, UnqueueObjectSkipsOtherClassesAndStopsAtForeignValues)
{
    Attributes list;
    auto queueNew = [&](Object* object)
    {
        // Takes over the reference from new and drops it on return, which leaves the queue as the
        // only holder. The later check for a count of 1 depends on this.
        SharedPtr<Object> held = SharedPtr<Object>::adopt(object);
        list.queueObject("", object, IAttributes::kShare);
    };
    queueNew(new Unclonable);
    queueNew(new Gain(1));
    list.queueAttribute("", Variant(9), 0);
    queueNew(new Gain(2));

    // The queue holds an Unclonable, Gain 1, the number 9 and Gain 2. This call passes over the
    // Unclonable and returns Gain 1. The next one takes out the 9, which is no object, and returns
    // null, so Gain 2 needs a third call.
    SharedPtr<Object> first = list.unqueueObject("", Gain::kClass);
    ASSERT_TRUE(first);
    EXPECT_EQ(static_cast<Gain*>(first.get())->db, 1);
    EXPECT_EQ(countOf(unknownOf(first.get())), 1);      // only ours
    EXPECT_FALSE(list.unqueueObject("", Gain::kClass)); // 9 consumed
    SharedPtr<Object> last = list.unqueueObject("", Gain::kClass);
    ASSERT_TRUE(last);
    EXPECT_EQ(static_cast<Gain*>(last.get())->db, 2);
    // Null here means that the queue is empty, while the earlier null meant a value that was no
    // object. The result alone doesn't tell the two apart.
    EXPECT_FALSE(list.unqueueObject("", Gain::kClass));
}

TEST(AttributeQueue, CopiesAreDeepAndCreatedByInterface)
{
    Attributes list;
    SharedPtr<Gain> gain = SharedPtr<Gain>::adopt(new Gain(4));
    list.queueObject("q", gain.get(), IAttributes::kShare);
    SharedPtr<Object> copy = SharedPtr<Object>::adopt(list.clone());
    auto* copied = static_cast<Attributes*>(copy.get());
    auto* queue = as<AttributeQueue>(copied->getObject("q"));
    ASSERT_NE(queue, nullptr);
    EXPECT_NE(queue, list.getObject("q"));
    Variant out;
    ASSERT_TRUE(copied->unqueueAttribute("q", out));
    // The copy reaches through the queue: the Gain taken from it is another object with the same
    // number.
    EXPECT_NE(out.getObject(), unknownOf(gain.get()));
    EXPECT_EQ(unknown_cast<Gain>(out.getObject())->db, 4);

    struct Row
    {
        UIDBytes classID;
        tresult result;
        UIDBytes iid;
    };
    const Row rows[] = {
        {Attributes::kClass.getClassID(), kResultOk, IAttributes::iid},
        {AttributeQueue::kClass.getClassID(), kResultOk, IAttributeQueue::iid},
        {UIDBytes(0x12345678, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10), kNoInterface, IAttributes::iid},
    };
    for (const Row& row : rows)
    {
        // Starts as a non-null value that must not be used, so the check below proves that a
        // failed call resets the pointer to null.
        void* created = reinterpret_cast<void*>(1);
        EXPECT_EQ(list.createInstance(row.classID, row.iid, &created), row.result);
        if (row.result != kResultOk)
        {
            EXPECT_EQ(created, nullptr);
            continue;
        }
        ASSERT_NE(created, nullptr);
        auto* unknown = static_cast<IUnknown*>(created);
        // The pointer is the one of the interface asked for, so it has to be cast back to exactly
        // that type before a method is called through it.
        if (row.iid == IAttributes::iid)
            unknown = static_cast<IAttributes*>(created);
        else
            unknown = static_cast<IAttributeQueue*>(created);
        // A count of 0 after one release shows that createInstance handed over a single reference.
        // The object is gone after this line.
        EXPECT_EQ(unknown->release(), 0); // the only reference
    }
}

TEST(Attributes, CopyFromClonesFromAttributesAndSharesFromOtherLists)
{
    SharedPtr<Gain> gain = SharedPtr<Gain>::adopt(new Gain(5));
    Attributes source;
    source.setObject("g", gain.get(), IAttributes::kShare);
    ForeignList foreign;
    foreign.inner.setObject("g", gain.get(), IAttributes::kShare);

    Attributes fromList;
    fromList.setInt("old", 1);
    // The earlier content is replaced, so "old" doesn't appear among the names.
    fromList.copyFrom(source);
    EXPECT_EQ(namesOf(fromList), (std::vector<std::string>{"g"}));
    ASSERT_NE(fromList.getObject("g"), nullptr);
    EXPECT_NE(fromList.getObject("g"), gain.get());

    Attributes fromForeign;
    // The source is no Attributes, so its values are read through the interface and the object
    // ends up shared with it.
    fromForeign.copyFrom(foreign);
    EXPECT_EQ(fromForeign.getObject("g"), gain.get());

    // Copying from itself or from a list nested in it loses nothing and never reads freed memory.
    fromList.copyFrom(fromList);
    EXPECT_EQ(namesOf(fromList), (std::vector<std::string>{"g"}));
    SharedPtr<Attributes> child = SharedPtr<Attributes>::adopt(new Attributes);
    child->setInt("inner", 7);
    fromList.setObject("child", child.get(), IAttributes::kShare);
    // From here the list's own entry is the only holder of the child.
    child.reset();
    // Clearing the list destroys the source of the copy, so the child's content has to be secured
    // before the old entries are released.
    fromList.copyFrom(*static_cast<Attributes*>(fromList.getObject("child")));
    EXPECT_EQ(namesOf(fromList), (std::vector<std::string>{"inner"}));
}

TEST(Attributes, AddFromPassesWhatTheFilterLets)
{
    const char* const listed[] = {"x"};
    struct Row
    {
        const char* name;
        // Tells whether the filter is passed at all; the first row passes null, and its mode has
        // no effect.
        bool withFilter;
        int32 mode;
        std::vector<std::string> names;
    };
    const Row rows[] = {
        {"no filter", false, 0, {"keep", "x", "y"}},
        {"mode 0 passes only the listed", true, AttributeFilter::kPassListed, {"keep", "x"}},
        {"mode 1 passes all but the listed", true, AttributeFilter::kBlockListed, {"keep", "y"}},
    };
    Attributes source;
    source.setInt("x", 1);
    source.setInt("y", 2);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Attributes target;
        // Present before the copy and not in the source, so it shows that addFrom keeps what the
        // target already holds.
        target.setInt("keep", 0);
        // The 1 is the number of names in the listed array. With "x" listed, one mode lets "x"
        // through and the other lets "y" through.
        AttributeFilter filter(listed, 1, row.mode);
        target.addFrom(source, row.withFilter ? &filter : nullptr);
        EXPECT_EQ(namesOf(target), row.names);
    }
    EXPECT_FALSE(AttributeFilter().matches("x")); // made by name: passes nothing
}

TEST(Attributes, MakeValidNameKeepsOnlyAsciiLettersAndDigits)
{
    // Valid names are left as they stand (the common case takes a shortcut); a name with one
    // bad byte anywhere, before or after an underscore, is rewritten byte for byte.
    const std::pair<const char*, const char*> rows[] = {{"Input 1/L", "Input_1_L"},
                                                        {"Gain", "Gain"},
                                                        {"\xc3\xa4q", "__q"},
                                                        {"", ""},
                                                        {"ch12_p3", "ch12_p3"},
                                                        {"_", "_"},
                                                        {"__a__", "__a__"},
                                                        {"a_b c", "a_b_c"},
                                                        {"gain ", "gain_"},
                                                        {" gain", "_gain"},
                                                        {"ch1.eq-band", "ch1_eq_band"},
                                                        {"Z9z0", "Z9z0"},
                                                        {"line/ch1_x", "line_ch1_x"},
                                                        {"\x7f\x80", "__"}};
    Attributes list;
    for (const auto& [input, expected] : rows)
    {
        MutableCString name(input);
        // The name is changed in place and keeps its length: the space and the slash of "Input
        // 1/L" each become an underscore. A character of two bytes gives two underscores, so the
        // bytes c3 a4 before "q" become "__q".
        list.makeValidName(name);
        EXPECT_EQ(name, expected) << input;
    }
}

TEST(Attributes, PersistentAttributesSaveAsAQueueOfEntries)
{
    PersistentAttributes original;
    original.setInt("a", 1);
    original.setAttribute("b", Variant(String("t")), 0);

    Attributes tree;
    ASSERT_TRUE(original.save(Storage(tree)));
    // The whole content sits in one entry with the empty ID, so names of the saved list don't
    // appear as names in the tree.
    EXPECT_EQ(namesOf(tree), (std::vector<std::string>{""}));
    auto* queue = as<AttributeQueue>(tree.getObject(""));
    ASSERT_NE(queue, nullptr);
    ASSERT_EQ(queue->count(), 2);

    // Each queued entry saves itself as "id" and "value".
    Attributes entryTree;
    // There are two layers: the queue wraps each value in an Attribute of its own, and the value
    // inside is the saved entry, which is an Attribute again.
    auto* queued = as<Attribute>(queue->at(0));
    ASSERT_NE(queued, nullptr);
    // This inner Attribute carries the original name and value; the outer one belongs to the
    // queue.
    auto* entry = unknown_cast<Attribute>(queued->getValue().getObject());
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->save(Storage(entryTree)));
    EXPECT_EQ(entryTree.getCString("id", kEncodingASCII), "a");
    EXPECT_EQ(entryTree.getInt64("value"), 1);
    Attribute reloaded;
    ASSERT_TRUE(reloaded.load(Storage(entryTree)));
    EXPECT_EQ(reloaded.getID(), "a");
    EXPECT_EQ(reloaded.getValue().asInt(), 1);

    PersistentAttributes loaded;
    // Has to be gone after loading, which shows that load replaces the content and doesn't add to
    // it.
    loaded.setInt("stale", 0);
    ASSERT_TRUE(loaded.load(Storage(tree)));
    EXPECT_EQ(namesOf(loaded), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(loaded.getInt64("a"), 1);
    EXPECT_EQ(loaded.getString("b"), String("t"));
}

TEST(Attributes, PlainListSavesItsEntriesDirectly)
{
    Attributes original;
    original.setInt("a", 1);
    SharedPtr<Gain> gain = SharedPtr<Gain>::adopt(new Gain(8));
    original.setObject("g", gain.get(), IAttributes::kShare);
    Attributes tree;
    // save() clears the tree first, otherwise "stale" would stand before "a" and "g".
    tree.setInt("stale", 0);
    ASSERT_TRUE(original.save(Storage(tree)));
    EXPECT_EQ(namesOf(tree), (std::vector<std::string>{"a", "g"}));
    EXPECT_NE(tree.getObject("g"), gain.get()); // clones

    Attributes loaded;
    ASSERT_TRUE(loaded.load(Storage(tree)));
    // The order survives as well, since the comparison is by position.
    EXPECT_EQ(namesOf(loaded), (std::vector<std::string>{"a", "g"}));
}

TEST(Attributes, ScriptAccess)
{
    Attributes list;
    list.setInt("level", 3);
    struct Row
    {
        const char* method;
        std::vector<Variant> args;
        // Compared by type first and then by value, so an integer result can't pass for a
        // floating-point one.
        Variant expected;
    };
    // The rows run in this order on one list, so the count of 1 has to come before the row that
    // adds "mute". The index 0.9 is truncated to 0 and still finds "level".
    const Row rows[] = {
        {"countAttributes", {}, Variant(1)},
        {"getAttributeName", {Variant(0.9)}, heldText("level")},
        {"getAttributeValue", {Variant(0)}, Variant(3)},
        {"getAttribute", {heldText("level")}, Variant(3)},
        {"getAttribute", {Variant(7)}, Variant()}, // a non-string name is the empty one
        {"setAttribute", {heldText("mute"), Variant(1)}, Variant(1)},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.method);
        Call call(row.method, row.args);
        Variant result;
        ASSERT_TRUE(list.invokeMethod(result, call));
        EXPECT_EQ(result.getType(), row.expected.getType());
        // Neither less nor greater, which for these values means equal.
        EXPECT_FALSE(result < row.expected || result > row.expected);
    }
    EXPECT_EQ(list.getInt64("mute"), 1);
    // An unknown method is reported by the return value, unlike a missing attribute, where the
    // call succeeds with an empty result.
    Call unknown("noSuchMethod", {});
    Variant result;
    EXPECT_FALSE(list.invokeMethod(result, unknown));

    SharedPtr<Gain> gain = SharedPtr<Gain>::adopt(new Gain);
    Variant object;
    // The source value only borrows the object, so the shared flag checked below must come from
    // setProperty.
    object.setObject(unknownOf(gain.get()));
    ASSERT_TRUE(list.setProperty("gain", object));
    EXPECT_TRUE(list.findAttribute("gain")->getValue().isShared()); // objects are shared
    ASSERT_TRUE(list.getProperty(result, "level"));
    EXPECT_EQ(result.asInt(), 3);
    EXPECT_FALSE(list.getProperty(result, "absent"));
}

TEST(Attributes, ContainersSaveCountAndQueuedItems)
{
    ObjectArray array;
    // The array takes over the references of the objects added below, so the test doesn't release
    // them.
    array.setOwnsObjects(true);
    array.add(new Gain(1));
    array.add(new Gain(2));
    Attributes tree;
    ASSERT_TRUE(array.save(Storage(tree)));
    EXPECT_EQ(namesOf(tree), (std::vector<std::string>{"count", "items"}));
    EXPECT_EQ(tree.getInt64("count"), 2);

    ObjectArray loaded;
    ASSERT_TRUE(loaded.load(Storage(tree)));
    // The loaded array owns its objects although nothing here asked for it; the references that
    // were in the queue now belong to it.
    EXPECT_TRUE(loaded.ownsObjects());
    ASSERT_EQ(loaded.count(), 2);
    // Loading takes the objects out of the tree's queue. The tree can therefore be loaded once; a
    // second load would find "items" empty.
    EXPECT_EQ(loaded.at(0), array.at(0)); // the tree shared them; nothing is left queued
    EXPECT_EQ(static_cast<Gain*>(loaded.at(1))->db, 2);
    EXPECT_TRUE(as<AttributeQueue>(tree.getObject("items"))->isEmpty());

    ObjectArray empty;
    Attributes emptyTree;
    ASSERT_TRUE(empty.save(Storage(emptyTree)));
    // An empty array writes no "items" entry, so loading must cope with a tree that lacks it.
    EXPECT_EQ(namesOf(emptyTree), (std::vector<std::string>{"count"}));
    // Loading adds to what the array holds and doesn't clear it first, unlike the lists above: the
    // two objects from the first load stay.
    ASSERT_TRUE(loaded.load(Storage(emptyTree)));
    EXPECT_EQ(loaded.count(), 2); // nothing added

    // A queue value saves as a container of its entries and loads back in order.
    AttributeQueue queue;
    queue.enqueue(Variant(1), 0);
    // The value holds its text, since the String it was made from is gone by the time of the call.
    queue.enqueue(heldText("two"), 0);
    Attributes queueTree;
    ASSERT_TRUE(queue.save(Storage(queueTree)));
    AttributeQueue reloaded;
    ASSERT_TRUE(reloaded.load(Storage(queueTree)));
    Variant value;
    ASSERT_TRUE(reloaded.dequeue(value));
    EXPECT_EQ(value.asInt(), 1);
    ASSERT_TRUE(reloaded.dequeue(value));
    EXPECT_EQ(value.asString(), String("two"));
    EXPECT_FALSE(reloaded.dequeue(value));
}

// Lists short enough to be scanned and long enough to be indexed must answer alike: a lookup,
// a replaced value and a removal give the same order and positions on both sides of the size
// where the index starts.
TEST(Attributes, LookupReplaceAndRemoveAnswerAlikeAtEverySize)
{
    // The sizes lie just below, at and just above the count where the index starts, with a single
    // entry and a large list at the ends.
    for (size_t count :
         {size_t(1), NameIndex::kMinCount - 1, NameIndex::kMinCount, NameIndex::kMinCount + 1, size_t(200)})
    {
        SCOPED_TRACE(count);
        Attributes list;
        std::vector<std::string> ids;
        for (size_t i = 0; i < count; ++i)
        {
            ids.push_back("channel" + std::to_string(i));
            list.setInt(ids.back().c_str(), int32(i));
        }
        ASSERT_EQ(list.countAttributes(), int32(count));
        for (size_t i = 0; i < count; ++i)
            EXPECT_EQ(list.getInt64(ids[i].c_str()), int64(i)) << ids[i];
        // A prefix of each stored ID. It must not match, neither by scanning nor through the
        // index.
        EXPECT_FALSE(list.contains("channel"));
        EXPECT_FALSE(list.contains("absent"));

        // Replacing keeps the entry where it was and adds nothing.
        const size_t middle = count / 2;
        // No entry was given -1 before, so reading it back proves that this one was replaced. With
        // one entry the middle is index 0, and the removal below empties the list.
        list.setInt(ids[middle].c_str(), -1);
        ASSERT_EQ(list.countAttributes(), int32(count));
        EXPECT_EQ(list.getAttributeAt(int32(middle))->getID(), CString(ids[middle].c_str()));
        EXPECT_EQ(list.getInt64(ids[middle].c_str()), -1);

        // Removing moves every later entry down by one, and each is still found by its ID.
        const std::string removed = ids[middle];
        ASSERT_TRUE(list.removeAttribute(removed.c_str()));
        EXPECT_FALSE(list.removeAttribute(removed.c_str()));
        EXPECT_FALSE(list.contains(removed.c_str()));
        // The same removal in the plain vector gives the expected order for the checks that
        // follow.
        ids.erase(ids.begin() + std::ptrdiff_t(middle));
        ASSERT_EQ(list.countAttributes(), int32(ids.size()));
        for (size_t i = 0; i < ids.size(); ++i)
        {
            EXPECT_EQ(list.getAttributeAt(int32(i))->getID(), CString(ids[i].c_str()));
            EXPECT_TRUE(list.contains(ids[i].c_str())) << ids[i];
        }

        // An ID removed and set again goes to the end.
        list.setInt(removed.c_str(), 7);
        EXPECT_EQ(list.getAttributeAt(list.countAttributes() - 1)->getID(), CString(removed.c_str()));
        EXPECT_EQ(list.getInt64(removed.c_str()), 7);

        // After clearing, an old name must neither be found nor get in the way when it is set
        // again, which would show an index that still holds old positions.
        list.removeAll();
        EXPECT_FALSE(list.contains("channel0"));
        list.setInt("channel0", 3);
        EXPECT_EQ(list.getInt64("channel0"), 3);
    }
}

// Sizes around the entries kept inside the list and the heap array's doublings.
TEST(AttributeEntries, EraseAndMoveKeepTheOrderAtEverySize)
{
    constexpr int kInline = int(AttributeEntries::kInlineCount);
    for (int count : {1, kInline - 1, kInline, kInline + 1, 2 * kInline, 2 * kInline + 1, 40})
    {
        SCOPED_TRACE(count);
        AttributeEntries entries;
        // The name lives in a temporary vector that is gone after the statement, so the entry has
        // to copy it.
        for (int i = 0; i < count; ++i)
            entries.emplace_back(CString(numbered(i, i + 1)[0].c_str()), Variant(i), 0);
        ASSERT_EQ(entries.size(), size_t(count));
        EXPECT_EQ(namesOf(entries), numbered(0, count));
        EXPECT_EQ(entries.back().getValue().asInt(), count - 1);

        // Erasing the last, then the first, then one in the middle: the rest keep their order.
        std::vector<std::string> expected = numbered(0, count);
        // With count 1 this already empties the list; the guards below then skip the other two
        // removals.
        entries.erase(entries.size() - 1);
        expected.pop_back();
        if (!expected.empty())
        {
            entries.erase(0);
            expected.erase(expected.begin());
        }
        // Three or more entries are needed for a middle one with neighbors on both sides. From 40
        // entries, two removals leave 38 and this one leaves 37.
        if (expected.size() > 2)
        {
            entries.erase(expected.size() / 2);
            expected.erase(expected.begin() + std::ptrdiff_t(expected.size() / 2));
        }
        EXPECT_EQ(namesOf(entries), expected);

        // The tail moves in order to the end of another list; the rest stays.
        AttributeEntries other;
        other.emplace_back(CString("first"), Variant(-1), 0);
        // The number of entries that stay. Of 37, 18 stay and 19 move, and the other list then has
        // 20 with its own first. When nothing is left, kept is 0 and the move has to do nothing.
        const size_t kept = entries.size() / 2;
        entries.moveTailTo(kept, other);
        std::vector<std::string> tail(expected.begin() + std::ptrdiff_t(kept), expected.end());
        expected.resize(kept);
        tail.insert(tail.begin(), "first");
        EXPECT_EQ(namesOf(entries), expected);
        EXPECT_EQ(namesOf(other), tail);

        // All of them into an empty list, which then holds them alone.
        AttributeEntries all;
        // Starting at 0 moves the complete list. Its source must be empty afterwards and still
        // usable, which the next entry checks.
        other.moveTailTo(0, all);
        EXPECT_TRUE(other.empty());
        EXPECT_EQ(namesOf(all), tail);
        other.emplace_back(CString("again"), Variant(1), 0);
        EXPECT_EQ(namesOf(other), std::vector<std::string>{"again"});
    }
}

TEST(AttributeEntries, AnEntryMadeFromTheLastOneSurvivesEveryGrowth)
{
    AttributeEntries entries;
    entries.emplace_back(CString("e0"), Variant::held(String("Input 1")), 0);
    // Each new value is a reference into the last entry. When the array grows for the new entry,
    // the old place may be freed, so the new entry has to be built before that happens.
    for (int i = 1; i < 40; ++i)
        entries.emplace_back(CString(numbered(i, i + 1)[0].c_str()), entries.back().getValue(), 0);
    for (const AttributeEntry& entry : entries)
        ASSERT_EQ(entry.getValue().asString(), String("Input 1")) << entry.getID().str();
    // And a moved entry, the source left empty.
    entries.emplace_back(std::move(entries[0]));
    // The moved entry also came from the list itself, so the same order of steps matters here.
    EXPECT_EQ(entries.back().getValue().asString(), String("Input 1"));
    EXPECT_TRUE(entries[0].getID().isEmpty());
}

// Emptying a list, inside and past the entries it keeps in itself: every entry has left the
// list when its value is released, and they go front first.
TEST(AttributeEntries, EntriesLeaveTheListBeforeTheyAreReleasedFrontFirst)
{
    for (int count : {1, int(AttributeEntries::kInlineCount), 3 * int(AttributeEntries::kInlineCount)})
    {
        SCOPED_TRACE(count);
        // Declared outside the inner block, so that it is still there for the releases made by the
        // list's destructor.
        std::vector<std::pair<int32, int32>> log;
        {
            Attributes list;
            for (int32 i = 0; i < count; ++i)
            {
                // The loop's own pointer ends with each turn, so the list is the only holder and
                // removing an entry destroys its probe.
                auto probe = SharedPtr<Probe>::adopt(new Probe(i, &list, &log));
                list.setObject(numbered(i, i + 1)[0].c_str(), probe.get(), IAttributes::kShare);
            }
            // Growing must move the entries without releasing any value, or the log would already
            // have records here.
            EXPECT_TRUE(log.empty());
            list.removeAll();
            ASSERT_EQ(log.size(), size_t(count));
            for (int32 i = 0; i < count; ++i)
                EXPECT_EQ(log[size_t(i)], std::make_pair(i, int32(0)));

            // The same for the list's destruction, and for an entry removed by its name.
            list.setObject("kept", SharedPtr<Probe>::adopt(new Probe(100, &list, &log)).get(),
                           IAttributes::kShare);
            list.setObject("removed", SharedPtr<Probe>::adopt(new Probe(101, &list, &log)).get(),
                           IAttributes::kShare);
            log.clear();
            list.removeAttribute("removed");
            // The removed entry is already out when its probe goes, so just "kept" is counted, and
            // the record is {101, 1}.
            EXPECT_EQ(log, (std::vector<std::pair<int32, int32>>{{101, 1}}));
            log.clear();
        }
        // The list was destroyed at the end of the block. Probe 100 could still ask it for its
        // count and saw 0, so the entries are detached before the release in the destructor too.
        EXPECT_EQ(log, (std::vector<std::pair<int32, int32>>{{100, 0}}));
    }
}
