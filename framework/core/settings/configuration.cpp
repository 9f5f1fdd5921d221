/*
 * Keeps configuration values in an XML settings document and fills it from configuration streams.
 * loadStream puts the target registry into the archive's context and loads the root element into a
 * Loader, which finds the registry there and hands it each dotted entry through setValue. Since
 * setValue signals every call, observers hear of a load one value at a time. The process-wide
 * registry sits behind one pointer, set by instance and cleared when that object is destroyed.
 */
#include "framework/core/settings/configuration.h"

#include "framework/core/archives/attribute.h"
#include "framework/core/objects/kernel.h"
#include "framework/core/messaging/message.h"
#include "framework/core/settings/settings.h"
#include "framework/core/archives/storage.h"
#include "framework/core/files/url.h"
#include "framework/core/files/nativeurl.h"
#include "framework/core/archives/xmlarchive.h"
#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyksystem/zyksystem.h"

#include <cstring>

namespace Zyk
{
namespace Configuration
{

ZYK_DEFINE_CLASS_FULL(Registry, Object, nullptr, nullptr, true)
ZYK_DEFINE_CLASS_FULL(GlobalRegistry, Registry, nullptr, nullptr, true)
ZYK_DEFINE_CLASS_PERSISTENT(Loader, PersistentAttributes, "Configuration")

namespace
{

// The entry of the archive's context that names the registry a configuration load fills.
// Only loadStream puts it there, so no other document reaches a registry.
constexpr const char* kTargetRegistry = "Configuration.targetRegistry";
constexpr const char* kRootName = "Configuration";

GlobalRegistry* globalRegistry = nullptr;

const MethodDefinition kRegistryMethods[] = {{"getValue", "sectionPath, key", "variant"},
                                             {nullptr, nullptr, nullptr}};

} // namespace

ZYK_DEFINE_CLASS_METHODS(Registry, kRegistryMethods)

Registry::Registry() : document(SharedPtr<XmlSettings>::adopt(new XmlSettings(String(), 1))) {}

Registry::~Registry()
{
    // Members are destroyed after this body, so the document still holds its values while
    // observers handle the message.
    Message destroyed("destroyed");
    signal(destroyed);
}

GlobalRegistry::~GlobalRegistry()
{
    // Destroying some other object of this class must not clear the pointer to the live one.
    if (globalRegistry == this)
        globalRegistry = nullptr;
}

Registry& Registry::instance()
{
    if (!globalRegistry)
    {
        globalRegistry = new GlobalRegistry;
        Kernel::instance().addObject(globalRegistry);
    }
    return *globalRegistry;
}

void Registry::setValue(const char* sectionPath, const char* key, const Variant& value)
{
    // The clone frees the caller to drop or change its value afterwards. A missing section is made
    // here.
    document->getSectionAttributes(String(sectionPath)).setAttribute(key, value, IAttributes::kClone);
    String section(sectionPath), name(key);
    Message changed("changed", Variant(section), Variant(name));
    signal(changed);
}

bool Registry::getValue(Variant& out, const char* sectionPath, const char* key)
{
    out.clear();
    // Looking up a section that does not exist adds an empty one to the document; only the key
    // decides the result.
    return document->getSectionAttributes(String(sectionPath)).getAttribute(out, key);
}

bool Registry::getString(String& out, const char* sectionPath, const char* key)
{
    Variant value;
    bool found = getValue(value, sectionPath, key);
    out = value.asString();
    return found;
}

tresult Registry::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IRegistry, iid, object)
    return Object::queryInterface(iid, object);
}

bool Registry::invokeMethod(Variant& result, IMessage& call)
{
    if (call.getID() != "getValue")
        return Object::invokeMethod(result, call);
    // Script texts are turned into the 8-bit text that section paths and keys are made of.
    MutableCString section(call.getArg(0).asString(), kEncodingASCII);
    MutableCString key(call.getArg(1).asString(), kEncodingASCII);
    // The result of getValue is not passed on: for a key that is not set the script gets an empty
    // variant, and the call still counts as handled.
    Variant value;
    getValue(value, section.str(), key.str());
    result = value;
    result.share();
    return true;
}

bool Loader::load(const Storage& storage)
{
    // The base class reads the entries into this list first; the loop below works on them.
    if (!PersistentAttributes::load(storage))
        return false;
    Object* target = storage.getContextObject(kTargetRegistry);
    if (!target || !target->isKindOf(Registry::kClass))
        return true; // not a configuration document: a list like any other
    auto* registry = static_cast<Registry*>(target);
    for (int32 i = 0, count = countAttributes(); i < count; ++i)
    {
        const AttributeEntry* entry = getAttributeAt(i);
        MutableCString id(entry->getID());
        const char* text = id.str();
        // The last dot divides the ID because section paths contain dots themselves: in
        // "Audio.Engine.bufferSize" it is at index 12, giving section "Audio.Engine" and key
        // "bufferSize".
        const char* dot = std::strrchr(text, '.');
        if (!dot)
            continue;
        MutableCString section = id.subString(0, int32(dot - text));
        registry->setValue(section.str(), dot + 1, entry->getValue());
    }
    return true;
}

bool loadStream(IStream& stream, Registry* registry)
{
    Registry& target = registry ? *registry : Registry::instance();
    auto context = SharedPtr<Attributes>::adopt(new Attributes);
    // Shared, not cloned: a clone would receive the values and vanish with the context.
    context->setObject(kTargetRegistry, &target, IAttributes::kShare);
    XmlArchive archive(stream, context.get(), CString());
    ArchiveClassList classes{&Loader::kClass, &Attribute::kClass};
    archive.setClassFilter(&classes);
    // Only a carrier: its list is dropped on return, and the values live on in the target
    // registry.
    Loader loader;
    return archive.loadObject(kRootName, loader);
}

bool loadFile(const IUrl& url, Registry* registry)
{
    auto stream =
        SharedPtr<IStream>::adopt(GetFileSystem().openStream(NativeUrl(url), IFileSystem::kOpenModeRead));
    // The test comes first so that a file that could not be opened is never dereferenced.
    return stream && loadStream(*stream, registry);
}

} // namespace Configuration
} // namespace Zyk
