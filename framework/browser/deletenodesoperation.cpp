/*
 * Runs a delete in two phases: the selected nodes are asked first, and the nodes they named leave
 * the browser afterwards. The lists hold references, so a node stays valid while others are asked
 * or removed. A check-only run stops at the first node that agrees and goes on to no removal.
 */
#include "framework/browser/deletenodesoperation.h"

#include "framework/browser/browser.h"
#include "framework/core/messaging/message.h"

namespace Zyk
{

ZYK_DEFINE_CLASS_ABSTRACT_HIDDEN(DeleteNodesOperation, Object)

DeleteNodesOperation::DeleteNodesOperation(Browser& browser, const Container& selection, bool checkOnly)
    : browser(&browser), checkOnly(checkOnly)
{
    selected.setOwnsObjects(true);
    unhandled.setOwnsObjects(true);
    toRemove.setOwnsObjects(true);
    selected.addAll(selection, Container::kAddShared);
}

DeleteNodesOperation::~DeleteNodesOperation() = default;

bool DeleteNodesOperation::run(Browser& browser, const Container& selection, bool checkOnly)
{
    auto operation =
        SharedPtr<DeleteNodesOperation>::adopt(new DeleteNodesOperation(browser, selection, checkOnly));
    return operation->perform();
}

void DeleteNodesOperation::setHandled(BrowserNode* node)
{
    // Taking a node off the list does not drop the list's reference, so it is released here. A
    // second call for the same node finds nothing and releases nothing.
    if (Object* object = node; object && unhandled.remove(object))
        object->release();
}

bool DeleteNodesOperation::isHandled(BrowserNode* node) const
{
    return unhandled.index(node) < 0;
}

void DeleteNodesOperation::addNodeToRemove(BrowserNode* node)
{
    if (!node || toRemove.index(node) >= 0)
        return;
    node->retain();
    toRemove.add(node);
}

bool DeleteNodesOperation::perform()
{
    unhandled.removeAll();
    unhandled.addAll(selected, Container::kAddShared);
    if (checkOnly)
    {
        for (Object* node : selected)
            if (static_cast<BrowserNode*>(node)->deleteNodes(*this))
                return true;
        return false;
    }
    // A node may take its neighbours' part too; each is asked once at most.
    while (!unhandled.isEmpty())
    {
        // Holds the node while it is asked, since it may mark itself handled and so lose the
        // list's reference.
        SharedPtr<Object> next(unhandled.at(0));
        static_cast<BrowserNode*>(next.get())->deleteNodes(*this);
        // Covers a node that did not mark itself; without this it would stay first in the list and
        // the loop could run forever.
        setHandled(static_cast<BrowserNode*>(next.get()));
    }
    if (asynchronous)
    {
        retain(); // until the message arrives
        (new Message("removeNodes"))->post(this);
    }
    else
        removeNodes();
    return true;
}

void DeleteNodesOperation::removeNodes()
{
    // A reference of its own keeps the operation alive until the loop ends.
    SharedPtr<DeleteNodesOperation> self(this);
    while (!toRemove.isEmpty())
    {
        SharedPtr<Object> node(toRemove.at(0));
        toRemove.remove(node.get());
        node->release(); // the list's reference; the holder keeps it for the removal
        browser->removeNode(static_cast<BrowserNode*>(node.get()));
    }
}

void DeleteNodesOperation::notify(ISubject* subject, IMessage& message)
{
    if (isMessage(message, "removeNodes"))
    {
        removeNodes();
        // Balances the retain in perform; the operation may be gone after this line.
        release();
        return;
    }
    Object::notify(subject, message);
}

} // namespace Zyk
