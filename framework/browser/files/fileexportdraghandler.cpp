/*
 * Turns dragged objects that can be written as files into export items and writes them to the
 * target folder. prepare gathers the items from the session or through the import filters, sorting
 * them into direct items and one group for each provider that names a format. A drop writes the
 * direct items and the selected group; pressing a group key during the drag selects the next group
 * and rewrites the marks in the drag picture. The picture works by line position, so the methods
 * that build and search its lines must keep one order: heading, direct items, then the groups.
 */
#include "framework/browser/files/fileexportdraghandler.h"

#include "framework/browser/files/fileexporter.h"
#include "framework/browser/files/fileicons.h"
#include "framework/browser/nodes/filenodes.h"
#include "framework/core/containers/unknownlist.h"
#include "framework/core/files/filetype.h"
#include "framework/core/text/localstring.h"
#include "framework/module/objects/objectconverter.h"
#include "framework/module/tasks/filetask.h"
#include "platform/zykgui/views/isprite.h"

#include <algorithm>

namespace Zyk
{

ZYK_BEGIN_LOCAL_STRINGS("FileExport")
static LocalString kDownload("Download");
static LocalString kDownloadTo("Download to \"%(1)\"");
static LocalString kExport("Export");
static LocalString kExportTo("Export to \"%(1)\"");
ZYK_END_LOCAL_STRINGS

ZYK_DEFINE_CLASS_ABSTRACT(FileExportDraghandler, FileDraghandlerBase)

namespace
{

// The file name an item will get: its name with its type's extension once; false when either
// cannot be had (the exporter leaves such an item out too).
bool itemLine(IExportItem& item, String& line, FileType& type)
{
    String name;
    if (!item.getName(name) || !item.getFileType(type))
        return false;
    const String extension = String(".").append(type.getExtension());
    // The length test keeps the start of the substring from falling below zero. "Kick.wav" has 8
    // characters and ".wav" has 4, so the part from 4 on matches and the name stays; "Kick" does
    // not match and becomes "Kick.wav".
    const bool hasIt = name.length() >= extension.length() &&
                       name.subString(name.length() - extension.length()).compare(extension, false) == 0;
    // A type without an extension leaves the name alone, as extension would then be a lone dot.
    line = hasIt || type.getExtension().isEmpty() ? name : name.append(extension);
    return true;
}

} // namespace

bool FileExportDraghandler::prepare(IUnknown* data)
{
    UnknownPtr<IDragSession> session{data};
    for (int32 i = 0; session && i < session->countItems(); ++i)
    {
        IUnknown* object = session->getItem(i);
        // An object that is an export item itself is taken as it is, without asking the filters.
        if (UnknownPtr<IExportItem> item{object})
            takeItem(item.get(), nullptr);
        else
            collectFromProviders(object);
    }
    if (directItems.empty() && groups.empty())
        return false;
    // The picture is made last because its lines depend on how many groups the whole drag has
    // produced.
    makeSprite();
    return true;
}

void FileExportDraghandler::collectFromProviders(IUnknown* object)
{
    // Each filter is asked, so one object can yield items from several of them. These become
    // alternative groups, of which a drop writes one.
    for (const SharedPtr<IImportFilter>& provider : ObjectConverter::instance().getImportFilters())
    {
        UnknownList made;
        if (!provider->collect(made, object, 0))
            continue;
        auto items = SharedPtr<IUnknownIterator>::adopt(made.createIterator());
        while (items && !items->done())
            if (UnknownPtr<IExportItem> item{items->nextUnknown()})
                takeItem(item.get(), provider.get());
    }
}

void FileExportDraghandler::takeItem(IExportItem* item, IUnknown* provider)
{
    // One remote item marks the whole drag as remote. That changes the wording to a download and
    // keeps the results from being offered to the target node.
    remote |= item->isRemote();
    UnknownPtr<IImportFilter> filter{provider};
    UnknownPtr<IObjectProviderInfo> info{filter ? filter->getDescription() : nullptr};
    String format;
    // Items without a provider, or whose provider names no format, are not part of the choice
    // between groups and are written in any case.
    if (!info || !info->getFormatName(format) || format.isEmpty())
    {
        directItems.emplace_back(item);
        return;
    }
    for (FormatGroup& group : groups)
        if (group.provider.get() == provider)
        {
            group.items.emplace_back(item);
            return;
        }
    FormatGroup group;
    // The format name stands in where the provider has no title, so the line of the group is not
    // blank.
    if (!info->getTitle(group.title) || group.title.isEmpty())
        group.title = format;
    group.provider = SharedPtr<IUnknown>(provider);
    group.items.emplace_back(item);
    groups.push_back(std::move(group));
}

FileExportDraghandler::Items FileExportDraghandler::itemsToWrite() const
{
    Items items = directItems;
    if (!groups.empty())
    {
        const Items& chosen = groups[size_t(selectedGroup)].items;
        items.insert(items.end(), chosen.begin(), chosen.end());
    }
    return items;
}

int32 FileExportDraghandler::countExportItems() const
{
    return int32(itemsToWrite().size());
}

String FileExportDraghandler::groupLine(int32 index) const
{
    String line(index == selectedGroup ? "[x] " : "[  ] ");
    return line.append(groups[size_t(index)].title);
}

std::vector<String> FileExportDraghandler::getSpriteLines() const
{
    // The heading is there even without items, which is why makeSprite may take the front line
    // unchecked.
    std::vector<String> lines{remote ? kDownload.getText() : kExport.getText()};
    auto addItems = [&lines](const Items& items)
    {
        for (const SharedPtr<IExportItem>& item : items)
        {
            String line;
            FileType type;
            // An item without a name or type gets no line, so there may be fewer lines than items.
            if (itemLine(*item, line, type))
                lines.push_back(line);
        }
    };
    addItems(directItems);
    for (int32 index = 0; index < countGroups(); ++index)
    {
        // A single group gets no title line, as there is nothing to choose.
        if (countGroups() > 1)
            lines.push_back(groupLine(index));
        addItems(groups[size_t(index)].items);
    }
    return lines;
}

std::vector<int32> FileExportDraghandler::groupLineIndexes() const
{
    std::vector<int32> indexes;
    if (countGroups() < 2)
        return indexes;
    const std::vector<String> lines = getSpriteLines();
    // Titles are found by their text, and the search waits for one title at a time in group order.
    // With one direct item and two groups of two items, all with names, the lines are heading 0,
    // item 1, title 2, items 3 and 4, title 5, items 6 and 7, so the result is 2 and 5.
    for (int32 index = 0, line = 0; line < int32(lines.size()) && index < countGroups(); ++line)
        if (lines[size_t(line)] == groupLine(index))
            indexes.push_back(line), ++index;
    return indexes;
}

void FileExportDraghandler::makeSprite()
{
    // Without a source view there is no picture, but the handler still accepts the drag.
    if (!getSourceView())
        return;
    sprite.setView(getSourceView());
    const std::vector<String> lines = getSpriteLines();
    const std::vector<int32> titles = groupLineIndexes();
    sprite.addHeader(lines.front(), 0);
    // The icons of the items' types, in the order of the lines.
    std::vector<SharedPtr<IExportItem>> shown = directItems;
    // All groups are listed, not just the selected one, to match the lines of getSpriteLines.
    for (const FormatGroup& group : groups)
        shown.insert(shown.end(), group.items.begin(), group.items.end());
    size_t next = 0;
    for (int32 line = 1; line < int32(lines.size()); ++line)
    {
        if (std::find(titles.begin(), titles.end(), line) != titles.end())
        {
            sprite.addHeader(lines[size_t(line)], 1);
            continue;
        }
        IUnknown* icon = nullptr;
        // Items that fail itemLine have no line either, so they are passed over here to keep icons
        // and lines in step. The extra increment is needed because break skips the one in the loop
        // head.
        for (String text; next < shown.size(); ++next)
            if (FileType type; itemLine(*shown[next], text, type))
            {
                icon = FileIcons::instance().getFileTypeIcon(type, 0);
                ++next;
                break;
            }
        sprite.addItem(icon, lines[size_t(line)], 1);
    }
    sprite.createDragSprite(*this, 0);
}

String FileExportDraghandler::getTargetText() const
{
    // This asks for the folder and not for the flag of the step, so the text keeps naming the
    // folder after dragOver has ended the step.
    if (getTargetFolder().isEmpty())
        return remote ? kDownload.getText() : kExport.getText();
    return formatTargetText(remote ? kDownloadTo.getText() : kExportTo.getText());
}

int32 FileExportDraghandler::decideResult() const
{
    return hasTargetOfStep() && countExportItems() > 0 ? IDragSession::kDropCopy : IDragSession::kDropNone;
}

bool FileExportDraghandler::dragOver(const GUIDragEvent& event)
{
    const int32 keys = event.keys & kGroupKeys;
    // A group key acts when the keys change, so holding it down advances once and letting go does
    // not advance. Pressing it again moves on: with three groups the selection runs 0, 1, 2 and
    // back to 0.
    if (keys != lastKeys && keys != 0 && countGroups() > 1)
    {
        selectedGroup = (selectedGroup + 1) % countGroups();
        UnknownPtr<ISpriteImage> image{getSprite()};
        // The indexes are computed after the selection has changed, since the marks are part of
        // the text they are found by. Rewriting all titles clears the old mark and sets the new
        // one; without a picture the selection changes all the same.
        const std::vector<int32> titles = groupLineIndexes();
        for (int32 index = 0; image && index < int32(titles.size()); ++index)
            SpriteBuilder::updateItemText(image.get(), titles[size_t(index)], groupLine(index));
    }
    lastKeys = keys;
    const int32 result = decideResult();
    // Comes after decideResult, which needs the target of this step; the next step must find its
    // own.
    endStep();
    if (event.session)
        event.session->setResult(result);
    DragHandler::dragOver(event);
    return result != IDragSession::kDropNone;
}

bool FileExportDraghandler::drop(const GUIDragEvent& event)
{
    const int32 result = decideResult();
    endStep();
    DragHandler::drop(event);
    if (result == IDragSession::kDropNone)
        return false;
    auto exporter = makeShared<FileExporter>(getTargetFolder());
    for (const SharedPtr<IExportItem>& item : itemsToWrite())
        exporter->addItem(*item);
    const bool succeeded = exporter->run(String());
    // Remote items are not offered to the target node, even when the run succeeds.
    if (succeeded && !remote)
        offerToTarget(exporter->getResults());
    return succeeded;
}

} // namespace Zyk
