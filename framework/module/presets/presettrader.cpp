/*
 * Adds load, import and export items to a preset component's context menu and carries out the
 * commands they send. The menu and the dialogs work from fileTypes, which collectFileTypes has to
 * fill for importing or exporting before chooseFiles offers it. An import expands folders to
 * files, opens each file to learn its target folder, copies it there in a task list, then opens
 * the copies, announces them to the preset manager and restores the first that fits the owner.
 * What came of it is kept in members that makeReport turns into one alert. An export picks the
 * handler by file type and leaves the writing to the owner.
 */
#include "framework/module/presets/presettrader.h"

#include "framework/components/application/alert.h"
#include "framework/components/options/fileselection.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/containers/iterator.h"
#include "framework/core/files/file.h"
#include "framework/core/files/nativeurl.h"
#include "framework/core/messaging/message.h"
#include "framework/core/text/localstring.h"
#include "framework/module/objects/textlistbuilder.h"
#include "framework/module/presets/preset.h"
#include "framework/module/presets/presetcomponent.h"
#include "framework/module/presets/presetfileregistry.h"
#include "framework/module/presets/presetfolders.h"
#include "framework/module/presets/presetmanager.h"
#include "framework/module/presets/presetmetaattributes.h"
#include "framework/module/tasks/filetask.h"
#include "framework/module/tasks/tasklist.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/commands/imenu.h"
#include "platform/zykgui/dialogs/ifileselector.h"
#include "platform/zykgui/windows/idesktop.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <cstring>
#include <memory>

namespace Zyk
{

ZYK_DEFINE_CLASS_ABSTRACT(PresetTrader, Component)

namespace
{

ZYK_BEGIN_LOCAL_STRINGS("Presets")
LocalString kLoadItem("Load Preset File...");
LocalString kImportItem("Import Preset...");
LocalString kExportItem("Export Preset...");
LocalString kExportTypeItem("Export %(1)...");
LocalString kLoadTitle("Load Preset");
LocalString kImportingTitle("Importing Preset");
LocalString kOneImported("One preset file was imported.");
LocalString kManyImported("%(1) preset files were imported.");
// Second line of the report when files were imported but none was restored; "%(1)" is the class
// name from the owner's meta information.
LocalString kOneForeign("But it's not a preset for %(1)!");
LocalString kNoneForOwner("But none of them is a preset for %(1)!");
LocalString kOneFailed("This file could not be imported:");
LocalString kManyFailed("These %(1) files could not be imported:");
ZYK_END_LOCAL_STRINGS

// Which handlers collectFileTypes lists.
constexpr int32 kImportTypes = IPresetFileHandler::kCanImport;
constexpr int32 kExportTypes = IPresetFileHandler::kCanExport;
// An exported file is a store the target hears was asked for by URL.
constexpr int32 kStoredForUrl = 1;
// How far up from a handler's folder that is not there yet the export dialog looks for one.
constexpr int32 kMaxFolderStepsUp = 2;

// The file's name without its extension.
String titleOf(const Url& url)
{
    String name;
    url.getName(name, false);
    return name;
}

// The command table, searched in order; an entry without a name takes every command of its
// category.
struct CommandEntry
{
    const char* category;
    const char* name;
    bool (PresetTrader::*handler)(const CommandMsg&);
};

constexpr int32 kInformation = 0;
constexpr int32 kWarning = 1;
constexpr int32 kError = 2;

String formatText(const LocalString& text, const Variant& argument)
{
    String result;
    result.appendFormat(text.getText(), argument);
    return result;
}

// url lies in folder or below it, and no segment of its path steps up or stays.
bool isBelow(const Url& url, const Url& folder)
{
    // The slash added at the end lets a path that ends in "/.." or "/." be caught as well. Such a
    // segment has to be refused because the climb below goes by the text of the path: "root/../x"
    // would climb to "root" although it lies outside.
    String path = url.getPath();
    path.append(String("/"));
    if (path.index(String("/../")) >= 0 || path.index(String("/./")) >= 0)
        return false;
    Url up(url);
    while (up.ascend())
    {
        if (up.isEqualUrl(folder, false))
            return true;
        if (up.isRootPath())
            break;
    }
    return false;
}

// Copies a preset file into a preset folder under a name of its own: the file's name made
// legal, and unique in the folder when it is taken there; an existing file is never replaced.
class ImportCopyTask final : public FileTask
{
public:
    ImportCopyTask(const Url& source, const Url& folder, const Url& root) : folder(folder), root(root)
    {
        setSourceUrl(source);
    }

    bool run(IProgressNotify*) override
    {
        String name;
        getSourceUrl().getName(name, false);
        Url destination(folder);
        // descendPresetFile sets the name in destination and has to run before isBelow looks at
        // it; both come before anything is created on disk, so a refused file leaves no new folder
        // behind.
        if (!PresetFolders::descendPresetFile(destination, name, getSourceUrl().getFileType(), true) ||
            !isBelow(destination, root))
            return false;
        if (GetFileSystem().createFolder(NativeUrl(folder)) != kResultOk ||
            !File(getSourceUrl()).copyTo(destination))
            return false;
        setDestinationUrl(destination);
        return true;
    }

private:
    Url folder;
    Url root;
};

// The files a url stands for: the file itself, or every file below a folder. The walk enters
// each folder once, so a link that leads back up adds no file twice.
void expandFiles(std::vector<Url>& files, const Url& url, IFolderWalk& walk)
{
    // Files are taken whatever their type; one that does not open as a preset shows up later among
    // the failures. The walk is shared by all urls of one import, so a folder chosen along with
    // its parent gives its files once, while a file chosen by itself is added without such a
    // check.
    if (url.getType() != IUrl::kFolder)
    {
        files.push_back(url);
        return;
    }
    IFileIterator* iterator = nullptr;
    if (walk.enter(iterator, NativeUrl(url)) != kResultOk || !iterator)
        return;
    auto held = SharedPtr<IFileIterator>::adopt(iterator);
    const char* name = nullptr;
    int32 type = 0;
    while (iterator->next(name, type) == kResultOk)
    {
        const bool folder = type == IFileIterator::kFolderEntry;
        Url entry(url);
        entry.descend(String::fromUTF8(name), folder ? IUrl::kFolder : IUrl::kFile);
        expandFiles(files, entry, walk);
    }
}

} // namespace

// owner may be null: importPresetFiles then works with the registry's default handler and restores
// nothing, while loading and exporting are refused.
PresetTrader::PresetTrader(PresetComponent* owner) : Component(String(kComponentName)), owner(owner) {}

void PresetTrader::notify(ISubject* subject, IMessage& message)
{
    if (isMessage(message, "extendMenu") && message.getArgCount() > 0)
        extendMenu(message.getArg(0).getObject());
    else
        Component::notify(subject, message);
}

void PresetTrader::extendMenu(IUnknown* menuObject)
{
    UnknownPtr<IContextMenu> menu(menuObject);
    if (!menu)
        return;
    if (UnknownPtr<IMenu> items(menuObject); items && items->countItems() > 0)
        menu->addSeparator();
    auto* handler = static_cast<ICommandHandler*>(this);
    // Each collectFileTypes call that finds a target replaces fileTypes, so the import types have
    // to be looked at before the export types are collected.
    if (collectFileTypes(kImportTypes) && !fileTypes->getFileTypes().empty())
    {
        menu->addCommandItem(kLoadItem.getText().getChars(), kCommandCategory, kLoadCommand, handler);
        menu->addCommandItem(kImportItem.getText().getChars(), kCommandCategory, kImportCommand, handler);
    }
    if (!collectFileTypes(kExportTypes))
        return;
    for (const FileType& type : fileTypes->getFileTypes())
    {
        // The extension travels in the command's name: for "abc" it is kExportTypePrefix followed
        // by "abc", which onExportType takes apart again.
        MutableCString name(kExportTypePrefix);
        name.append(type.getExtension(), kEncodingASCII);
        menu->addCommandItem(formatText(kExportTypeItem, Variant(type.getDescription())).getChars(),
                             kCommandCategory, name.str(), handler);
    }
}

// True only says that there is a target; the list may still be empty. Without one fileTypes stays
// as it was. A new filter is made each time so that types of an earlier call with other flags do
// not stay in it.
bool PresetTrader::collectFileTypes(int32 required)
{
    IUnknown* target = owner ? owner->getPresetTarget() : nullptr;
    if (!target)
        return false;
    fileTypes = makeShared<FileTypeFilter>();
    getPresetFileRegistry().collectFileTypes(*fileTypes, target, required);
    return true;
}

bool PresetTrader::checkCommandCategory(const CommandMsg& message)
{
    return message.category == CString(kCommandCategory) || Component::checkCommandCategory(message);
}

bool PresetTrader::interpretCommand(const CommandMsg& message)
{
    // The entry without a name has to be last, or it would take import, export and load too. What
    // the entry's handler answers is final: the base class sees only commands that match no entry.
    static const CommandEntry kCommands[] = {
        {kCommandCategory, kImportCommand, &PresetTrader::onImport},
        {kCommandCategory, kExportCommand, &PresetTrader::onExport},
        {kCommandCategory, kLoadCommand, &PresetTrader::onLoad},
        {kCommandCategory, "", &PresetTrader::onExportType},
    };
    for (const CommandEntry& entry : kCommands)
        if (message.category == CString(entry.category) &&
            (*entry.name == 0 || message.name == CString(entry.name)))
            return (this->*entry.handler)(message);
    return Component::interpretCommand(message);
}

bool PresetTrader::onImport(const CommandMsg& message)
{
    // The desktop gets the command first, also when it is only being checked, and may take it
    // over; a mere check ends here without a dialog.
    if (GetDesktop().offerCommand(message, static_cast<ICommandHandler*>(this)) || message.checkOnly())
        return true;
    collectFileTypes(kImportTypes);
    std::vector<Url> chosen;
    chooseFiles(chosen, IFileSelector::kImportFiles, kImportItem.getText(), nullptr, nullptr);
    return importPresetFiles(chosen);
}

bool PresetTrader::onExport(const CommandMsg& message)
{
    if (GetDesktop().offerCommand(message, static_cast<ICommandHandler*>(this)) || message.checkOnly())
        return true;
    collectFileTypes(kExportTypes);
    exportPreset(kExportItem.getText(), nullptr);
    return true;
}

// Restores the chosen file straight into the owner; unlike an import it copies nothing into the
// preset folders. The check for a target comes before checkOnly, so the command is refused without
// one.
bool PresetTrader::onLoad(const CommandMsg& message)
{
    if (!owner || !owner->getPresetTarget())
        return false;
    if (message.checkOnly())
        return true;
    collectFileTypes(kImportTypes);
    std::vector<Url> chosen;
    if (FileSelection::choose(IFileSelector::kOpenFile, fileTypes->getFileTypes(), Url(), String(),
                              kLoadTitle.getText(), chosen))
        owner->restorePresetByUrl(chosen.front());
    return true;
}

bool PresetTrader::onExportType(const CommandMsg& message)
{
    const char* name = message.name.str();
    const size_t prefixLength = std::strlen(kExportTypePrefix);
    // The prefix is checked before the extension is read behind it, since a shorter name would end
    // before that point.
    if (!name || std::strncmp(name, kExportTypePrefix, prefixLength) != 0)
        return false;
    const String extension = String::fromUTF8(name + prefixLength);
    collectFileTypes(kExportTypes);
    for (const FileType& type : fileTypes->getFileTypes())
        if (type.getExtension().compare(extension, false) == 0)
        {
            if (message.checkOnly())
                return true;
            const FileType chosenType = type; // the list is refilled while exporting
            exportPreset(formatText(kExportTypeItem, Variant(chosenType.getDescription())), &chosenType);
            return true;
        }
    return false;
}

bool PresetTrader::chooseFiles(std::vector<Url>& chosen, int32 mode, const String& title,
                               const FileType* type, IAttributes* metaInfo)
{
    const std::vector<FileType>& listed = fileTypes->getFileTypes();
    if (listed.empty())
        return false;
    const std::vector<FileType> offered = type ? std::vector<FileType>{*type} : listed;
    Url folder;
    if (metaInfo)
        if (IPresetFileHandler* handler = getPresetFileRegistry().findHandlerForFileType(offered.front()))
        {
            // With only "P" on disk and a location "P/V/C", two steps up reach "P"; after two
            // steps the search ends, whether the folder exists or not.
            const bool located = mode == IFileSelector::kSaveFile
                                     ? handler->getWriteLocation(folder, metaInfo)
                                     : handler->getReadLocation(folder, metaInfo, 0);
            // A folder not made yet opens the dialog where it will be.
            for (int32 up = 0;
                 located && up < kMaxFolderStepsUp && !GetFileSystem().fileExists(NativeUrl(folder)); ++up)
                folder.ascend();
            if (!located)
                folder = Url();
        }
    return FileSelection::choose(mode, offered, folder, String(), title, chosen);
}

bool PresetTrader::exportPreset(const String& title, const FileType* type)
{
    if (!owner)
        return false;
    auto metaInfo = SharedPtr<Attributes>::adopt(owner->makeMetaInfo());
    std::vector<Url> chosen;
    if (!chooseFiles(chosen, IFileSelector::kSaveFile, title, type, metaInfo.get()))
        return false;
    Url url = chosen.front();
    // The preset is titled by the file name the user chose, taken before the type is set on the
    // url.
    PresetMetaAttributes(*metaInfo).setTitle(titleOf(url));
    FileType fileType = type ? *type : url.getFileType();
    IPresetFileRegistry& registry = getPresetFileRegistry();
    IPresetFileHandler* handler = registry.findHandlerForFileType(fileType);
    if (!handler)
    {
        // No handler takes the chosen type, so the default one writes the file, and its own type
        // replaces the chosen one to keep the url and the content in step.
        handler = registry.getDefaultHandler();
        if (!handler)
            return false;
        fileType = handler->getFileType();
    }
    url.setFileType(fileType, true);
    return owner->storePresetToUrl(url, metaInfo.get(), *handler, kStoredForUrl);
}

bool PresetTrader::importPresetFiles(const std::vector<Url>& urls)
{
    imported.clear();
    failures.clear();
    restored = false;
    reportText = String();
    reportKind = kInformation;

    IPresetFileHandler* handler =
        owner ? &owner->getPresetHandler() : getPresetFileRegistry().getDefaultHandler();
    if (!handler)
        return false;
    Url ownerFolder;
    if (owner)
    {
        SharedPtr<Attributes> metaInfo = SharedPtr<Attributes>::adopt(owner->makeMetaInfo());
        handler->getWriteLocation(ownerFolder, metaInfo.get());
    }
    // Where the handler keeps presets of no class: nothing is written outside it.
    Url root;
    handler->getWriteLocation(root, nullptr);

    std::vector<Url> files;
    auto walk = SharedPtr<IFolderWalk>::adopt(CreateFolderWalk(GetFileSystem()));
    for (const Url& url : urls)
        expandFiles(files, url, *walk);

    IPresetManager& manager = getPresetManager();
    TaskList tasks;
    for (const Url& file : files)
    {
        // The preset is opened first because its meta information decides the folder it goes to; a
        // file that cannot be opened is reported by its name.
        auto preset = SharedPtr<IPreset>::adopt(manager.openPreset(file));
        if (!preset || !preset->getMetaInfo())
        {
            String name;
            file.getName(name, true);
            failures.push_back(name);
            continue;
        }
        Url location;
        if (!handler->getWriteLocation(location, preset->getMetaInfo()))
            continue;
        Url folder(file);
        folder.ascend();
        // The file is already where it belongs; copying it would only make a second one under
        // another name.
        if (folder.isEqualUrl(location, false))
            continue;
        tasks.addTask(new ImportCopyTask(file, location, root));
    }

    if (tasks.countTasks() > 0 && tasks.run(kImportingTitle.getText()))
    {
        std::unique_ptr<Iterator> each(tasks.newTaskIterator());
        while (Object* object = each->next())
        {
            // Only ImportCopyTask objects were added to the list, which makes the cast valid.
            auto* task = static_cast<FileTask*>(object);
            const Url& destination = task->getDestinationUrl();
            // Opened from the copy, so that the manager and the owner get the preset at its new
            // place; a task whose copy cannot be opened is not counted as imported.
            auto preset = SharedPtr<IPreset>::adopt(manager.openPreset(destination));
            if (!preset)
                continue;
            manager.onPresetCreated(destination, *preset);
            imported.push_back(destination);
            Url folder(destination);
            folder.ascend();
            // Only the first fitting preset is restored; when restorePreset refuses one, the next
            // is tried.
            if (owner && !restored && folder.isEqualUrl(ownerFolder, false))
                restored = owner->restorePreset(preset.get());
        }
    }
    makeReport();
    return true;
}

void PresetTrader::makeReport()
{
    // Three imported with none for the owner and two failures give the count, the "none of them"
    // line, then after an empty line the two names under their heading, all as a warning.
    const int32 count = int32(imported.size());
    if (count > 0)
    {
        reportText = count == 1 ? kOneImported.getText() : formatText(kManyImported, Variant(count));
        reportKind = kInformation;
        if (owner && !restored)
        {
            String className;
            if (auto metaInfo = SharedPtr<Attributes>::adopt(owner->makeMetaInfo()))
                className = PresetMetaAttributes(*metaInfo).getClassName();
            reportText.append(String("\n"));
            reportText.append(formatText(count == 1 ? kOneForeign : kNoneForOwner, Variant(className)));
            reportKind = kWarning;
        }
    }
    if (!failures.empty())
    {
        if (!reportText.isEmpty())
            reportText.append(String("\n\n"));
        reportText.append(failures.size() == 1 ? kOneFailed.getText()
                                               : formatText(kManyFailed, Variant(int32(failures.size()))));
        reportText.append(String("\n\n"));
        TextListBuilder list(reportText);
        for (const String& name : failures)
            list.append(name);
        // Nothing imported at all makes it an error; failures next to imported files are a
        // warning, even when a preset was restored.
        reportKind = count == 0 ? kError : kWarning;
    }
    // Empty when no file was imported and none failed, as when every file was already in its
    // folder.
    if (reportText.isEmpty())
        return;
    if (reportKind == kError)
        Alert::error(reportText);
    else if (reportKind == kWarning)
        Alert::warn(reportText);
    else
        Alert::info(reportText);
}

} // namespace Zyk
