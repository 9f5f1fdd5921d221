/*
 * Builds a batch of copy, move or delete tasks, words the question before it and the error after
 * it, and also removes items for good and creates folders outside any batch. Items are added with
 * addFile first, because confirm derives its question from the tasks already in the list;
 * reportResult closes the sequence. While a delete runs, its tasks come back to decideAboutTrash,
 * whose stored answer is the state they share. The mode number doubles as the index into the text
 * tables, so the enum and the tables have to keep the same order.
 */
#include "framework/browser/files/fileoperation.h"

#include "framework/browser/files/fileoperationtexts.h"
#include "framework/browser/files/filetasks.h"
#include "framework/components/application/alert.h"
#include "framework/core/containers/iterator.h"
#include "framework/core/files/nativeurl.h"
#include "framework/core/messaging/atomobserver.h"
#include "framework/core/messaging/message.h"
#include "framework/core/text/localstring.h"
#include "framework/module/gui/dialogbuilder.h"
#include "framework/module/gui/tasklistcomponent.h"
#include "framework/module/tasks/filetask.h"
#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyksystem/ifileutilities.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

namespace Zyk
{

// The %(1) in these texts is filled by format: with the target folder's name in the copy and move
// questions, with the item's native path in kNotTrashed.
ZYK_BEGIN_LOCAL_STRINGS("FileOperations")
static LocalString kCopyFolder("Do you want to copy this folder to \"%(1)\"?");
static LocalString kCopyFile("Do you want to copy this file to \"%(1)\"?");
static LocalString kCopyFiles("Do you want to copy these files to \"%(1)\"?");
static LocalString kMoveFolder("Do you want to move this folder to \"%(1)\"?");
static LocalString kMoveFile("Do you want to move this file to \"%(1)\"?");
static LocalString kMoveFiles("Do you want to move these files to \"%(1)\"?");
static LocalString kTrashFolder("Do you want to move this folder to the trash?");
static LocalString kTrashFile("Do you want to move this file to the trash?");
static LocalString kTrashFiles("Do you want to move these files to the trash?");
static LocalString kDeleteFolder("Do you want to delete this folder permanently from disk?");
static LocalString kDeleteFile("Do you want to delete this file permanently from disk?");
static LocalString kDeleteFiles("Do you want to delete these files permanently from disk?");
static LocalString
    kNotTrashed("The file \"%(1)\" could not be moved to trash.\n\nDo you want to permanently delete it?");
static LocalString kNotCopied("Some files could not be copied.");
static LocalString kNotMoved("Some files could not be moved.");
static LocalString kNotDeleted("Some files could not be deleted.");
ZYK_END_LOCAL_STRINGS

namespace
{

constexpr const char* kFileSystemAtom = "Zyk.FileSystem";
constexpr const char* kNewFolderForm = "NewFolder";
constexpr const char* kNameField = "Name";

String format(const String& pattern, const String& argument)
{
    String text;
    text.appendFormat(pattern, Variant(argument));
    return text;
}

} // namespace

FileOperation::FileOperation(int32 mode, const IUrl& targetFolder) : mode(mode), targetFolder(targetFolder) {}

// The mode picks the task class, and an unknown mode returns before anything is appended. An item
// "a.txt" gets the destination "a.txt" below the target folder even if that name is taken: the
// clash is settled later, in the task's prepare.
FileTask* FileOperation::addFile(const IUrl& url, IUnknown* completionHandler)
{
    FileTask* task = nullptr;
    if (mode == kCopy)
        task = new CopyFileTask;
    else if (mode == kMove)
        task = new MoveFileTask;
    else if (mode == kDelete)
        task = new DeleteFileTask(*this);
    else
        return nullptr;
    task->setSourceUrl(url);
    // A delete has no destination, so targetFolder stays unread in that mode.
    if (mode != kDelete)
    {
        String name;
        url.getName(name, true);
        // A folder keeps its type, so that a free name for it is found as for a folder (a dot
        // in its name starts no extension).
        Url destination(targetFolder);
        destination.descend(name, url.getType() == IUrl::kFolder ? IUrl::kFolder : IUrl::kFile);
        task->setDestinationUrl(destination);
    }
    task->setCompletionHandler(completionHandler);
    addTask(task);
    return task;
}

// Selects a text by mode and shape, where shape is 0 for one folder, 1 for one file and 2
// otherwise. Moving a single folder reads questions[1][0], kMoveFolder. An empty list does not
// count 1 either and so gets the plural text.
String FileOperation::getQuestion() const
{
    // One item asks about a folder or a file, several about "these files".
    int32 shape = 2;
    if (countTasks() == 1)
    {
        auto iterator = SharedPtr<Iterator>::adopt(newTaskIterator());
        // The unchecked cast relies on addFile, which appends only FileTask subclasses.
        auto* first = static_cast<FileTask*>(iterator->next());
        shape = first && first->getSourceUrl().getType() == IUrl::kFolder ? 0 : 1;
    }
    // Rows follow Mode (copy 0, move 1, delete 2) and columns follow shape; a reordered enum would
    // show the wrong question.
    static const LocalString* const questions[3][3] = {{&kCopyFolder, &kCopyFile, &kCopyFiles},
                                                       {&kMoveFolder, &kMoveFile, &kMoveFiles},
                                                       {&kTrashFolder, &kTrashFile, &kTrashFiles}};
    static const LocalString* const permanent[3] = {&kDeleteFolder, &kDeleteFile, &kDeleteFiles};
    // The constructor takes any int32, so the range is checked before mode becomes an index.
    if (mode < kCopy || mode > kDelete)
        return String();
    if (mode == kDelete)
        return deletesPermanently ? permanent[shape]->getText() : questions[kDelete][shape]->getText();
    String folderName;
    targetFolder.getName(folderName, true);
    return format(questions[mode][shape]->getText(), folderName);
}

bool FileOperation::confirm()
{
    // Forgets the answer of an earlier run, so that one consent to permanent deletion does not
    // carry over to the next confirmed batch.
    trashDecision = kNotAsked;
    auto dialog = makeShared<TaskListComponent>(*this);
    return dialog->showDialog(String(), getQuestion());
}

// One message stands for the whole batch, however many items failed; it names none of them.
void FileOperation::reportResult(bool succeeded)
{
    if (succeeded)
        return;
    static const LocalString* const errors[3] = {&kNotCopied, &kNotMoved, &kNotDeleted};
    if (mode >= kCopy && mode <= kDelete)
        Alert::error(errors[mode]->getText());
}

// The first refused item opens the alert and its answer is stored; later ones get that answer
// without a dialog. If the second of five items is refused and the user confirms, a refusal of the
// fourth leads straight to permanent deletion. Any answer but kConfirm is stored as kSkip.
int32 FileOperation::decideAboutTrash(const IUrl& source)
{
    if (trashDecision == kNotAsked)
    {
        String path;
        source.getNativePath(path);
        trashDecision = Alert::ask(format(kNotTrashed.getText(), path), 0) == Alert::kConfirm
                            ? kDeletePermanently
                            : kSkip;
    }
    return trashDecision;
}

// Compares the name exactly as given: "a/b" and ".." fail, "..." passes. A name of blanks would
// pass too, which is why createNewFolder trims before it asks.
bool FileOperation::isAllowedName(const String& name)
{
    if (name.isEmpty() || name == String(".") || name == String(".."))
        return false;
    for (int32 i = 0; i < name.length(); ++i)
        if (name.charAt(i) == u'/' || name.charAt(i) == 0)
            return false;
    return true;
}

// Accepts any task list, so the kind of each task is checked before the cast. Called before the
// tasks are prepared, it gives the proposed destinations, which prepare may still rename.
std::vector<Url> getDestinations(const TaskList& tasks)
{
    std::vector<Url> destinations;
    auto each = SharedPtr<Iterator>::adopt(tasks.newTaskIterator());
    while (Object* object = each->next())
        if (object->isKindOf(FileTask::kClass))
            destinations.push_back(static_cast<FileTask*>(object)->getDestinationUrl());
    return destinations;
}

// The message carries the caller's own object, so url has to stay alive while observers handle it,
// and an observer that wants to keep it needs a copy.
void signalFileSystem(const char* message, const IUrl& url)
{
    Message signal(message, Variant::borrowedObject(const_cast<IUrl*>(&url)));
    AtomSignal(kFileSystemAtom).signal(signal);
}

bool removePermanently(const IUrl& url, int32 flags)
{
    IFileSystem& files = GetFileSystem();
    // The type url reports chooses the call; the recursive flag is added for folders only, so that
    // a folder with contents goes as a whole.
    const tresult result = url.getType() == IUrl::kFolder
                               ? files.removeFolder(NativeUrl(url), flags | IFileSystem::kRemoveRecursive)
                               : files.removeFile(NativeUrl(url), flags);
    return result == kResultOk;
}

bool createNewFolder(const IUrl& parentUrl, Url* created)
{
    // This URL only supplies the name the dialog starts with; the folder itself is built from
    // parentUrl again with the name the user settled on.
    Url proposal(parentUrl);
    proposal.descend(FileOperationTexts::newFolderName(), IUrl::kFolder);
    proposal.makeUnique();
    String entered;
    proposal.getName(entered, true);

    String name;
    DialogBuilder builder;
    // The loop ends by cancel or by an allowed name. Input of blanks alone trims to an empty name
    // and reopens the dialog without a warning.
    for (;;)
    {
        if (!builder.runTextDialog(entered, CString(kNameField), FileOperationTexts::createNewFolder(),
                                   String(kNewFolderForm)))
            return false;
        name = entered;
        name.trimWhitespace();
        if (FileOperation::isAllowedName(name))
            break;
        // The dialog opens again with what was typed, so the user corrects it.
        if (!name.isEmpty())
            Alert::warn(FileOperationTexts::nameNotAllowed());
    }

    Url folder(parentUrl);
    folder.descend(LegalFileName(name), IUrl::kFolder);
    // The typed name may be taken although the proposal was free, so uniqueness is established
    // again; without a free name, creation is not attempted.
    if (!folder.makeUnique() || GetFileSystem().createFolder(NativeUrl(folder)) != kResultOk)
        return false;
    // Announced only once the folder exists; on the failure paths above, created keeps its old
    // value.
    signalFileSystem("FileCreated", folder);
    if (created)
        *created = folder;
    return true;
}

} // namespace Zyk
