/*
 * Builds UTF-8 text piece by piece and pushes it to a stream. A document runs from begin through
 * headings and tables to close, and both forms send their bytes through the base class's write,
 * which remembers the first failure. Callers therefore need not check single headings or rows:
 * after a failure the later pieces are dropped and close answers false. A writer can begin again
 * after close, since startWith sets both the stream and the failure flag anew.
 */
#include "framework/components/options/textwriter.h"

#include "platform/base/gccstringwarnings.h"
#include "platform/base/istream.h"
#include "platform/zyktext/cstring.h"

#include <cstring>

namespace Zyk
{

std::unique_ptr<TextWriter> TextWriter::create(const UIDBytes& kind)
{
    if (kind == kHtmlKind)
        return std::make_unique<HtmlTextWriter>();
    if (kind == kPlainTextKind)
        return std::make_unique<PlainTextWriter>();
    return nullptr;
}

TextWriter::~TextWriter() = default;

void TextWriter::write(const std::string& utf8)
{
    if (failed || !stream || utf8.empty())
        return;
    // A stream may take fewer bytes than asked: what it took counts, the rest goes again.
    size_t done = 0;
    // If the stream takes 6 of 10 bytes, the next call offers the last 4 from offset 6. A result
    // of zero or less counts as failure, which also keeps the loop from running forever on a
    // stream that takes nothing.
    while (done < utf8.size())
    {
        const int32 written = stream->write(utf8.data() + done, int32(utf8.size() - done));
        if (written <= 0)
        {
            failed = true;
            return;
        }
        done += size_t(written);
    }
}

bool TextWriter::startWith(IStream* newStream)
{
    stream = SharedPtr<IStream>(newStream);
    failed = !newStream;
    return !failed;
}

bool TextWriter::finish()
{
    // Read before the stream is released, because having a stream is part of the answer: a close
    // without begin, or a second close, gives false.
    const bool good = stream && !failed;
    stream = nullptr;
    return good;
}

std::string HtmlTextWriter::escape(const std::string& utf8)
{
    std::string escaped;
    escaped.reserve(utf8.size());
    // Going byte by byte is fine for UTF-8, where every byte of a multi-byte character is 0x80 or
    // above and so matches none of these cases. Each input byte is looked at once, so the
    // ampersand of a new entity is not escaped again.
    for (char c : utf8)
        switch (c)
        {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&#39;";
            break;
        default:
            escaped += c;
        }
    return escaped;
}

bool HtmlTextWriter::begin(IStream* newStream, const String& title, const char* styleSheet)
{
    // The style sheet cannot be escaped inside its element: only our own constant, free of
    // markup, is written.
    if ((styleSheet && std::strchr(styleSheet, '<')) || !startWith(newStream))
        return false;
    write("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" + escape(title.toUtf8()) +
          "</title>\n");
    if (styleSheet && *styleSheet)
        write(std::string("<style>\n") + styleSheet + "</style>\n");
    write("</head>\n<body>\n");
    return true;
}

ZYK_BEGIN_GCC12_STRING_BUILDING
void HtmlTextWriter::writeHeading(int32 level, const String& text)
{
    // Levels are held to the range HTML has: 0 becomes h1 and 9 becomes h6.
    const std::string tag = "h" + std::to_string(level < 1 ? 1 : level > 6 ? 6 : level);
    write("<" + tag + ">" + escape(text.toUtf8()) + "</" + tag + ">\n");
}
ZYK_END_GCC12_STRING_BUILDING

void HtmlTextWriter::beginTable()
{
    write("<table>\n");
}

void HtmlTextWriter::writeRow(const String& label, const std::vector<String>& lines)
{
    std::string cell;
    // The line break is added outside escape, which would turn it into visible text. With no lines
    // the second cell stays empty but is still written, so the row keeps its two columns.
    for (const String& line : lines)
        cell += (cell.empty() ? "" : "<br>") + escape(line.toUtf8());
    write("<tr><td>" + escape(label.toUtf8()) + "</td><td>" + cell + "</td></tr>\n");
}

void HtmlTextWriter::endTable()
{
    write("</table>\n");
}

bool HtmlTextWriter::close()
{
    write("</body>\n</html>\n");
    return finish();
}

// The title and style sheet are not used here; the title reaches a plain file only when the caller
// also writes it as a heading, as ShortcutListing::write does.
bool PlainTextWriter::begin(IStream* newStream, const String&, const char*)
{
    return startWith(newStream);
}

void PlainTextWriter::writeHeading(int32, const String& text)
{
    write(text.toUtf8() + "\n\n");
}

ZYK_BEGIN_GCC12_STRING_BUILDING
void PlainTextWriter::writeRow(const String& label, const std::vector<String>& lines)
{
    // Each line after the first starts with the tab alone: under the first, beside no label.
    std::string row = label.toUtf8();
    for (const String& line : lines)
        row += "\t" + line.toUtf8() + "\n";
    // Save with the keys Ctrl+S and F12 gives "Save", a tab and "Ctrl+S", then a line with a tab
    // and "F12". Without keys the loop adds no line end, so it is added here; otherwise the next
    // label would join this one.
    write(lines.empty() ? row + "\n" : row);
}
ZYK_END_GCC12_STRING_BUILDING

void PlainTextWriter::endTable()
{
    write("\n");
}

bool PlainTextWriter::close()
{
    return finish();
}

} // namespace Zyk
