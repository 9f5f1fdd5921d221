/*
 * Implements a tree node that holds parameters and hands idle ticks, resets, loading and saving on
 * to its children. A node keeps a list of the children that need idle ticks; inserting such a
 * child or requesting idle work carries the listing up towards the root, and a tick then follows
 * the lists down. Reset, load and save ask an optional filter about the node first and then about
 * its storable parameters. Display names are collected as parameters are added and become
 * attributes when they are first asked for.
 */
#include "componenttree/model/consolocomponent.h"

#include "componenttree/model/consolocomponentbuilder.h"
#include "componenttree/model/modeltext.h"
#include "componenttree/model/storagefilter.h"
#include "framework/components/paramcontainer.h"
#include "framework/core/archives/storage.h"
#include "framework/core/objects/debug.h"
#include "platform/zyktext/variant.h"

#include <algorithm>
#include <string>

namespace Vantorin::QX
{

using namespace Zyk;

ZYK_DEFINE_CLASS(ConsoloComponent, Component)

namespace
{

constexpr const char* kPathSeparator = "/";

bool isAsciiText(const String& text)
{
    const uchar16* chars = text.getChars();
    for (int32 i = 0, count = text.length(); i < count; ++i)
        if (chars[i] >= 0x80)
            return false;
    return true;
}

MutableCString asciiOf(const String& text)
{
    return MutableCString(text, kEncodingASCII);
}

// Null for a child of another class, so callers walking the children can pass over it.
ConsoloComponent* consoloChildAt(const ConsoloComponent& node, int32 index)
{
    ObjectNode* child = node.getChild(index);
    return child && child->isKindOf(ConsoloComponent::kClass) ? static_cast<ConsoloComponent*>(child)
                                                              : nullptr;
}

} // namespace

ConsoloComponent::ConsoloComponent(const String& name, const String& title)
    : Component(name, title), displayNames(makeShared<Attributes>())
{
}

// Asking the other node for its display names first turns its pending ones into attributes, so the
// copy gets the full set in an object of its own and starts with none pending.
ConsoloComponent::ConsoloComponent(const ConsoloComponent& other)
    : Component(other), idleWork(other.idleWork), group(other.group),
      displayNames(makeShared<Attributes>(other.getParamDisplayNames()))
{
    // The copied children were added while only the node part existed.
    relistIdleChildren();
}

bool ConsoloComponent::insertChild(int32 index, ObjectNode* child)
{
    if (!Component::insertChild(index, child))
        return false;
    // Comes after the base class has inserted the child, because listing it looks at its position
    // among the children.
    if (child->isKindOf(ConsoloComponent::kClass) && static_cast<ConsoloComponent*>(child)->needsIdle())
        noteIdleChild(*static_cast<ConsoloComponent*>(child));
    return true;
}

bool ConsoloComponent::removeChild(ObjectNode* child)
{
    if (!Component::removeChild(child))
        return false;
    // Compares addresses only, so the child is not touched after its removal. This node may stay
    // listed in its parent; the parent's onIdle drops it after a tick if it no longer needs one.
    if (auto listed = std::find(idleChildren.begin(), idleChildren.end(), child);
        listed != idleChildren.end())
        idleChildren.erase(listed);
    return true;
}

void ConsoloComponent::removeAll()
{
    Component::removeAll();
    idleChildren.clear();
}

void ConsoloComponent::noteIdleChild(ConsoloComponent& child)
{
    ConsoloComponent* below = &child;
    for (ConsoloComponent* node = this;;)
    {
        // Asked before the child is listed, to learn the state before this call: a node that
        // already needed idle is taken to be in its parent's list, and the climb ends there. For
        // root > A > B with nothing listed yet, B's request puts B into A's list and then A into
        // root's.
        const bool listedAbove = node->needsIdle();
        node->listIdleChild(*below);
        ObjectNode* parent = node->getParent();
        if (listedAbove || !parent || !parent->isKindOf(ConsoloComponent::kClass))
            return;
        below = node;
        node = static_cast<ConsoloComponent*>(parent);
    }
}

void ConsoloComponent::listIdleChild(ConsoloComponent& child)
{
    // A second entry would tick the child twice in one round.
    if (std::find(idleChildren.begin(), idleChildren.end(), &child) != idleChildren.end())
        return;
    // Trees are built by appending; a child put in between is placed by walking the children.
    if (countChildren() > 0 && getChild(countChildren() - 1) == &child)
        idleChildren.push_back(&child);
    else
        relistIdleChildren();
}

// Rebuilds the list by walking the children, which gives the idle ticks the order of the children.
void ConsoloComponent::relistIdleChildren()
{
    idleChildren.clear();
    for (int32 i = 0; i < countChildren(); ++i)
        if (ConsoloComponent* child = consoloChildAt(*this, i); child && child->needsIdle())
            idleChildren.push_back(child);
}

ConsoloComponent::~ConsoloComponent() = default;

// Const for callers, but it moves the pending names into the attributes, so the first call after
// adding parameters changes the object.
const Attributes& ConsoloComponent::getParamDisplayNames() const
{
    for (const auto& [name, displayName] : pendingDisplayNames)
        displayNames->setAttribute(name.c_str(), Variant(fromUtf8(displayName)), 0);
    pendingDisplayNames.clear();
    pendingDisplayNames.shrink_to_fit();
    return *displayNames;
}

// Builds the path from this node upwards, putting names in front, and stops at the first node
// without a name. Below an unnamed root, "Mixer" > "Eq" gives "Eq", then "Mixer/Eq".
bool ConsoloComponent::getPath(String& path) const
{
    path.empty();
    for (const ObjectNode* node = this; node; node = node->getParent())
    {
        const String& name = node->getName();
        if (name.isEmpty())
            break;
        if (!path.isEmpty())
            path.insert(0, String(kPathSeparator));
        path.insert(0, name);
    }
    return true;
}

void ConsoloComponent::getParameterPath(String& path, IParameter* parameter) const
{
    getPath(path);
    if (!parameter)
        return;
    if (!path.isEmpty())
        path.append(kPathSeparator);
    path.append(parameter->getName().str());
}

IParameter* ConsoloComponent::findParameterByPath(const String& path)
{
    // Checked before the conversion to ASCII below, which cannot carry other characters.
    if (!isAsciiText(path))
        return nullptr;
    // Splits at the last separator: "Eq/Low/Gain" asks the child at "Eq/Low" for "Gain". A path
    // without a separator names a parameter of this node.
    const int32 slash = path.lastIndex(String(kPathSeparator));
    if (slash < 0)
        return getParams().lookup(asciiOf(path));
    ObjectNode* node = lookupChild(path.subString(0, slash));
    if (!node || !node->isKindOf(ConsoloComponent::kClass))
        return nullptr;
    return static_cast<ConsoloComponent*>(node)->findParameter(asciiOf(path.subString(slash + 1)));
}

void ConsoloComponent::resetToDefaults(int32 updateMode, bool recursive, IStorageFilter* filter)
{
    // A refused node returns at once, so its children are not reset either, even when recursive is
    // set.
    if (!acceptsNode(filter, &IStorageFilter::acceptReset))
        return;
    for (int32 i = 0; i < getParams().count(); ++i)
    {
        IParameter* parameter = getParams().at(i);
        if (!parameter->getState(kStorable))
            continue;
        if (filter && !filter->acceptReset(StorageFilter::kParameterKind, parameter->getName(), parameter))
            continue;
        Variant value;
        parameter->getDefault(value);
        parameter->setValue(value, updateMode != 0);
    }
    if (!recursive)
        return;
    for (int32 i = 0; i < countChildren(); ++i)
        if (ConsoloComponent* child = consoloChildAt(*this, i))
            child->resetToDefaults(updateMode, recursive, filter);
}

void ConsoloComponent::setClassData(const Attributes&) {}

void ConsoloComponent::requestIdle()
{
    // A repeated request changes nothing, as the first one has set the flag and told the parent.
    if (idleWork)
        return;
    // Set before the parent is told, since the parent may rebuild its list by asking its children
    // whether they need idle. Without a parent the flag alone remains, and insertChild lists the
    // node later.
    idleWork = true;
    if (ObjectNode* parent = getParent(); parent && parent->isKindOf(ConsoloComponent::kClass))
        static_cast<ConsoloComponent*>(parent)->noteIdleChild(*this);
}

void ConsoloComponent::onIdle()
{
    // By index: a child's tick may add or remove children of this node.
    for (size_t i = 0; i < idleChildren.size();)
    {
        ConsoloComponent* child = idleChildren[i];
        child->onIdle();
        // The tick may have shortened or rebuilt the list, so the slot is checked before the child
        // is used again: a child that was removed may no longer exist. After an erase the index
        // stays, because the next child has moved into this slot.
        if (i < idleChildren.size() && idleChildren[i] == child && !child->needsIdle())
            idleChildren.erase(idleChildren.begin() + std::ptrdiff_t(i));
        else
            ++i;
    }
}

bool ConsoloComponent::addParameter(const ParamDefinition& definition, const ComponentModel& model)
{
    // Measure the path before anything is made: a parameter that cannot be addressed is left
    // out whole rather than cut to a path that names another one.
    int32 pathChars = int32(definition.getId().size());
    bool ascii = isAscii(definition.getId());
    for (const ObjectNode* node = this; node && !node->getName().isEmpty(); node = node->getParent())
    {
        // One extra for the separator behind the node's name: "Gain" below "Eq" counts 4 + 2 + 1 =
        // 7, the length of "Eq/Gain". The loop ends at an unnamed node, as getPath does.
        pathChars += node->getName().length() + 1;
        ascii = ascii && isAsciiText(node->getName());
    }
    if (!ascii || pathChars > kMaxParameterPathChars)
    {
        String path;
        getPath(path);
        std::string text = path.toUtf8();
        if (!text.empty())
            text += kPathSeparator;
        text += definition.getId();
        debugWarning("QX Parameter path not addressable: %s\n", text.c_str());
        return false;
    }
    SharedPtr<IParameter> parameter =
        SharedPtr<IParameter>::adopt(ConsoloComponentBuilder::createParameter(definition, model));
    if (!parameter)
        return false;
    IParameter* added = getParams().add(parameter, definition.getTag());
    // The name is taken from the parameter that add returned, so a parameter that was not added
    // leaves no display name behind.
    if (added && !definition.getName().empty())
        pendingDisplayNames.emplace_back(added->getName().str(), definition.getName());
    return added != nullptr;
}

// Null when the storage carries no filter, which callers treat as accepting everything.
// queryInterface hands out a reference, and adopt takes it over so that it is released with the
// pointer.
SharedPtr<IStorageFilter> ConsoloComponent::filterOf(const Storage& storage)
{
    Object* object = storage.getContextObject(StorageFilter::kContextKey);
    void* filter = nullptr;
    if (!object || object->queryInterface(IStorageFilter::iid, &filter) != kResultOk)
        return nullptr;
    return SharedPtr<IStorageFilter>::adopt(static_cast<IStorageFilter*>(filter));
}

// The accept argument picks the question, so reset, load and save share this one check of the
// node.
bool ConsoloComponent::acceptsNode(IStorageFilter* filter,
                                   bool (IStorageFilter::*accept)(const CString&, const CString&,
                                                                  IUnknown*)) const
{
    if (!filter)
        return true;
    const MutableCString name = asciiOf(getName());
    auto* self = const_cast<ConsoloComponent*>(this);
    return (filter->*accept)(StorageFilter::kComponentKind, name, static_cast<IComponent*>(self));
}

bool ConsoloComponent::load(const Storage& storage)
{
    SharedPtr<IStorageFilter> filter = filterOf(storage);
    // A refused node is left as it is, children included, and reports success, so that a filter
    // does not make the whole load fail.
    if (!acceptsNode(filter.get(), &IStorageFilter::acceptLoad))
        return true;
    const Attributes& attributes = storage.getAttributes();
    for (int32 i = 0; i < getParams().count(); ++i)
    {
        IParameter* parameter = getParams().at(i);
        if (!parameter->getState(kStorable))
            continue;
        if (filter && !filter->acceptLoad(StorageFilter::kParameterKind, parameter->getName(), parameter))
            continue;
        // A parameter that cannot be loaded from the attributes goes back to its default;
        // otherwise it would keep its value from before the load.
        if (!ParamContainer::loadParam(attributes, *parameter, true))
        {
            Variant value;
            parameter->getDefault(value);
            parameter->setValue(value, true);
        }
    }
    return loadChildren(storage, true, false);
}

bool ConsoloComponent::save(const Storage& storage) const
{
    SharedPtr<IStorageFilter> filter = filterOf(storage);
    // A refused node writes neither its parameters nor its children, and still counts as saved.
    if (!acceptsNode(filter.get(), &IStorageFilter::acceptSave))
        return true;
    Attributes& attributes = storage.getAttributes();
    for (int32 i = 0; i < getParams().count(); ++i)
    {
        IParameter* parameter = getParams().at(i);
        if (!parameter->getState(kStorable))
            continue;
        if (filter && !filter->acceptSave(StorageFilter::kParameterKind, parameter->getName(), parameter))
            continue;
        ParamContainer::saveParam(attributes, *parameter);
    }
    return saveChildren(storage, false);
}

} // namespace Vantorin::QX
