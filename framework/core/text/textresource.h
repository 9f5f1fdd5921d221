// TextResource: a text kept as a plain-text file (UTF-8), for example as a member of a package
// or a preset. Reading turns every line end into "\r\n" and drops the line end after the last
// line, so a text without a final line end comes back unchanged.
#pragma once

#include "framework/core/archives/storableobject.h"
#include "platform/zyktext/string.h"

namespace Zyk
{

class TextResource : public StorableObject
{
    ZYK_DECLARE_CLASS(TextResource, StorableObject)
public:
    TextResource() = default;
    explicit TextResource(const String& text) : text(text) {}
    TextResource(const TextResource& other) : StorableObject(other), text(other.text) {}

    const String& getText() const { return text; }
    void setText(const String& newText) { text = newText; }

    Object* clone() const override { return new TextResource(*this); }
    // The plain-text type.
    bool getFormat(FileType& format) const override;
    // The text as it is, without a line end added.
    bool saveToStream(IStream& stream) const override;
    bool loadFromStream(IStream& stream) override;

private:
    String text;
};

} // namespace Zyk
