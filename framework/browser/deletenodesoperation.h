// DeleteNodesOperation: one "Edit"/"Delete" command on a browser's selection. Each selected
// node is handed the operation (BrowserNode::deleteNodes); a node that takes part marks itself
// handled, names the nodes to take out of the browser (itself or others) and may ask for the
// removal to wait for the current event to end (setAsynchronous). Then the browser removes the
// named nodes. Made for one command; it keeps itself alive while a deferred removal waits.
// Main thread only.
#pragma once

#include "framework/core/containers/objectarray.h"
#include "platform/zyktext/string.h"

namespace Zyk
{

class Browser;
class BrowserNode;

class DeleteNodesOperation : public Object
{
    ZYK_DECLARE_CLASS(DeleteNodesOperation, Object)

    // The selection's nodes are shared with the operation.
    DeleteNodesOperation(Browser& browser, const Container& selection, bool checkOnly);
    ~DeleteNodesOperation() override;

    // Check-only: whether any node would take part. Otherwise every node is handed the
    // operation until none is left unhandled, then the named nodes go; true.
    static bool run(Browser& browser, const Container& selection, bool checkOnly);

    Browser& getBrowser() const { return *browser; }
    bool isCheckOnly() const { return checkOnly; }
    const ObjectArray& getSelectedNodes() const { return selected; }
    // The title of a confirmation a node may ask (set by the first node that asks).
    const String& getTitle() const { return title; }
    void setTitle(const String& text) { title = text; }

    // A node took part: it is not handed the operation again.
    void setHandled(BrowserNode* node);
    bool isHandled(BrowserNode* node) const;
    // The node goes from the browser once every node was asked (shared).
    void addNodeToRemove(BrowserNode* node);
    const ObjectArray& getNodesToRemove() const { return toRemove; }
    // The removal waits for a message the operation posts to itself.
    void setAsynchronous(bool state) { asynchronous = state; }

    // "removeNodes": the deferred removal.
    void notify(ISubject* subject, IMessage& message) override;
    Object* clone() const override { return nullptr; }

private:
    SharedPtr<Browser> browser;
    bool checkOnly;
    bool asynchronous = false;
    String title;
    ObjectArray selected;  // owning
    ObjectArray unhandled; // owning
    ObjectArray toRemove;  // owning

    bool perform();
    void removeNodes();
};

} // namespace Zyk
