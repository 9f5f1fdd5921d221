/*
 * Passes conversion, export and import requests on to filters kept in three lists, with one shared
 * converter reached through instance(). A conversion tries the object itself, then the convert
 * filters in the order they were added, and stops at the first result. Exporting runs the
 * accepting filters until one fails, while collecting lets the import filters add to one result
 * list. These loops run over a copy of the list, which may change during a call.
 * StreamExportFilter is separate: it leads a URL export through a file writer to the subclass's
 * stream code.
 */
#include "framework/module/objects/objectconverter.h"
#include "framework/module/objects/iexportitem.h"

#include "framework/core/containers/unknownlist.h"
#include "framework/core/files/nativeurl.h"
#include "framework/core/objects/kernel.h"
#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyksystem/safefilewriter.h"
#include "platform/zyksystem/zyksystem.h"

#include <algorithm>

namespace Zyk
{

namespace
{

ObjectConverter* theConverter = nullptr;

// The description every import filter list shares.
class EmptyDescription final : public Unknown
{
};

} // namespace

ZYK_DEFINE_CLASS_FULL(ObjectConverter, Object, nullptr, nullptr, true)

ObjectConverter& ObjectConverter::instance()
{
    if (!theConverter)
    {
        theConverter = new ObjectConverter;
        Kernel::instance().addObject(theConverter);
    }
    return *theConverter;
}

ObjectConverter::~ObjectConverter()
{
    // The constructor is public, so another converter may exist; its end must not clear the shared
    // pointer.
    if (theConverter == this)
        theConverter = nullptr;
}

tresult ObjectConverter::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IObjectConverter, iid, object)
    if (iid == IObjectConverter::iid2)
        return queryInterface(IObjectConverter::iid, object);
    ZYK_QUERY_INTERFACE(IExportFilter, iid, object)
    ZYK_QUERY_INTERFACE(IImportFilter, iid, object)
    return Object::queryInterface(iid, object);
}

namespace
{

template <class I>
bool addFilter(std::vector<SharedPtr<I>>& list, I* filter)
{
    if (!filter)
        return false;
    // Duplicates are kept: a filter added twice is asked twice and needs two removals.
    list.push_back(SharedPtr<I>(filter));
    return true;
}

template <class I>
bool removeFilter(std::vector<SharedPtr<I>>& list, I* filter)
{
    auto found =
        std::find_if(list.begin(), list.end(), [&](const SharedPtr<I>& f) { return f.get() == filter; });
    if (found == list.end())
        return false;
    list.erase(found);
    return true;
}

// The object itself, when it answers the interface or is of the class (a new reference).
IUnknown* asItself(IUnknown* object, const UID& target)
{
    void* answered = nullptr;
    if (object->queryInterface(target, &answered) == kResultOk && answered)
        return static_cast<IUnknown*>(answered);
    // Reached when the object does not answer target as an interface. One class ID is compared,
    // with no walk up the parent classes, so a base class's ID is not matched here.
    Object* framework = Object::castFrom(object);
    if (framework && framework->getMetaClass().getClassID() == target)
    {
        IUnknown* self = static_cast<IObject*>(framework);
        // queryInterface above already counted a reference; this retain makes both answers the
        // caller's to release.
        self->retain();
        return self;
    }
    return nullptr;
}

} // namespace

bool ObjectConverter::addConvertFilter(IConvertFilter* filter)
{
    return addFilter(convertFilters, filter);
}

bool ObjectConverter::removeConvertFilter(IConvertFilter* filter)
{
    return removeFilter(convertFilters, filter);
}

bool ObjectConverter::addExportFilter(IExportFilter* filter)
{
    return addFilter(exportFilters, filter);
}

bool ObjectConverter::removeExportFilter(IExportFilter* filter)
{
    return removeFilter(exportFilters, filter);
}

bool ObjectConverter::addImportFilter(IImportFilter* filter)
{
    return addFilter(importFilters, filter);
}

bool ObjectConverter::removeImportFilter(IImportFilter* filter)
{
    return removeFilter(importFilters, filter);
}

bool ObjectConverter::canConvert(IUnknown* object, const UID& target)
{
    if (!object || target.isNull())
        return false;
    // adopt takes over the reference asItself returned and drops it again, as only the yes or no
    // matters here.
    if (auto itself = SharedPtr<IUnknown>::adopt(asItself(object, target)))
        return true;
    const auto filters = convertFilters; // a filter may change the list
    return std::any_of(filters.begin(), filters.end(),
                       [&](const SharedPtr<IConvertFilter>& f) { return f->canConvert(object, target); });
}

IUnknown* ObjectConverter::convert(IUnknown* object, const UID& target)
{
    if (!object || target.isNull())
        return nullptr;
    if (IUnknown* itself = asItself(object, target))
        return itself;
    // The copy also holds references, so a filter that removes itself while converting lives until
    // the loop ends.
    const auto filters = convertFilters;
    // A filter that accepts but then returns null does not end the search, so canConvert can be
    // true where convert gives null.
    for (const SharedPtr<IConvertFilter>& filter : filters)
        if (filter->canConvert(object, target))
            if (IUnknown* converted = filter->convert(object, target))
                return converted;
    return nullptr;
}

bool ObjectConverter::canExport(IUnknown* object, IUnknown* destination, int32 argument)
{
    const auto filters = exportFilters;
    return std::any_of(filters.begin(), filters.end(),
                       [&](const SharedPtr<IExportFilter>& f)
                       { return f->canExport(object, destination, argument); });
}

tresult ObjectConverter::exportObject(IUnknown* object, IUnknown* destination, int32 argument)
{
    const auto filters = exportFilters;
    // With A, B and C all accepting and B failing, C does not run and what A wrote is not undone
    // here. When none accepts the answer is still kResultOk; canExport tells the two cases apart.
    for (const SharedPtr<IExportFilter>& filter : filters)
        if (filter->canExport(object, destination, argument))
            if (const tresult result = filter->exportObject(object, destination, argument);
                result != kResultOk)
                return result;
    return kResultOk;
}

IUnknown* ObjectConverter::getDescription()
{
    static EmptyDescription* description = new EmptyDescription; // shared, never released
    return description;
}

bool ObjectConverter::collect(IUnknownList& result, IUnknown* data, int32 argument)
{
    // A file-producing item (a preset promise, a recording) is what an import wants already.
    if (UnknownPtr<IExportItem> item(data); item)
        return result.add(data, true);
    const auto filters = importFilters;
    bool found = false;
    // The call stands left of || so that it runs even when found is already true; the other way
    // round, later filters would be skipped.
    for (const SharedPtr<IImportFilter>& filter : filters)
        found = filter->collect(result, data, argument) || found;
    return found;
}

tresult StreamExportFilter::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IExportFilter, iid, object)
    return Unknown::queryInterface(iid, object);
}

tresult StreamExportFilter::exportToUrl(const IUrl& url, int32 argument)
{
    // An exported file replaces one of the same name only once it is whole.
    SafeFileWriter file{NativeUrl(url)};
    IStream* stream = file.getStream();
    if (!stream)
        return kResultFailed;
    const tresult result = exportToStream(*stream, argument);
    if (result != kResultOk)
        return result;
    // Success needs both steps: commit can still fail after the stream was written without error.
    return file.commit() ? kResultOk : kResultFailed;
}

} // namespace Zyk
