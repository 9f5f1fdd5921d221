// ChannelComponent: one channel of a mixer's mirrored tree, a child of a ChannelGroupComponent.
// It knows its number and short name ("Ch 3", "Ch C"), keeps its select parameter on (a channel
// is deselected only by the device, when another one is selected), tells its observers when
// its selection, name or link changes, pairs with its stereo-link partner, moves name editing
// on to the neighbouring channel and builds its views from its skin form.
//
// The deriving class binds the select, user-name, name and link parameters in bindParameters;
// any of them may be missing, and what depends on a missing one does nothing. The pointers are
// the component's own parameters (not counted). Owned by its tree; main thread only.
#pragma once

#include "componenttree/client/remotecomponent.h"
#include "platform/zykgui/views/ieditcontrolhost.h"

namespace Vantorin::QX
{

class ChannelGroupComponent;

class ChannelComponent : public RemoteComponent, public Zyk::IEditControlHost
{
    ZYK_DECLARE_CLASS(ChannelComponent, RemoteComponent)

    // How the short name is made from the prefix.
    enum ShortNameStyle : Zyk::int32
    {
        kPrefixOnly = 0,
        kPrefixNumber = 1, // "Ch 3"
        kPrefixLetter = 2, // "Ch C"
    };

    explicit ChannelComponent(const Zyk::String& name = Zyk::String(),
                              const Zyk::String& title = Zyk::String());
    // The parameter pointers are bound again when the copy is initialised.
    ChannelComponent(const ChannelComponent& other);

    Object* clone() const override { return new ChannelComponent(*this); }
    Zyk::tresult queryInterface(const Zyk::UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(RemoteComponent)

    void setShortNamePrefix(const Zyk::String& prefix) { shortNamePrefix = prefix; }
    void setShortNameStyle(Zyk::int32 style) { shortNameStyle = style; }
    const Zyk::CString& getForm() const { return form; }
    // The form of the channel's views ("Channel"), when the class knows it before any class data.
    void setForm(const Zyk::CString& name) { form = Zyk::MutableCString(name); }

    // The link parameter is on; false without one.
    virtual bool isLinked() const;
    // Fills the parameter pointers; called first by initialize.
    virtual void bindParameters() {}

    // Position among the group's children from 1; 0 outside a group.
    Zyk::int32 getChannelNumber() const;
    Zyk::String getShortName() const;
    // Switches select on, notifying, so that the device hears of it.
    void select();
    bool isSelected() const;
    // The sibling at index + 1 for an even index, index - 1 for an odd one, when it is a channel.
    ChannelComponent* getLinkPartner() const;
    ChannelGroupComponent* getChannelGroup() const;

    // ConsoloComponent: "form" of the class data.
    void setClassData(const Zyk::Attributes& classData) override;

    // Object: the user name, or the number when the user has given none.
    bool toString(Zyk::String& text, Zyk::int32 flags) const override;
    // "number", "shortName", "showUserName", then the component's.
    bool getProperty(Zyk::Variant& value, const Zyk::CString& name) override;
    // "changed" of select, user name and link become "selectionChanged", "nameChanged" and
    // "propertyChanged" on the channel.
    void notify(Zyk::ISubject* subject, Zyk::IMessage& message) override;

    // IComponent: binds the parameters and asks them to report their changes here.
    Zyk::tresult initialize(Zyk::IUnknown* context) override;
    // IParamObserver: select switched off is switched on again before the change is sent.
    bool paramChanged(Zyk::IParameter* parameter) override;
    // IParamPreviewHandler: a previewed select value is always 1.
    bool previewParam(Zyk::IParameter* parameter, Zyk::ParamPreviewEvent& event) override;
    // IViewFactory: "Channel" is the form itself, any other name the form "<form>.<name>".
    Zyk::IView* createView(const Zyk::CString& name, const Zyk::Variant& data,
                           const Zyk::Rect& bounds) override;
    // IEditControlHost: ending an edit of the user name moves the editing on to the next channel
    // (the previous one with shift).
    bool onEditControlEvent(const Zyk::EditControlEvent& event, const Zyk::CString& controlName) override;

protected:
    // The parameter exists and its value is not zero.
    static bool isOn(const Zyk::IParameter* parameter);
    // The subject is that parameter.
    static bool isParameter(Zyk::ISubject* subject, Zyk::IParameter* parameter);

    Zyk::IParameter* selectParam = nullptr;
    Zyk::IParameter* userNameParam = nullptr;
    Zyk::IParameter* nameParam = nullptr;
    Zyk::IParameter* linkParam = nullptr;

private:
    Zyk::MutableCString form;
    Zyk::String shortNamePrefix;
    Zyk::int32 shortNameStyle = kPrefixNumber;

    // Index among the group's children, -1 outside a group.
    Zyk::int32 getIndexInGroup() const;
    ChannelComponent* getSiblingAt(Zyk::int32 index) const;
};

} // namespace Vantorin::QX
