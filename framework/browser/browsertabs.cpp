/*
 * Keeps the list of tabs, the current tab and the list parameter in step while tabs are added,
 * selected, closed, moved and saved. A tab's index in the states array is also its position in the
 * parameter's list, so a change of order must reach both. Changing tabs goes through select, which
 * has the browser store the tree into the old state before it restores the new one. load fills the
 * tabs from the settings and then selects one; save writes copies back.
 */
#include "framework/browser/browsertabs.h"

#include "framework/browser/browser.h"
#include "framework/browser/browserstate.h"
#include "framework/components/paramcontainer.h"
#include "framework/core/archives/attributes.h"
#include "framework/module/gui/dialogbuilder.h"
#include "platform/base/iparamtypes.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

namespace Zyk
{

BrowserTabs::BrowserTabs(Browser& browser, IParameter* listParam) : browser(browser), listParam(listParam)
{
    states.setOwnsObjects(true);
}

BrowserState* BrowserTabs::at(int32 index) const
{
    return static_cast<BrowserState*>(states.at(index));
}

void BrowserTabs::add(BrowserState* state)
{
    if (!state)
        return;
    if (state->getName().isEmpty())
    {
        String name;
        // The count is read before the state is appended, so the first unnamed tab becomes "1".
        name.appendIntValue(int32(states.count() + 1));
        state->setName(name);
    }
    states.add(state);
    if (UnknownPtr<IListParam> list{listParam})
        list->appendValue(Variant::heldObject(static_cast<IObject*>(state)), -1);
}

void BrowserTabs::rebuildList()
{
    UnknownPtr<IListParam> list{listParam};
    if (!list)
        return;
    // The list is refilled in array order, because the values set on the parameter are indices
    // into the array.
    list->removeAll();
    for (Object* state : states)
        list->appendValue(Variant::heldObject(static_cast<IObject*>(state)), -1);
}

bool BrowserTabs::select(BrowserState* state)
{
    if (!state)
        return false;
    if (state == currentState)
        return true;
    // Must come before currentState changes, or the old tab's tree would be stored into the new
    // tab.
    storeCurrent();
    currentState = state;
    if (browser.getTreeView())
        browser.restoreState(*state);
    if (listParam)
        listParam->setValue(Variant(states.index(state)), false);
    return true;
}

void BrowserTabs::close(BrowserState* state)
{
    const int32 index = states.index(state);
    if (index < 0)
        return;
    // Both indices are taken before the removal, while they refer to the same order.
    const int32 currentIndex = states.index(currentState);
    states.remove(state);
    if (UnknownPtr<IListParam> list{listParam})
        list->removeAt(index);
    // Takes over the array's reference, so the state lives until the function ends.
    auto gone = SharedPtr<BrowserState>::adopt(state);
    if (state == currentState)
    {
        // Cleared first so that select does not store the tree into the closed tab.
        currentState = nullptr;
        // Of tabs A, B, C, closing B (index 1) selects C, now at 1; closing C (index 2) gives
        // min(2, 1) and selects B.
        select(at(std::min(index, states.count() - 1)));
    }
    else if (index < currentIndex && listParam)
        listParam->setValue(Variant(states.index(currentState)), false);
}

void BrowserTabs::rename(const String& name)
{
    if (!currentState)
        return;
    currentState->setName(name);
    // A new name leaves the selected index as it was, so the change has to be signalled
    // explicitly.
    if (Object* parameter = Object::castFrom(listParam))
        parameter->signalChanged();
}

void BrowserTabs::move(int32 from, int32 to)
{
    BrowserState* state = at(from);
    if (!state || to < 0 || to >= states.count())
        return;
    // The target is the position after the removal: moving A from 0 to 2 in A, B, C leaves B, C,
    // and inserting at 2 gives B, C, A.
    states.removeAt(from);
    states.insertAt(to, state);
    rebuildList();
    // The current tab stays the same but its index may have changed, and the list was emptied in
    // between.
    if (listParam)
        listParam->setValue(Variant(states.index(currentState)), true);
}

void BrowserTabs::renameAfterRoot()
{
    if (BrowserNode* root = browser.getCurrentRoot(); root && currentState && !root->getTitle().isEmpty())
        rename(root->getTitle());
}

void BrowserTabs::storeCurrent()
{
    if (currentState)
        browser.storeState(*currentState);
}

void BrowserTabs::runRenameDialog()
{
    if (!currentState)
        return;
    auto container = makeShared<ParamContainer>();
    IParameter* nameParam = container->addString("Name", 0);
    if (!nameParam)
        return;
    nameParam->setValue(Variant(currentState->getName()), false);
    DialogBuilder builder;
    if (builder.runDialog(String("RenameBrowserTabDialog"), static_cast<IController*>(container.get()),
                          String("Rename Tab")) != DialogBuilder::kConfirmed)
        return;
    String entered;
    nameParam->getString(entered);
    // The comparison respects case, so changing "drums" to "Drums" counts as a rename, while
    // confirming the same text signals nothing.
    if (entered.compare(currentState->getName(), true) != 0)
        rename(entered);
}

void BrowserTabs::load(Attributes& attributes)
{
    while (SharedPtr<Object> state = attributes.unqueueObject("states", BrowserState::kClass))
        add(static_cast<BrowserState*>(state.detach()));
    // A stored index outside the tabs (a hand-edited or foreign file) selects the nearest tab.
    int64 index = attributes.getInt64("stateIndex");
    const bool fresh = states.isEmpty();
    // Guarantees at least one tab, which the clamp below needs for a valid upper bound. With three
    // tabs a stored 7 becomes 2 and a stored -4 becomes 0.
    if (fresh)
        add(new BrowserState);
    index = std::clamp<int64>(index, 0, states.count() - 1);
    if (listParam)
        listParam->setValue(Variant(int32(index)), false);
    select(at(int32(index)));
    // Waits until select has made the new tab current, because rename works on the current tab
    // only.
    if (fresh)
        renameAfterRoot();
}

// Writes the states as they stand and does not call storeCurrent, so the current tab is saved with
// what the tree last stored into it.
void BrowserTabs::save(Attributes& attributes) const
{
    // Copies: what was saved stays as it was when the tabs change afterwards (the settings are
    // written to disk later; at a quit the tree view, which goes after the browser has ended,
    // stores its tab once more with the root gone).
    for (int32 i = 0; i < states.count(); ++i)
        if (BrowserState* state = at(i))
            attributes.queueObject("states", new BrowserState(*state), IAttributes::kTake);
    Variant index;
    if (listParam)
        listParam->getValue(index);
    attributes.setInt("stateIndex", index.asInt());
}

int32 BrowserTabs::parseContextId(const char* contextId)
{
    const size_t prefixLength = std::strlen(kContextPrefix);
    if (!contextId || std::strncmp(contextId, kContextPrefix, prefixLength) != 0)
        return -1;
    // One separator follows the prefix, then the index and nothing else.
    const std::string_view id(contextId);
    // At least one character must follow the separator: "TabView:browserStates:" gives -1, while
    // "TabView:browserStates:3" gives 3.
    if (id.size() <= prefixLength + 1)
        return -1;
    const std::string_view digits = id.substr(prefixLength + 1);
    // Nine digits reach at most 999999999, which fits an int32. The digit test also rejects a
    // minus sign, which from_chars would accept.
    if (digits.size() > size_t(kMaxIndexDigits) ||
        digits.find_first_not_of("0123456789") != std::string_view::npos)
        return -1;
    int32 index = -1;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    return error == std::errc() && end == digits.data() + digits.size() ? index : -1;
}

} // namespace Zyk
