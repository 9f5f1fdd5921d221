/*
 * Builds a tree in which each node owns an array of children and each child points back at its
 * parent without a reference. Every insertion passes through insertChild, which checks the child,
 * stores it, sets the parent link and keeps the name index in step. Lookups by path go one name at
 * a time through findChild, which scans a few children directly and turns to the index for many.
 * Changes that shift positions or alter a name drop the index, since it maps names to positions.
 */
#include "framework/core/containers/objectnode.h"

#include "framework/core/containers/iterator.h"
#include "framework/core/containers/objectarray.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/variant.h"

#include <string_view>

namespace Zyk
{

ZYK_DEFINE_CLASS(ObjectNode, Object)

namespace
{

const MethodDefinition kObjectNodeMethods[] = {{"find", "path", "Object"}, {nullptr, nullptr, nullptr}};

constexpr int32 kChildrenGrowStep = 10;

// A name's UTF-16 units as bytes: equal bytes are equal names, which is all the index compares.
std::string_view bytesOf(const String& name)
{
    // The view borrows the name's own buffer, so it holds only while that string lives unchanged.
    // A name of three units gives six bytes.
    return {reinterpret_cast<const char*>(name.getChars()), size_t(name.length()) * sizeof(uchar16)};
}

ObjectNode* nodeAt(const ObjectArray* children, int32 index)
{
    // Only ObjectNodes ever enter a child array.
    return children ? static_cast<ObjectNode*>(children->at(index)) : nullptr;
}

} // namespace

ZYK_DEFINE_CLASS_METHODS(ObjectNode, kObjectNodeMethods)

ObjectNode::ObjectNode(const String& name) : name(name) {}

ObjectNode::ObjectNode(const ObjectNode& other) : Object(other), IObjectNode(other), name(other.name)
{
    for (int32 i = 0, n = other.countChildren(); i < n; ++i)
    {
        // Each clone starts without a parent, as canAdopt demands. A clone that is null, of
        // another kind or refused is dropped here, and the pointer releases it.
        auto copy = SharedPtr<Object>::adopt(other.getChild(i)->clone());
        if (copy && copy->isKindOf(ObjectNode::kClass) && addChild(static_cast<ObjectNode*>(copy.get())))
            copy.detach(); // the node took it over
    }
}

ObjectNode::~ObjectNode()
{
    // Has to run while the array still holds the children; after the reset some of them may be
    // gone.
    detachChildren();
    children.reset();
}

void ObjectNode::detachChildren()
{
    for (int32 i = 0, n = countChildren(); i < n; ++i)
        nodeAt(children.get(), i)->parent = nullptr;
}

Iterator* ObjectNode::newIterator() const
{
    if (children)
        return children->newIterator();
    // The iterator holds the empty array; it goes with the iterator.
    SharedPtr<ObjectArray> none = SharedPtr<ObjectArray>::adopt(new ObjectArray);
    return none->newIterator();
}

bool ObjectNode::canAdopt(const ObjectNode* child) const
{
    if (!child || child->parent)
        return false;
    // A child without a parent can still be the top of this very tree. If A holds B, then B
    // adopting A is refused here, because the walk from B reaches A.
    for (const ObjectNode* node = this; node; node = node->parent)
        if (node == child)
            return false;
    return true;
}

bool ObjectNode::addChild(ObjectNode* child)
{
    // Goes through the virtual insertChild, so a subclass that overrides it sees appended children
    // too.
    return insertChild(countChildren(), child);
}

bool ObjectNode::insertChild(int32 index, ObjectNode* child)
{
    if (!canAdopt(child) || index < 0 || index > countChildren())
        return false;
    if (!children)
    {
        children = SharedPtr<ObjectArray>::adopt(new ObjectArray(0, kChildrenGrowStep));
        children->setOwnsObjects(true);
    }
    // Read before the insertion, which raises the count.
    const bool appending = index == countChildren();
    if (!children->insertAt(index, child))
        return false;
    // Set only after the array took the child, so a refused child stays parentless and remains the
    // caller's.
    child->parent = this;
    // Appending leaves the earlier positions as they are, so the index can simply take one more
    // name. Inserting at 2 among five children moves 2..4 to 3..5, and the stored positions no
    // longer fit.
    if (appending)
        childIndex.appended(bytesOf(child->name), size_t(index),
                            [this](size_t i) { return bytesOf(nodeAt(children.get(), int32(i))->name); });
    else
        childIndex.clear();
    return true;
}

bool ObjectNode::removeChild(ObjectNode* child)
{
    if (!child || child->parent != this || !children || !children->remove(child))
        return false;
    child->parent = nullptr;
    // The children after the removed one have moved down by one position.
    childIndex.clear();
    return true;
}

void ObjectNode::removeAll()
{
    // A child that someone else still holds must not keep pointing at this node.
    detachChildren();
    childIndex.clear();
    if (children)
        children->removeAll();
}

void ObjectNode::setName(const String& newName)
{
    name = newName;
    if (parent)
        parent->childIndex.clear();
}

ObjectNode* ObjectNode::findChildOfClass(const MetaClass& metaClass) const
{
    // Looks at direct children only, not at their descendants.
    for (int32 i = 0, n = countChildren(); i < n; ++i)
        if (ObjectNode* child = nodeAt(children.get(), i); child->isKindOf(metaClass))
            return child;
    return nullptr;
}

tresult ObjectNode::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IObjectNode, iid, object)
    return Object::queryInterface(iid, object);
}

bool ObjectNode::invokeMethod(Variant& result, IMessage& call)
{
    if (call.getID() == "find")
    {
        String path;
        call.getArg(0).toString(path);
        ObjectNode* found = lookupChild(path);
        // A path that finds nothing still counts as a handled call: the result is a null object
        // and the return value is true.
        result.setObject(found ? static_cast<IObject*>(found) : nullptr);
        return true;
    }
    return Object::invokeMethod(result, call);
}

const UID& ObjectNode::getUID() const
{
    // Made on demand, which is why the member is mutable. A copied node starts with a null UID and
    // so gets one of its own.
    if (uid.isNull())
        uid.generate();
    return uid;
}

const UID& ObjectNode::getClassID() const
{
    return getMetaClass().getClassID();
}

ObjectNode* ObjectNode::getRoot() const
{
    const ObjectNode* node = this;
    while (node->parent)
        node = node->parent;
    return const_cast<ObjectNode*>(node);
}

int32 ObjectNode::countChildren() const
{
    return children ? children->count() : 0;
}

ObjectNode* ObjectNode::getChild(int32 index) const
{
    return nodeAt(children.get(), index);
}

ObjectNode* ObjectNode::findChild(const String& childName) const
{
    const int32 count = countChildren();
    if (NameIndex::usesIndex(size_t(count)))
    {
        const int32 position =
            childIndex.find(bytesOf(childName), size_t(count),
                            [this](size_t i) { return bytesOf(nodeAt(children.get(), int32(i))->name); });
        return position >= 0 ? nodeAt(children.get(), position) : nullptr;
    }
    // Names need not be unique among siblings; the first match in child order is returned.
    for (int32 i = 0, n = countChildren(); i < n; ++i)
        if (ObjectNode* child = nodeAt(children.get(), i); child->name == childName)
            return child;
    return nullptr;
}

bool ObjectNode::getPath(String& path) const
{
    static const String separator = String::constant("/");
    path.empty();
    // Builds the path backwards by inserting at the front: for "gain" inside "mixer" it goes
    // "gain", "/gain", "mixer/gain". If the parent has no name, the walk stops with "/gain" in
    // path.
    for (const ObjectNode* node = this; node; node = node->parent)
    {
        if (!path.isEmpty())
            path.insert(0, separator);
        if (node->name.isEmpty())
            return false;
        path.insert(0, node->name);
    }
    return true;
}

ObjectNode* ObjectNode::lookupChild(const String& path) const
{
    static const String separator = String::constant("/");
    static const String parentStep = String::constant("..");
    if (path.isEmpty())
        return nullptr;
    SharedPtr<IStringTokenizer> tokens = path.tokenize(separator);
    if (!tokens)
        return nullptr;
    // The first step is already a child or the parent of this node, whereas a path from getPath
    // starts with the top node's own name. "../gain" goes to the parent and then to its child
    // "gain"; ".." at the top gives null and ends the loop.
    const ObjectNode* node = this;
    while (node && !tokens->done())
    {
        uchar16 delimiter = 0;
        SharedPtr<IString> token = SharedPtr<IString>::adopt(tokens->nextToken(delimiter));
        if (!token)
            break;
        String step(token.get());
        node = step == parentStep ? node->parent : node->findChild(step);
    }
    return const_cast<ObjectNode*>(node);
}

} // namespace Zyk
