/*
 * Builds the device list from themed forms, each bound to a row component that mirrors one entry's
 * state as parameters. A change of the collection throws all rows away and builds them anew, while
 * a property change of one entry only refreshes the parameters of its row. Forms and rows are
 * added in step, so the index of a child view is also the index of its row, which is how a click
 * finds its entry. After each full layout the window grows or shrinks with the list.
 */
#include "app/launcher/networklistview.h"

#include "app/launcher/controlpanelitem.h"
#include "componenttree/client/networkitem.h"
#include "componenttree/client/networkitemcollection.h"
#include "componenttree/client/serverdescription.h"
#include "framework/core/messaging/message.h"
#include "platform/base/iparameter.h"
#include "platform/zykgui/themes/theme.h"
#include "platform/zykgui/views/graphics.h"
#include "platform/zykgui/windows/window.h"
#include "platform/zyktext/variant.h"

#include <algorithm>

namespace Vantorin::QX
{

using namespace Zyk;

// DeviceIconView

DeviceIconView::DeviceIconView(IUnknown* icon) : icon(icon) {}

void DeviceIconView::draw(Graphics& graphics)
{
    View::draw(graphics);
    // The entries' icons are the theme images of their model classes.
    auto* image = static_cast<Image*>(icon.get());
    // The sizes are divisors below, so an image without width or height must be left out.
    if (!image || image->getWidth() <= 0 || image->getFrameHeight() <= 0)
        return;
    // The smaller ratio wins, so the whole image fits. A 200 by 100 image in a 100 by 40 view gets
    // min(0.5, 0.4) = 0.4, is drawn 80 by 40, and starts at left 10, top 0.
    const double scale =
        std::min(double(getWidth()) / image->getWidth(), double(getHeight()) / image->getFrameHeight());
    const int32 width = int32(image->getWidth() * scale);
    const int32 height = int32(image->getFrameHeight() * scale);
    const int32 left = (getWidth() - width) / 2;
    const int32 top = (getHeight() - height) / 2;
    graphics.drawImage(*image, {left, top, left + width, top + height});
}

// NetworkListRow

NetworkListRow::NetworkListRow(NetworkItem& item) : Component(item.getName()), item(&item)
{
    item.retain();
    // All five parameters must exist before update runs, because it uses what it finds by tag
    // without a null check.
    getParams().addInteger(0, 3, "interfaceType", kInterfaceType);
    getParams().addInteger(0, 3, "syncState", kSyncState);
    getParams().addInteger(0, 1, "incompatible", kIncompatible);
    getParams().addString("syncFailure", kSyncFailure);
    getParams().addInteger(0, 1, "syncFailed", kSyncFailed);
    update();
    item.addObserver(static_cast<IObserver*>(this));
}

NetworkListRow::~NetworkListRow()
{
    // Observing ends before the release, which may drop the last reference to the entry.
    item->removeObserver(static_cast<IObserver*>(this));
    item->release();
}

void NetworkListRow::update()
{
    // The order must match the tags, which count up from kInterfaceType = 1: index 1, "syncState",
    // goes to tag 2. A property that the entry does not have is shown as 0.
    constexpr const char* kStates[] = {"interfaceType", "syncState", "incompatible"};
    for (int32 i = 0; i < 3; ++i)
    {
        Variant value;
        if (!item->getProperty(value, CString(kStates[i])))
            value = Variant(0);
        getParams().findParameterByTag(kInterfaceType + i)->setValue(value, false);
    }
    Variant failure;
    if (!item->getProperty(failure, CString("syncFailure")))
        failure = Variant(String());
    getParams().findParameterByTag(kSyncFailure)->setValue(failure, false);
    // Derived from the text on each update, so the flag and the text cannot disagree.
    getParams()
        .findParameterByTag(kSyncFailed)
        ->setValue(Variant(failure.asString().isEmpty() ? 0 : 1), false);
}

IView* NetworkListRow::createView(const CString& name, const Variant& data, const Rect& bounds)
{
    if (!(name == "icon"))
        return Component::createView(name, data, bounds);
    auto* view = new DeviceIconView(item->getIcon());
    view->setRect(bounds);
    return view;
}

IParameter* NetworkListRow::findParameter(const CString& name)
{
    if (IParameter* own = Component::findParameter(name))
        return own;
    return item->findParameter(name);
}

void NetworkListRow::notify(ISubject* subject, IMessage& message)
{
    if (isMessage(message, "propertyChanged"))
        return update();
    Component::notify(subject, message);
}

// NetworkListView

NetworkListView::NetworkListView(NetworkItemCollection& items, Theme& theme) : items(&items), theme(&theme)
{
    // The constructor only takes references and subscribes; the rows appear with the first call of
    // rebuild.
    items.retain();
    theme.retain();
    items.addObserver(&observer);
}

NetworkListView::~NetworkListView()
{
    // Unsubscribing comes first so that no change can start a rebuild during the teardown. The
    // forms go before the rows they are bound to, and the references to theme and collection last.
    items->removeObserver(&observer);
    removeAllChildren();
    rows.clear();
    theme->release();
    items->release();
}

void NetworkListView::ChangeObserver::notify(ISubject*, IMessage& message)
{
    if (isMessage(message, "changed"))
        owner.rebuild();
}

void NetworkListView::rebuild()
{
    removeAllChildren();
    rows.clear();
    const int32 count = items->listItems();
    int32 top = 0;
    for (int32 i = 0; i < count; ++i)
    {
        NetworkItem* item = items->getVisibleItem(ItemIndex::fromRow(i));
        // A skipped entry leaves no gap, since top moves on only when a form is added.
        if (!item)
            continue;
        auto row = SharedPtr<NetworkListRow>::adopt(new NetworkListRow(*item));
        SharedPtr<View> form = theme->createFormView(kRowForm, static_cast<IObject*>(row.get()));
        if (!form)
            return;
        const int32 height = form->getHeight() > 0 ? form->getHeight() : kDefaultRowHeight;
        form->setRect({0, top, getWidth(), top + height});
        top += height;
        // These two additions belong together: onMouseDown uses the child's index to look up the
        // row.
        addChild(form.get());
        rows.push_back(row);
    }
    const Rect& place = getRect();
    setRect({place.left, place.top, place.right, place.top + top});
    fitWindow(top);
    invalidate();
}

void NetworkListView::fitWindow(int32 rowsHeight)
{
    Window* window = getWindow();
    View* shown = getParent(); // the part of the window the list is seen in
    if (!window || !shown)
        return;
    // Swaps the visible part's present height for the wanted one. With rows of 240, a visible part
    // of 400 and a window of 500, the window becomes 500 + 240 - 400 = 340. An empty list still
    // asks for 80, and rows of 800 ask for 440.
    const int32 wanted = std::clamp(rowsHeight, kDefaultRowHeight, kMaxShownHeight);
    window->setSize(window->getWidth(), window->getHeight() + wanted - shown->getHeight());
}

NetworkListRow* NetworkListView::getRow(int32 index) const
{
    return index >= 0 && index < int32(rows.size()) ? rows[size_t(index)].get() : nullptr;
}

bool NetworkListView::onMouseDown(const MouseEvent& event)
{
    for (int32 i = 0; i < countChildren(); ++i)
        if (const Rect& place = getChild(i)->getRect();
            event.where.y >= place.top && event.where.y < place.bottom)
        {
            // Should the click lead to a rebuild, the row list is cleared; this reference keeps
            // the row, and through it the entry, alive until onClick returns.
            SharedPtr<NetworkListRow> row(getRow(i));
            if (row)
                row->getItem().onClick(event.modifiers);
            return true;
        }
    return false;
}

} // namespace Vantorin::QX
