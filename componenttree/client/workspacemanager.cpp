/*
 * Keeps the module's list of named workspaces: registering appends an entry and returns a handle,
 * unregistering removes the entry with that handle, and lookup goes by name in order of
 * registration.
 */
#include "componenttree/client/workspacemanager.h"

#include <algorithm>

namespace Zyk
{

ZYK_DEFINE_CLASS_ABSTRACT(Workspace, Object)

tresult Workspace::queryInterface(const UIDBytes& iid, void** out)
{
    ZYK_QUERY_INTERFACE(IWorkspace, iid, out)
    return Object::queryInterface(iid, out);
}

SharedPtr<IUnknown> WorkspaceManager::registerWorkspace(const CString& name, IUnknown* object)
{
    auto workspace = makeShared<Workspace>(name, object);
    workspaces.push_back(workspace);
    // The handle is the pointer to the IWorkspace base. unregisterWorkspace makes the same cast
    // before it compares, so both must use the same base.
    return SharedPtr<IUnknown>(static_cast<IWorkspace*>(workspace.get()));
}

// An unknown or null handle matches no entry and leaves the list as it is.
void WorkspaceManager::unregisterWorkspace(IUnknown* handle)
{
    workspaces.erase(std::remove_if(workspaces.begin(), workspaces.end(),
                                    [handle](const SharedPtr<Workspace>& workspace)
                                    { return static_cast<IWorkspace*>(workspace.get()) == handle; }),
                     workspaces.end());
}

Workspace* WorkspaceManager::findWorkspace(const CString& name) const
{
    for (const SharedPtr<Workspace>& workspace : workspaces)
        if (workspace->getName() == name)
            return workspace.get();
    return nullptr;
}

WorkspaceManager& GetWorkspaceManager()
{
    // Never destroyed: registrations may be undone while the module's statics go.
    static auto* manager = new WorkspaceManager;
    return *manager;
}

} // namespace Zyk
