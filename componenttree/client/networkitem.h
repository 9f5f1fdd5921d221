// NetworkItem: the list entry of one announced server, a component whose parameters a launcher
// form shows ("icon", "name", "version", "hostname"). It retains the server's description for
// its whole life and is named after the description's item name. Its virtual operations do
// nothing here; the program's control-panel item overrides them to open, idle and close the
// server's panel.
//
// Lives as a child of a NetworkItemCollection from the server's announcement until its manager
// removes it; the manager sets and clears the back pointer. Main thread only.
#pragma once

#include "componenttree/client/serverdescription.h"
#include "framework/components/component.h"

namespace Vantorin::QX
{

class NetworkItem : public Zyk::Component
{
    ZYK_DECLARE_CLASS(NetworkItem, Zyk::Component)

    enum Tags : Zyk::int32
    {
        kIcon = 1,
        kName = 2,
        kVersion = 3,
        kHostName = 4
    };

    // Null makes an item without a server (it shows empty texts).
    explicit NetworkItem(ServerDescription* description);
    // The same description, clones of the parameters; no manager.
    NetworkItem(const NetworkItem& other);

    Object* clone() const override { return new NetworkItem(*this); }

    // Null when the item was made without one.
    ServerDescription* getDescription() const { return description.get(); }
    // The owning manager (not counted); null while the item is not listed.
    Zyk::Component* getManager() const { return manager; }
    void setManager(Zyk::Component* newManager) { manager = newManager; }

    // An image object (an ImageProvider's value), or null.
    void setIcon(Zyk::IUnknown* image);
    Zyk::IUnknown* getIcon() const;
    // The host name; the server's name when the host is unknown; both as "host (name)" when
    // they differ.
    Zyk::String getHostText() const;

    // "name" is the server's title, "interfaceType" the descriptor's interface type.
    bool getProperty(Zyk::Variant& value, const Zyk::CString& name) override;

    virtual void onIdle() {}
    virtual void onClick(Zyk::int32 /*modifiers*/) {}
    virtual void open() {}
    // False while the item cannot go yet (its panel is busy); the manager tries again later.
    virtual bool canRemove() { return true; }
    virtual void close(bool /*notifyServer*/) {}
    // Whether the item model hands the item's object to a view.
    virtual bool hasItemObject() { return true; }
    virtual void onNetworkError(Zyk::int32 /*code*/) {}

private:
    Zyk::SharedPtr<ServerDescription> description;
    Zyk::Component* manager = nullptr;

    void addParameters();
};

} // namespace Vantorin::QX
