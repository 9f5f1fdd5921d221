/*
 * Fills a list with one row per preset file of a folder and carries out what a user does with
 * those rows. rebuild replaces all rows from the file handler's read location, and the delete path
 * runs it again after its file operation, so row indexes taken before no longer hold. The menus
 * only name commands by category and name, and interpretCommand later matches these strings. A
 * drop takes two steps: canInsertData puts a store handler into the session, insertData only
 * confirms that one is there.
 */
#include "componenttree/presets/presetfilelist.h"

#include "framework/browser/files/fileicons.h"
#include "framework/browser/files/fileoperation.h"
#include "framework/components/application/iobjectfilter.h"
#include "framework/core/files/url.h"
#include "framework/core/messaging/message.h"
#include "framework/core/text/localstring.h"
#include "framework/module/presets/presetfilehandler.h"
#include "framework/module/presets/storepresetdraghandler.h"
#include "platform/zykgui/commands/imenu.h"
#include "platform/zykgui/views/graphics.h"
#include "platform/zykgui/views/idraghandler.h"
#include "platform/zyksystem/idesktopservices.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/istring.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

namespace Vantorin::QX
{

namespace
{

ZYK_BEGIN_LOCAL_STRINGS("Presets")
const Zyk::LocalString kShowFileTitle("Show in Explorer");
const Zyk::LocalString kRenameTitle("Rename Preset");
// Serves both as the menu entry and as the title of the running delete operation.
const Zyk::LocalString kDeleteTitle("Delete");
ZYK_END_LOCAL_STRINGS

constexpr const char* kShowFileCategory = "File";
// The command's name, which differs from the title shown in the menu. appendItemMenu and
// interpretCommand both use this constant and must keep doing so, or the entry would no longer
// reach its code.
constexpr const char* kShowFileName = "Show in Explorer/Finder";

// The files of a folder, in name order; only regular files.
std::vector<std::filesystem::path> filesIn(const Zyk::IUrl& folder)
{
    Zyk::String native;
    folder.getNativePath(native);
    std::vector<std::filesystem::path> files;
    std::error_code error;
    // The error_code forms do not throw: a folder that is missing or cannot be opened gives an
    // empty list, and a step that fails ends the walk with the files found so far.
    for (std::filesystem::directory_iterator it(Zyk::MutableCString(native, Zyk::kEncodingUTF8).str(), error),
         end;
         !error && it != end; it.increment(error))
    {
        std::error_code ignored;
        if (it->is_regular_file(ignored))
            files.push_back(it->path());
    }
    // Directory iteration has no set order. The comparison is by character code, so "B" comes
    // before "a".
    std::sort(files.begin(), files.end());
    return files;
}

bool isCommand(const char* category, const char* name, const char* wantedCategory, const char* wantedName)
{
    // The null tests come first because a string_view must not be made from a null pointer.
    return category && name && std::string_view(category) == wantedCategory &&
           std::string_view(name) == wantedName;
}

} // namespace

void PresetFileList::setFileHandler(Zyk::IPresetFileHandler* handler)
{
    // Only keeps the handler; the rows stay as they were until rebuild runs.
    fileHandler = Zyk::SharedPtr<Zyk::IPresetFileHandler>(handler);
}

Zyk::SharedPtr<PresetItem> PresetFileList::makeItem(Zyk::IPreset& preset)
{
    auto item = Zyk::makeShared<PresetItem>(&preset);
    Zyk::String title = preset.getName();
    Zyk::Url url;
    if (preset.getUrl(url) && !url.isEmpty())
    {
        // Asked only for a file: an empty location would answer the generic folder icon.
        auto icon = Zyk::SharedPtr<Zyk::IUnknown>::adopt(Zyk::FileIcons::instance().getUrlIcon(url, 0));
        // With no icon, or one that is not an Image, the cast gives null and the row is set to
        // have none.
        item->setIcon(dynamic_cast<Zyk::Image*>(icon.get()));
        // The preset's own name wins. A nameless preset in "Warm.abc" is titled "Warm"; one with
        // neither name nor file keeps an empty title.
        if (title.isEmpty())
            url.getName(title, false);
    }
    item->setTitle(title);
    return item;
}

void PresetFileList::rebuild()
{
    // Comes before the handler is looked at, so that a missing handler or read location leaves an
    // empty list, which is still signalled below.
    removeAll();
    Zyk::Url folder;
    if (fileHandler && fileHandler->getReadLocation(folder, nullptr, 0))
    {
        const Zyk::String& extension = fileHandler->getFileType().getExtension();
        for (const std::filesystem::path& file : filesIn(folder))
        {
            Zyk::Url url;
            url.setNativePath(Zyk::String::fromUTF8(file.c_str()), Zyk::IUrl::kFile);
            Zyk::String fileExtension;
            if (!url.getExtension(fileExtension) || fileExtension.compare(extension, false) != 0)
                continue;
            // adopt takes over the reference openPreset returns, without counting another. A file
            // the handler cannot open gets no row.
            auto preset = Zyk::SharedPtr<Zyk::IPreset>::adopt(fileHandler->openPreset(url, nullptr));
            if (preset)
                addItem(makeItem(*preset).get());
        }
    }
    Zyk::Message changed("changed");
    signal(changed);
}

std::vector<Zyk::ItemIndex> PresetFileList::selectedIndexes(const Zyk::ItemIndex& index,
                                                            Zyk::IItemView* selection) const
{
    // With a view its selection alone counts and index is ignored: index 2 with rows 2 and 5
    // selected gives both rows, and an empty selection gives none.
    if (!selection)
        return {index};
    std::vector<Zyk::ItemIndex> indexes;
    Zyk::ItemIndex selected;
    for (Zyk::int32 n = 0; selection->getSelectedItem(selected, n); n++)
        indexes.push_back(selected);
    return indexes;
}

bool PresetFileList::removeItems(const Zyk::ItemIndex& index, Zyk::IItemView* selection)
{
    // The framework's delete: one question for the whole selection, then each file into the
    // trash (or, where there is none, for good only after a second question).
    auto files = Zyk::makeShared<Zyk::FileOperation>(Zyk::FileOperation::kDelete);
    for (const Zyk::ItemIndex& selected : selectedIndexes(index, selection))
    {
        Zyk::Url url;
        Zyk::IPreset* preset = getPresetAt(selected);
        if (preset && preset->getUrl(url) && !url.isEmpty())
            files->addFile(url);
    }
    // The count is tested first, so no question appears when none of the rows has a file.
    if (files->countTasks() > 0 && files->confirm())
    {
        // The rebuild follows whatever the result was, since a run that failed midway may already
        // have moved some files.
        files->reportResult(files->run(kDeleteTitle));
        rebuild();
    }
    return true;
}

bool PresetFileList::createDropHandler(Zyk::IDragSession& session, Zyk::IView* view)
{
    // Null when there is no store target or it is not an object filter.
    Zyk::UnknownPtr<Zyk::IObjectFilter> filter(storeTarget.get());
    auto handler = Zyk::SharedPtr<Zyk::StorePresetDragHandler>::adopt(
        new Zyk::StorePresetDragHandler(view, filter.get()));
    // When the handler takes nothing, the session is left unchanged and the handler goes away with
    // its only reference.
    if (!handler->prepare(session))
        return false;
    // The list view frames the row under the pointer itself while the list takes the drag, so
    // the handler needs nothing of the view for that.
    session.setDragHandler(handler.get());
    session.setResult(Zyk::IDragSession::kDropCopy);
    return true;
}

bool PresetFileList::canInsertData(const Zyk::ItemIndex&, Zyk::IDragSession& session,
                                   Zyk::IItemView* itemView)
{
    Zyk::UnknownPtr<Zyk::IView> view(itemView);
    // The store handler made when the drag entered this view holds until the drag leaves it:
    // the dragged items are converted once.
    auto* held = Zyk::unknown_cast<Zyk::StorePresetDragHandler>(session.getDragHandler());
    // A handler made for another view does not count here, because that view may belong to a list
    // with a different store target.
    if (held && held->getSourceView() == view.get())
    {
        session.setResult(Zyk::IDragSession::kDropCopy);
        return true;
    }
    return createDropHandler(session, view.get());
}

bool PresetFileList::insertData(const Zyk::ItemIndex&, Zyk::IDragSession& session)
{
    // The handler stores in its afterDrop, which the session calls after the view's drop.
    return Zyk::unknown_cast<Zyk::StorePresetDragHandler>(session.getDragHandler()) != nullptr;
}

bool PresetFileList::appendItemMenu(Zyk::IContextMenu& menu, const Zyk::ItemIndex& index)
{
    if (!resolveItem(index))
        return false;
    menu.addCommandItem(kShowFileTitle.getText().getChars(), kShowFileCategory, kShowFileName, nullptr);
    return appendPresetCommands(menu, index);
}

bool PresetFileList::appendPresetCommands(Zyk::IContextMenu& menu, const Zyk::ItemIndex& index)
{
    if (!resolveItem(index))
        return false;
    // These two entries are only offered here; interpretCommand hands their commands to
    // ListViewModel.
    menu.addCommandItem(kRenameTitle.getText().getChars(), "Preset", "Rename Preset", nullptr);
    menu.addCommandItem(kDeleteTitle.getText().getChars(), "Edit", "Delete", nullptr);
    return true;
}

bool PresetFileList::interpretCommand(const char* category, const char* name, bool checkOnly,
                                      const Zyk::ItemIndex& index)
{
    if (!isCommand(category, name, kShowFileCategory, kShowFileName))
        return ListViewModel::interpretCommand(category, name, checkOnly, index);
    Zyk::IPreset* preset = getPresetAt(index);
    Zyk::Url url;
    if (!preset || !preset->getUrl(url) || url.isEmpty())
        return false;
    // Tested after the preset and its URL, so that a check answers yes only where the command
    // itself would go on to open the folder.
    if (checkOnly)
        return true;
    // A file manager opens folders: the folder that holds the file.
    url.ascend();
    Zyk::String folder;
    url.getNativePath(folder);
    return Zyk::GetSystemShell().openUrl(Zyk::MutableCString(folder, Zyk::kEncodingUTF8).str());
}

} // namespace Vantorin::QX
