// Plug-in meta classes hand out resources by key and sub-key; plug-in instances keep one class
// object.
#include "framework/core/files/url.h"
#include "framework/module/pluginmetaclass.h"
#include "platform/base/sharedptr.h"

#include <gtest/gtest.h>

using namespace Zyk;

namespace
{

// The last test expects exact counts, so each test has to let go of its Tracked objects before it
// ends.
int liveObjects = 0;

class Tracked : public Unknown
{
public:
    Tracked() { liveObjects++; }
    ~Tracked() override { liveObjects--; }
};

struct Receiver : IPluginResourceReceiver
{
    // Keeps the bare pointer without retaining it, so it is good only while something else holds
    // the resource.
    void takeResource(IUnknown* resource) override { taken = resource; }
    IUnknown* taken = nullptr;
};

} // namespace

TEST(PluginMetaClass, EmptySubKeyAnswersEverySubKeyAndTheFirstMatchWins)
{
    auto meta = SharedPtr<PluginMetaClass>::adopt(new PluginMetaClass);
    auto onlyA = SharedPtr<Tracked>::adopt(new Tracked);
    auto any = SharedPtr<Tracked>::adopt(new Tracked);
    auto later = SharedPtr<Tracked>::adopt(new Tracked);
    // The order of adding decides: "a" stops at the first entry, "b" and "" pass it and stop at
    // the second, and the third is never reached.
    meta->addResource("Class:ImageResource", onlyA.get(), "a");
    meta->addResource("Class:ImageResource", any.get(), "");
    meta->addResource("Class:ImageResource", later.get(), "");

    struct Case
    {
        const char* key;
        const char* subKey;
        // 0 stands for a resource handed over, 1 for no match, where the receiver is left
        // untouched.
        int32 expected;
        IUnknown* resource;
    };
    const Case cases[] = {
        {"Class:ImageResource", "a", 0, onlyA.get()},
        {"Class:ImageResource", "b", 0, any.get()},
        {"Class:ImageResource", "", 0, any.get()},
        {"Class:imageresource", "a", 1, nullptr}, // keys compare case-sensitively
        {"Class:TextResource", "", 1, nullptr},
    };
    for (const Case& c : cases)
    {
        // A new receiver for each row starts at null, so a row without a match cannot show the
        // pointer of the row before.
        Receiver receiver;
        EXPECT_EQ(meta->getResource(receiver, c.key, c.subKey), c.expected) << c.key << " " << c.subKey;
        EXPECT_EQ(receiver.taken, c.resource) << c.key << " " << c.subKey;
    }
}

TEST(PluginMetaClass, UrlResourcesAreClones)
{
    auto meta = SharedPtr<PluginMetaClass>::adopt(new PluginMetaClass);
    auto url = SharedPtr<Url>::adopt(new Url(String("theme://module/DeviceIcon:c32")));
    meta->addResource("Class:ImageResource", *url, "");
    Receiver receiver;
    ASSERT_EQ(meta->getResource(receiver, "Class:ImageResource", ""), 0);
    ASSERT_NE(receiver.taken, nullptr);
    EXPECT_NE(receiver.taken, static_cast<IUrl*>(url.get()));
    // What was handed out is a different object, yet it must still answer the URL interface.
    UnknownPtr<IUrl> clone(receiver.taken);
    EXPECT_TRUE(bool(clone));
}

TEST(PluginMetaClass, AnswersItsInstancePartWhichKeepsOneClassObject)
{
    auto meta = SharedPtr<PluginMetaClass>::adopt(new PluginMetaClass);
    UnknownPtr<IPluginInstance> instance(static_cast<IPluginMetaClass*>(meta.get()));
    ASSERT_TRUE(bool(instance));
    // Asking the instance part for the meta class must lead back to the same pointer, as both are
    // parts of one object.
    UnknownPtr<IPluginMetaClass> back(instance.get());
    EXPECT_EQ(back.get(), static_cast<IPluginMetaClass*>(meta.get()));

    // Held by a plain pointer so that the references can be counted by hand: 1 from new, 2 once
    // the instance retains it, 1 after the release.
    auto* classObject = new Tracked;
    EXPECT_EQ(instance->setClassObject(classObject), 2);
    EXPECT_EQ(classObject->release(), 1); // the instance's reference remains
    EXPECT_EQ(instance->getClassObject(), classObject);
    // Drops the last reference and so destroys the object; classObject must not be used from here
    // on.
    instance->setClassObject(nullptr);
    EXPECT_EQ(instance->getClassObject(), nullptr);
    EXPECT_EQ(liveObjects, 0);

    instance->setClassObject(new Tracked);
    // getClassObject adds no reference of its own, so this release takes the count from 2 to 1 and
    // the object lives on through the instance.
    instance->getClassObject()->release(); // the creator's reference
    EXPECT_EQ(liveObjects, 1);
}
