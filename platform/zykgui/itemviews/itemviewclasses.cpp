/*
 * Offers the GUI classes of one table to the plug-in manager, which makes them by class ID. A
 * static initializer registers a single factory; a request to it goes to the GUI backends first
 * and to the table after that, where a plain function makes a new object that is then asked for
 * the wanted interface. The column list that item models hand to the list view is implemented here
 * too.
 */
#include "platform/zykgui/itemviews/itemviewclasses.h"

#include "platform/base/refcounted.h"
#include "platform/zykgui/itemviews/iitemview.h"
#include "platform/zykgui/views/idraghandler.h"
#include "platform/zykgui/views/tooltippopup.h"
#include "platform/zykgui/windows/guiclassfactory.h"
#include "platform/zyksystem/iclassfactory.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/string.h"

#include <string>
#include <vector>

namespace Zyk
{

namespace
{

// Columns are addressed by their position in the order of adding. An index outside the list gives
// a null string or width 0, so callers may probe without checking the count.
class ColumnHeaderList final : public RefCounted<IColumnHeaderList>
{
public:
    int32 countColumns() const override { return int32(columns.size()); }
    void addColumn(int32 width, const char* title, const char* id, int32 flags) override
    {
        // A null title or ID is stored as an empty string. ListView::clickHeader takes an empty ID
        // for a column that cannot be sorted.
        columns.push_back({width, title ? title : "", id ? id : "", flags});
    }
    // The pointer leads into the stored string: it holds only until the next addColumn, which may
    // move the columns, or removeAll.
    const char* getColumnID(int32 index) const override
    {
        return valid(index) ? columns[size_t(index)].id.c_str() : nullptr;
    }
    const char* getColumnTitle(int32 index) const override
    {
        return valid(index) ? columns[size_t(index)].title.c_str() : nullptr;
    }
    int32 getColumnWidth(int32 index) const override
    {
        return valid(index) ? columns[size_t(index)].width : 0;
    }
    void removeAll() override { columns.clear(); }

private:
    struct Column
    {
        int32 width;
        std::string title;
        std::string id;
        int32 flags;
    };
    std::vector<Column> columns;

    bool valid(int32 index) const { return index >= 0 && index < int32(columns.size()); }
};

struct ClassEntry
{
    const UIDBytes* classID;
    const char* name;
    SharedPtr<IUnknown> (*create)();
};

const ClassEntry kClasses[] = {
    {&kHostViewClassID, "UserControlHost", &createHostView},
    {&kColumnHeaderListClassID, "ColumnHeaderList", &createColumnHeaderList},
    {&kDragSessionClassID, "DragSession", &createDragSession},
    {&kTooltipPopupClassID, "TooltipPopup", &createTooltipPopup},
};

class ItemViewClassFactory final : public RefCounted<IClassFactory>
{
public:
    tresult createInstance(const UIDBytes& classID, const UIDBytes& iid, void** object) override
    {
        *object = nullptr;
        // Any answer but kClassNotRegistered is final, a failure too; the table is searched only
        // for IDs the backends do not know.
        if (tresult result = createFromGuiBackends(classID, iid, object); result != kClassNotRegistered)
            return result;
        for (const ClassEntry& entry : kClasses)
            if (*entry.classID == classID)
                return entry.create()->queryInterface(iid, object);
        return kClassNotRegistered;
    }
    void getVersion(ModuleVersion& version) override { version.title = String("zykgui"); }
    // Counted from the table, so a new row in kClasses is enough to make a class known here, in
    // getClassDescription and in createInstance.
    int32 getNumClasses() override { return int32(std::size(kClasses)); }
    bool getClassDescription(ClassDesc& description, int32 index) override
    {
        if (index < 0 || index >= getNumClasses())
            return false;
        description.classID = *kClasses[index].classID;
        description.category = String("GUI");
        description.name = String(kClasses[index].name);
        return true;
    }
    bool getClassAttributes(IUnknown&, const UIDBytes&, int32) override { return false; }
};

// Offered as soon as the library is loaded; the plug-in manager keeps the factory until the
// process ends.
[[maybe_unused]] const bool registered = []
{
    // Runs during static initialization. kClasses stands above in the same source, so it is ready
    // before the manager can ask the factory about it.
    auto factory = SharedPtr<ItemViewClassFactory>::adopt(new ItemViewClassFactory);
    return GetPlugInManager().registerFactory(factory.get()) == kResultOk;
}();

} // namespace

SharedPtr<IUnknown> createColumnHeaderList()
{
    return SharedPtr<IUnknown>::adopt(static_cast<IColumnHeaderList*>(new ColumnHeaderList));
}

} // namespace Zyk
