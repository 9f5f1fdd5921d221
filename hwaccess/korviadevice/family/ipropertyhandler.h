// The property interface that the host's device-family objects share: records identified by
// their four-character code (propertyrecords.h). Codes an object does not handle are ignored.
#pragma once

#include "hwaccess/korviadevice/family/propertyrecords.h"

namespace Core::Plugins
{

class IPropertyHandler
{
public:
    virtual void setProperty(Vantorin::QX::PropertyRecord* record) = 0;
    virtual void getProperty(Vantorin::QX::PropertyRecord* record) = 0;

protected:
    ~IPropertyHandler() = default;
};

} // namespace Core::Plugins
