/*
 * Shows and edits the routing between eight WDM channels and a device's channels, with the
 * property handler as the store of the mapping. A refresh reads names and labels from the handler
 * into vectors and rebuilds two list models, whose rows fetch their texts through their model. A
 * drop on the channel list, a reset or a change of direction ends in a refresh, so the lists show
 * what the handler returns and not what was asked for. The models point back to the component
 * without owning it, and its destructor cuts those pointers.
 */
#include "app/devices/wdmchmapcomponent.h"

#include "framework/components/intparam.h"
#include "platform/zykgui/views/idraghandler.h"
#include "platform/zyktext/variant.h"

#include <cstring>

namespace Vantorin::QX
{

using namespace Zyk;

ZYK_DEFINE_CLASS(WdmChannelListModel, ListViewModel)
ZYK_DEFINE_CLASS(ChannelListItem, ListViewItem)
ZYK_DEFINE_CLASS(WdmSpeakerListModel, ListViewModel)
ZYK_DEFINE_CLASS(SpeakerListItem, ListViewItem)
ZYK_DEFINE_CLASS(WdmChMapComponent, Component)

namespace
{

// In the bit order of the speaker mask.
constexpr const char* kSpeakerNames[WdmChMapComponent::kSpeakerCount] = {
    "Front Left",    "Front Right",          "Front Center",          "Low Frequency",    "Back Left",
    "Back Right",    "Front Left of Center", "Front Right of Center", "Back Center",      "Side Left",
    "Side Right",    "Top Center",           "Top Front Left",        "Top Front Center", "Top Front Right",
    "Top Back Left", "Top Back Center",      "Top Back Right"};

// 'AChn' counts the other way round from 'WDMs'.
constexpr uint8 kChannelNameOutput = 0;
constexpr uint8 kChannelNameInput = 1;
constexpr const char* kWdmPrefix = "WDM ";

std::string wdmLabel(int32 number)
{
    return kWdmPrefix + std::to_string(number);
}

// The row's object when the row has a title to drag by.
IUnknown* draggableItem(ListViewModel& model, const ItemIndex& index)
{
    ListViewItem* item = model.resolveItem(index);
    if (!item || item->getTitle().isEmpty())
        return nullptr;
    item->retain();
    return static_cast<IObject*>(item);
}

// The WDM channel (1..8) a dragged row's title names ("WDM 3 (Front Center)"), else 0.
int32 wdmNumberOf(const String& title)
{
    const std::string text = title.toUtf8();
    if (text.compare(0, std::strlen(kWdmPrefix), kWdmPrefix) != 0)
        return 0;
    int32 number = 0;
    for (size_t i = std::strlen(kWdmPrefix); i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    {
        // "WDM 12" gives 1, then 12, which is above 8 and returns 0. Checking after every digit
        // also keeps a long run of digits from overflowing. A prefix with no digit after it leaves
        // 0.
        number = number * 10 + (text[i] - '0');
        if (number > WdmChMapComponent::kWdmChannels)
            return 0;
    }
    return number;
}

// A count from the device, within what the lists show.
int32 channelCountOf(uint32 count)
{
    // The comparison is unsigned and comes before the cast, so 0xFFFFFFFF is cut to 256 and not
    // turned into -1.
    return count > uint32(WdmChMapComponent::kMaxDeviceChannels) ? WdmChMapComponent::kMaxDeviceChannels
                                                                 : int32(count);
}

// The speaker of the n-th set bit of the mask (n from 0); -1 when the mask has fewer set bits
// or the bit names no speaker.
int32 speakerOfSetBit(uint32 mask, int32 n)
{
    // n counts down on set bits alone, as the && skips n-- for a clear bit. With mask 0x33 (bits
    // 0, 1, 4 and 5) and n = 2, bits 0 and 1 bring n to 0 and bit 4, Back Left, is returned.
    for (int32 bit = 0; bit < 32; ++bit)
        if ((mask & (1u << bit)) && n-- == 0)
            return bit < WdmChMapComponent::kSpeakerCount ? bit : -1;
    return -1;
}

} // namespace

// WdmChannelListModel

WdmChannelListModel::WdmChannelListModel(WdmChMapComponent* component) : component(component)
{
    if (IColumnHeaderList* columns = getColumns())
    {
        columns->addColumn(160, "col 1", "col1", 0);
        columns->addColumn(20, "col 2", "col2", 0);
        columns->addColumn(200, "col 3", "col3", 0);
    }
}

IUnknown* WdmChannelListModel::getItemObject(const ItemIndex& index)
{
    return draggableItem(*this, index);
}

bool WdmChannelListModel::canInsertData(const ItemIndex&, IDragSession&, IItemView*)
{
    return true;
}

bool WdmChannelListModel::insertData(const ItemIndex& index, IDragSession& session)
{
    auto* item = unknown_cast<ListViewItem>(session.getItem(0));
    const int32 number = item ? wdmNumberOf(item->getTitle()) : 0;
    if (!component || number < 1)
        return false;
    // Titles count from 1 and mapChannel() from 0: "WDM 3" dropped on row 5 calls mapChannel(2,
    // 5). The call rebuilds this list when it refreshes, so row pointers taken before it must not
    // be used afterwards.
    component->mapChannel(number - 1, index.getRow());
    return true;
}

// ChannelListItem

ChannelListItem::ChannelListItem(WdmChannelListModel* model, int32 channel) : model(model), channel(channel)
{
}

bool ChannelListItem::getDetail(Variant& value, const CString& columnID) const
{
    WdmChMapComponent* component = model ? model->getComponent() : nullptr;
    if (!component)
        return false;
    const std::string label = component->getChannelLabel(channel);
    std::string text;
    if (columnID == "col1")
        text = label;
    else if (columnID == "col2")
        text = label.empty() ? "" : component->getDirection() == WdmChMapComponent::kOutputs ? ">>" : "<<";
    else if (columnID == "col3")
        text = component->getChannelName(channel);
    else
        return ListViewItem::getDetail(value, columnID);
    value = Variant::held(String::fromUTF8(text.c_str()));
    return true;
}

// WdmSpeakerListModel

WdmSpeakerListModel::WdmSpeakerListModel(WdmChMapComponent* component) : component(component)
{
    // The column's least width (100) is the window's business: the list is laid out at 200.
    if (IColumnHeaderList* columns = getColumns())
        columns->addColumn(200, "col 1", "col1", 0);
}

void WdmSpeakerListModel::setLabels(std::vector<std::string> newLabels)
{
    labels = std::move(newLabels);
    labelCount = WdmChMapComponent::kWdmChannels;
    // Titles go only to rows that exist, so the rows have to be added before this call. Dragging
    // depends on them: getItemObject() wants a non-empty title, and a drop reads the channel
    // number from it.
    for (int32 i = 0; i < countItems(); ++i)
        getItemAt(i)->setTitle(String::fromUTF8(getLabel(i).c_str()));
}

std::string WdmSpeakerListModel::getLabel(int32 index) const
{
    return index >= 0 && index < int32(labels.size()) ? labels[size_t(index)] : std::string();
}

IUnknown* WdmSpeakerListModel::getItemObject(const ItemIndex& index)
{
    return draggableItem(*this, index);
}

// SpeakerListItem

SpeakerListItem::SpeakerListItem(WdmSpeakerListModel* model, int32 index) : model(model), index(index) {}

bool SpeakerListItem::getDetail(Variant& value, const CString& columnID) const
{
    if (!(columnID == "col1") || !model)
        return ListViewItem::getDetail(value, columnID);
    value = Variant::held(String::fromUTF8(model->getLabel(index).c_str()));
    return true;
}

// WdmChMapComponent

WdmChMapComponent::WdmChMapComponent()
    : Component(String(kName)),
      channelList(SharedPtr<WdmChannelListModel>::adopt(new WdmChannelListModel(this))),
      speakerList(SharedPtr<WdmSpeakerListModel>::adopt(new WdmSpeakerListModel(this)))
{
    getParams().addInteger(kInputs, kOutputs, "direction", kDirection);
    getParams().addParam("reset", kReset);
}

WdmChMapComponent::~WdmChMapComponent()
{
    // An open window may hold the lists a little longer.
    channelList->detach();
    speakerList->detach();
}

tresult WdmChMapComponent::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IDataTarget, iid, object)
    return Component::queryInterface(iid, object);
}

const char* WdmChMapComponent::getSpeakerName(int32 index)
{
    return index >= 0 && index < kSpeakerCount ? kSpeakerNames[index] : "";
}

int32 WdmChMapComponent::getDirection() const
{
    // The parameter itself holds the direction; nothing is cached. The lookup is not const, hence
    // the cast. A missing parameter or a value other than kOutputs reads as inputs.
    IParameter* direction = const_cast<WdmChMapComponent*>(this)->getParameterByTag(kDirection);
    if (!direction)
        return kInputs;
    Variant value;
    direction->getValue(value);
    return value.asInt() == kOutputs ? kOutputs : kInputs;
}

bool WdmChMapComponent::paramChanged(IParameter* parameter)
{
    const int32 tag = parameter ? parameter->getTag() : 0;
    if (tag == kDirection)
        refresh();
    else if (tag == kReset)
        resetMapping();
    return true;
}

IUnknown* WdmChMapComponent::getObject(const CString& name)
{
    if (name == "channelList")
        return static_cast<IObject*>(channelList.get());
    if (name == "speakerList")
        return static_cast<IObject*>(speakerList.get());
    return Component::getObject(name);
}

void WdmChMapComponent::refresh()
{
    if (!propertyHandler)
        return;
    // The order matters. The names fix the number of device channels, the labels are sized to that
    // number, and the rows are made from both. Labels read first would be sized to the previous
    // channel count.
    refreshChannelNames();
    refreshLabels();
    rebuildChannelList();
    rebuildSpeakerList();
}

void WdmChMapComponent::resetMapping()
{
    if (!propertyHandler)
        return;
    const int32 direction = getDirection();
    for (int32 i = 0; i < kWdmChannels; ++i)
    {
        WdmChannelMapEntry entry{
            {kWdmChannelMapCode, sizeof(WdmChannelMapEntry)}, uint32(i), i, uint32(direction)};
        propertyHandler->setProperty(&entry.header);
    }
    refresh();
}

void WdmChMapComponent::mapChannel(int32 wdmChannel, int32 deviceChannel)
{
    if (!propertyHandler || wdmChannel < 0 || wdmChannel >= kWdmChannels)
        return;
    // Any negative device channel is written as -1, the value getMappedChannel() also starts from
    // to mean no mapping.
    WdmChannelMapEntry entry{{kWdmChannelMapCode, sizeof(WdmChannelMapEntry)},
                             uint32(wdmChannel),
                             deviceChannel < 0 ? -1 : deviceChannel,
                             uint32(getDirection())};
    propertyHandler->setProperty(&entry.header);
    refresh();
}

std::string WdmChMapComponent::getChannelLabel(int32 channel) const
{
    // refreshLabels() fills only the labels of the current direction, so after a change of
    // direction this vector is stale or empty until refresh() has run.
    const std::vector<std::string>& labels = getDirection() == kOutputs ? outputLabels : inputLabels;
    return channel >= 0 && channel < int32(labels.size()) ? labels[size_t(channel)] : std::string();
}

std::string WdmChMapComponent::getChannelName(int32 channel) const
{
    const std::vector<std::string>& names = getDirection() == kOutputs ? outputNames : inputNames;
    return channel >= 0 && channel < int32(names.size()) ? names[size_t(channel)] : std::string();
}

std::string WdmChMapComponent::getDeviceChannelName(uint32 channel, uint8 kind)
{
    ChannelNameRecord record{{kChannelNameCode, sizeof(ChannelNameRecord)}, channel, kind, {}};
    // The name starts out empty, so a handler that leaves it untouched leads to the fallback
    // below: channel 0 becomes "CH 1".
    record.name[0] = 0;
    propertyHandler->getProperty(&record.header);
    // strnlen stops at kChannelNameBytes, so a name that fills the field needs no terminating
    // zero.
    std::string name(record.name, strnlen(record.name, kChannelNameBytes));
    return name.empty() ? "CH " + std::to_string(channel + 1) : name;
}

void WdmChMapComponent::refreshChannelNames()
{
    // The counts start at zero, so a handler that does not fill the record leaves both name lists
    // empty.
    WdmChannelCounts counts{{kWdmChannelCountsCode, sizeof(WdmChannelCounts)}, 0, 0, 0};
    propertyHandler->getProperty(&counts.header);
    const int32 inputs = channelCountOf(counts.falseListLength);
    const int32 outputs = channelCountOf(counts.trueListLength);
    inputNames.clear();
    outputNames.clear();
    for (int32 i = 0; i < outputs; ++i)
        outputNames.push_back(getDeviceChannelName(uint32(i), kChannelNameOutput));
    for (int32 i = 0; i < inputs; ++i)
        inputNames.push_back(getDeviceChannelName(uint32(i), kChannelNameInput));
}

int32 WdmChMapComponent::getSpeakerMask()
{
    WdmSpeakerMask mask{{kWdmSpeakerMaskCode, sizeof(WdmSpeakerMask)}, 0, 0};
    propertyHandler->getProperty(&mask.header);
    return mask.speakerMask;
}

int32 WdmChMapComponent::getMappedChannel(int32 wdmChannel, int32 direction)
{
    // The channel is preset to -1, so a query that gets no answer counts as unmapped.
    WdmChannelMapEntry entry{
        {kWdmChannelMapCode, sizeof(WdmChannelMapEntry)}, uint32(wdmChannel), -1, uint32(direction)};
    propertyHandler->getProperty(&entry.header);
    return entry.channel;
}

void WdmChMapComponent::refreshLabels()
{
    if (getDirection() == kOutputs)
    {
        const int32 count = int32(outputNames.size());
        outputLabels.assign(size_t(count), std::string());
        const uint32 mask = uint32(getSpeakerMask());
        // WDM channels take the speakers of the mask's set bits in order: mask 0x3 gives "WDM 1
        // (Front Left)" and "WDM 2 (Front Right)", and from WDM 3 on the labels carry no speaker
        // name.
        for (int32 n = 0; n < kWdmChannels; ++n)
        {
            std::string label = wdmLabel(n + 1);
            if (const int32 speaker = speakerOfSetBit(mask, n); speaker >= 0)
                label += std::string(" (") + kSpeakerNames[speaker] + ")";
            const int32 channel = getMappedChannel(n, kOutputs);
            // A mapping of -1 or past the last device channel is left out. When two WDM channels
            // map to one device channel, the higher-numbered one shows, as it is written last.
            if (channel >= 0 && channel < count)
                outputLabels[size_t(channel)] = label;
        }
        return;
    }
    const int32 count = int32(inputNames.size());
    // assign() empties the labels first, so a device channel that lost its WDM channel does not
    // keep the old text. Inputs get no speaker names.
    inputLabels.assign(size_t(count), std::string());
    for (int32 i = 0; i < kWdmChannels; ++i)
    {
        const int32 channel = getMappedChannel(i, kInputs);
        if (channel >= 0 && channel < count)
            inputLabels[size_t(channel)] = wdmLabel(i + 1);
    }
}

void WdmChMapComponent::rebuildChannelList()
{
    channelList->removeAll();
    const int32 count = int32((getDirection() == kOutputs ? outputNames : inputNames).size());
    for (int32 i = 0; i < count; ++i)
    {
        auto row = SharedPtr<ChannelListItem>::adopt(new ChannelListItem(channelList.get(), i));
        // The title repeats the text of col1, because a drop takes the WDM number from the title.
        row->setTitle(String::fromUTF8(getChannelLabel(i).c_str()));
        channelList->addItem(row.get());
    }
    channelList->signalChanged();
}

void WdmChMapComponent::rebuildSpeakerList()
{
    speakerList->removeAll();
    for (int32 i = 0; i < kWdmChannels; ++i)
        speakerList->addItem(
            SharedPtr<SpeakerListItem>::adopt(new SpeakerListItem(speakerList.get(), i)).get());
    std::vector<std::string> labels;
    int32 count = 0;
    // With mask 0x33 the set bits give WDM 1 to 4 the names Front Left, Front Right, Back Left and
    // Back Right, and the loop below adds plain "WDM 5" to "WDM 8". For inputs that loop makes all
    // eight labels.
    if (getDirection() == kOutputs)
    {
        const uint32 mask = uint32(getSpeakerMask());
        for (int32 j = 0; j < kSpeakerCount; ++j)
            if (mask & (1u << j))
                labels.push_back(wdmLabel(++count) + " (" + kSpeakerNames[j] + ")");
    }
    while (count < kWdmChannels)
        labels.push_back(wdmLabel(++count));
    speakerList->setLabels(std::move(labels));
    speakerList->signalChanged();
}

} // namespace Vantorin::QX
