// What the host knows of a plug-in's objects beyond their class: an instance keeps an object
// that stands for its class, and a class's meta object hands out named resources (the device
// icon of a control panel) to a receiver of the host.
#pragma once

#include "platform/base/unknown.h"

namespace Zyk
{

class CString;

struct IPluginInstance : IUnknown
{
    // Releases the held object and keeps object (retained). Answers the new object's count after
    // the retain, or the old one's release result when object is null.
    virtual int32 setClassObject(IUnknown* object) = 0;
    // The held object, without a reference; null when none.
    virtual IUnknown* getClassObject() = 0;

    // {332263D1-4590-4BD2-9949-0A620C350BD5}
    ZYK_DECLARE_IID(0x332263D1, 0x4590, 0x4BD2, 0x99, 0x49, 0x0A, 0x62, 0x0C, 0x35, 0x0B, 0xD5)
};

// Takes the resource a meta class hands out; it retains what it keeps.
struct IPluginResourceReceiver
{
    virtual void takeResource(IUnknown* resource) = 0;

protected:
    ~IPluginResourceReceiver() = default;
};

struct IPluginMetaClass : IUnknown
{
    // Hands the first resource under key whose sub-key is empty or equals subKey (byte for byte)
    // to the receiver and answers 0; 1 when none matched.
    virtual int32 getResource(IPluginResourceReceiver& receiver, const CString& key,
                              const CString& subKey) = 0;

    // {8AD19611-9F28-4D7B-A3DD-F94C1842C495}
    ZYK_DECLARE_IID(0x8AD19611, 0x9F28, 0x4D7B, 0xA3, 0xDD, 0xF9, 0x4C, 0x18, 0x42, 0xC4, 0x95)
};

} // namespace Zyk
