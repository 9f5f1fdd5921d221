/*
 * Lists the preset files of one mixer folder and lets the user delete or reorder them or drop
 * local presets onto them. reload() clears the rows, shows a placeholder and starts an
 * asynchronous listing; onListed receives its end and passes the reply to showListing, which
 * builds the rows. Just one listing counts at a time, the one in listOperation, while uploads may
 * overlap. Deletes, moves and uploads are requests to the mixer, so the rows follow with a reload
 * instead of being edited in place.
 */
#include "Plugins/korviapanel/presets/remotepresetlist.h"

#include "Plugins/korviapanel/presets/kvpreset.h"
#include "Plugins/korviapanel/presets/kvpresetmessages.h"
#include "Plugins/korviapanel/presets/localpresetlist.h"
#include "componenttree/client/controlpanel.h"
#include "componenttree/client/serverdescription.h"
#include "componenttree/files/filerequestoperation.h"
#include "componenttree/files/remotefileclient.h"
#include "componenttree/files/remotefileentry.h"
#include "componenttree/files/remotefiletask.h"
#include "componenttree/files/remoteurl.h"
#include "componenttree/wire/messageattributes.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/messaging/asyncoperation.h"
#include "framework/core/messaging/message.h"
#include "framework/core/text/localstring.h"
#include "framework/module/asynccompletionhandler.h"
#include "framework/module/tasks/tasklist.h"
#include "platform/zykgui/views/idraghandler.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/variant.h"

#include <cstdio>
#include <string>

namespace Vantorin::Quillon
{

using namespace Zyk;

ZYK_DEFINE_CLASS_ABSTRACT(RemotePresetList, QX::PresetItemList)

namespace
{

ZYK_BEGIN_LOCAL_STRINGS("Korvia")
const LocalString kLoadingTitle("Loading presets...");
const LocalString kTransferTitle("Transfering presets...");
ZYK_END_LOCAL_STRINGS

std::string utf8(const String& text)
{
    return text.toUtf8();
}

String fromUtf8(const std::string& text)
{
    return String::fromUTF8(text.c_str(), int32(text.size()));
}

void tell(Object& list, const char* id)
{
    Message message(id);
    list.signal(message);
}

String fileNameOf(const Url& location, bool withExtension)
{
    String name;
    location.getName(name, withExtension);
    return name;
}

// "S" and the slot number in at least two digits, a blank and the category.
String prefaceOf(int32 number, const String& category)
{
    // Sixteen chars hold any int32: sign and digits take at most 11, plus "S", the blank and the
    // terminator. Slot 3 in "Drums" gives "S03 Drums", slot 120 "S120 Drums".
    char slot[16];
    std::snprintf(slot, sizeof(slot), "S%02d ", int(number));
    return String(slot).append(category);
}

} // namespace

// Keeps the part of the slot's file name before its first dot, or all of it when there is none,
// and builds the rest anew. Slot "03.Vox", name "Kick", category "Drums" and extension "channel"
// give "03.Kick.Drums.channel"; an empty category leaves out its dot as well.
String slotFileName(const String& slotFile, const String& name, const String& category,
                    const String& extension)
{
    const std::string slot = utf8(slotFile);
    std::string result = slot.substr(0, slot.find('.'));
    result.append(1, '.').append(utf8(name));
    if (!category.isEmpty())
        result.append(1, '.').append(utf8(category));
    result.append(1, '.').append(utf8(extension));
    return fromUtf8(result);
}

Url slotFileLocation(const Url& slotLocation, int32 serverId, const String& fileName)
{
    Url renamed(slotLocation);
    renamed.setName(fileName, IUrl::kFile);
    return QX::RemoteUrl(serverId, renamed.getPath(), IUrl::kFile);
}

RemotePresetList::RemotePresetList() : deleteIcon(*this, true)
{
    if (IColumnHeaderList* columns = getColumns())
    {
        columns->removeAll();
        columns->addColumn(kIconWidth, "", "icon", 0);
        columns->addColumn(kPrefaceWidth, "", kPrefaceAttribute, 0);
        columns->addColumn(kTitleWidth, "", "title", 0);
    }
}

// Both kinds of handler point back at this list, so a late completion would call into a destroyed
// object. The listing is cancelled; uploads are just detached.
RemotePresetList::~RemotePresetList()
{
    cancelListing();
    for (const Upload& upload : uploads)
        upload.operation->setCompletionHandler(nullptr);
}

// 0 when there is no mixer or no description of it; folderUrl and reload take 0 as no server.
int32 RemotePresetList::serverId() const
{
    return mixer && mixer->getServerDescription() ? mixer->getServerDescription()->getServerId() : 0;
}

int32 RemotePresetList::clientId() const
{
    return mixer ? mixer->getClientId() : 0;
}

// Drops the selection and stores the key, no more: the rows of the old folder stay until reload().
void RemotePresetList::setFolder(const String& key)
{
    if (itemView)
        itemView->selectAll(false);
    folder = key;
}

Url RemotePresetList::folderUrl() const
{
    if (folder.isEmpty() || serverId() == 0)
        return Url();
    return QX::RemoteUrl(serverId(), String(kFolderPrefix).append(folder), IUrl::kFolder);
}

void RemotePresetList::cancelListing()
{
    if (!listOperation)
        return;
    // Its end no longer concerns this list.
    SharedPtr<QX::FileRequestOperation> running = std::move(listOperation);
    // Detached before the cancel, so an end reported by cancel() itself cannot reach onListed.
    running->setCompletionHandler(nullptr);
    running->cancel();
}

void RemotePresetList::reload()
{
    ListViewItem* focused = getFocusItem();
    // Taken before removeAll, which drops the row; showListing uses it to put the focus back on
    // the same title.
    selectedName = focused ? focused->getTitle() : String();
    removeAll();
    deleteIcon.forgetCells();
    // A listing still running lists what is no longer asked for: without a folder (the backup
    // tab) or a mixer its rows would come back.
    cancelListing();
    if (folder.isEmpty() || serverId() == 0)
    {
        tell(*this, "changed");
        return;
    }
    Url url = folderUrl();
    // The listing's query carries the category.
    if (!category.isEmpty())
        url.getParameters().setEntry(*category.getTextObject(), *String().getTextObject());
    // Stored before the handler is set, since onListed ignores an operation that is not
    // listOperation.
    listOperation = QX::RemoteFileClient(clientId()).list(url);
    addItem(makeShared<ListViewItem>(kLoadingTitle.getText()).get());
    tell(*this, "changed");
    // Set last: a listing refused at once ends here and takes the placeholder away.
    auto handler =
        makeShared<MemberFuncCompletionHandler<RemotePresetList>>(this, &RemotePresetList::onListed);
    listOperation->setCompletionHandler(handler.get());
}

void RemotePresetList::onListed(IAsyncOperation* operation)
{
    // Only the end of the listing now running fills the list: the end of one it replaced
    // would take the running one's place and leave the list empty or of another folder.
    if (!operation || operation != static_cast<IAsyncOperation*>(listOperation.get()))
        return;
    // The local reference keeps the operation alive while its result is read, and the member is
    // free should a "changed" observer start a new listing.
    SharedPtr<QX::FileRequestOperation> done = std::move(listOperation);
    if (done)
        done->setCompletionHandler(nullptr);
    // Stays empty for a listing that failed or was cancelled; then there is no stream, and the
    // code below takes the placeholder away.
    Variant result;
    if (operation && operation->getState() == IAsyncInfo::kCompleted)
        operation->getResult(result);
    UnknownPtr<IStream> reply(result.getObject());
    if (reply)
        return showListing(*reply.get());
    removeAll();
    tell(*this, "changed");
}

// Builds the rows anew from the reply. A body that does not parse, or a folder or mixer gone in
// the meantime, leaves the list empty, and "changed" is still sent.
void RemotePresetList::showListing(IStream& reply)
{
    removeAll();
    deleteIcon.forgetCells();
    Attributes listing;
    const Url folderLocation = folderUrl();
    const String activePath = String(kFolderPrefix).append(activeName);
    const std::string active = utf8(activePath);
    ListViewItem* reselected = nullptr;
    QX::RemoteFileEntry entry;
    if (QX::MessageAttributes::loadFromJson(listing, reply) == QX::kBodyOk && !folderLocation.isEmpty())
        for (int32 number = 0; QX::readRemoteFileEntry(listing, entry);)
        {
            // Folders are not slots.
            if (entry.isFolder)
                continue;
            // Counted before the checks below, so a file that is refused still uses up its number.
            // If the second of three is skipped, the others show as S01 and S03.
            ++number;
            // A name from the mixer: one plain file of the folder, or nothing.
            if (!QX::RemoteFileClient::isPlainItemName(utf8(entry.name)))
                continue;
            Url location(folderLocation);
            location.descend(entry.name, IUrl::kFile);
            SharedPtr<KVPreset> preset = createPresetForLocation(location);
            if (!preset)
                continue;
            preset->setName(entry.title);
            preset->setPreface(prefaceOf(number, category));
            auto item = makeShared<QX::PresetItem>(preset.get());
            item->setTitle(preset->getName());
            // Containment, not equality: a row is active when its path occurs in the folder prefix
            // plus activeName. With an empty activeName no row is active.
            const bool isActive =
                !activeName.isEmpty() && active.find(utf8(location.getPath())) != std::string::npos;
            item->getDetails().setAttribute(CString(kActiveAttribute), Variant(int32(isActive ? 1 : 0)), 0);
            item->getDetails().setAttribute(CString(kPrefaceAttribute), Variant::held(preset->getPreface()),
                                            IAttributes::kShare);
            addItem(item.get());
            if (!reselected && !selectedName.isEmpty() && selectedName == item->getTitle())
                reselected = item.get();
        }
    tell(*this, "changed");
    ItemIndex index;
    // Done after "changed", so observers have heard of the new rows before one of them gets the
    // focus.
    if (reselected && itemView && getItemIndex(index, reselected))
        itemView->setFocusItem(index, true);
}

KVPreset* RemotePresetList::presetOfRow(const ItemIndex& index)
{
    return unknown_cast<KVPreset>(getPresetAt(index));
}

// The view's selection goes before index, which counts just when nothing is selected. Each remote
// preset gets its own request, and the rows stay until the next reload.
bool RemotePresetList::removeItems(const ItemIndex& index, IItemView* selection)
{
    std::vector<ItemIndex> indexes;
    ItemIndex selected;
    if (selection)
        for (int32 n = 0; selection->getSelectedItem(selected, n); ++n)
            indexes.push_back(selected);
    if (indexes.empty())
        indexes.push_back(index);
    for (const ItemIndex& row : indexes)
        if (KVPreset* preset = presetOfRow(row); preset && preset->isRemote())
            QX::RemoteFileClient(clientId()).remove(preset->getLocation());
    return true;
}

// The upload started last, which may have ended already: finished entries stay in the vector until
// dropPreset prepares another upload.
IAsyncOperation* RemotePresetList::getUpload() const
{
    return uploads.empty() ? nullptr : uploads.back().operation.get();
}

// A preset already on the mixer is moved by message; a local file is uploaded under the slot's
// number with its own name. True means the request was sent or the upload started, not that it
// succeeded.
bool RemotePresetList::dropPreset(KVPreset& dragged, const ItemIndex& onto)
{
    KVPreset* slot = presetOfRow(onto);
    if (!slot || slot == &dragged || !mixer || !slot->isRemote())
        return false;
    if (dragged.isRemote())
    {
        // The mixer moves it; the list shows it with the next reload.
        KVPresetMessages::sendReorderPreset(*mixer, dragged.getLocation().getPath(),
                                            slot->getLocation().getPath());
        return true;
    }
    String extension;
    dragged.getLocation().getExtension(extension);
    // Slot file "03.Vox.channel" and local file "Kick.channel" give "03.Kick.channel"; the
    // category is passed empty.
    const String name = slotFileName(fileNameOf(slot->getLocation(), false),
                                     fileNameOf(dragged.getLocation(), false), String(), extension);
    const Url destination = slotFileLocation(slot->getLocation(), serverId(), name);
    auto task = makeShared<QX::RemoteFileTask>(QX::kFileCommandStoreZipped, clientId());
    task->setSourceUrl(dragged.getLocation());
    task->setDestinationUrl(destination);
    // Uploads that ended are let go; a running one keeps its task list.
    std::erase_if(uploads,
                  [](const Upload& done) { return AsyncOperation::isFinal(done.operation->getState()); });
    auto tasks = makeShared<TaskList>();
    tasks->addTask(task.detach());
    auto operation = SharedPtr<IAsyncOperation>::adopt(tasks->runAsync(kTransferTitle.getText()));
    if (!operation)
        return false;
    // Keeps the task list alive beside its operation, and lets the destructor find the operation
    // to detach it.
    uploads.push_back({tasks, operation});
    // The panel knows when its upload ended: the slot shows what it holds now.
    auto handler =
        makeShared<MemberFuncCompletionHandler<RemotePresetList>>(this, &RemotePresetList::onUploaded);
    operation->setCompletionHandler(handler.get());
    return true;
}

// An upload that failed or was cancelled leaves the rows as they are.
void RemotePresetList::onUploaded(IAsyncOperation* operation)
{
    if (operation && operation->getState() == IAsyncInfo::kCompleted)
        reload();
}

// Just the first item of a session counts; an object that is not a KVPreset gives null.
KVPreset* RemotePresetList::draggedPreset(IDragSession& session)
{
    return session.countItems() > 0 ? unknown_cast<KVPreset>(session.getItem(0)) : nullptr;
}

// Makes the tests of dropPreset except the one for the mixer, so a drop allowed here can still be
// refused there. A remote preset is announced as a move, a local one as a copy.
bool RemotePresetList::canInsertData(const ItemIndex& index, IDragSession& session, IItemView*)
{
    KVPreset* dragged = draggedPreset(session);
    KVPreset* slot = presetOfRow(index);
    if (!dragged || !slot || slot == dragged || !slot->isRemote())
        return false;
    session.setResult(dragged->isRemote() ? IDragSession::kDropMove : IDragSession::kDropCopy);
    return true;
}

bool RemotePresetList::insertData(const ItemIndex& index, IDragSession& session)
{
    KVPreset* dragged = draggedPreset(session);
    return dragged && dropPreset(*dragged, index);
}

void RemotePresetList::onSelectionChanged()
{
    deleteIcon.viewFocusChanged(itemView);
    tell(*this, kFocusChanged);
}

bool RemotePresetList::onColumnClick(const ItemIndex& index, int32 column, const ColumnClick& click)
{
    return deleteIcon.onColumnClick(index, click) || PresetItemList::onColumnClick(index, column, click);
}

bool RemotePresetList::drawCell(const ItemIndex& index, int32 column, const ItemDrawInfo& info)
{
    ListViewItem* row = resolveItem(index);
    MutableCString columnID;
    if (!row || getColumnType(columnID, column) != kTitleColumn)
        return PresetItemList::drawCell(index, column, info);
    deleteIcon.cellDrawn(index.getRow(), info);
    // Painted by the local list's code, so both lists share colours, title cut and icon; a row
    // without a preset, such as the placeholder, gets no icon.
    LocalPresetList::drawTitleCell(info, *row, row == getFocusItem(),
                                   getPresetAt(index) ? &deleteIcon : nullptr);
    return true;
}

} // namespace Vantorin::Quillon
