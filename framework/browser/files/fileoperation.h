// FileOperation: copies, moves or deletes a batch of files and folders as the framework's task
// list (one task per item, run under one progress window), after a confirmation that lists the
// items. Deleting moves each item to the desktop's trash; an item the trash does not take is
// asked about once per operation, and the answer (delete for good, or skip) holds for the rest
// of it. Every change is announced on the file-system channel "Zyk.FileSystem" ("ReleaseFile"
// before an item goes, "FileRemoved", "FileCreated"), so that browsers and other holders of
// files follow.
//
// Also here: the permanent removal and "New Folder" that the file nodes offer. Main thread only.
#pragma once

#include "framework/core/files/url.h"
#include "framework/module/tasks/tasklist.h"

#include <vector>

namespace Zyk
{

class FileTask;

class FileOperation : public TaskList
{
public:
    enum Mode : int32
    {
        kCopy = 0,
        kMove = 1,
        kDelete = 2,
    };
    // What a delete does with an item the trash does not take, once the user was asked.
    enum TrashDecision : int32
    {
        kNotAsked = 0,
        kDeletePermanently = 1,
        kSkip = 2,
    };

    // targetFolder: where copies and moves go (unused for delete).
    FileOperation(int32 mode, const IUrl& targetFolder = Url::getEmpty());

    int32 getMode() const { return mode; }
    // A delete that removes its items for good rather than moving them to the trash (where the
    // items' volume has none); its question says so.
    void setDeletesPermanently(bool state) { deletesPermanently = state; }
    bool getDeletesPermanently() const { return deletesPermanently; }
    const Url& getTargetFolder() const { return targetFolder; }

    // A task of the operation's mode for url, appended to the list and answered (the list owns
    // it); copies and moves go to the target folder under the item's name. The completion
    // handler is retained by the task. Null in a mode without tasks.
    FileTask* addFile(const IUrl& url, IUnknown* completionHandler = nullptr);
    // Asks whether to go on, listing the items (the task list's dialog, whose rows may leave
    // items out); a new question about the trash will be asked.
    bool confirm();
    // Shows the summary error of the mode when not every item succeeded.
    void reportResult(bool succeeded);

    // The question a delete shows when the trash refused source: asked once, the answer kept
    // until confirm.
    int32 decideAboutTrash(const IUrl& source);
    // The question of confirm, by mode and items.
    String getQuestion() const;

    // Names a user may give a file or folder (already trimmed): not empty, no "/" and no NUL,
    // neither "." nor "..".
    static bool isAllowedName(const String& name);

private:
    int32 mode;
    Url targetFolder;
    int32 trashDecision = kNotAsked;
    bool deletesPermanently = false;
};

// The files the file tasks of a list write (their destinations), in the order of the tasks.
std::vector<Url> getDestinations(const TaskList& tasks);

// Sends a message ("ReleaseFile", "FileRemoved", "FileCreated") with url on "Zyk.FileSystem".
void signalFileSystem(const char* message, const IUrl& url);

// Removes a folder with everything in it, or a file, for good (no trash). flags are handed to
// the file system beside the recursive removal. True on success.
bool removePermanently(const IUrl& url, int32 flags = 0);

// "New Folder": proposes a free name below parentUrl ("New folder", made unique), asks for the
// name (the text dialog of the form "NewFolder", titled "Create new folder") until it is one a
// folder may have, makes it legal and unique, creates the folder and announces it. False when
// the user canceled or the folder could not be made.
// created (may be null) receives the new folder's URL.
bool createNewFolder(const IUrl& parentUrl, Url* created = nullptr);

} // namespace Zyk
