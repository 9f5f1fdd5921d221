// What the mixer panel's tests share: the model documents read from the source tree (as the
// module reads them from beside its file), a parameter's or property's value read as text or
// number, and meter packets built byte by byte as a mixer sends them.
#pragma once

#include "platform/base/refcounted.h"
#include "platform/base/types.h"
#include "platform/zyksystem/imainloop.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace Zyk
{
struct IObject;
struct IParameter;
} // namespace Zyk

namespace Vantorin::Quillon
{
class EQSpectrumComponent;
class SonalyxClientComponent;
} // namespace Vantorin::Quillon

namespace Vantorin::Quillon::Test
{

// The main loop's clock while a test holds it: time moves only when the test moves it.
class FakeClock final : public Zyk::Uncounted<Zyk::ITickSource>
{
public:
    explicit FakeClock(Zyk::uint64 start) : now(start) {}
    Zyk::uint64 now;
    Zyk::uint64 getTicks() override { return now; }
};

// Starts the program's kernel as the module starts its own (so the classes that the model names
// are registered) and reads "quillondefs.xml" once; false when either fails.
bool loadDefinitions();

// What the mixer tells every block of its tree when its measurement client comes (client) or
// goes (null): the message "SetSonalyxClient".
void tellSonalyxClient(EQSpectrumComponent& eq, SonalyxClientComponent* client);

// The parameter's text; empty for null.
std::string textOf(Zyk::IParameter* parameter);
// The parameter's value as an integer; 0 for null.
Zyk::int32 valueOf(Zyk::IParameter* parameter);
// The object's property as text (a failed query fails the test).
std::string propertyText(Zyk::IObject& object, const char* name);

struct MapRow
{
    uint16_t group;
    uint16_t first;
    uint16_t count;
};

// A meter record: code 'MB' (8-bit values) or 'MS' (16-bit values), the type's four characters,
// the map and the values; count and size follow from them unless a test overwrites them.
class MeterRecord
{
public:
    MeterRecord(bool sixteenBit, const char (&type)[5], std::initializer_list<MapRow> map,
                const std::vector<uint16_t>& values);

    std::vector<uint8_t> bytes;

    void setCount(uint16_t count) { put16(22, count); }
    void setMapCount(uint8_t count) { bytes[24] = count; }
    void put16(std::size_t offset, uint16_t value);
};

} // namespace Vantorin::Quillon::Test
