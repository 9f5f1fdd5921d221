/*
 * Implements what the containers share on top of the concrete class's add, at, count, findEqual
 * and newIterator. Copying walks the source with an iterator and offers each element to add,
 * holding a reference of its own, if the mode calls for one, only until add accepts it. The
 * ownership flag decides later whether dispose releases an element. Loading and saving pass the
 * container itself to the attribute queue, and script calls are matched by name, with unknown
 * names handed to Object.
 */
#include "framework/core/containers/container.h"

#include "framework/core/archives/attributes.h"
#include "platform/zyktext/cstring.h"
#include "framework/core/containers/iterator.h"
#include "framework/core/archives/storage.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/variant.h"
#include "platform/base/sharedptr.h"

namespace Zyk
{

ZYK_DEFINE_CLASS_ABSTRACT_HIDDEN(Container, Object)

namespace
{

const PropertyDefinition kContainerProperties[] = {{"count", VariantData::kInt, nullptr},
                                                   {nullptr, 0, nullptr}};
const MethodDefinition kContainerMethods[] = {{"at", "index", "Object"},
                                              {"findEqual", "object_or_string", "Object"},
                                              {"newIterator", nullptr, "Iterator"},
                                              {nullptr, nullptr, nullptr}};

} // namespace

ZYK_DEFINE_CLASS_PROPERTIES(Container, kContainerProperties)
ZYK_DEFINE_CLASS_METHODS(Container, kContainerMethods)

void Container::setOwnsObjects(bool state)
{
    // Only the flag changes, no reference count does, so dispose applies the new setting to
    // elements already held as well.
    if (state)
        flags |= kOwnsObjects;
    else
        flags &= ~kOwnsObjects;
}

void Container::addAll(const Container& other, int32 mode)
{
    // Counted first, so that adding a container to itself ends.
    SharedPtr<Iterator> it = SharedPtr<Iterator>::adopt(other.newIterator());
    for (int32 left = other.count(); left > 0; --left)
    {
        Object* object = it->next();
        if (!object)
            break;
        SharedPtr<Object> offered; // the reference offered to add: none for kAddPointer
        if (mode == kAddClone)
        {
            offered = SharedPtr<Object>::adopt(object->clone());
            if (!offered)
                continue;
            object = offered.get();
        }
        else if (mode == kAddShared)
        {
            offered = SharedPtr<Object>(object);
        }
        // A clone whose add fails is still held by offered and released at the end of this pass;
        // after a successful add, detach gives that reference up without releasing it.
        if (add(object))
            offered.detach(); // the container took it over
    }
}

void Container::copyFrom(const Container& other)
{
    addAll(other, kAddClone);
    // The clones were made for this container alone, so it owns them even when the source
    // only borrows its elements: nobody else would ever release them.
    setOwnsObjects(true);
}

void Container::dispose(Object* object) const
{
    if (object && ownsObjects())
        object->release();
}

tresult Container::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IContainer, iid, object)
    return Object::queryInterface(iid, object);
}

// Saved as "count" and the elements queued under "items"; loading ignores "count" and owns
// what it reads.
bool Container::load(const Storage& storage)
{
    storage.getAttributes().unqueueObjects("items", *this, Object::kClass);
    return true;
}

bool Container::save(const Storage& storage) const
{
    Attributes& list = storage.getAttributes();
    list.setInt("count", count());
    list.queueObjects("items", *this, IAttributes::kShare);
    return true;
}

bool Container::getProperty(Variant& value, const CString& name)
{
    if (name == "count")
    {
        value = count();
        return true;
    }
    return Object::getProperty(value, name);
}

bool Container::invokeMethod(Variant& result, IMessage& call)
{
    const CString& id = call.getID();
    if (id == "at")
    {
        // A call without arguments asks for index 0, the first element; an index out of range
        // gives a null object.
        Object* element = at(call.getArgCount() > 0 ? call.getArg(0).asInt() : 0);
        result.setObject(element ? static_cast<IObject*>(element) : nullptr);
        return true;
    }
    if (id == "findEqual")
    {
        const Variant& key = call.getArg(0);
        Object* found = nullptr;
        if (Object* object = Object::castFrom(key.getObject()))
            found = findEqual(*object);
        // Reached for a plain string, and also for an object that equals no element, which is then
        // looked up by its text.
        if (!found)
            found = findByText(key);
        // Without a match result is left as it came in; the true below means only that the call
        // was recognised.
        if (found)
            result.setObject(static_cast<IObject*>(found));
        return true;
    }
    if (id == "newIterator")
    {
        // newIterator hands over one reference, which this pointer drops on return, so the result
        // must hold its own.
        SharedPtr<Iterator> it = SharedPtr<Iterator>::adopt(newIterator());
        result.setObjectShared(static_cast<IObject*>(it.get()));
        return true;
    }
    return Object::invokeMethod(result, call);
}

Object* Container::findByText(const Variant& key) const
{
    String wanted;
    key.toString(wanted);
    // Empty text matches nothing, so elements whose own text is empty cannot be found this way.
    if (wanted.isEmpty())
        return nullptr;
    SharedPtr<Iterator> it = SharedPtr<Iterator>::adopt(newIterator());
    while (Object* object = it->next())
    {
        String text;
        if (object->toString(text, 0) && text == wanted)
            return object;
    }
    return nullptr;
}

IUnknownIterator* Container::createIterator() const
{
    return newIterator();
}

} // namespace Zyk
