/*
 * Implements the tree node that starts, stops, saves, and routes commands to its children, and
 * that exposes its parameters to scripts. Starting runs in index order with the context stored
 * first; stopping runs backwards and releases the context last. Commands descend depth first until
 * a handler answers true. Children are stored in attribute lists keyed by their names, so
 * loadChildren and saveChildren must derive the key in the same way. At the end, a small resolver
 * part passes requests on to another component.
 */
#include "framework/components/component.h"

#include "framework/components/parameter.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/archives/storage.h"
#include "framework/core/messaging/message.h"
#include "platform/base/iparameter.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zyktext/variant.h"

#include <cstring>

namespace Zyk
{

ZYK_DEFINE_CLASS(Component, ObjectNode)

namespace
{

// The names must match those invokeMethod compares with, and the argument order must match its
// getArg indices. A row of nulls ends the table.
const MethodDefinition kComponentMethods[] = {
    {"findParameter", "name", "IParameter"},
    {"interpretCommand", "category, name, checkOnly, invoker", "bool"},
    {nullptr, nullptr, nullptr},
};

// Type codes of the scripting layer, which reads them through ITypeInfo; the table carries them
// unchanged.
constexpr int32 kReadableStringProperty = 0x301; // a string the script may read
constexpr int32 kObjectProperty = 2;             // an object

// These are the fixed names getProperty answers; it also answers the child count and lookups of
// the form children[name], which have no row here.
const PropertyDefinition kComponentProperties[] = {
    {"name", kReadableStringProperty, nullptr},
    {"title", kReadableStringProperty, nullptr},
    {"parent", kObjectProperty, nullptr},
    {nullptr, 0, nullptr},
};

constexpr char kChildrenPrefix[] = "children[";
// The size of the array includes the terminating zero: 10 - 1 = 9 characters.
constexpr int32 kChildrenPrefixLength = int32(sizeof(kChildrenPrefix) - 1);

bool beginsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

} // namespace

ZYK_DEFINE_CLASS_METHODS(Component, kComponentMethods)
ZYK_DEFINE_CLASS_PROPERTIES(Component, kComponentProperties)

Component::Component(const String& name, const String& title) : ObjectNode(name), title(title)
{
    // Parameters added to the container report to this component's paramChanged and paramEdit.
    params.setController(static_cast<IParamObserver*>(this));
}

// The interface bases hold nothing to copy and are named with empty initialisers. Context, signal
// slots and named objects start empty, so the clone has to be initialised by itself.
Component::Component(const Component& other)
    : ObjectNode(other), IComponent(), IExtensible(), IController(), IParamObserver(), IViewFactory(),
      ICommandHandler(), IContextMenuHandler(), persistent(other.persistent), title(other.title)
{
    params.setController(static_cast<IParamObserver*>(this));
    cloneParametersOf(other);
}

Component::~Component()
{
    // Members are destroyed in reverse order of declaration, which would release the context after
    // the parameters and signal slots. Resetting it here releases it while they still exist.
    context.reset();
}

void Component::cloneParametersOf(const Component& other)
{
    // Each parameter belongs to one list: sharing it would release it twice and leave it
    // reporting to the original.
    int32 count = other.params.count();
    for (int32 i = 0; i < count; ++i)
    {
        IParameter* parameter = other.params.at(i);
        Object* source = Object::castFrom(parameter);
        // Cloning needs an Object behind the interface; a parameter implemented any other way is
        // left out of the clone.
        if (!source)
            continue;
        auto copy = SharedPtr<Object>::adopt(source->clone());
        UnknownPtr<IParameter> cloned(static_cast<ISubject*>(copy.get()));
        if (!cloned)
            continue;
        // The list receives a reference of its own, since copy gives up the one from clone() at
        // the end of the iteration. The original tag is passed along so that getParameterByTag
        // finds the clone under the same number.
        params.add(SharedPtr<IParameter>(cloned.get()), parameter->getTag());
    }
}

const String& Component::getDisplayTitle() const
{
    return title.isEmpty() ? getName() : title;
}

void Component::addObject(const CString& name, IUnknown* object)
{
    // The name is copied but the object is kept as a bare pointer. Nothing checks for duplicates:
    // getObject searches from the front, so the earliest entry of a name wins.
    namedObjects.push_back({MutableCString(name.str()), object});
}

Component* Component::getComponentAt(int32 index) const
{
    // A child node that is not a Component yields null, so each loop over the children has to test
    // the result before using it.
    ObjectNode* child = getChild(index);
    return child && child->isKindOf(Component::kClass) ? static_cast<Component*>(child) : nullptr;
}

bool Component::takesChild(const Component& child, bool persistentOnly) const
{
    return !persistentOnly || child.persistent;
}

tresult Component::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IComponent, iid, object)
    ZYK_QUERY_INTERFACE(IExtensible, iid, object)
    ZYK_QUERY_INTERFACE(IController, iid, object)
    ZYK_QUERY_INTERFACE(IParamObserver, iid, object)
    ZYK_QUERY_INTERFACE(IViewFactory, iid, object)
    ZYK_QUERY_INTERFACE(ICommandHandler, iid, object)
    ZYK_QUERY_INTERFACE(IContextMenuHandler, iid, object)
    return ObjectNode::queryInterface(iid, object);
}

bool Component::load(const Storage& storage)
{
    if (params.count() > 0)
        params.load(storage);
    return true;
}

bool Component::save(const Storage& storage) const
{
    // Without parameters the storage stays untouched, which lets saveChildren recognise a child
    // with nothing to store by its empty list.
    if (params.count() > 0)
        params.save(storage);
    return true;
}

bool Component::toString(String& text, int32) const
{
    text = getDisplayTitle();
    return true;
}

tresult Component::initialize(IUnknown* newContext)
{
    // The context is stored before any child starts, so a child that looks at its parent during
    // its own start finds it set.
    context = SharedPtr<IUnknown>(newContext);
    // The count is read again after each child: a child may add siblings as it starts.
    for (int32 i = 0; i < countChildren(); ++i)
    {
        Component* child = getComponentAt(i);
        if (!child)
            continue;
        tresult result = child->initialize(newContext);
        if (result != kResultOk)
        {
            // Only the children started before the failing one are stopped, in reverse: if child 2
            // fails, 1 and then 0 are terminated. The failing child is not terminated, so it must
            // have undone its own partial start, as this method does.
            for (int32 j = i - 1; j >= 0; --j)
                if (Component* started = getComponentAt(j))
                    started->terminate();
            context.reset();
            return result;
        }
    }
    return kResultOk;
}

tresult Component::terminate()
{
    int32 count = countChildren();
    // Children stop in the reverse of their starting order, so a later child can still rely on
    // earlier siblings while it shuts down. Their results are ignored, so one failure does not
    // keep the others running.
    for (int32 i = count - 1; i >= 0; --i)
        if (Component* child = getComponentAt(i))
            child->terminate();
    context.reset();
    return kResultOk;
}

bool Component::canTerminate() const
{
    int32 count = countChildren();
    // This merely asks, without stopping anything; the first refusal anywhere below ends the
    // search.
    for (int32 i = 0; i < count; ++i)
        if (Component* child = getComponentAt(i); child && !child->canTerminate())
            return false;
    return true;
}

int32 Component::countParameters()
{
    return params.count();
}

IParameter* Component::getParameterAt(int32 index)
{
    return params.at(index);
}

IParameter* Component::findParameter(const CString& name)
{
    return params.lookup(name);
}

IUnknown* Component::getObject(const CString& name)
{
    for (const ObjectEntry& entry : namedObjects)
        if (entry.name == name)
            return entry.object;
    return nullptr;
}

IParameter* Component::getParameterByTag(int32 tag)
{
    return params.findParameterByTag(tag);
}

IView* Component::createView(const CString&, const Variant&, const Rect&)
{
    return nullptr;
}

bool Component::checkCommandCategory(const CommandMsg&)
{
    // The category is not examined here: any child might take the command, and each is asked in
    // turn by interpretCommand. Subclasses with commands of their own must override this, or a
    // node without children is passed over.
    return countChildren() > 0;
}

bool Component::interpretCommand(const CommandMsg& message)
{
    int32 count = countChildren();
    for (int32 i = 0; i < count; ++i)
    {
        Component* child = getComponentAt(i);
        // Passing the category check is no promise. If the child then answers false, the next
        // sibling gets its chance.
        if (child && child->checkCommandCategory(message) && child->interpretCommand(message))
            return true;
    }
    return false;
}

bool Component::getProperty(Variant& value, const CString& name)
{
    if (name == "name")
    {
        value = Variant::held(getName());
        return true;
    }
    if (name == "title")
    {
        // Scripts receive the display title, so a component without a title reports its name here.
        value = Variant::held(getDisplayTitle());
        return true;
    }
    if (name == "parent")
    {
        ObjectNode* parent = getParent();
        value.setObject(parent ? static_cast<IObject*>(parent) : nullptr);
        return true;
    }
    const char* text = name.str();
    if (!beginsWith(text, kChildrenPrefix))
    {
        // Names outside the children[ form end here, either as the child count or with the base
        // class.
        if (beginsWith(text, "numChildren"))
        {
            value = Variant(countChildren());
            return true;
        }
        return ObjectNode::getProperty(value, name);
    }
    // For "children[Mixer]" the text from here is "Mixer]", the bracket is found at offset 5 and
    // the key becomes "Mixer". The search stops at the first closing bracket, so a child whose
    // name contains one cannot be reached this way.
    const char* childName = text + kChildrenPrefixLength;
    const char* end = std::strchr(childName, ']');
    // A missing bracket or an empty name is malformed and answers false, unlike an unknown child,
    // which gives a null object and true.
    if (!end || end == childName)
        return false;
    String key;
    key.appendCString(kEncodingUTF8, childName, int32(end - childName));
    ObjectNode* child = findChild(key);
    value.setObject(child ? static_cast<IObject*>(child) : nullptr);
    return true;
}

bool Component::invokeMethod(Variant& result, IMessage& call)
{
    if (isMessage(call, "findParameter"))
    {
        MutableCString name(call.getArg(0).asString(), kEncodingASCII);
        IParameter* parameter = findParameter(name);
        // The call counts as handled even when no parameter has the name; the script then receives
        // a null object.
        result.setObjectShared(parameter);
        return true;
    }
    if (isMessage(call, "interpretCommand"))
    {
        int32 count = call.getArgCount();
        MutableCString category(call.getArg(0).asString(), kEncodingASCII);
        MutableCString command(call.getArg(1).asString(), kEncodingASCII);
        CommandMsg message;
        message.category = category;
        message.name = command;
        // The third and fourth arguments are optional. Without them the command is executed, not
        // just checked, and carries no invoker.
        if (count >= 3 && Parameter::isTruthy(call.getArg(2)))
            message.flags |= CommandMsg::kCheckOnly;
        if (count >= 4 && call.getArg(3).getType() == VariantData::kObject)
            message.invoker = call.getArg(3).getObject();
        // True below means that the script method exists; whether the command was handled is in
        // the result, as 1 or 0.
        result = Variant(interpretCommand(message) ? 1 : 0);
        return true;
    }
    return ObjectNode::invokeMethod(result, call);
}

bool Component::loadChildren(const Storage& storage, bool loadAbsent, bool persistentOnly)
{
    int32 count = countChildren();
    for (int32 i = 0; i < count; ++i)
    {
        Component* child = getComponentAt(i);
        if (!child || !takesChild(*child, persistentOnly))
            continue;
        // The key must be built exactly as in saveChildren, or the saved entry is not found.
        MutableCString id(child->getName(), kEncodingASCII);
        Attributes& attributes = storage.getAttributes();
        if (!attributes.contains(id))
        {
            // A child that had nothing to save has no entry either. With loadAbsent it still gets
            // a load call, on an empty list that lives only for that call; otherwise it is
            // skipped.
            if (loadAbsent)
            {
                Attributes empty;
                child->load(Storage(empty, storage));
            }
            continue;
        }
        // An entry of another kind is no state of the child's: it keeps what it has.
        Object* entry = attributes.getObject(id);
        if (auto* list = entry ? unknown_cast<Attributes>(static_cast<ISubject*>(entry)) : nullptr)
            child->load(Storage(*list, storage));
    }
    return true;
}

bool Component::saveChildren(const Storage& storage, bool persistentOnly) const
{
    int32 count = countChildren();
    for (int32 i = 0; i < count; ++i)
    {
        Component* child = getComponentAt(i);
        if (!child || !takesChild(*child, persistentOnly))
            continue;
        auto list = SharedPtr<Attributes>::adopt(new Attributes);
        // An entry is made only if the child succeeds and wrote something, so a failed save leaves
        // no partial list behind under the child's name.
        if (child->save(Storage(*list, storage)) && !list->isEmpty())
        {
            MutableCString id(child->getName(), kEncodingASCII);
            storage.getAttributes().setObject(id, list.get(), IAttributes::kShare);
        }
    }
    return true;
}

} // namespace Zyk

namespace Zyk
{

IUnknown* ForwardingResolver::resolve(IParameter* parameter)
{
    // The owner shares its interfaces with this part, so asking the owner for its resolver would
    // lead back here and recurse without end.
    if (!target || target == &owner)
        return nullptr;
    // Component reaches IUnknown through several interfaces; the cast picks one of them for the
    // query.
    UnknownPtr<IResolver> resolver(static_cast<IComponent*>(target));
    return resolver ? resolver->resolve(parameter) : nullptr;
}

} // namespace Zyk
