/*
 * Answers resource lookups by key and sub-key from a list filled beforehand, and keeps a retained
 * class object for the embedded instance part. Both addResource forms append to the same list,
 * getResource walks it from the front, and queryInterface gives access to the embedded part.
 */
#include "framework/module/pluginmetaclass.h"

#include "framework/core/files/url.h"

namespace Zyk
{

int32 PluginInstance::setClassObject(IUnknown* object)
{
    // The new object is retained before the old one is released, so setting the same object again
    // cannot drop its last reference in between.
    IUnknown* old = std::exchange(classObject, object);
    const int32 count = object ? object->retain() : 0;
    const int32 released = old ? old->release() : 0;
    return object ? count : released;
}

void PluginMetaClass::addResource(const CString& key, const IUrl& location, const CString& subKey)
{
    IUrl* copy = nullptr;
    if (location.clone(copy) != kResultOk || !copy)
        return;
    resources.push_back(std::make_unique<ResourceEntry>(
        ResourceEntry{key.str(), subKey.str(), SharedPtr<IUnknown>::adopt(copy)}));
}

void PluginMetaClass::addResource(const CString& key, IUnknown* resource, const CString& subKey)
{
    resources.push_back(std::make_unique<ResourceEntry>(
        ResourceEntry{key.str(), subKey.str(), SharedPtr<IUnknown>(resource)}));
}

int32 PluginMetaClass::getResource(IPluginResourceReceiver& receiver, const CString& key,
                                   const CString& subKey)
{
    for (const auto& entry : resources)
    {
        if (entry->key != key.str())
            continue;
        // The first match wins: with ("k", "") added before ("k", "de"), a request for "de" gets
        // the former, so a specific sub-key has to be added ahead of the empty one.
        if (entry->subKey.empty() || entry->subKey == subKey.str())
        {
            receiver.takeResource(entry->resource.get());
            return 0;
        }
    }
    return 1;
}

tresult PluginMetaClass::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IPluginMetaClass, iid, object)
    if (iid == IPluginInstance::iid)
    {
        retain();
        *object = static_cast<IPluginInstance*>(&instance);
        return kResultOk;
    }
    return Unknown::queryInterface(iid, object);
}

} // namespace Zyk
