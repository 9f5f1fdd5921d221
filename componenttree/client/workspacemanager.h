// Workspaces: a panel that names a workspace registers itself under that name while it runs,
// so that the window manager can arrange the panel's windows by the workspace's perspectives.
// The workspace is told when the panel builds its editor view, the view its perspectives
// show first. The manager keeps the registrations of this module; main thread only.
#pragma once

#include "framework/core/objects/metaclass.h"
#include "platform/base/sharedptr.h"
#include "platform/zyktext/cstring.h"

#include <vector>

namespace Zyk
{

struct IWorkspace : IUnknown
{
    // The editor view of the workspace's object is being built.
    virtual void onEditorViewBuilding() = 0;

    // {A3461FE4-8B36-4FF0-95F3-2B840B7AB926}
    ZYK_DECLARE_IID(0xA3461FE4, 0x8B36, 0x4FF0, 0x95, 0xF3, 0x2B, 0x84, 0x0B, 0x7A, 0xB9, 0x26)
};

// One registration: the workspace's name and the object registered under it (not counted:
// the object unregisters before it goes).
class Workspace : public Object, public IWorkspace
{
    ZYK_DECLARE_CLASS(Workspace, Object)

    Workspace(const CString& name, IUnknown* object) : name(name), object(object) {}

    tresult queryInterface(const UIDBytes& iid, void** out) override;
    ZYK_FORWARD_RETAIN_RELEASE(Object)

    const CString& getName() const { return name; }
    IUnknown* getObject() const { return object; }
    int32 getEditorViewsBuilt() const { return editorViewsBuilt; }

    void onEditorViewBuilding() override { ++editorViewsBuilt; }

private:
    MutableCString name;
    IUnknown* object;
    int32 editorViewsBuilt = 0;
};

class WorkspaceManager
{
public:
    // The handle of the registration, which the caller keeps to unregister.
    SharedPtr<IUnknown> registerWorkspace(const CString& name, IUnknown* object);
    void unregisterWorkspace(IUnknown* handle);
    // The first registration under the name; null when none.
    Workspace* findWorkspace(const CString& name) const;

private:
    std::vector<SharedPtr<Workspace>> workspaces;
};

WorkspaceManager& GetWorkspaceManager();

} // namespace Zyk
