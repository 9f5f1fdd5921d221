// PathListComponent edits a list of folders to be searched: "addPath" asks for a folder with the
// system's folder selector, "removePath" takes out the focused row, and folders or files dropped
// onto the list join it (a file by its folder). Its PathListModel shows the list in a list view
// (the object "pathList" of a form); the owner hands the model the PathList it edits. Before a
// volume's root folder joins, confirmRootFolder asks whether a search there is wanted. Forms
// create the component by class name. Main thread only.
#pragma once

#include "framework/components/component.h"
#include "framework/components/gui/itemmodel.h"
#include "platform/base/sharedptr.h"

namespace Zyk
{

class PathList;
struct IUrl;

// True when url is no volume's root, else when the user agrees to add it (asked).
bool confirmRootFolder(const IUrl& url);

class PathListModel : public ItemModel
{
    ZYK_DECLARE_CLASS(PathListModel, ItemModel)

    PathListModel() = default;
    PathListModel(const PathListModel&) = delete;
    ~PathListModel() override;
    Object* clone() const override { return nullptr; }

    // Observes and holds list (null: none); the views show it.
    void setPathList(PathList* list);
    PathList* getPathList() const { return list.get(); }
    // The row the view has focused, -1 when none.
    int32 getFocusIndex() const { return focusIndex; }

    // IItemModel: one row per folder, titled with its native path.
    int32 countFlatItems() override;
    bool getItemTitle(String& title, const ItemIndex& index) override;
    bool isItemEnabled(const ItemIndex&) override { return true; }
    // "Edit"/"Delete" removes the focused folder.
    bool interpretCommand(const CommandMsg& command, const ItemIndex& index, IItemView* selection) override;
    // Anything with a URL may be dropped; each joins by its folder.
    bool canInsertData(const ItemIndex& index, IDragSession& session, IItemView* view) override;
    bool insertData(const ItemIndex& index, IDragSession& session) override;

    // "selectionChanged" of the view; "changed" of the list, passed on to the views.
    void notify(ISubject* subject, IMessage& message) override;

private:
    SharedPtr<PathList> list;
    int32 focusIndex = -1;
};

class PathListComponent : public Component
{
    ZYK_DECLARE_CLASS(PathListComponent, Component)

    static constexpr int32 kAddPathTag = 100;
    static constexpr int32 kRemovePathTag = 101;
    static constexpr const char* kModelName = "pathList";

    explicit PathListComponent(const String& name = String());
    PathListComponent(const PathListComponent&) = delete;
    Object* clone() const override { return nullptr; }

    PathListModel& getModel() { return *model; }

    // "pathList": the model, for the form's list view.
    IUnknown* getObject(const CString& name) override;
    bool paramChanged(IParameter* parameter) override;

private:
    SharedPtr<PathListModel> model;
};

} // namespace Zyk
