// The configuration registry: a process-wide store of values addressed by a section path and
// a key ("Audio.Engine" / "bufferSize"), filled from configuration documents and asked by the
// conditional XML reader for its definitions ("XML.Parsers" / "definitions").
//
// A configuration document is a "Configuration" element holding "Attribute" elements, each
// with the "id" section path "." key and the "value":
//     <Configuration>
//         <Attribute id="Audio.Engine.bufferSize" value="512"/>
//     </Configuration>
// Only documents loaded on purpose through Configuration::loadFile or loadStream fill the
// registry. A "Configuration" element met inside any other document (a preset, a package
// member) loads as a plain list and changes nothing process-wide.
//
// Main thread only; not synchronised.
#pragma once

#include "framework/core/archives/persistentattributes.h"

namespace Zyk
{

class Url;
class XmlSettings;
struct IStream;
struct IUrl;

struct IRegistry : IUnknown
{
    // Section paths and keys are 8-bit text.
    virtual void setValue(const char* sectionPath, const char* key, const Variant& value) = 0;
    // out is cleared first; false when the key is not set.
    virtual bool getValue(Variant& out, const char* sectionPath, const char* key) = 0;

    // {109CF9C7-202C-4D43-B127-E9B996053745}
    ZYK_DECLARE_IID(0x109CF9C7, 0x202C, 0x4D43, 0xB1, 0x27, 0xE9, 0xB9, 0x96, 0x05, 0x37, 0x45)
};

namespace Configuration
{

class Registry : public Object, public IRegistry
{
    ZYK_DECLARE_CLASS(Registry, Object)
public:
    Registry();
    // Signals "destroyed".
    ~Registry() override;

    // The process-wide registry, made on first use and owned by the kernel, which releases it
    // when it terminates. No reference for the caller.
    static Registry& instance();

    // Stores a copy of the value and signals "changed" (section path, key), even when the
    // value did not change.
    void setValue(const char* sectionPath, const char* key, const Variant& value) override;
    bool getValue(Variant& out, const char* sectionPath, const char* key) override;
    // The value's text when it is a string, else empty; false when the key is not set.
    bool getString(String& out, const char* sectionPath, const char* key);

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Object)
    // Script: "getValue" (section path, key).
    bool invokeMethod(Variant& result, IMessage& call) override;

private:
    SharedPtr<XmlSettings> document;
};

// The class of the process-wide instance.
class GlobalRegistry : public Registry
{
    ZYK_DECLARE_CLASS(GlobalRegistry, Registry)
public:
    ~GlobalRegistry() override;
};

// A "Configuration" element: a persistent list whose entries, when loaded from a document
// that was loaded as configuration, go into that load's registry (the ID split at its last
// "." into section path and key; IDs without a "." stay in the list only).
class Loader : public PersistentAttributes
{
    ZYK_DECLARE_CLASS(Loader, PersistentAttributes)
public:
    Loader() = default;
    Loader(const Loader& other) = default;

    Object* clone() const override { return new Loader(*this); }
    bool load(const Storage& storage) override;
};

// Reads a configuration document into the registry (the process-wide one when none is given).
// Only "Configuration" and "Attribute" elements are read. False when the file cannot be read
// or is no configuration document; what was read before a fault stays in the registry.
bool loadStream(IStream& stream, Registry* registry = nullptr);
bool loadFile(const IUrl& url, Registry* registry = nullptr);

} // namespace Configuration

} // namespace Zyk
