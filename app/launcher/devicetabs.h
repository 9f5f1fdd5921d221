// Device tabs: the launcher entries whose panel classes name the same device family (the rack
// mixers, "RackMixer") share one panel frame, and a tab bar switches between them.
// DeviceTabsManager ("DeviceTabs" under the root) follows the launcher's "itemAdded" and
// "itemRemoved" and keeps one Family per family name with one DeviceTab per entry. A family
// serves the tab bar: "numTabs", "hasTabs", each tab's "title" ("tab[<index>]") and a
// "TabSelector" whose list parameter "tabs" holds the selected tab; choosing a tab brings that
// device's panel window into the frame.
//
// Main thread only; the switch is deferred out of the parameter's change notification.
#pragma once

#include "framework/components/application/componentsingleton.h"
#include "framework/components/component.h"
#include "platform/base/sharedptr.h"

#include <string>
#include <vector>

namespace Zyk
{
struct IObjectFilter;
class ListParam;
} // namespace Zyk

namespace Vantorin::QX
{

class ControlPanelItem;
class TabSelector;

// One device of a family: the launcher entry (retained) and its title.
class DeviceTab : public Zyk::Component
{
    ZYK_DECLARE_CLASS(DeviceTab, Zyk::Component)

    enum Tags : Zyk::int32
    {
        kTitle = 101
    };

    explicit DeviceTab(ControlPanelItem* item = nullptr);
    ~DeviceTab() override;

    ControlPanelItem* getItem() const { return item; }
    // "title": the parameter's text.
    bool getProperty(Zyk::Variant& value, const Zyk::CString& name) override;

private:
    ControlPanelItem* item; // one reference
};

class DeviceTabsManager : public Zyk::Component, public Zyk::ComponentSingleton<DeviceTabsManager>
{
public:
    static constexpr const char* kName = "DeviceTabs";
    static constexpr const char* kFamilyAttribute = "DeviceFamily";
    // A family is published in the object table under this prefix and its name, so that a
    // plug-in's form reaches it ("://hostapp/DeviceTabs/RackMixer").
    static constexpr const char* kPublishedPrefix = "hostapp/DeviceTabs/";

    class Family : public Zyk::Component
    {
        ZYK_DECLARE_CLASS(Family, Zyk::Component)

        explicit Family(const Zyk::String& name = Zyk::String(kName));
        ~Family() override;

        void addTab(DeviceTab* tab);
        void removeTab(DeviceTab* tab);
        DeviceTab* findTab(const ControlPanelItem* item) const;
        DeviceTab* getTab(Zyk::int32 index) const;
        Zyk::int32 countTabs() const { return countChildren(); }
        // The family's tab selector, made on first use.
        TabSelector& getSelector();

        // "numTabs" and "hasTabs".
        bool getProperty(Zyk::Variant& value, const Zyk::CString& name) override;
        // "TabSelector" and "tab[<index>]".
        Zyk::IUnknown* getObject(const Zyk::CString& name) override;
        // "TabSelector": the tab bar (TabSelectorView) over the family's selector.
        Zyk::IView* createView(const Zyk::CString& name, const Zyk::Variant& data,
                               const Zyk::Rect& bounds) override;

    private:
        TabSelector* selector = nullptr; // one reference
    };

    DeviceTabsManager();
    ~DeviceTabsManager() override;

    // Retained; entries it does not accept get no tab.
    void setFilter(Zyk::IObjectFilter* filter);

    Family* getFamily(const Zyk::String& name, bool create);
    // The entry's family, made when missing; null when the entry's model class is unknown.
    Family* familyOf(ControlPanelItem& item);
    // The "DeviceFamily" of the entry's model class; empty when it names none or is unknown.
    static std::string familyNameOf(const ControlPanelItem& item);
    // The entries of the family's tabs in tab order; empty for the empty name or no family.
    std::vector<ControlPanelItem*> familyItems(const std::string& name);
    // The first entry of the entry's family whose window is shown, or null.
    ControlPanelItem* findShownItem(ControlPanelItem& item);
    void addTab(ControlPanelItem& item);

    // "itemAdded" and "itemRemoved" of the launcher.
    void notify(Zyk::ISubject* subject, Zyk::IMessage& message) override;

private:
    Zyk::IObjectFilter* filter = nullptr; // one reference
};

// The tab bar's state for one family: the list parameter "tabs" (its values the family's tabs,
// its value the selected tab's index) and the selected tab.
class TabSelector : public Zyk::Component
{
public:
    static constexpr const char* kName = "TabSelector";
    static constexpr const char* kActivateTab = "activateTab";
    enum Tags : Zyk::int32
    {
        kTabs = 100
    };

    explicit TabSelector(DeviceTabsManager::Family& family);
    ~TabSelector() override;

    void rebuild();
    void activateTab(Zyk::int32 index);
    void selectItem(ControlPanelItem* item);
    DeviceTab* getSelected() const { return selected; }
    DeviceTabsManager::Family* getFamily() const { return family; }
    // Before the family goes.
    void detach();

    bool paramChanged(Zyk::IParameter* parameter) override;
    // The family's "propertyChanged"; its own "activateTab".
    void notify(Zyk::ISubject* subject, Zyk::IMessage& message) override;

private:
    DeviceTabsManager::Family* family; // not counted: the family holds the selector
    Zyk::ListParam* tabs;              // one of the parameters
    DeviceTab* selected = nullptr;
    bool rebuilding = false;
};

} // namespace Vantorin::QX
