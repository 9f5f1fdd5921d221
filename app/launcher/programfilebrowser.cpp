#include "app/launcher/programfilebrowser.h"
#include "framework/browser/fileinfo/filebrowser.h"
#include "framework/browser/fileinfo/filepreview.h"
#include "framework/browser/nodes/locationnodes.h"
#include "framework/browser/nodes/packagenodes.h"

using namespace Zyk;

namespace
{

class PresetPlacesBrowser final : public FileBrowser
{
public:
    // The preview's frames are the program's own forms ("QX/StandardFileInfo"...), in its look.
    PresetPlacesBrowser()
        : FileBrowser(String(ProgramFileBrowser::kName), String("File Browser"),
                      new FilePreviewComponent(String(kPreviewName), CString(ProgramFileBrowser::kFormScope)))
    {
        // The user's tabs come back at the next start, and the tree can be re-rooted at any
        // folder and climbed again. The tree lists files too, so that a search's hit can be
        // shown where it lies.
        setOptions(kShowListView | kShowLeavesInTree | kPersistStates | kRootNavigation | kTabCommands);
        // The search box looks below the focused folder; its hits list beside the tree.
        enableSearch();
        // Once per process: every file browser of the program then shows packages as folders.
        static const bool packagesAsFolders = []
        {
            FileNodeFactoryList::instance().addFactory(new PackageNodeFactory);
            return true;
        }();
        (void)packagesAsFolders;
    }
    Object* clone() const override { return new PresetPlacesBrowser; }

protected:
    void onRootCreated() override
    {
        addToRoot(new UserContentNode);
        addToRoot(new PackageRootNode);
        addToRoot(new VolumeListNode);
    }
};

} // namespace

Component* ProgramFileBrowser::create()
{
    return new PresetPlacesBrowser;
}
