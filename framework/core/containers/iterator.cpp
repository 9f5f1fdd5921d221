/*
 * Opens the concrete iterators to scripts and to callers that know only IUnknownIterator. Both
 * routes end in the virtual methods of the concrete class, so they move one shared position. A
 * script's next therefore also advances what nextUnknown returns afterwards.
 */
#include "framework/core/containers/iterator.h"

#include "platform/zyktext/cstring.h"
#include "platform/zyktext/variant.h"

namespace Zyk
{

ZYK_DEFINE_CLASS_ABSTRACT_HIDDEN(Iterator, Object)

namespace
{

const MethodDefinition kIteratorMethods[] = {{"done", nullptr, "int"},        {"first", nullptr, nullptr},
                                             {"last", nullptr, nullptr},      {"next", nullptr, "Object"},
                                             {"previous", nullptr, "Object"}, {nullptr, nullptr, nullptr}};

IObject* objectPart(Object* object)
{
    return object ? static_cast<IObject*>(object) : nullptr;
}

} // namespace

ZYK_DEFINE_CLASS_METHODS(Iterator, kIteratorMethods)

tresult Iterator::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IUnknownIterator, iid, object)
    return Object::queryInterface(iid, object);
}

bool Iterator::invokeMethod(Variant& result, IMessage& call)
{
    const CString& id = call.getID();
    // first and last move without touching result. next and previous step after reading: from the
    // start of A, B, C, next gives A and a following previous gives B.
    if (id == "done")
        result = done() ? 1 : 0;
    else if (id == "first")
        first();
    else if (id == "last")
        last();
    else if (id == "next")
        result.setObject(objectPart(next()));
    else if (id == "previous")
        result.setObject(objectPart(previous()));
    else
        return Object::invokeMethod(result, call);
    return true;
}

IUnknown* Iterator::nextUnknown()
{
    return objectPart(next());
}

} // namespace Zyk
