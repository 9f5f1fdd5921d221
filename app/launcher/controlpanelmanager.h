// ControlPanelManager: the network presentation with control panels. Every announced server
// whose model names a control-panel class with an image gets a ControlPanelItem; a server whose
// version differs from the class's revision is listed as incompatible. The manager offers
// "Open Recent" (the entry opened last) and an optional limit on open panels that closes the
// least recently used one. It answers which entries share a tab family; the device tabs
// override that.
//
// Main thread only.
#pragma once

#include "app/launcher/networkpresentationmanager.h"

#include <string>

namespace Vantorin::QX
{

class ControlPanelItem;

class ControlPanelManager : public NetworkPresentationManager
{
    ZYK_DECLARE_CLASS(ControlPanelManager, NetworkPresentationManager)

    enum Tags : Zyk::int32
    {
        kOpenRecent = 100
    };

    static constexpr const char* kOpenRecentCommand = "Open Recent";
    static constexpr const char* kWindowGroup = "Popup";
    static constexpr const char* kControlPanelCategory = "ControlPanel";
    static constexpr const char* kRevisionAttribute = "Class:Revision";

    explicit ControlPanelManager(const Zyk::String& name = Zyk::String());
    ControlPanelManager(const ControlPanelManager& other);
    Object* clone() const override { return new ControlPanelManager(*this); }

    // The plug-in manager knows the class as a control panel.
    static bool isControlPanelClass(const Zyk::UIDBytes& classId);
    // The server runs the version the panel class was made for (or the class names none).
    static bool isCompatible(const ServerDescription& description);

    Zyk::int32 getMaxOpenPanels() const { return maxOpenPanels; }
    // -1 or 0: no limit.
    void setMaxOpenPanels(Zyk::int32 limit) { maxOpenPanels = limit; }
    const std::string& getWindowGroup() const { return windowGroup; }

    Zyk::int32 countOpenPanels() const;
    // The entry used first (oldest) or last; the earlier in the list on a tie; null when no
    // entry was opened.
    ControlPanelItem* findUsed(bool oldest) const;
    ControlPanelItem* getItem(Zyk::int32 index) const;
    Zyk::int32 countItems() const;
    virtual void onPanelOpened(ControlPanelItem* item);

    // The tab family of the entry; empty: the entry's window has a frame of its own.
    virtual std::string familyNameOf(ControlPanelItem& item);
    // Another entry of the same family whose window is shown, or whose window is not shown.
    ControlPanelItem* findShownFamilyItem(ControlPanelItem& item);
    ControlPanelItem* findHiddenFamilyItem(ControlPanelItem& item);

    // "hasRecentItem", then the presentation's.
    bool getProperty(Zyk::Variant& value, const Zyk::CString& name) override;
    // "Network"/"Open Recent", then the presentation's commands.
    bool interpretCommand(const Zyk::CommandMsg& message) override;

protected:
    NetworkItem* createItem(ServerDescription* description) override;
    // Whether the server gets an entry at all.
    virtual bool acceptServer(ServerDescription& description);

private:
    Zyk::int32 maxOpenPanels = -1;
    std::string windowGroup = kWindowGroup;

    ControlPanelItem* findFamilyItem(ControlPanelItem& item, bool shown);
};

} // namespace Vantorin::QX
