// KVChannelComponent: the panel's mirror of one channel strip of a console (an input, a return,
// a send bus, a subgroup, the main bus). On top of the mirrored channel it keeps references to
// the strip's well-known parameters (by tag), drives the strip's level meter and its four
// gain-reduction meters from the mixer's meter readings (idle ballistics, a meter display model
// made for the first meter view), shows the value being edited while a fader or pan control is
// dragged ("editValue", "isValueEditing"), mirrors a linked partner's fader and reports the end
// of a fader move to the mixer as the local mixer settings ask (kvmixersettings.h), carries an
// instrument icon with its picker's lists (kvchannelicons.h) and gives each strip its default
// user name, or the icon's name while the user has not named it.
//
// Only the kinds (kvchannelkinds.h) are made; each sets its view form, short-name prefix and
// numbering. The builder adds the parameter list and the processing blocks, then the tree is
// initialised, which binds the parameters.
//
// Threads: the mixer's parameter changes arrive on the network library's thread; meter readings
// (the meter dispatcher), the idle tick, views and the user's edits on the main thread, since a
// reading asks for the tick. The ballistics lock themselves; the channel's lock guards the
// meter model reference and the value-editing state.
// Owned by its tree.
#pragma once

#include "componenttree/model/channelcomponent.h"
#include "dspkit/meteridleballistics.h"
#include "framework/core/archives/storableobject.h"

#include <mutex>

namespace DSPKit
{
class MeterDisplayModel;
}

namespace Zyk
{
struct IAliasParam;
}

namespace Vantorin::QX
{
class ClientRootComponent;
}

namespace Vantorin::Quillon
{

class KVChannelIconCaterories;
class KVChannelIconList;

class KVChannelComponent : public QX::ChannelComponent, public Zyk::IStorable
{
    ZYK_DECLARE_CLASS(KVChannelComponent, QX::ChannelComponent)

    // What kind of strip a channel is (the icon names and default names depend on it).
    enum KindCode : Zyk::int32
    {
        kMicLine = 0,
        kStereoLine = 1,
        kRackFXReturn = 2,
        kMonoBus = 4,
        kFXBus = 5,
        kSubGroup = 6,
        kMain = 7,
        kRackMonoMain = 8,
        kRackFilterGroup = 10,
    };

    // Tags of the list every strip's parameter list inherits.
    enum Tag : Zyk::int32
    {
        kTagName = 1,
        kTagUserName = 2,
        kTagMemAB = 3,
        kTagReduction = 8,
        kTagGateReduction = 9,
        kTagCompReduction = 10,
        kTagLimiterReduction = 11,
        kTagSelect = 12,
        kTagFaderPos = 14,
        kTagFaderLocate = 15,
        kTagVolume = 16,
        kTagPan = 18,
        kTagStereoPan = 19,
        kTagLink = 20,
        kTagLinkMaster = 21,
        kTagIconId = 24,
        kTagResetEQDyn = 25,
        kTagFirstAuxPan = 240,
        kTagLastAuxPan = 247,
    };
    // Tags of "showPeakHold" and "fader_locate" in the mixer's "global" component.
    static constexpr Zyk::int32 kGlobalShowPeakHoldTag = 19;
    static constexpr Zyk::int32 kGlobalFaderLocateTag = 25;

    // The meter kinds of the mixer's meter packets.
    static constexpr Zyk::uint32 kMeterLevel = Zyk::FourCC("levl");
    static constexpr Zyk::uint32 kMeterReduction = Zyk::FourCC("redu");
    static constexpr Zyk::uint32 kMeterGateReduction = Zyk::FourCC("gred");
    static constexpr Zyk::uint32 kMeterCompReduction = Zyk::FourCC("cred");
    static constexpr Zyk::uint32 kMeterLimiterReduction = Zyk::FourCC("lred");

    // The script methods a strip form's buttons call: each has an invoker, a command parameter
    // of the method's name whose press runs the method on the channel.
    static constexpr const char* kInvokerCategory = "KVChannel";
    static constexpr const char* kInvokedMethods[] = {
        "openPlenstrip",   "openPlenstripNext",   "openGeqChannel",   "openFxEditor",
        "openInfoPanel",   "openInputSourcePage", "openNameEdit",     "resetPan",
        "setFocusChannel", "resetChannelIcon",    "togglePasteTarget"};

    // How long the edited value stays shown after the user lets go, and after a change of it
    // that arrives later.
    static constexpr Zyk::int64 kEditShownAfterRelease = 500;
    static constexpr Zyk::int64 kEditShownAfterChange = 1000;

    explicit KVChannelComponent(Zyk::int32 kindCode = kMicLine);
    KVChannelComponent(const KVChannelComponent& other);
    ~KVChannelComponent() override;

    Zyk::int32 getKindCode() const { return kindCode; }
    bool isGateReductionInverted() const { return gateReductionInverted; }
    bool isGateReductionMeterInverted() const { return gateReductionBallistics.isInverted(); }
    const Zyk::String& getPlenstripForm() const { return plenstripForm; }
    void setGateReductionInverted(bool state) { gateReductionInverted = state; }
    DSPKit::MeterDisplayModel* getMeterModel() const;
    // The user name a channel of this kind and number starts with ("Ch. 3", "Mix5", "FX B").
    Zyk::String getDefaultName() const;
    // The channel as its editor windows' titles name it ("Ch. 3", "Aux 1", "FX B").
    Zyk::String getEditorName() const;
    // The user name an icon gives: its title, after the number and ". " on inputs and aux
    // buses ("3. Kick").
    Zyk::String getIconName(Zyk::IUnknown* image) const;
    KVChannelIconCaterories* getIconCategories() const { return iconCategories.get(); }
    KVChannelIconList* getIconList() const { return iconList.get(); }
    // The panel's local peak-hold setting: the meter holds its peaks while it is on, whatever
    // the mixer's "showPeakHold" says; kept for a meter model made later.
    void setPeakHoldOption(bool state);

    // One meter reading (0..1) of a kind above at time (milliseconds of the main loop's clock);
    // other kinds are ignored.
    virtual void setMeterValue(Zyk::int64 time, float value, Zyk::uint32 kind);
    // Makes the meter model (once) with that many meter channels.
    virtual void createMeterModel(Zyk::int32 channelCount);
    virtual void setupBallistics();
    // The preset hooks of the processing blocks.
    virtual void bindDynamicsAndEq();
    virtual void createIconLists();

    // IStorable first, then the channel's interfaces.
    Zyk::tresult queryInterface(const Zyk::UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(QX::ChannelComponent)

    // IStorable: the channel preset, a JSON document of the processing blocks' storable
    // parameters (KVChannelPresetFilter).
    bool getFormat(Zyk::FileType& format) const override;
    bool saveToStream(Zyk::IStream& stream) const override;
    bool loadFromStream(Zyk::IStream& stream) override;

    // ChannelComponent
    void bindParameters() override;

    // ConsoloComponent: a class data block without a "form" keeps the kind's form.
    void setClassData(const Zyk::Attributes& classData) override;
    // Advances the meters to the main loop's time and ends a value-editing display that is due.
    void onIdle() override;
    // "isValueEditing", "hasDSP", "visible", "isGateReductionInverted", then the channel's.
    bool getProperty(Zyk::Variant& value, const Zyk::CString& name) override;
    bool invokeMethod(Zyk::Variant& result, Zyk::IMessage& call) override;
    // IController: the channel's parameters, then what its forms bind besides them: the
    // properties "isValueEditing", "visible" and "isGateReductionInverted" (integer parameters
    // that follow them, 0 or 1),
    // "iconPicker" (the strip shows its icon picker while it is 1), "pasteMark" (the channel's
    // paste-target mark while a clipboard's copy mode is on: 0 none, 1 candidate, 2 chosen; its
    // strip's select button shows it) and the invokers of the script methods. None of these
    // travels to the mixer.
    Zyk::IParameter* findParameter(const Zyk::CString& name) override;
    // IController: the channel's named objects, then its children (the processing blocks
    // "filter", "gate", "comp", "eq", "limit" and the preset mediator "Presets") as the
    // controllers of its editor's sections and its preset grip, then the preset clipboards of
    // its mixer by name ("ChannelClipboard"), whose COPY and PASTE its editor shows.
    Zyk::IUnknown* getObject(const Zyk::CString& name) override;
    // ICommandHandler: an invoker's command runs the script method of its name.
    bool interpretCommand(const Zyk::CommandMsg& message) override;
    void notify(Zyk::ISubject* subject, Zyk::IMessage& message) override;
    bool paramChanged(Zyk::IParameter* parameter) override;
    void paramEdit(Zyk::IParameter* parameter, bool begin) override;
    Zyk::tresult initialize(Zyk::IUnknown* context) override;
    // "MeterDisplay" is the level meter on the channel's meter model, "channelIcon" the
    // channel's icon (a click shows or hides the icon picker).
    Zyk::IView* createView(const Zyk::CString& name, const Zyk::Variant& data,
                           const Zyk::Rect& bounds) override;

protected:
    // The strip shows ("visible"): the slave of a linked pair does not.
    virtual bool isVisible();
    // The property parameters take the properties' values now.
    void updatePropertyStates();
    Zyk::String plenstripForm;
    Zyk::String shortNamePrefix;
    bool gateReductionInverted = false;
    // The meter shows peak hold whatever the mixer's "showPeakHold" says (the output buses).
    bool alwaysPeakHold = false;
    bool peakHoldOption = false; // guarded by lock
    Zyk::int32 kindCode;

    Zyk::IParameter* volume = nullptr;
    Zyk::IParameter* faderPos = nullptr;
    Zyk::IParameter* iconId = nullptr;
    Zyk::IParameter* reduction = nullptr;
    Zyk::IParameter* gateReduction = nullptr;
    Zyk::IParameter* compReduction = nullptr;
    Zyk::IParameter* limiterReduction = nullptr;
    Zyk::IParameter* channelCategory = nullptr;
    Zyk::IParameter* channelIcon = nullptr;
    Zyk::IParameter* showPeakHold = nullptr; // of the mixer's "global" component, observed

    DSPKit::MeterIdleBallistics levelBallistics;
    DSPKit::MeterIdleBallistics reductionBallistics;
    DSPKit::MeterIdleBallistics gateReductionBallistics;
    DSPKit::MeterIdleBallistics compReductionBallistics;
    DSPKit::MeterIdleBallistics limiterReductionBallistics;

    mutable std::mutex lock;
    Zyk::SharedPtr<DSPKit::MeterDisplayModel> meterModel;
    Zyk::SharedPtr<KVChannelIconCaterories> iconCategories;
    Zyk::SharedPtr<KVChannelIconList> iconList;

    // The kind's view form, short-name prefix and numbering style.
    void setStrip(const char* form, const char* prefix, Zyk::int32 style);
    // The rack skin's channel-strip editor; with rackGateReduction also the gate reduction as
    // the rack mixers report it: inverted, on a meter whose ballistics are not.
    void setRackStrip(bool rackGateReduction);
    // The main loop's time, which the meters and the editing display run on.
    static Zyk::int64 now();
    // Advances the level ballistics to time; false when every level rested already, so that
    // the meter model has nothing new to poll.
    virtual bool advanceLevels(Zyk::int64 time);
    // Every meter rests: its tick would move nothing until a reading or a setting.
    virtual bool metersRest() const;

    // Builds the model with the channel scale (the output scale with outputScale), binds row 0
    // and 1 of channel 0 to the level ballistics and sets the peak-hold flag. Null when the
    // model existed already.
    DSPKit::MeterDisplayModel* makeMeterModel(Zyk::int32 channelCount, bool outputScale);
    // Level reading to the model's position (offsetDb added), fed into the ballistics; the raw
    // reading without a model.
    void feedLevel(DSPKit::MeterIdleBallistics& ballistics, float value, float offsetDb, Zyk::int64 time);
    // A position into the ballistics; the strip asks for the tick when it moved them.
    void feed(DSPKit::MeterIdleBallistics& ballistics, float position, Zyk::int64 time);
    void setPeakHold(bool state);
    void setPeakLine(DSPKit::MeterDisplayModel& model, bool state) const;
    bool showsPeakHold() const;
    // The mixer component: the channel's grandparent (channel, group, mixer).
    Zyk::Component* getMixer() const;
    Zyk::IParameter* getGlobalParameter(Zyk::int32 tag) const;
    // The switches of this channel's own mixer; both off outside a mixer or before its
    // settings exist.
    bool isFaderLinkOn() const;
    bool isFaderLocateOn() const;
    // The client root above the channel; null outside a client's tree.
    QX::ClientRootComponent* getClientRoot() const;

private:
    // The properties and invokers the forms bind (see findParameter); the channel is their
    // controller.
    Zyk::ParamContainer formParams;
    Zyk::IParameter* valueEditingState = nullptr;
    Zyk::IParameter* visibleState = nullptr;
    Zyk::IParameter* gateReductionState = nullptr;
    Zyk::IParameter* pasteMarkState = nullptr;
    Zyk::IAliasParam* editValue = nullptr;
    bool valueEditing = false;
    bool editEnded = false;
    Zyk::int64 editDeadline = 0;

    void addOwnParameters();
    void addFormParameters();
    // The references to the channel's own parameters, by tag.
    void bindParameterReferences();
    void setupMeterBallistics();
    void showEditedValue(Zyk::IParameter* parameter, bool begin);
    void endDueValueEditing(Zyk::int64 time);
    // A released control's edited value is still shown, until its deadline.
    bool editEndPending() const;
    void signalPropertyChanged();
    void resetUserName();
    void resetChannelIcon();
    // Fills the icon list for the category, or for the channel's own when it is empty.
    void rebuildIconList(const Zyk::String& category);
    // The channel's icon changed: the picture follows, a name the old icon gave goes back to
    // the default name, the list selects the new icon.
    void showIcon();
    // A fader edit begins or ends on the link partner too.
    void forwardFaderLinkEdit(bool begin);
    Zyk::IParameter* getPartnerVolume() const;
    // Selects the channel and opens the panel's workspace window of the class on root.
    void openEditor(const char* windowClass, Zyk::IController* root);
    // The graphic EQ of an aux bus or of the main bus (its left side), selected in its
    // container; null for other kinds.
    Zyk::Component* getGraphicEq() const;
    // The effect unit of an FX send; null for other kinds.
    Zyk::Component* getEffect() const;
    // Tells the inspectors that follow selection to focus this channel ("selectionChanged" 1),
    // without selecting it on the mixer.
    void signalFocus();
    // Sets a parameter of the workspace's published parameters to 1, without notification.
    static void raiseWorkspaceFlag(const char* name);
    static bool isEditDisplayTag(Zyk::int32 tag);
};

} // namespace Vantorin::Quillon
