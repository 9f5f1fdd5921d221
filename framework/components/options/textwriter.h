// TextWriter: writes a small document (a title, headings, two-column tables) to a stream, as an
// HTML page or as plain text; the keyboard-shortcut listing is its reader-facing use. The kind
// is chosen by UID. The HTML form escapes every text it is given, so a command title or a key
// name holding markup reads as the text it is and cannot change the page. Texts are written as
// UTF-8. One thread at a time; the writer keeps a reference on its stream until close.
#pragma once

#include "platform/base/sharedptr.h"
#include "platform/base/uidbytes.h"
#include "platform/zyktext/string.h"

#include <memory>
#include <string>
#include <vector>

namespace Zyk
{

struct IStream;

class TextWriter
{
public:
    // {42DD4092-AC3B-4FF5-9C8B-205C6EBCF418}
    static constexpr UIDBytes kHtmlKind{0x42DD4092, 0xAC3B, 0x4FF5, 0x9C, 0x8B, 0x20,
                                        0x5C,       0x6E,   0xBC,   0xF4, 0x18};
    // {202944D4-E3AF-4172-AC22-9F5ED9579CB0}
    static constexpr UIDBytes kPlainTextKind{0x202944D4, 0xE3AF, 0x4172, 0xAC, 0x22, 0x9F,
                                             0x5E,       0xD9,   0x57,   0x9C, 0xB0};

    // Null for an unknown kind.
    static std::unique_ptr<TextWriter> create(const UIDBytes& kind);

    virtual ~TextWriter();

    // Starts the document. The HTML form writes the page's head with the title and the style
    // sheet (our own constant: one holding "<" is refused) and opens the body; the plain form
    // writes nothing yet. False when the stream is null or refuses the bytes.
    virtual bool begin(IStream* stream, const String& title, const char* styleSheet) = 0;
    // level 1 is the document's heading, 2 a section's.
    virtual void writeHeading(int32 level, const String& text) = 0;
    virtual void beginTable() = 0;
    // A row: the label, and beside it the lines, one under the other.
    virtual void writeRow(const String& label, const std::vector<String>& lines) = 0;
    virtual void endTable() = 0;
    // Ends the document and lets the stream go; true when every byte was taken.
    virtual bool close() = 0;

protected:
    void write(const std::string& utf8);
    bool startWith(IStream* newStream);
    bool finish();

private:
    SharedPtr<IStream> stream;
    bool failed = false;
};

class HtmlTextWriter final : public TextWriter
{
public:
    // & < > " ' as entities; everything else as it stands.
    static std::string escape(const std::string& utf8);

    bool begin(IStream* stream, const String& title, const char* styleSheet) override;
    void writeHeading(int32 level, const String& text) override;
    void beginTable() override;
    void writeRow(const String& label, const std::vector<String>& lines) override;
    void endTable() override;
    bool close() override;
};

class PlainTextWriter final : public TextWriter
{
public:
    bool begin(IStream* stream, const String& title, const char* styleSheet) override;
    void writeHeading(int32 level, const String& text) override;
    void beginTable() override {}
    void writeRow(const String& label, const std::vector<String>& lines) override;
    void endTable() override;
    bool close() override;
};

} // namespace Zyk
