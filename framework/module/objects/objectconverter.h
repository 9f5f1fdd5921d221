// ObjectConverter: the module's registry of conversion filters. Given an object and the
// interface (or class) a caller wants, it answers the object itself when it already is that,
// else the first registered convert filter that converts it. Export and import filters are
// offered through the converter as if it were one filter of each kind.
//
// One per module, made on first use and handed to the kernel, which releases it at shut-down.
// Main thread only.
#pragma once

#include "framework/core/objects/metaclass.h"
#include "framework/core/objects/object.h"
#include "framework/core/objects/uid.h"

#include <vector>

namespace Zyk
{

class String;
struct IStream;
struct IUnknownList;
struct IUrl;

struct IConvertFilter : IUnknown
{
    virtual bool canConvert(IUnknown* object, const UID& target) = 0;
    // A new reference or null.
    virtual IUnknown* convert(IUnknown* object, const UID& target) = 0;

    // {5E7C0A31-9D42-4B86-A3F1-28C6E0B5D714}
    ZYK_DECLARE_IID(0x5E7C0A31, 0x9D42, 0x4B86, 0xA3, 0xF1, 0x28, 0xC6, 0xE0, 0xB5, 0xD7, 0x14)
};

// Writes an object somewhere (a URL, a stream) in a form of its own.
struct IExportFilter : IUnknown
{
    virtual bool canExport(IUnknown* object, IUnknown* destination, int32 argument) = 0;
    // A result code: kResultOk when written.
    virtual tresult exportObject(IUnknown* object, IUnknown* destination, int32 argument) = 0;

    // {EFF0D18E-D6E6-45BA-A39D-54635385619D}
    ZYK_DECLARE_IID(0xEFF0D18E, 0xD6E6, 0x45BA, 0xA3, 0x9D, 0x54, 0x63, 0x53, 0x85, 0x61, 0x9D)
};

// Finds, in dropped or pasted data, the objects it can import.
struct IImportFilter : IUnknown
{
    // A description object of the filter (not a new reference).
    virtual IUnknown* getDescription() = 0;
    virtual bool isReserved() = 0;
    // Adds what it finds in data to result; true when it found anything.
    virtual bool collect(IUnknownList& result, IUnknown* data, int32 argument) = 0;

    // {0F74F20C-FAFC-4E50-B714-615275C10EBD}
    ZYK_DECLARE_IID(0x0F74F20C, 0xFAFC, 0x4E50, 0xB7, 0x14, 0x61, 0x52, 0x75, 0xC1, 0x0E, 0xBD)
};

// What an import filter that offers export items for dragged objects (an object provider)
// answers as its description: the format its items write. Items of a provider with a format
// name form a group the user picks among other formats; a provider without one (or without
// this description) offers items that need no choice.
struct IObjectProviderInfo : IUnknown
{
    // The group's title in the drag picture ("Standard MIDI File").
    virtual bool getTitle(String& title) = 0;
    // Empty for items that write the object in its own form.
    virtual bool getFormatName(String& name) = 0;

    // {A3C1E5F2-6B47-4D8E-9F20-5C7B1A4E3D96}
    ZYK_DECLARE_IID(0xA3C1E5F2, 0x6B47, 0x4D8E, 0x9F, 0x20, 0x5C, 0x7B, 0x1A, 0x4E, 0x3D, 0x96)
};

struct IObjectConverter : IUnknown
{
    virtual bool canConvert(IUnknown* object, const UID& target) = 0;
    // The object as target (a new reference), or null.
    virtual IUnknown* convert(IUnknown* object, const UID& target) = 0;
    // add appends and holds a reference; remove lets go of the first entry with that pointer,
    // false when there is none.
    virtual bool addConvertFilter(IConvertFilter* filter) = 0;
    virtual bool removeConvertFilter(IConvertFilter* filter) = 0;
    virtual bool addExportFilter(IExportFilter* filter) = 0;
    virtual bool removeExportFilter(IExportFilter* filter) = 0;
    virtual bool addImportFilter(IImportFilter* filter) = 0;
    virtual bool removeImportFilter(IImportFilter* filter) = 0;

    // {49EECF57-C485-4581-BA10-0B9FFA65E845}
    ZYK_DECLARE_IID(0x49EECF57, 0xC485, 0x4581, 0xBA, 0x10, 0x0B, 0x9F, 0xFA, 0x65, 0xE8, 0x45)
    // Answered too, for callers that ask by the second identifier.
    // {B8F8D127-F618-49CD-B3B7-2E1FEC4A7AB8}
    static constexpr UIDBytes iid2{0xB8F8D127, 0xF618, 0x49CD, 0xB3, 0xB7, 0x2E,
                                   0x1F,       0xEC,   0x4A,   0x7A, 0xB8};
};

class ObjectConverter : public Object, public IObjectConverter, public IExportFilter, public IImportFilter
{
    ZYK_DECLARE_CLASS(ObjectConverter, Object)

public:
    // The module's converter, made on first use (the kernel holds it).
    static ObjectConverter& instance();

    ObjectConverter() = default;
    ~ObjectConverter() override;

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Object)

    // IObjectConverter
    bool canConvert(IUnknown* object, const UID& target) override;
    IUnknown* convert(IUnknown* object, const UID& target) override;
    bool addConvertFilter(IConvertFilter* filter) override;
    bool removeConvertFilter(IConvertFilter* filter) override;
    bool addExportFilter(IExportFilter* filter) override;
    bool removeExportFilter(IExportFilter* filter) override;
    bool addImportFilter(IImportFilter* filter) override;
    bool removeImportFilter(IImportFilter* filter) override;

    // IExportFilter: any export filter can; every one that can runs, the first failure answers.
    bool canExport(IUnknown* object, IUnknown* destination, int32 argument) override;
    tresult exportObject(IUnknown* object, IUnknown* destination, int32 argument) override;

    // IImportFilter
    IUnknown* getDescription() override;
    bool isReserved() override { return false; }
    bool collect(IUnknownList& result, IUnknown* data, int32 argument) override;
    // The import filters in the order they were added: the object providers an export drag
    // asks one by one, to keep each item with the provider that made it.
    std::vector<SharedPtr<IImportFilter>> getImportFilters() const { return importFilters; }

private:
    std::vector<SharedPtr<IConvertFilter>> convertFilters;
    std::vector<SharedPtr<IExportFilter>> exportFilters;
    std::vector<SharedPtr<IImportFilter>> importFilters;
};

// The base of export filters that write a stream: exporting to a URL writes to a stream opened
// on it (created for writing).
class StreamExportFilter : public Unknown, public IExportFilter
{
public:
    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Unknown)

    // kResultFailed when no stream opens; else what exportToStream answers.
    tresult exportToUrl(const IUrl& url, int32 argument);

protected:
    virtual tresult exportToStream(IStream& stream, int32 argument) = 0;
};

} // namespace Zyk
