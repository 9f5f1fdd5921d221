// PluginInstance and PluginMetaClass: what a plug-in module adds to describe its classes beyond
// the class factory's descriptions. PluginInstance is the part of an object that keeps the
// object standing for its class (handed over by the host); PluginMetaClass is a class's meta
// object, a list of named resources that the host asks for by key (a control panel's device
// icon under "Class:ImageResource"). Main thread only.
#pragma once

#include "framework/core/objects/unknown.h"
#include "platform/base/sharedptr.h"
#include "platform/zyksystem/iplugininstance.h"
#include "platform/zyktext/cstring.h"

#include <memory>
#include <string>
#include <vector>

namespace Zyk
{

struct IUrl;

// A part embedded in an object: retain, release and queryInterface are the object's.
class PluginInstance : public EmbeddedPart<IPluginInstance>
{
public:
    explicit PluginInstance(IUnknown& outer) : EmbeddedPart(outer) {}
    ~PluginInstance() { setClassObject(nullptr); }

    int32 setClassObject(IUnknown* object) override;
    IUnknown* getClassObject() override { return classObject; }

private:
    IUnknown* classObject = nullptr;
};

class PluginMetaClass : public Unknown, public IPluginMetaClass
{
public:
    PluginMetaClass() = default;
    PluginMetaClass(const PluginMetaClass&) = delete;
    PluginMetaClass& operator=(const PluginMetaClass&) = delete;

    // Appends a resource: a clone of the URL under key and sub-key (an empty sub-key answers
    // every sub-key of the key).
    void addResource(const CString& key, const IUrl& location, const CString& subKey);
    // Appends any object as a resource (retained).
    void addResource(const CString& key, IUnknown* resource, const CString& subKey);

    IPluginInstance& getInstance() { return instance; }

    int32 getResource(IPluginResourceReceiver& receiver, const CString& key, const CString& subKey) override;

    // Answers IPluginMetaClass and IPluginInstance besides IUnknown.
    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Unknown)

private:
    struct ResourceEntry
    {
        std::string key;
        std::string subKey;
        SharedPtr<IUnknown> resource;
    };

    PluginInstance instance{static_cast<IPluginMetaClass&>(*this)};
    std::vector<std::unique_ptr<ResourceEntry>> resources; // insertion order
};

} // namespace Zyk
