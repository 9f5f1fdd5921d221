// The interfaces of the file information frames: a component that describes one item (a file,
// a folder, a volume, a mounted package, a preset) in the panel beside a file browser, and the
// factories that make the right component for an item.
#pragma once

#include "platform/base/unknown.h"

namespace Zyk
{

struct IUrl;
class String;

struct IFileInfo : IUnknown
{
    // Shows the item at url; false when this component cannot show it.
    virtual bool setFile(const IUrl& url) = 0;
    // A busy component is not reused for another item.
    virtual bool isBusy() = 0;
    // Overrides the shown icon (when not null) and name (when not empty).
    virtual bool setData(IUnknown* icon, const String& title) = 0;

    // {B9D20C13-6EDC-4E10-9698-DE7470E30CB2}
    ZYK_DECLARE_IID(0xB9D20C13, 0x6EDC, 0x4E10, 0x96, 0x98, 0xDE, 0x74, 0x70, 0xE3, 0x0C, 0xB2)
};

struct IFileInfoFactory : IUnknown
{
    // A new component (one reference for the caller) that shows url, or null.
    virtual IFileInfo* createFileInfo(const IUrl& url) = 0;

    // {6FFFACA7-36FE-41E2-BA74-ED38D7CC5FDA}
    ZYK_DECLARE_IID(0x6FFFACA7, 0x36FE, 0x41E2, 0xBA, 0x74, 0xED, 0x38, 0xD7, 0xCC, 0x5F, 0xDA)
};

} // namespace Zyk
