// ObjectNode: a named object with a parent and owned children, the base of every component
// tree. Children are found by name (case-sensitive), by class or by a "/"-separated path in
// which ".." names the parent; a node's path names it from the top of its tree.
//
// A node owns its children: adding one takes over the caller's reference, removeChild hands it
// back, and removeAll and destruction release them. The parent link is not counted. Main
// thread only.
#pragma once

#include "framework/core/containers/nameindex.h"
#include "framework/core/objects/metaclass.h"
#include "framework/core/objects/uid.h"
#include "platform/base/sharedptr.h"
#include "platform/zyktext/string.h"

namespace Zyk
{

class Iterator;
class ObjectArray;

// A node as other modules see it. No getter adds a reference.
struct IObjectNode : IUnknown
{
    virtual const String& getName() const = 0;
    // Generated on the first call, stable from then on.
    virtual const UID& getUID() const = 0;
    // The class UID of the node's run-time class.
    virtual const UID& getClassID() const = 0;
    virtual IObjectNode* getParent() const = 0;
    // The top of the tree: the node itself when it has no parent.
    virtual IObjectNode* getRoot() const = 0;
    virtual int32 countChildren() const = 0;
    // Null outside 0..count-1.
    virtual IObjectNode* getChild(int32 index) const = 0;
    virtual IObjectNode* findChild(const String& name) const = 0;
    // The system libraries' own query; every node of this system answers false.
    virtual bool isReserved() const = 0;
    // The names from the top of the tree down to this node, joined by "/". False when a node
    // on the way has no name; path then holds the part built so far.
    virtual bool getPath(String& path) const = 0;
    // Follows a "/"-separated path from this node; ".." steps to the parent. Null when a step
    // finds nothing or the path is empty.
    virtual IObjectNode* lookupChild(const String& path) const = 0;

    // {DD45C0C2-0903-4648-9AA0-CB89E5A6CD02}
    ZYK_DECLARE_IID(0xDD45C0C2, 0x0903, 0x4648, 0x9A, 0xA0, 0xCB, 0x89, 0xE5, 0xA6, 0xCD, 0x02)
};

class ObjectNode : public Object, public IObjectNode
{
    ZYK_DECLARE_CLASS(ObjectNode, Object)

    explicit ObjectNode(const String& name = String());
    // The same name, a fresh UID, no parent, and clones of the children.
    ObjectNode(const ObjectNode& other);
    ObjectNode& operator=(const ObjectNode&) = delete;
    ~ObjectNode() override;

    // A renamed child makes its parent index the names of its children afresh.
    void setName(const String& newName);

    // A new iterator (count 1) over the children; empty for a node without children.
    virtual Iterator* newIterator() const;
    // False for null, for a node that has a parent, and for this node or one of its
    // ancestors (which would close a loop).
    virtual bool addChild(ObjectNode* child);
    // The checks of addChild, and index in 0..count.
    virtual bool insertChild(int32 index, ObjectNode* child);
    // False when child is not a child of this node; the caller takes over its reference.
    virtual bool removeChild(ObjectNode* child);
    // Releases every child.
    virtual void removeAll();
    // The first child of the class or a class derived from it.
    virtual ObjectNode* findChildOfClass(const MetaClass& metaClass) const;

    // Object
    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Object)
    Object* clone() const override { return new ObjectNode(*this); }
    // "find" with a path text: the node lookupChild finds, or a null object.
    bool invokeMethod(Variant& result, IMessage& call) override;

    // IObjectNode
    const String& getName() const override { return name; }
    const UID& getUID() const override;
    const UID& getClassID() const override;
    ObjectNode* getParent() const override { return parent; }
    ObjectNode* getRoot() const override;
    int32 countChildren() const override;
    ObjectNode* getChild(int32 index) const override;
    ObjectNode* findChild(const String& childName) const override;
    bool isReserved() const override { return false; }
    bool getPath(String& path) const override;
    ObjectNode* lookupChild(const String& path) const override;

private:
    String name;
    mutable UID uid;
    ObjectNode* parent = nullptr;
    SharedPtr<ObjectArray> children; // owning; made for the first child
    // Positions of the children by name once there are many; forgotten on any change but an
    // append, and rebuilt by the next lookup.
    mutable NameIndex childIndex;

    bool canAdopt(const ObjectNode* child) const;
    void detachChildren();
};

} // namespace Zyk
