/*
 * Gives the panel's tests their shared helpers and builds meter records by hand. The model loader
 * starts the kernel on first need and then parses the definitions; the readers fetch a value
 * through a Variant or String and turn it into plain C++ types. A meter record is laid out in one
 * buffer sized up front: header fields first, then map rows, then values, and a test may overwrite
 * single fields afterwards to make it inconsistent.
 */
#include "Plugins/korviapanel/tests/mixertestsupport.h"

#include "Plugins/korviapanel/measurement/sonalyxclientcomponent.h"
#include "Plugins/korviapanel/mixer/meterpacket.h"
#include "Plugins/korviapanel/model/quillondefinitions.h"
#include "Plugins/korviapanel/processing/eqspectrumcomponent.h"
#include "framework/core/files/url.h"
#include "framework/core/messaging/message.h"
#include "framework/core/objects/kernel.h"
#include "platform/base/iparameter.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <cstring>

namespace Vantorin::Quillon::Test
{

using namespace Zyk;

bool loadDefinitions()
{
    // The panel's classes register their model class names as the module starts.
    if (!Kernel::instance().isStarted() && !Kernel::instance().initialize())
        return false;
    Url url;
    url.fromUtf8Path((std::string(KORVIAPANEL_RESOURCES) + "/quillondefs.xml").c_str(), IUrl::kFile);
    return loadQuillonDefinitions(url);
}

void tellSonalyxClient(EQSpectrumComponent& eq, SonalyxClientComponent* client)
{
    // Without a client the message carries an empty Variant instead of an object.
    Message message("SetSonalyxClient",
                    client ? Variant::borrowedObject(static_cast<IObjectNode*>(client)) : Variant());
    eq.notify(nullptr, message);
}

std::string textOf(IParameter* parameter)
{
    String text;
    if (parameter)
        parameter->getString(text);
    return MutableCString(text, kEncodingUTF8).str();
}

int32 valueOf(IParameter* parameter)
{
    Variant value;
    if (parameter)
        parameter->getValue(value);
    return value.asInt();
}

std::string propertyText(IObject& object, const char* name)
{
    Variant value;
    // A fatal gtest assertion needs a void function, so a failed query is recorded here and the
    // text is still returned.
    EXPECT_TRUE(object.getProperty(value, CString(name))) << name;
    String text;
    value.toString(text);
    return MutableCString(text, kEncodingUTF8).str();
}

MeterRecord::MeterRecord(bool sixteenBit, const char (&type)[5], std::initializer_list<MapRow> map,
                         const std::vector<uint16_t>& values)
{
    const std::size_t width = sixteenBit ? 2 : 1;
    // Three 16-bit values take kValuesOffset + 6 bytes, three 8-bit ones kValuesOffset + 3; the
    // map's length never moves the values.
    bytes.assign(MeterBlock::kValuesOffset + values.size() * width, 0);
    const uint32_t code = sixteenBit ? MeterBlock::kCode16Bit : MeterBlock::kCode8Bit;
    const uint32_t size = uint32_t(bytes.size());
    const uint32_t typeCode = FourCC(type);
    std::memcpy(&bytes[0], &code, 4);
    std::memcpy(&bytes[4], &size, 4);
    std::memcpy(&bytes[MeterBlock::kTypeOffset], &typeCode, 4);
    setCount(uint16_t(values.size()));
    setMapCount(uint8_t(map.size()));
    std::size_t at = MeterBlock::kMapOffset;
    for (const MapRow& row : map)
    {
        if (at + MeterBlock::kMapEntryBytes > MeterBlock::kValuesOffset)
            break; // more rows than the header holds: the count alone says so
        put16(at, row.group);
        put16(at + 2, row.first);
        put16(at + 4, row.count);
        at += MeterBlock::kMapEntryBytes;
    }
    // In an 8-bit record only the low byte of a value survives: 0x1FF is stored as 0xFF.
    for (std::size_t i = 0; i < values.size(); i++)
    {
        if (sixteenBit)
            put16(MeterBlock::kValuesOffset + 2 * i, values[i]);
        else
            bytes[MeterBlock::kValuesOffset + i] = uint8_t(values[i]);
    }
}

// Writes in the host's byte order and without a bounds check, so offset + 2 must not pass the end
// of bytes.
void MeterRecord::put16(std::size_t offset, uint16_t value)
{
    std::memcpy(&bytes[offset], &value, 2);
}

} // namespace Vantorin::Quillon::Test
