// What the archive fuzz targets share: a stream over the input and the classes a document from
// outside may create, as a preset or backup reader would allow them.
#pragma once

#include "framework/core/archives/archive.h"
#include "framework/core/containers/association.h"
#include "framework/core/archives/attribute.h"
#include "framework/core/containers/memorystream.h"
#include "framework/core/archives/persistentattributes.h"
#include "framework/core/text/stringdictionary.h"

#include <cstddef>
#include <cstdint>
#include <limits>

namespace Zyk::Fuzz
{

inline SharedPtr<MemoryStream> streamOf(const uint8_t* data, std::size_t size)
{
    SharedPtr<MemoryStream> stream = SharedPtr<MemoryStream>::adopt(new MemoryStream);
    if (size > std::size_t(std::numeric_limits<int32>::max()))
        size = std::size_t(std::numeric_limits<int32>::max());
    stream->write(data, int32(size));
    stream->seek(0, IStream::kSeekSet);
    return stream;
}

inline const ArchiveClassFilter& outsideClasses()
{
    static const ArchiveClassList classes{&Attribute::kClass, &PersistentAttributes::kClass,
                                          &Association::kClass, &StringDictionary::kClass,
                                          &CStringDictionary::kClass};
    return classes;
}

} // namespace Zyk::Fuzz
