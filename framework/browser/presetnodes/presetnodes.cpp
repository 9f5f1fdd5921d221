/*
 * Shows presets as browser nodes and keeps a container of them in step with the preset manager. A
 * container gets its list either at once or by a request answered through its ListReceiver; the
 * answer is stored in presets and the node is refreshed with signalling set, so that onRefresh
 * does not discard it. Later additions and removals arrive as signals and change the nodes and the
 * list one by one. Preset nodes send renaming and deletion to the manager instead of treating the
 * preset as a plain file, and a factory registered at start-up makes them in ordinary file
 * listings.
 */
#include "framework/browser/presetnodes/presetnodes.h"

#include "framework/browser/browser.h"
#include "framework/browser/deletenodesoperation.h"
#include "framework/browser/files/fileicons.h"
#include "framework/browser/files/renamer.h"
#include "framework/components/gui/itemmodel.h"
#include "framework/components/runtimeenvironment.h"
#include "framework/core/containers/unknownlist.h"
#include "framework/core/files/url.h"
#include "framework/core/messaging/message.h"
#include "framework/core/objects/kernel.h"
#include "framework/core/text/localstring.h"
#include "framework/module/presets/objectpresetcollection.h"
#include "framework/module/presets/preset.h"
#include "framework/module/presets/presetfileregistry.h"
#include "framework/module/presets/presetmanager.h"
#include "framework/module/presets/presetmetaattributes.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/commands/imenu.h"
#include "platform/zykgui/dialogs/ialertservice.h"
#include "platform/zykgui/themes/itheme.h"
#include "platform/zykgui/views/graphics.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyktext/variant.h"

#include <string>
#include <vector>

namespace Zyk
{

ZYK_DEFINE_CLASS_ABSTRACT(PresetNodeSorter, NodeSorter)
ZYK_DEFINE_CLASS(PresetNode, FileNode)
ZYK_DEFINE_CLASS_ABSTRACT(PresetContainerNode, SortedNode)

namespace
{

ZYK_BEGIN_LOCAL_STRINGS("Presets")
LocalString kRenameTitle("Rename Preset...");
LocalString kDeleteTitle("Delete");
LocalString kDeleteOneQuestion("Do you want to delete this preset?");
LocalString kDeleteManyQuestion("Do you want to delete these presets?");
LocalString kPresetNameTaken("A preset with this name already exists.");
ZYK_END_LOCAL_STRINGS

constexpr const char* kPresetManagerAtom = "Zyk.PresetManager";
constexpr const char* kOpenPreset = "OpenPreset";
constexpr const char* kPartIconPrefix = "PresetIcon:";
constexpr const char* kPresetIcon = "FileIcon:preset";
constexpr const char* kPendingOverlay = "OverlayIcon:PresetPending";
// Over the icon of a list still loading when the theme has no pending image.
constexpr Color kPendingFill{0, 0, 255, 25};
// The alert service's yes/no buttons.
constexpr int32 kYesNoButtons = 0;

Url urlOf(IPreset* preset)
{
    Url url;
    if (preset)
        preset->getUrl(url);
    return url;
}

bool sameUrl(const Url& a, const Url& b)
{
    // An empty first url equals nothing, so presets that have none are matched by identity only.
    return !a.isEmpty() && a.isEqualUrl(b, true);
}

// The image of that name in the module's theme (not counted); null when there is none.
Image* themeImage(const char* name)
{
    ITheme* theme = RuntimeEnvironment::instance().getTheme();
    return theme ? dynamic_cast<Image*>(theme->getImage(name)) : nullptr;
}

String categoryOf(IAttributes& metaInfo)
{
    return PresetMetaAttributes(metaInfo).getClassCategory();
}

// The first preset node below the folder, depth first, that the test takes.
template <typename Test>
PresetNode* findPresetNodeWhere(FolderNode& folder, const Test& test)
{
    for (Object* child : folder.getChildren())
    {
        // A preset node is tested but not entered, so the parts of a collection are not found this
        // way.
        if (auto* node = dynamic_cast<PresetNode*>(child))
        {
            if (test(*node))
                return node;
        }
        else if (auto* sub = dynamic_cast<FolderNode*>(child))
            if (PresetNode* found = findPresetNodeWhere(*sub, test))
                return found;
    }
    return nullptr;
}

} // namespace

PresetRenamer::PresetRenamer(IPreset& preset, IPresetManager& manager) : preset(&preset), manager(manager)
{
    currentName = preset.getName();
    nameParam->fromString(currentName, false);
    errorText = kPresetNameTaken.getText();
}

bool PresetRenamer::nameExists(const String& name)
{
    // The preset's own name, in whatever case, does not count as taken, so "Bass" can become
    // "bass".
    return name.compare(currentName, false) != 0 && manager.presetExists(preset->getMetaInfo(), name);
}

bool PresetRenamer::doRename(const String& name)
{
    return manager.renamePreset(*preset, name);
}

//------------------------------------------------------------------------------------------------
// PresetNodeSorter
//------------------------------------------------------------------------------------------------

bool PresetNodeSorter::getSortPath(String& path, const BrowserNode& node) const
{
    auto* presetNode = dynamic_cast<const PresetNode*>(&node);
    // False for anything but a preset node. A preset without meta info still returns true, with an
    // empty path, so it is sorted without a sub-folder.
    if (!presetNode)
        return false;
    path = String();
    if (IPreset* preset = presetNode->getPreset())
        if (IAttributes* meta = preset->getMetaInfo())
            path = PresetMetaAttributes(*meta).getSubFolder();
    return true;
}

//------------------------------------------------------------------------------------------------
// PresetNode
//------------------------------------------------------------------------------------------------

PresetNode::PresetNode(IPreset* preset, BrowserNode* parent, bool isPart)
    : FileNode(nullptr, parent), preset(preset), isPart(isPart)
{
    // Renaming and deleting go through the preset manager here (interpretCommand and deleteNodes),
    // not through what the file node would do with the file.
    flags &= ~kCanRenameAndDelete;
    const Url presetUrl = urlOf(preset);
    if (!presetUrl.isEmpty())
        setUrl(presetUrl);
    setTitle(preset ? preset->getName() : String());
}

PresetNode::~PresetNode() = default;

Url PresetNode::getUrl() const
{
    // Asked from the preset each time, so a preset whose url changes does not leave the node with
    // the one stored at construction.
    return urlOf(preset.get());
}

bool PresetNode::isDefault() const
{
    return getTitle() == String(kDefaultTitle);
}

IPresetManager& PresetNode::getPresetManager() const
{
    // A manager set on the node wins over the module-wide one; getSubNodes and the container's
    // makeNode hand theirs on to the nodes they make.
    return presetManager ? *presetManager : Zyk::getPresetManager();
}

bool PresetNode::isCollection() const
{
    return UnknownPtr<IMultiPreset>(preset.get()).get() != nullptr;
}

bool PresetNode::isWritable() const
{
    return preset && !preset->isReadOnly();
}

int32 PresetNode::compare(const Object& other) const
{
    // The default preset comes before everything, folders included; other presets follow the
    // folders and sort by title without regard to case. The order is thus the default, then folder
    // "Pads", then preset "Arp".
    if (isDefault())
        return -1;
    auto* node = dynamic_cast<const BrowserNode*>(&other);
    if (!node)
        return Object::compare(other);
    auto* presetNode = dynamic_cast<const PresetNode*>(node);
    if (presetNode && presetNode->isDefault())
        return 1;
    if (!presetNode && dynamic_cast<const FolderNode*>(node))
        return 1;
    return getTitle().compare(node->getTitle(), false);
}

Image* PresetNode::getIcon() const
{
    if (iconLooked)
        return BrowserNode::getIcon();
    // Set before the lookup, so it is made once per node even if no icon is found.
    iconLooked = true;
    Image* icon = nullptr;
    SharedPtr<IUnknown> urlIcon;
    const Url url = getUrl();
    if (isPart)
    {
        const String extension = String(url.getFileType().getExtension()).toUppercase();
        // An extension of "abc" asks the theme for "PresetIcon:ABC".
        icon = themeImage((std::string(kPartIconPrefix) + extension.toUtf8()).c_str());
    }
    else if (!url.isEmpty())
    {
        // Without a specific icon the preset's own stands in, not the provider's generic one.
        urlIcon =
            SharedPtr<IUnknown>::adopt(FileIcons::instance().getUrlIcon(url, IFileIconProvider::kNoFallback));
        // icon is a bare pointer; urlIcon holds its reference until setIcon has been called.
        icon = dynamic_cast<Image*>(urlIcon.get());
    }
    if (!icon)
        icon = themeImage(kPresetIcon);
    const_cast<PresetNode*>(this)->setIcon(icon);
    return BrowserNode::getIcon();
}

IUnknown* PresetNode::createDragObject()
{
    if (!preset)
        return nullptr;
    preset->retain();
    return preset.get();
}

bool PresetNode::onRefresh()
{
    // Only a collection is reopened, since its parts may have changed in the file. If it cannot be
    // opened, the node keeps the preset it has.
    if (!isCollection())
        return true;
    const Url url = getUrl();
    if (auto reopened =
            SharedPtr<IPreset>::adopt(url.isEmpty() ? nullptr : getPresetManager().openPreset(url)))
        preset = reopened;
    return true;
}

bool PresetNode::drawDetail(const ItemDrawInfo& info, const CString& columnID)
{
    if (!columnID.isEmpty() || !isDefault())
        return false;
    // A copy, so the bold style does not carry over to whatever is drawn from info next.
    ItemDrawInfo bold(info);
    bold.font.style |= Font::kBold;
    ItemModelPainter::drawTitle(bold, getTitle(), isEnabled());
    return true;
}

bool PresetNode::getSubNodes(Container& result, int32 flags)
{
    UnknownPtr<IMultiPreset> parts(preset.get());
    if (!(flags & kLeaves) || !parts)
        return false;
    for (int32 index = 0; index < parts->countParts(); ++index)
        if (auto part = SharedPtr<IPreset>::adopt(parts->getPart(index)))
        {
            // The node holds the part itself, so the reference from getPart can go at the end of
            // the step. It has the collection as listing parent, not as parent.
            auto* node = new PresetNode(part.get(), nullptr, true);
            node->setListingParent(this);
            node->setPresetManager(presetManager);
            result.add(node);
        }
    return true;
}

bool PresetNode::openNode()
{
    if (!preset)
        return false;
    // The message only borrows the preset, so a receiver that wants to keep it needs its own
    // reference. The result does not tell whether anyone handled the signal.
    Message message(kOpenPreset, Variant::borrowedObject(preset.get()));
    AtomSignal(kPresetManagerAtom).signal(message);
    return true;
}

String PresetNode::makeDeleteQuestion(const std::vector<String>& titles)
{
    String question = titles.size() == 1 ? kDeleteOneQuestion.getText() : kDeleteManyQuestion.getText();
    question.append(String("\n"));
    // Titles beyond kMaxListedTitles are left out of the text, yet their presets are deleted all
    // the same.
    for (size_t i = 0; i < titles.size() && i < size_t(kMaxListedTitles); ++i)
    {
        question.append(String("\n"));
        question.append(titles[i]);
    }
    return question;
}

bool PresetNode::deleteNodes(DeleteNodesOperation& operation)
{
    std::vector<PresetNode*> collected;
    // Gathers the writable presets of the whole selection at once, so the user is asked one
    // question and not one per node.
    for (Object* object : operation.getSelectedNodes())
    {
        auto* node = dynamic_cast<PresetNode*>(object);
        if (!node || operation.isHandled(node) || !node->isWritable())
            continue;
        if (operation.isCheckOnly())
            return true;
        collected.push_back(node);
    }
    if (collected.empty())
        return false;
    std::vector<String> titles;
    for (PresetNode* node : collected)
        titles.push_back(node->getTitle());
    const String question = makeDeleteQuestion(titles);
    const bool accepted =
        GetAlertService().ask(question.getChars(), kYesNoButtons) == IAlertService::kAnswerConfirm;
    for (PresetNode* node : collected)
    {
        // Removing the preset can signal onPresetRemoved, which takes the node out of its
        // container; kept holds it until setHandled is done.
        SharedPtr<PresetNode> kept(node);
        if (accepted && node->getPresetManager().removePreset(*node->getPreset()))
            operation.addNodeToRemove(node);
        // Also when the user declined or the manager failed, so that the other selected nodes do
        // not ask again.
        operation.setHandled(node);
    }
    return true;
}

bool PresetNode::interpretCommand(const CommandMsg& command, Container* context)
{
    const bool rename = (command.category == "Presets" && command.name == "Rename") ||
                        (command.category == "Browser" && command.name == "Rename File");
    if (!rename)
        return FileNode::interpretCommand(command, context);
    // Refused here rather than passed on, so these commands never reach the file node for a
    // read-only preset.
    if (!isWritable())
        return false;
    if (!command.checkOnly())
    {
        auto renamer = makeShared<PresetRenamer>(*preset, getPresetManager());
        renamer->runDialog(kRenameTitle.getText());
    }
    return true;
}

tresult PresetNode::appendContextMenu(IContextMenu& menu, Container* context)
{
    if (isWritable())
    {
        menu.addCommandItem(kRenameTitle.getText().getChars(), "Presets", "Rename", nullptr);
        menu.addCommandItem(kDeleteTitle.getText().getChars(), "Edit", "Delete", nullptr);
    }
    return FileNode::appendContextMenu(menu, context);
}

//------------------------------------------------------------------------------------------------
// PresetContainerNode
//------------------------------------------------------------------------------------------------

PresetContainerNode::PresetContainerNode(IAttributes* source, const String& title, BrowserNode* parent)
    : SortedNode(title, parent), managerSignals(kPresetManagerAtom)
{
    if (source)
        descriptor.copyFrom(*source);
    receiver = makeShared<ListReceiver>(*this);
    setSorter(SharedPtr<NodeSorter>::adopt(new PresetNodeSorter).get());
    managerSignals.setObserver(static_cast<IObserver*>(this));
    // Last, because a signal can reach notify from here on and needs the receiver and the sorter
    // in place.
    managerSignals.enable(true);
}

PresetContainerNode::~PresetContainerNode()
{
    // No signal may arrive during the teardown, and a running request has to be withdrawn because
    // the receiver refers back to this node.
    managerSignals.enable(false);
    if (pending)
        getPresetManager().cancelRequests(receiver.get());
}

IPresetManager& PresetContainerNode::getPresetManager() const
{
    return presetManager ? *presetManager : Zyk::getPresetManager();
}

bool PresetContainerNode::matchesPreset(IAttributes& metaInfo) const
{
    // Here the categories must agree exactly, case included; a derived container may apply its own
    // rule.
    return categoryOf(metaInfo) == categoryOf(const_cast<Attributes&>(descriptor));
}

bool PresetContainerNode::isLoadingSynchronous() const
{
    if (synchronous)
        return true;
    Browser* browser = getBrowser();
    return browser && browser->isSynchronousLoading();
}

void PresetContainerNode::cancelPending()
{
    if (!pending)
        return;
    getPresetManager().cancelRequests(receiver.get());
    pending = false;
    if (Browser* browser = getBrowser())
        browser->invalidateNode(this);
}

void PresetContainerNode::loadPresets(bool synchronousLoad)
{
    // A container is in one of three states: nothing loaded, a request running (pending), or a
    // list at hand (presets). A list once loaded stays until onRefresh drops it or a late answer
    // replaces it.
    if (presets)
        return;
    if (!synchronousLoad)
    {
        if (pending)
            return;
        pending = getPresetManager().requestPresets(receiver.get(), &descriptor) == kResultOk;
        if (Browser* browser = getBrowser())
            browser->invalidateNode(this);
        return;
    }
    // A late answer to a cancelled request must not replace the list loaded here.
    cancelPending();
    presets = SharedPtr<IUnknownList>::adopt(getPresetManager().getPresets(&descriptor, nullptr));
}

PresetNode* PresetContainerNode::makeNode(IPreset& preset)
{
    auto* node = new PresetNode(&preset);
    node->setPresetManager(presetManager);
    return node;
}

void PresetContainerNode::buildChildren()
{
    loadPresets(isLoadingSynchronous());
    // After an asynchronous request there is nothing to show yet; the receiver stores the list and
    // refreshes the node, and this method then fills in the children.
    if (!presets)
        return;
    for (auto it = SharedPtr<IUnknownIterator>::adopt(presets->createIterator()); !it->done();)
        if (UnknownPtr<IPreset> preset{it->nextUnknown()})
            insertSorted(makeNode(*preset.get()));
}

bool PresetContainerNode::hasSubNodes() const
{
    if (descriptor.isEmpty())
        return false;
    if (presets)
        return !presets->isEmpty();
    auto* self = const_cast<PresetContainerNode*>(this);
    // Asking the manager avoids loading the list merely to answer this; a synchronous container
    // loads it now, and the list then serves buildChildren.
    if (!isLoadingSynchronous())
        return getPresetManager().hasPresets(&self->descriptor);
    self->loadPresets(true);
    return presets && !presets->isEmpty();
}

bool PresetContainerNode::drawOverlay(const ItemDrawInfo& info)
{
    if (!pending || !info.graphics)
        return true;
    // Looked up once for every container of the module; the theme keeps the image.
    static Image* const pendingImage = themeImage(kPendingOverlay);
    if (pendingImage)
        info.graphics->drawImage(*pendingImage, info.rect, 1.f);
    else
        info.graphics->fillRect(info.rect, SolidBrush{kPendingFill});
    return true;
}

bool PresetContainerNode::onRefresh()
{
    // While signalling, the list has just been delivered and must survive; on any other refresh it
    // is dropped, along with a running request, so that the rebuild fetches it anew.
    if (!signalling)
    {
        cancelPending();
        presets = {};
    }
    return SortedNode::onRefresh();
}

void PresetContainerNode::onPresetAdded(IPreset& preset)
{
    Browser* browser = getBrowser();
    if (PresetNode* existing = findNodeOfPreset(preset, *this))
    {
        if (browser)
            browser->refreshNode(existing, false);
        return;
    }
    // The list loaded here may already contain the new preset, which is why it is searched before
    // adding.
    if (!presets && !pending)
        loadPresets(true);
    // While a request runs the list is left alone, because its answer replaces it anyway.
    if (presets && !pending)
    {
        const Url url = urlOf(&preset);
        bool known = false;
        for (auto it = SharedPtr<IUnknownIterator>::adopt(presets->createIterator()); !it->done() && !known;)
        {
            IUnknown* item = it->nextUnknown();
            UnknownPtr<IPreset> listed(item);
            known = listed && (listed.get() == &preset || sameUrl(urlOf(listed.get()), url));
        }
        if (!known)
            presets->add(&preset, true);
    }
    PresetNode* node = makeNode(preset);
    // Keeps node valid for the comparisons below, whatever the insertion does with its own
    // reference.
    SharedPtr<PresetNode> held(node);
    // The sorter may have put the node into a sub-folder, so its actual parent is searched for the
    // older namesake. Only that node goes; its preset stays in presets.
    if (insertChildNode(*this, node, browser))
    {
        // A stored preset replaces an older node of the same name on the container's level.
        if (auto* level = dynamic_cast<SortedNode*>(node->getParent()))
            for (Object* child : level->getChildren())
            {
                auto* other = static_cast<BrowserNode*>(child);
                if (other != node && other->getTitle() == preset.getName())
                {
                    removeChildNode(*level, other, browser);
                    break;
                }
            }
    }
    if (browser)
        browser->invalidateNode(this);
}

void PresetContainerNode::onPresetRemoved(IPreset& preset)
{
    PresetNode* node = findNodeOfPreset(preset, *this);
    if (!node)
        return;
    Browser* browser = getBrowser();
    const Url removedUrl = urlOf(&preset);
    removeChildNode(*this, node, browser);
    if (presets)
    {
        // Entries are collected first and removed afterwards, so the iterator never runs over a
        // changing list.
        std::vector<IUnknown*> gone;
        for (auto it = SharedPtr<IUnknownIterator>::adopt(presets->createIterator()); !it->done();)
        {
            IUnknown* item = it->nextUnknown();
            UnknownPtr<IPreset> listed(item);
            if (listed && (listed.get() == &preset || sameUrl(urlOf(listed.get()), removedUrl)))
                gone.push_back(item);
        }
        // The list's reference is dropped by hand once the entry is out; nothing is released if
        // remove fails.
        for (IUnknown* item : gone)
            if (presets->remove(item))
                item->release();
    }
    // A preset the removed one was hiding (same name and sub-folder) shows again.
    IAttributes* meta = preset.getMetaInfo();
    const String subFolder = meta ? PresetMetaAttributes(*meta).getSubFolder() : String();
    // Say "Warm" exists twice in sub-folder "Pads", and adding the second took the first one's
    // node away. Removing the second finds the first here, with an equal name and sub-folder but
    // another url, and gives it a node again. It is not added to presets, because onPresetAdded
    // had removed only its node.
    auto others = SharedPtr<IUnknownList>::adopt(getPresetManager().getPresets(meta, nullptr));
    if (!others)
        return;
    for (auto it = SharedPtr<IUnknownIterator>::adopt(others->createIterator()); !it->done();)
    {
        UnknownPtr<IPreset> other(it->nextUnknown());
        if (!other || other->getName() != preset.getName() || sameUrl(urlOf(other.get()), removedUrl))
            continue;
        IAttributes* otherMeta = other->getMetaInfo();
        if ((otherMeta ? PresetMetaAttributes(*otherMeta).getSubFolder() : String()) == subFolder)
            insertChildNode(*this, makeNode(*other.get()), browser);
    }
}

void PresetContainerNode::notify(ISubject* subject, IMessage& message)
{
    const bool created = isMessage(message, PresetManager::kPresetCreated);
    if (created || isMessage(message, PresetManager::kPresetRemoved))
    {
        UnknownPtr<IPreset> preset(message.getArg(0).getObject());
        IAttributes* meta = preset ? preset->getMetaInfo() : nullptr;
        if (meta && matchesPreset(*meta))
        {
            // The nodes and the list may hold the last references, and the handlers still use the
            // preset after those are gone.
            SharedPtr<IPreset> kept(preset.get());
            if (created)
                onPresetAdded(*preset.get());
            else
                onPresetRemoved(*preset.get());
        }
        return;
    }
    if (isMessage(message, PresetManager::kPresetsRefreshed))
    {
        if (Browser* browser = getBrowser())
            browser->refreshAll(true);
        return;
    }
    SortedNode::notify(subject, message);
}

void PresetContainerNode::ListReceiver::notify(ISubject*, IMessage& message)
{
    if (!isMessage(message, PresetManager::kGetPresetsCompleted))
        return;
    owner.presets = SharedPtr<IUnknownList>(UnknownPtr<IUnknownList>(message.getArg(0).getObject()).get());
    owner.pending = false;
    const bool wasSignalling = owner.signalling;
    // Makes onRefresh keep the list just stored; without it the refresh would drop the list and an
    // asynchronous container would request it again, without end. The old value is put back so
    // that a nested call leaves the outer one's state intact.
    owner.signalling = true;
    if (Browser* browser = owner.getBrowser())
        browser->refreshNode(&owner, false);
    owner.signalling = wasSignalling;
}

//------------------------------------------------------------------------------------------------

PresetNode* findNodeOfUrl(const Url& url, FolderNode& container)
{
    return findPresetNodeWhere(container, [&](PresetNode& node) { return sameUrl(node.getUrl(), url); });
}

PresetNode* findPresetNode(FolderNode& container, const Url& url, IAttributes* metaInfo, bool expand)
{
    Browser* browser = container.getBrowser();
    // Needs a browser, as the folder is found by its node path; findNodeOfPreset falls back to a
    // walk when this returns null.
    if (!browser || url.isEmpty())
        return nullptr;
    Url relative(url);
    if (!PresetFileRegistry::findPresetLocation(relative, metaInfo))
        return nullptr;
    // Drops the file name. A preset at "./Pads/Soft/Warm" below the location leaves "./Pads/Soft",
    // then "Pads/Soft", and in a container at "root/Presets" the folder looked up is
    // "root/Presets/Pads/Soft". One directly in the location leaves ".", which stands for the
    // container itself.
    relative.ascend();
    // A relative url's path starts with "./" ("." alone for the location itself).
    String subPath = relative.getPath();
    if (subPath == String("."))
        subPath = String();
    else if (subPath.length() >= 2 && subPath.subString(0, 2) == String("./"))
        subPath.remove(0, 2);
    MutableCString path;
    browser->makeNodePath(path, &container);
    if (!subPath.isEmpty())
    {
        path.append("/");
        path.append(subPath, kEncodingUTF8);
    }
    FolderNode* folder = Browser::asFolderNode(browser->findNode(path, expand));
    if (!folder)
        return nullptr;
    if (expand)
        browser->expandNode(folder);
    for (Object* child : folder->getChildren())
    {
        auto* node = dynamic_cast<PresetNode*>(child);
        if (!node || !node->getPreset())
            continue;
        const Url nodeUrl = node->getUrl();
        if (nodeUrl.getPath() == url.getPath() && nodeUrl.getHostName() == url.getHostName() &&
            nodeUrl.getProtocol() == url.getProtocol())
            return node;
    }
    return nullptr;
}

PresetNode* findNodeOfPreset(IPreset& preset, FolderNode& container)
{
    const Url url = urlOf(&preset);
    auto* sorted = dynamic_cast<SortedNode*>(&container);
    // The shortcut by path works only where the tree's sub-folders follow those of the presets,
    // which PresetNodeSorter sees to. It is told not to expand anything, since it also runs for
    // presets just added or removed.
    if (sorted && dynamic_cast<PresetNodeSorter*>(sorted->getSorter()))
        if (PresetNode* found = findPresetNode(container, url, preset.getMetaInfo(), false))
            return found;
    return findPresetNodeWhere(container, [&](PresetNode& node)
                               { return node.getPreset() == &preset || sameUrl(node.getUrl(), url); });
}

//------------------------------------------------------------------------------------------------
// PresetNodeFactory
//------------------------------------------------------------------------------------------------

bool PresetNodeFactory::canCreateNode(const IUrl& url)
{
    return url.getType() != IUrl::kFolder && getPresetManager().isPresetFileType(url.getFileType());
}

BrowserNode* PresetNodeFactory::createNode(const IUrl& url)
{
    // Null when the file does not open as a preset. The node holds its own reference, so the one
    // from openPreset goes with this scope.
    auto preset = SharedPtr<IPreset>::adopt(getPresetManager().openPreset(url));
    return preset ? new PresetNode(preset.get()) : nullptr;
}

namespace
{

// Before any browser lists a folder, so that every file browser of the module shows presets as
// preset nodes.
constexpr int32 kPresetNodePriority = 100;

bool registerPresetNodeFactory()
{
    FileNodeFactoryList::instance().addFactory(new PresetNodeFactory);
    return true;
}

// A static object, so the registration is announced when the module loads, without anyone calling
// it.
const KernelInitializer presetNodeInitializer(&registerPresetNodeFactory, kPresetNodePriority, "PresetNode");

} // namespace

} // namespace Zyk
