// WdmChMapComponent: the controller of the "WDM Setup" window, where the user chooses, for the
// inputs and for the outputs separately, which device channel each of the eight WDM channels
// (the audio endpoints the FireWire interface's driver offers the system) records from or plays
// to, by dragging WDM channels onto device channels. The mapping lives in the device driver:
// the component reads and writes it through the property records 'WDMb', 'WDMi', 'WDMs' and
// 'AChn' of the property handler it is given (the first bound device family).
//
// Its lists: "channelList", one row per device channel of the current direction with the label
// of the WDM channel mapped to it, and "speakerList", the eight WDM channels with the speaker
// position each output carries. Parameters: "direction" (0 inputs, 1 outputs) and "reset".
//
// A child of the bus device manager ("WDMSetup"), which sets its property handler and asks for
// refreshes when its families or their channel maps change. Main thread only.
#pragma once

#include "framework/components/component.h"
#include "framework/components/gui/listviewmodel.h"
#include "hwaccess/korviadevice/family/ipropertyhandler.h"
#include "platform/zykgui/views/idatatarget.h"

#include <string>
#include <vector>

namespace Vantorin::QX
{

class WdmChMapComponent;

// The device channels of the current direction. Any drag over it is welcome; a dropped list
// item titled "WDM n ..." maps WDM channel n to the row it was dropped on, or unmaps it when
// dropped below the rows.
class WdmChannelListModel : public Zyk::ListViewModel
{
    ZYK_DECLARE_CLASS(WdmChannelListModel, Zyk::ListViewModel)

    explicit WdmChannelListModel(WdmChMapComponent* component = nullptr);

    WdmChMapComponent* getComponent() const { return component; }
    // The component is going: the rows show nothing and drops are refused from now on.
    void detach() { component = nullptr; }

    // Rows with an empty title are not dragged.
    Zyk::IUnknown* getItemObject(const Zyk::ItemIndex& index) override;
    bool canInsertData(const Zyk::ItemIndex& index, Zyk::IDragSession& session,
                       Zyk::IItemView* view) override;
    bool insertData(const Zyk::ItemIndex& index, Zyk::IDragSession& session) override;

private:
    WdmChMapComponent* component; // owns the model
};

// One device channel: col1 the label of the WDM channel mapped to it, col2 the arrow (">>" out,
// "<<" in) beside a label, col3 the device channel's name.
class ChannelListItem : public Zyk::ListViewItem
{
    ZYK_DECLARE_CLASS(ChannelListItem, Zyk::ListViewItem)

    ChannelListItem(WdmChannelListModel* model = nullptr, Zyk::int32 channel = 0);

    Zyk::int32 getChannel() const { return channel; }
    bool getDetail(Zyk::Variant& value, const Zyk::CString& columnID) const override;

private:
    WdmChannelListModel* model; // the row's list, which holds the row
    Zyk::int32 channel;
};

// The eight WDM channels, each titled with its label.
class WdmSpeakerListModel : public Zyk::ListViewModel
{
    ZYK_DECLARE_CLASS(WdmSpeakerListModel, Zyk::ListViewModel)

    explicit WdmSpeakerListModel(WdmChMapComponent* component = nullptr);

    void setLabels(std::vector<std::string> labels);
    // Empty past the labels.
    std::string getLabel(Zyk::int32 index) const;
    Zyk::int32 countLabels() const { return labelCount; }
    void detach() { component = nullptr; }

    // Rows with an empty title are not dragged.
    Zyk::IUnknown* getItemObject(const Zyk::ItemIndex& index) override;

private:
    WdmChMapComponent* component; // owns the model
    Zyk::int32 labelCount = 0;
    std::vector<std::string> labels;
};

class SpeakerListItem : public Zyk::ListViewItem
{
    ZYK_DECLARE_CLASS(SpeakerListItem, Zyk::ListViewItem)

    SpeakerListItem(WdmSpeakerListModel* model = nullptr, Zyk::int32 index = 0);

    bool getDetail(Zyk::Variant& value, const Zyk::CString& columnID) const override;

private:
    WdmSpeakerListModel* model; // the row's list, which holds the row
    Zyk::int32 index;
};

class WdmChMapComponent : public Zyk::Component, public Zyk::IDataTarget
{
    ZYK_DECLARE_CLASS(WdmChMapComponent, Zyk::Component)

    static constexpr const char* kName = "WDMSetup";
    static constexpr Zyk::int32 kWdmChannels = 8;
    static constexpr Zyk::int32 kSpeakerCount = 18;
    // More device channels than any interface has: a larger count from the device is cut.
    static constexpr Zyk::int32 kMaxDeviceChannels = 256;

    enum Tags : Zyk::int32
    {
        kDirection = 7000,
        kReset = 7001
    };
    enum Direction : Zyk::int32
    {
        kInputs = 0,
        kOutputs = 1
    };

    WdmChMapComponent();
    ~WdmChMapComponent() override;
    // The clone shares nothing: it has no property handler and empty lists.
    Object* clone() const override { return new WdmChMapComponent; }

    Zyk::tresult queryInterface(const Zyk::UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Zyk::Component)

    // Where the records go; null (no bound family) leaves the lists alone.
    void setPropertyHandler(Core::Plugins::IPropertyHandler* handler) { propertyHandler = handler; }
    Core::Plugins::IPropertyHandler* getPropertyHandler() const { return propertyHandler; }

    Zyk::int32 getDirection() const;
    // The names of the speaker positions, in the bit order of the speaker mask.
    static const char* getSpeakerName(Zyk::int32 index);

    // The channel names, the labels, then both lists from the device.
    void refresh();
    // WDM channel i to device channel i, i = 0..7, for the current direction; then refresh.
    void resetMapping();
    // Maps WDM channel (0..7) to the device channel (-1 unmaps) for the current direction;
    // then refresh. Nothing without a property handler.
    void mapChannel(Zyk::int32 wdmChannel, Zyk::int32 deviceChannel);

    // The label (may be empty) and the name of a device channel of the current direction.
    std::string getChannelLabel(Zyk::int32 channel) const;
    std::string getChannelName(Zyk::int32 channel) const;
    WdmChannelListModel& getChannelList() const { return *channelList; }
    WdmSpeakerListModel& getSpeakerList() const { return *speakerList; }

    bool paramChanged(Zyk::IParameter* parameter) override;
    // "channelList" and "speakerList".
    Zyk::IUnknown* getObject(const Zyk::CString& name) override;

    // IDataTarget: takes whatever is dropped on the window and does nothing with it.
    bool canInsertData(Zyk::IUnknown*, Zyk::IUnknown*, Zyk::IView*, const Zyk::DataTargetIndex&) override
    {
        return true;
    }
    bool insertData(Zyk::IUnknown*, Zyk::IUnknown*, const Zyk::DataTargetIndex&) override { return true; }

private:
    Zyk::SharedPtr<WdmChannelListModel> channelList;
    Zyk::SharedPtr<WdmSpeakerListModel> speakerList;
    std::vector<std::string> inputNames;
    std::vector<std::string> outputNames;
    std::vector<std::string> inputLabels;  // per device input: the WDM channel mapped to it
    std::vector<std::string> outputLabels; // per device output: the WDM channel mapped to it
    Core::Plugins::IPropertyHandler* propertyHandler = nullptr; // a family of the bus device manager

    void refreshChannelNames();
    void refreshLabels();
    void rebuildChannelList();
    void rebuildSpeakerList();
    Zyk::int32 getSpeakerMask();
    // The device channel mapped to the WDM channel, -1 for none.
    Zyk::int32 getMappedChannel(Zyk::int32 wdmChannel, Zyk::int32 direction);
    std::string getDeviceChannelName(Zyk::uint32 channel, Zyk::uint8 kind);
};

} // namespace Vantorin::QX
