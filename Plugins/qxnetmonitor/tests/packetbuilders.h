// Packets as the device network library hands them to the monitor, for the monitor's tests:
// the library's own records where it has them, raw records for the kinds it only carries.
#pragma once

#include "Plugins/qxnetmonitor/monitor/networkevent.h"
#include "platform/base/uidbytes.h"
#include "platform/qxnet/qxnet.h"

#include <cstring>
#include <string>
#include <vector>

namespace Vantorin::QX::Test
{

// The bytes of a record, exactly as long as the record.
template <class Record>
std::vector<uint8> bytesOf(const Record& record)
{
    const auto* start = reinterpret_cast<const uint8*>(&record);
    return std::vector<uint8>(start, start + sizeof(Record));
}

template <class T>
void put(std::vector<uint8>& record, std::size_t offset, const T& value)
{
    if (record.size() < offset + sizeof(T))
        record.resize(offset + sizeof(T));
    std::memcpy(record.data() + offset, &value, sizeof(T));
}

// A record of the code with the header's size set to its length.
inline std::vector<uint8> rawRecord(uint32 code, std::size_t length, int32 source = 0, int32 destination = 0)
{
    std::vector<uint8> record(length);
    put(record, 0, code);
    put(record, 4, uint32(length));
    put(record, 8, source);
    put(record, 12, destination);
    return record;
}

std::vector<uint8> paramValue(const char* path, float value, int32 source = 0, int32 destination = 0);
std::vector<uint8> paramString(const char* path, const char* text);
std::vector<uint8> meters(bool sixteenBit, uint32 type, const std::vector<uint16>& values);
std::vector<uint8> announce(const char* name, const char* category, const char* processId, const char* host,
                            const Zyk::UIDBytes& instance);

// An event captured from a record held in a buffer of exactly its bytes, reported with the
// record's real size.
std::unique_ptr<NetworkEvent> capture(const std::vector<uint8>& record, int32 kind = kConnectionServer,
                                      int32 direction = NetworkEvent::kReceived,
                                      const char* host = "127.0.0.1");
// A JM or ZM message whose body is the JSON text (deflated for ZM).
std::unique_ptr<NetworkEvent> captureMessage(const std::string& json, bool compressed);

} // namespace Vantorin::QX::Test
