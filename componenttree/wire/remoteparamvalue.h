// RemoteParamValue: a parameter's value as it travels in the component-tree protocol. The wire
// value is the normalized value mapped through the parameter's bipolar and reversed states and
// its curve (the mapping itself is qxnet's toRemoteValue and fromRemoteValue); client, server,
// meters and "Synchronize" all read and write values through it.
//
// A small value object bound to one parameter, which it borrows: the caller keeps the parameter
// alive while it uses the value object (a "Synchronize" maps thousands, and a reference taken and
// dropped for each costs more than the mapping). Used on the thread that may change the
// parameter.
#pragma once

#include "platform/base/iparameter.h"

namespace Vantorin::QX
{

class RemoteParamValue
{
public:
    // parameter may be null: then nothing is mapped through flags or a curve, getRemote gives
    // 0 and setRemote changes nothing.
    explicit RemoteParamValue(Zyk::IParameter* parameter);
    ~RemoteParamValue();

    double toRemote(double normalized) const;
    double fromRemote(double value) const;
    // toRemote of the parameter's current normalized value; 0 without a parameter.
    double getRemote() const;
    // Sets the normalized value to fromRemote(value), telling the controller only when notify
    // is set. A wire value comes from a peer: one that is not a finite number is refused (false,
    // nothing changes) and one outside 0..1 is taken as the nearer end.
    bool setRemote(double value, bool notify);

private:
    Zyk::IParameter* parameter = nullptr;

    Zyk::uint32 stateFlags() const;
};

} // namespace Vantorin::QX
