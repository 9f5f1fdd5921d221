/*
 * Checks the class registry, the records that describe each class, and the kernel's start and stop
 * hooks. The classes defined at the top register themselves through their macros before any test
 * runs, and the registry tests then look them up, create them by name and list them. Those tests
 * share the process-wide registry, whereas the hook tests build a kernel of their own and log each
 * hook into one shared vector. That vector has to be cleared before each use.
 */
#include "framework/core/objects/kernel.h"
#include "framework/core/objects/metaclass.h"
#include "platform/base/sharedptr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zyk;

namespace
{

// The framework's own Boxed::FileType is filed under "FileType"; this stand-in takes another name.
class Boxed
{
public:
    class FileType : public Object
    {
        ZYK_DECLARE_CLASS(FileType, Object)
    };
};
// The persistent name is the one that lookup uses. The qualified C++ name remains available
// through getName() but finds nothing in the registry.
ZYK_DEFINE_CLASS_PERSISTENT(Boxed::FileType, Object, "TestFileType")
ZYK_DEFINE_CLASS_UID(Boxed::FileType, 0x11223344, 0x5566, 0x7788, 1, 2, 3, 4, 5, 6, 7, 8)

// Two records under one persistent name: the first registration wins.
class FirstVolume : public Object
{
    ZYK_DECLARE_CLASS(FirstVolume, Object)
};
ZYK_DEFINE_CLASS_PERSISTENT(FirstVolume, Object, "Volume")
class SecondVolume : public Object
{
    ZYK_DECLARE_CLASS(SecondVolume, Object)
};
ZYK_DEFINE_CLASS_PERSISTENT(SecondVolume, Object, "Volume")

class AbstractScripted : public Object
{
    ZYK_DECLARE_CLASS(AbstractScripted, Object)
};
ZYK_DEFINE_CLASS_ABSTRACT(AbstractScripted, Object)
const MethodDefinition kScriptMethods[] = {{"at", "index", "Object"}, {nullptr, nullptr, nullptr}};
ZYK_DEFINE_CLASS_METHODS(AbstractScripted, kScriptMethods)
ZYK_DEFINE_CLASS_NAMESPACE(AbstractScripted, "System")

class HiddenHelper : public Object
{
    ZYK_DECLARE_CLASS(HiddenHelper, Object)
};
// A hidden class keeps its record, but looking it up by name gives null.
ZYK_DEFINE_CLASS_HIDDEN(HiddenHelper, Object)

class Unrelated : public Object
{
    ZYK_DECLARE_CLASS(Unrelated, Object)
};
ZYK_DEFINE_CLASS(Unrelated, Object)

MetaClassRegistry& registry()
{
    return Kernel::instance().getClassRegistry();
}

// Hooks are plain functions without a context argument, so they can report only through a variable
// at this level.
std::vector<std::string> calls;
bool initA()
{
    calls.push_back("init 100 first");
    return true;
}
bool initB()
{
    calls.push_back("init 100 second");
    return true;
}
bool init900()
{
    calls.push_back("init 900");
    return true;
}
bool initFails()
{
    calls.push_back("init fails");
    return false;
}
void term100()
{
    calls.push_back("term 100");
}
void term900()
{
    calls.push_back("term 900");
}
void term1000()
{
    calls.push_back("term 1000");
}

// Makes destruction visible after the object is gone. The counter is borrowed and must outlive
// every instance.
class Counted : public Object
{
public:
    explicit Counted(int* destroyed) : destroyed(destroyed) {}
    ~Counted() override { ++*destroyed; }

private:
    int* destroyed;
};

struct DetailNames : IPropertyDetailsCollector
{
    std::vector<std::string> names;
    // Runs once for each property row, in table order, and checks the type while the details are
    // at hand.
    void addProperty(const PropertyDetails& details) override
    {
        names.push_back(details.name);
        EXPECT_EQ(details.type, 1);
        EXPECT_STREQ(details.typeName, "");
    }
};

} // namespace

TEST(MetaClassRegistry, FindsByPersistentNameElseClassName)
{
    EXPECT_EQ(registry().findClass("Object"), &Object::kClass);
    EXPECT_EQ(registry().findClass("TestFileType"), &Boxed::FileType::kClass);
    EXPECT_EQ(registry().findClass("Boxed::FileType"), nullptr);
    EXPECT_STREQ(Boxed::FileType::kClass.getClassName(), "TestFileType");
    EXPECT_STREQ(Boxed::FileType::kClass.getName(), "Boxed::FileType");
    EXPECT_EQ(Boxed::FileType::kClass.getClassID(), UID(0x11223344, 0x5566, 0x7788, 1, 2, 3, 4, 5, 6, 7, 8));
    EXPECT_EQ(registry().findClass("object"), nullptr); // case-sensitive
    EXPECT_EQ(registry().findClass(nullptr), nullptr);
    EXPECT_EQ(registry().findClass("HiddenHelper"), nullptr);
}

TEST(MetaClassRegistry, FirstRegistrationOfANameWins)
{
    // Definitions within one source file are initialized from top to bottom, so FirstVolume
    // registers before SecondVolume and keeps the name. Swapping the two definitions would change
    // the result.
    EXPECT_EQ(registry().findClass("Volume"), &FirstVolume::kClass);
    // The second record is still listed.
    const auto& classes = registry().getClasses();
    EXPECT_NE(std::find(classes.begin(), classes.end(), &SecondVolume::kClass), classes.end());
}

TEST(MetaClassRegistry, CreatesByNameAndRefusesAbstractClasses)
{
    // The new object comes with one reference, which is adopted. That is why the extra retain
    // below gives 2, and it has to be balanced before the pointer lets go.
    auto object = SharedPtr<Object>::adopt(registry().createObject("Unrelated"));
    ASSERT_TRUE(object);
    EXPECT_TRUE(object->isClass(Unrelated::kClass));
    EXPECT_EQ(object->retain(), 2);
    object->release();
    // An abstract class and an unknown name both yield null, so a caller cannot tell the two apart
    // from this result.
    EXPECT_EQ(registry().createObject("AbstractScripted"), nullptr);
    EXPECT_EQ(registry().createObject("NoSuchClass"), nullptr);
    EXPECT_EQ(AbstractScripted::kClass.createInstance(), nullptr);

    IObject* instance = Unrelated::kClass.createInstance();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->getTypeInfo(), static_cast<ITypeInfo*>(&Unrelated::kClass));
    // No smart pointer holds this instance: the release drops its only reference, and 0 confirms
    // that nothing else kept one.
    EXPECT_EQ(instance->release(), 0);
}

TEST(MetaClass, KindAndFlags)
{
    auto file = SharedPtr<Object>::adopt(new Boxed::FileType);
    // isKindOf also accepts the ancestors of a class, while isClass accepts the exact class alone,
    // so the same file object is a kind of Object but not of class Object.
    EXPECT_TRUE(file->isKindOf(Boxed::FileType::kClass));
    EXPECT_TRUE(file->isKindOf(Object::kClass));
    EXPECT_FALSE(file->isKindOf(Unrelated::kClass));
    EXPECT_FALSE(file->isClass(Object::kClass));

    EXPECT_EQ(AbstractScripted::kClass.getClassFlags(), 3u);
    EXPECT_EQ(Unrelated::kClass.getClassFlags(), 0u);
    EXPECT_STREQ(AbstractScripted::kClass.getNamespace(), "System");
    EXPECT_EQ(Unrelated::kClass.getParentClass(), static_cast<ITypeInfo*>(&Object::kClass));
    EXPECT_EQ(Object::kClass.getParentClass(), nullptr);
    EXPECT_NE(Object::kClass.getModuleReference(), nullptr);

    void* out = nullptr;
    EXPECT_EQ(Unrelated::kClass.queryInterface(ITypeInfo::iid2, &out), kResultOk);
    EXPECT_EQ(out, static_cast<ITypeInfo*>(&Unrelated::kClass));
    // Class records are static objects whose lifetime is not counted. Both calls return 1 whatever
    // came before, and the pointer obtained from queryInterface needs no release.
    EXPECT_EQ(Unrelated::kClass.retain(), 1);
    EXPECT_EQ(Unrelated::kClass.release(), 1);
}

TEST(MetaClassRegistry, TypeLibraryListsRecordsInRegistrationOrder)
{
    ITypeLibrary& library = registry();
    EXPECT_STREQ(library.getLibraryName(), "Native Classes");
    EXPECT_EQ(library.findEnumType("anything"), nullptr);
    auto iterator = SharedPtr<IUnknownIterator>::adopt(library.newTypeIterator());
    // The pointers are kept without references, which suffices because the records are static.
    std::vector<IUnknown*> seen;
    while (!iterator->done())
        seen.push_back(iterator->nextUnknown());
    EXPECT_EQ(iterator->nextUnknown(), nullptr);
    ASSERT_EQ(seen.size(), registry().getClasses().size());
    // The records are converted to ITypeInfo first, so that the addresses compared are the ones
    // the iterator handed out.
    auto first = std::find(seen.begin(), seen.end(), static_cast<ITypeInfo*>(&FirstVolume::kClass));
    auto second = std::find(seen.begin(), seen.end(), static_cast<ITypeInfo*>(&SecondVolume::kClass));
    EXPECT_LT(first, second);

    // The row of nulls ends the table. The differing numbers 0 and 0x301 both reach the collector
    // as type 1 with an empty type name.
    static const PropertyDefinition rows[] = {
        {"count", 0, nullptr}, {"title", 0x301, nullptr}, {nullptr, 0, nullptr}};
    static MetaClass scripted(&Object::kClass, "ScriptedForDetails", nullptr, nullptr, true);
    scripted.setPropertyTable(rows);
    DetailNames details;
    EXPECT_EQ(library.getPropertyDetails(details, scripted), 0);
    EXPECT_EQ(details.names, (std::vector<std::string>{"count", "title"}));
}

TEST(Kernel, HooksRunByPriority)
{
    calls.clear();
    Kernel kernel;
    // Hooks are added out of order on purpose. Initializers run from the lowest priority up, and
    // the two at 100 keep the order in which they were added. Terminators run from the highest
    // down, giving 1000, 900, 100.
    kernel.addInitializer(init900, 900, "Runtime");
    kernel.addInitializer(initA, 100, "ListViewItem");
    kernel.addInitializer(initB, 100, "Later");
    kernel.addTerminator(term100, 100);
    kernel.addTerminator(term900, 900);
    kernel.addTerminator(term1000, 1000);
    EXPECT_TRUE(kernel.initialize());
    EXPECT_TRUE(kernel.initialize()); // the list is gone: nothing runs twice
    int destroyed = 0;
    // The kernel takes over the reference of each object and gives it up in terminate(), which
    // brings the counter to 2.
    kernel.addObject(new Counted(&destroyed));
    kernel.addObject(new Counted(&destroyed));
    kernel.terminate();
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(calls, (std::vector<std::string>{"init 100 first", "init 100 second", "init 900", "term 1000",
                                               "term 900", "term 100"}));
}

TEST(Kernel, AFailingInitializerStopsTheRest)
{
    calls.clear();
    Kernel kernel;
    kernel.addInitializer(initA, 100, "first");
    kernel.addInitializer(initFails, 200, "fails");
    kernel.addInitializer(init900, 900, "never");
    // The failure at 200 ends the run, so the hook at 900 is not reached and the log holds two
    // entries.
    EXPECT_FALSE(kernel.initialize());
    EXPECT_EQ(calls, (std::vector<std::string>{"init 100 first", "init fails"}));
    // The list stays as it was.
    calls.clear();
    // A retry starts again from the first hook, not from the one that failed, so hooks that
    // already succeeded must tolerate running again.
    EXPECT_FALSE(kernel.initialize());
    EXPECT_EQ(calls.size(), 2u);
}
