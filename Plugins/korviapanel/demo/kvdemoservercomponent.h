// KVDemoServerComponent: an offline demo mixer, a stand-in for a real mixer inside this process.
// It is the server half of a mixer's mirrored tree, built from the same model template as the
// model's panel but of plain server nodes, so the tree has the template's structure, names and
// parameter lists (types, ranges, defaults, string lists) and none of the panel's behaviour.
// Switched on (initialize) it registers as a local server of type "AUD" that the host discovers
// like a network mixer and opens the model's ordinary panel on; switched off (terminate) it
// leaves the network again.
//
// It names its channels the way a mixer out of the box does, tells every subscribing panel
// its permissions (all mixes, renaming allowed) before the tree, and keeps the selection of a
// channel group exclusive, and its mute groups' ALL OFF switches them off. Its effect units name their
// controls as the mixer's do. Each start serves a new random five-digit access code for the permissions page
// instead of the model's printed one. Otherwise it holds whatever values its panels send; there is no audio
// and no meter traffic. Its preset memory (the child "presets", kvdemopresetstore.h) lives in a temporary
// folder from start to stop, and nothing else is stored. A new instance starts from the template's defaults
// with a new identifier.
//
// The model classes (kvdemomodels.h) give the title, the panel class and the template. Created
// by the class factory for the host, which initializes, terminates and releases it. Main thread
// only: the network library delivers the server's packets there.
#pragma once

#include "Plugins/korviapanel/demo/kvdemopresetstore.h"
#include "componenttree/server/serverroot.h"
#include "framework/module/pluginmetaclass.h"

namespace Vantorin::Quillon
{

class KVDemoServerComponent : public QX::ServerRootComponent
{
    ZYK_DECLARE_CLASS(KVDemoServerComponent, QX::ServerRootComponent)

    static constexpr Zyk::int32 kIdlePeriodMs = 50;
    // What the server's title carries after the model's title.
    static constexpr const char* kTitleVersion = "/1";
    static constexpr const char* kServerType = "AUD";
    // The mixer's access code, where the template has one.
    static constexpr const char* kAccessCodePath = "permissions/access_code";

    // Builds the template's tree, names the channels and counts the inputs. A template the
    // definitions lack leaves the tree empty (and the builder says so on the debug output).
    KVDemoServerComponent(const char* title, const char* panelClassID, const char* templateName);
    // The tree and the constants; not registered, no clients.
    KVDemoServerComponent(const KVDemoServerComponent& other);

    // IPluginInstance, then what the server root answers.
    Zyk::tresult queryInterface(const Zyk::UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(QX::ServerRootComponent)

    const Zyk::CString& getTitle() const { return title; }
    const Zyk::CString& getPanelClassID() const { return panelClassID; }
    // The identifier published by the last start; empty before the first.
    const Zyk::CString& getIdentifier() const { return identifier; }
    // The children of "line" once the tree was built.
    Zyk::int32 getInputCount() const { return inputCount; }
    // Registered and serving (initialize succeeded and terminate has not run).
    bool isServing() const { return getServerId() != 0; }
    // The preset memory of the tree; null when the tree has none.
    KVDemoPresetStore* getPresetStore() const;

    // IComponent: starts the tree, opens the preset memory, then registers the server with a
    // fresh identifier and access code and starts the idle tick; a refused registration leaves the demo
    // silent (and answers the manager's result). A context that answers IServerNetwork names the network to
    // serve on (a simulated mixer's); otherwise it is the process's. terminate leaves the network, closes the
    // preset memory (its folder goes), then stops the tree.
    Zyk::tresult initialize(Zyk::IUnknown* context) override;
    Zyk::tresult terminate() override;

    // Every change in the tree comes here: a channel selected in an exclusive group deselects
    // its siblings; "alloff" switched on switches the mute groups off and itself back; an effect
    // unit given another type describes the new type's controls.
    bool paramChanged(Zyk::IParameter* parameter) override;

protected:
    // The permission record first, then the tree.
    void sendSynchronize(QX::ClientSubscription& client) override;

private:
    Zyk::MutableCString title;
    Zyk::MutableCString panelClassID;
    Zyk::MutableCString identifier;
    Zyk::int32 inputCount = 0;
    Zyk::PluginInstance instancePart;

    void nameChannels();
    // Gives each effect unit the title and controls a mixer reports for its loaded effect.
    void describeEffects();
    void describeEffect(QX::ConsoloComponent& unit);
    void newAccessCode();
    void sendPermissions(const QX::ClientSubscription& client);
    void deselectSiblings(Zyk::IParameter& select);
    void switchMuteGroupsOff(Zyk::IParameter& allOff);
};

} // namespace Vantorin::Quillon
