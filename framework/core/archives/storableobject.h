// StorableObject: the base of objects that save themselves to a stream or a file in a format of
// their own (text and image resources, package members). The base writes the object as one XML
// document of the archive (xmlarchive.h); derived classes replace the three IStorable
// operations with their own formats, and the file operations go through them.
//
// One thread at a time.
#pragma once

#include "framework/core/objects/metaclass.h"

namespace Zyk
{

class FileType;
struct IStream;
struct IUrl;

struct IStorable : IUnknown
{
    // The type of the files the object writes; false when it has nothing to write.
    virtual bool getFormat(FileType& format) const = 0;
    virtual bool saveToStream(IStream& stream) const = 0;
    virtual bool loadFromStream(IStream& stream) = 0;

    // {B131B242-BFF4-446F-96E4-EC19DFAD11E6}
    ZYK_DECLARE_IID(0xB131B242, 0xBFF4, 0x446F, 0x96, 0xE4, 0xEC, 0x19, 0xDF, 0xAD, 0x11, 0xE6)
};

class StorableObject : public Object, public IStorable
{
    ZYK_DECLARE_CLASS(StorableObject, Object)
public:
    StorableObject() = default;
    StorableObject(const StorableObject& other) : Object(other) {}

    // The predefined XML type.
    bool getFormat(FileType& format) const override;
    // The object as the root element of an XML document (options 0).
    bool saveToStream(IStream& stream) const override;
    bool loadFromStream(IStream& stream) override;

    // False when the file cannot be opened (for writing it is created, with its folders).
    bool saveToFile(const IUrl& url) const;
    bool loadFromFile(const IUrl& url);

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Object)
    // Script: "saveToFile" and "loadFromFile" take a URL object ("path") and answer 1 or 0;
    // anything but a URL answers 0 without touching a file.
    bool invokeMethod(Variant& result, IMessage& call) override;
};

} // namespace Zyk
