// ConsoloComponent: the node of every parameter tree that the component model builds and that
// the device protocol mirrors. It adds to Component the path that addresses a node and each of
// its parameters (names joined by "/", an unnamed root taking no part), lookup of a parameter
// below the node by such a path, storing, restoring and resetting of storable parameters under
// an optional storage filter, the idle tick that travels down the tree, and the hooks through
// which the builder hands a node its class data and parameters.
//
// Parameters are addressed by ASCII paths of at most kMaxParameterPathChars characters on the
// wire. A parameter whose path would be longer or hold other characters could not be addressed
// (a cut path would name another parameter), so addParameter leaves it out with a warning that
// names its full path.
//
// The tree owns its nodes (Component); a node owns its parameters and its display names. Main
// thread only.
#pragma once

#include "framework/components/component.h"
#include "framework/core/archives/attributes.h"

#include <string>
#include <utility>
#include <vector>

namespace Vantorin::QX
{

class ComponentModel;
class ParamDefinition;
struct IStorageFilter;

class ConsoloComponent : public Zyk::Component
{
    ZYK_DECLARE_CLASS(ConsoloComponent, Zyk::Component)

    // Parameter states of the component tree (beside the framework's own).
    enum ParamState : Zyk::uint32
    {
        kBipolar = 0x8,
        kStorable = 0x40,
        kLinkable = 0x80,
        kRemote = 0x100,
        kMutable = 0x200,
        kReadOnly = 0x400,
        kEditing = 0x800,
    };

    // The longest parameter path ("line/ch1/volume") that the protocol carries.
    static constexpr Zyk::int32 kMaxParameterPathChars = 127;

    explicit ConsoloComponent(const Zyk::String& name = Zyk::String(),
                              const Zyk::String& title = Zyk::String());
    // The Component part, the group and the display names.
    ConsoloComponent(const ConsoloComponent& other);
    ~ConsoloComponent() override;

    Object* clone() const override { return new ConsoloComponent(*this); }

    const Zyk::String& getGroup() const { return group; }
    void setGroup(const Zyk::String& newGroup) { group = newGroup; }
    // Parameter name to display name, for the parameters whose definitions give one.
    const Zyk::Attributes& getParamDisplayNames() const;

    // The names from the nearest unnamed node (or the root) down to this one, joined by "/":
    // an unnamed root takes no part in the paths below it. True.
    bool getPath(Zyk::String& path) const override;
    // The node's path, "/" and the parameter's name; the bare name below an unnamed root.
    void getParameterPath(Zyk::String& path, Zyk::IParameter* parameter) const;
    // A parameter of this node (a path without "/") or of the node the part before the last
    // "/" names; null when there is none.
    Zyk::IParameter* findParameterByPath(const Zyk::String& path);

    // Sets the storable parameters (accepted by the filter, which may be null) to their
    // defaults, update passed on; with recursive, the same below.
    void resetToDefaults(Zyk::int32 updateMode, bool recursive, IStorageFilter* filter);

    // The node's class data, read from the model's JSON block; the base keeps nothing.
    virtual void setClassData(const Zyk::Attributes& classData);
    // The idle tick: passed, in child order, to every child that is a ConsoloComponent and
    // does idle work or has a descendant that does; subtrees without any are skipped, since a
    // mixer's tree has thousands of nodes and a tick every few milliseconds. A child that no
    // longer needs the tick after its own leaves the list here.
    virtual void onIdle();
    // Creates the parameter of the definition and appends it with the definition's tag; false
    // when none could be made or its path cannot be addressed (told as a warning).
    virtual bool addParameter(const ParamDefinition& definition, const ComponentModel& model);

    // Storable parameters and children, under the filter the archive's context holds under
    // "filter". A refused node is left as it is, and the result is still true.
    bool load(const Zyk::Storage& storage) override;
    bool save(const Zyk::Storage& storage) const override;

    // The filter of a storage; null when it has none.
    static Zyk::SharedPtr<IStorageFilter> filterOf(const Zyk::Storage& storage);

    // Note a child of any subtree that needs the tick on this node and its ancestors, and keep
    // the list of the children that the tick visits.
    bool insertChild(Zyk::int32 index, Zyk::ObjectNode* child) override;
    bool removeChild(Zyk::ObjectNode* child) override;
    void removeAll() override;

    // Whether the tick must come down to this node: it does idle work, or a node below.
    bool needsIdle() const { return idleWork || !idleChildren.empty(); }

protected:
    // A class whose onIdle does work of its own says so in its constructors, so that the tick
    // reaches its nodes (a copy keeps the mark).
    void setIdleWork() { requestIdle(); }
    // A class whose idle work comes and goes (a change to pass on once) asks for the tick while
    // it has some and gives it up after: of a panel's thousands of nodes only those with work
    // are visited. A node that gives it up leaves its parent's list at the parent's next tick,
    // and so, once nothing below needs it, does each node above.
    void requestIdle();
    void releaseIdle() { idleWork = false; }

private:
    bool idleWork = false;
    // The children that need the tick, in child order, so that a tick visits only them (and,
    // until that tick drops them, those that gave it up). Not counted: they are children, and
    // leave this list when they stop being children.
    std::vector<ConsoloComponent*> idleChildren;

    // child, a child of this node, needs the tick now: list it here and tell the ancestors.
    void noteIdleChild(ConsoloComponent& child);
    void listIdleChild(ConsoloComponent& child);
    void relistIdleChildren();

    Zyk::String group;
    // Made on first request from the pairs (parameter name, UTF-8 display name) that the build
    // gathered: a mixer's tree holds tens of thousands, and most are never asked for.
    mutable Zyk::SharedPtr<Zyk::Attributes> displayNames;
    mutable std::vector<std::pair<std::string, std::string>> pendingDisplayNames;

    bool acceptsNode(IStorageFilter* filter,
                     bool (IStorageFilter::*accept)(const Zyk::CString&, const Zyk::CString&,
                                                    Zyk::IUnknown*)) const;
};

} // namespace Vantorin::QX
