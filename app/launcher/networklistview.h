// NetworkListView: the launcher's device list, one "NetworkListItem" form of the program's
// theme per listed entry, stacked from the top, rebuilt whenever the list changes. The list is
// as tall as its rows; the launcher's window fits its height to them (one row at least, a list
// of kMaxShownHeight at most, which the scroll view around the list then scrolls). Each row's
// form binds to a NetworkListRow, which shows the entry's own parameters ("icon", "name",
// "hostname", "openWindow") and its states as parameters of their own ("interfaceType",
// "syncState", "incompatible", and the text "syncFailure" with "syncFailed" set while it is
// not empty). A click on a row is the entry's click (it opens the device).
//
// Main thread only.
#pragma once

#include "framework/components/component.h"
#include "platform/base/observer.h"
#include "platform/zykgui/views/view.h"

namespace Zyk
{
class Theme;
}

namespace Vantorin::QX
{

class NetworkItem;
class NetworkItemCollection;

// The entry's device icon, fitted into the view with its proportions kept and centred.
class DeviceIconView : public Zyk::View
{
public:
    // icon: an image of the graphics library (the entry's "icon"), or null.
    explicit DeviceIconView(Zyk::IUnknown* icon);
    Zyk::IUnknown* getIcon() const { return icon.get(); }

protected:
    void draw(Zyk::Graphics& graphics) override;

private:
    Zyk::SharedPtr<Zyk::IUnknown> icon;
};

class NetworkListRow : public Zyk::Component
{
public:
    enum Tags : Zyk::int32
    {
        kInterfaceType = 1,
        kSyncState,
        kIncompatible,
        kSyncFailure,
        kSyncFailed
    };

    explicit NetworkListRow(NetworkItem& item);
    ~NetworkListRow() override;

    NetworkItem& getItem() const { return *item; }
    // Takes the entry's states again.
    void update();

    // "icon": the entry's device icon.
    Zyk::IView* createView(const Zyk::CString& name, const Zyk::Variant& data,
                           const Zyk::Rect& bounds) override;
    // The row's own states, then the entry's parameters.
    Zyk::IParameter* findParameter(const Zyk::CString& name) override;
    // The entry's "propertyChanged".
    void notify(Zyk::ISubject* subject, Zyk::IMessage& message) override;

private:
    NetworkItem* item; // one reference
};

class NetworkListView : public Zyk::View
{
public:
    static constexpr const char* kRowForm = "NetworkListItem";
    static constexpr Zyk::int32 kDefaultRowHeight = 80;
    static constexpr Zyk::int32 kMaxShownHeight = 440;

    NetworkListView(NetworkItemCollection& items, Zyk::Theme& theme);
    ~NetworkListView() override;

    void rebuild();
    Zyk::int32 countRows() const { return countChildren(); }
    NetworkListRow* getRow(Zyk::int32 index) const;

    bool onMouseDown(const Zyk::MouseEvent& event) override;

private:
    // The window's height follows the rows' (top: their height).
    void fitWindow(Zyk::int32 rowsHeight);

    class ChangeObserver final : public Zyk::Uncounted<Zyk::IObserver>
    {
    public:
        explicit ChangeObserver(NetworkListView& owner) : owner(owner) {}
        void notify(Zyk::ISubject* subject, Zyk::IMessage& message) override;

    private:
        NetworkListView& owner;
    };

    NetworkItemCollection* items; // one reference
    Zyk::Theme* theme;            // one reference
    ChangeObserver observer{*this};
    std::vector<Zyk::SharedPtr<NetworkListRow>> rows;
};

} // namespace Vantorin::QX
