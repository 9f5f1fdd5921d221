// Test support for the archives: trees compared the way archives promise to keep them, and
// in-memory streams over fixed bytes.
#pragma once

#include "framework/core/archives/attributequeue.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/containers/memorystream.h"
#include "framework/core/archives/storage.h"
#include "platform/zyktext/string.h"
#include "platform/base/sharedptr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Zyk::ArchiveTest
{

// The bytes are copied into the returned std::string before the temporary that str() points into
// is destroyed at the end of the statement.
inline std::string text(const String& value)
{
    return MutableCString(value, kEncodingUTF8).str();
}

// Declared ahead because sameObject and sameTree call each other, going one level deeper for each
// nested object. The default for path may stand only here; C++ forbids repeating it at the
// definition below.
inline ::testing::AssertionResult sameTree(const Attributes& expected, const Attributes& actual,
                                           const std::string& path = "");

// Objects are equal when they are of the same class and save the same tree.
inline ::testing::AssertionResult sameObject(IUnknown* expected, IUnknown* actual, const std::string& path)
{
    Object* a = Object::castFrom(expected);
    Object* b = Object::castFrom(actual);
    if (!a || !b)
        return ::testing::AssertionFailure() << path << ": not both framework objects";
    // Classes are compared by the address of their metaclass, so two classes that merely share a
    // name still count as different.
    if (&a->getMetaClass() != &b->getMetaClass())
        return ::testing::AssertionFailure() << path << ": class " << a->getMetaClass().getName()
                                             << " became " << b->getMetaClass().getName();
    // Queues are read in place with at(), which leaves both filled. The metaclass check above
    // means that a queue on one side is matched by a queue on the other.
    if (auto* queueA = unknown_cast<AttributeQueue>(expected))
    {
        auto* queueB = unknown_cast<AttributeQueue>(actual);
        if (queueA->count() != queueB->count())
            return ::testing::AssertionFailure()
                   << path << ": " << queueA->count() << " queued, read back " << queueB->count();
        for (int32 i = 0; i < queueA->count(); ++i)
        {
            const auto* ea = unknown_cast<Attribute>(static_cast<IObject*>(queueA->at(i)));
            const auto* eb = unknown_cast<Attribute>(static_cast<IObject*>(queueB->at(i)));
            std::string elementPath = path + "[" + std::to_string(i) + "]";
            // A tree that was read back holds other instances, so objects are compared by class
            // and content, not by the Variant's own comparison.
            if (ea->getValue().getType() == VariantData::kObject)
            {
                auto same = sameObject(ea->getValue().getObject(), eb->getValue().getObject(), elementPath);
                if (!same)
                    return same;
            }
            else if (ea->getValue() != eb->getValue())
                return ::testing::AssertionFailure() << elementPath << ": value differs";
        }
        return ::testing::AssertionSuccess();
    }
    // The cast of b relies on the metaclass check above: b has the same class as a.
    if (a->isClass(Attributes::kClass))
        return sameTree(*static_cast<Attributes*>(a), *static_cast<Attributes*>(b), path);
    // Any other object is compared through what it saves: both write into fresh lists, and those
    // are compared. State that save() leaves out therefore goes unnoticed. The class name joins
    // the path, so entry "x" of an object of class C at "/g" is reported as "/g<C>/x".
    SharedPtr<Attributes> savedA = SharedPtr<Attributes>::adopt(new Attributes);
    SharedPtr<Attributes> savedB = SharedPtr<Attributes>::adopt(new Attributes);
    a->save(Storage(*savedA));
    b->save(Storage(*savedB));
    return sameTree(*savedA, *savedB, path + "<" + a->getMetaClass().getName() + ">");
}

// Same IDs in the same order, same value types and values, objects compared as above.
inline ::testing::AssertionResult sameTree(const Attributes& expected, const Attributes& actual,
                                           const std::string& path)
{
    // With equal counts, each index used below exists in both lists.
    if (expected.countAttributes() != actual.countAttributes())
        return ::testing::AssertionFailure() << path << ": " << expected.countAttributes()
                                             << " entries, read back " << actual.countAttributes();
    for (int32 i = 0; i < expected.countAttributes(); ++i)
    {
        const AttributeEntry* a = expected.getAttributeAt(i);
        const AttributeEntry* b = actual.getAttributeAt(i);
        std::string entryPath = path + "/" + a->getID().str();
        // Entries are matched by position, not looked up by ID: "a", "b" read back as "b", "a"
        // fails at index 0 with "/a: read back as b".
        if (a->getID() != b->getID())
            return ::testing::AssertionFailure() << entryPath << ": read back as " << b->getID().str();
        const Variant& va = a->getValue();
        const Variant& vb = b->getValue();
        // The type is checked before the value, so an integer that came back as a floating-point
        // number fails even when the numbers are equal.
        if (va.getType() != vb.getType())
            return ::testing::AssertionFailure()
                   << entryPath << ": type " << va.getType() << " read back as " << vb.getType();
        if (va.getType() == VariantData::kObject)
        {
            auto same = sameObject(va.getObject(), vb.getObject(), entryPath);
            if (!same)
                return same;
        }
        else if (va != vb)
        {
            String ta, tb;
            va.toString(ta);
            vb.toString(tb);
            return ::testing::AssertionFailure()
                   << entryPath << ": " << text(ta) << " read back as " << text(tb);
        }
    }
    return ::testing::AssertionSuccess();
}

inline SharedPtr<MemoryStream> streamOf(const std::string& bytes)
{
    SharedPtr<MemoryStream> stream = SharedPtr<MemoryStream>::adopt(new MemoryStream);
    stream->write(bytes.data(), int32(bytes.size()));
    // Writing leaves the position behind the last byte; without going back to the start, a reader
    // would find nothing.
    stream->seek(0, IStream::kSeekSet);
    return stream;
}

// The length comes from the stream and not from a terminator, so zero bytes inside the data are
// kept.
inline std::string bytesOf(const MemoryStream& stream)
{
    const auto* data = static_cast<const char*>(stream.getDataPointer());
    return std::string(data, data + stream.getDataSize());
}

// The value borrows the object: setObject takes no reference, so the caller must keep the object
// alive for as long as the value is used.
inline Variant objectValue(Object* object)
{
    Variant value;
    value.setObject(static_cast<IObject*>(object));
    return value;
}

} // namespace Zyk::ArchiveTest
