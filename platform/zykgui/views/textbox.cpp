/*
 * Edits a parameter's text in a UTF-8 buffer of the box's own, which counts only while typing is
 * true; until then the getters answer the displayed text with all of it selected. Keys enter
 * through onKey, which calls startTyping before it touches the buffer and changes text through
 * replaceSelection. Return and Tab write the buffer to the parameter, end the typing and then
 * report to the controller; Escape and the loss of the focus drop it. Selection offsets are bytes,
 * so caret moves step over whole UTF-8 sequences.
 */
#include "platform/zykgui/views/textbox.h"

#include "platform/base/icontroller.h"
#include "platform/base/iparameter.h"
#include "platform/base/sharedptr.h"
#include "platform/zykgui/views/clipboard.h"
#include "platform/zykgui/views/controllook.h"
#include "platform/zykgui/views/ieditcontrolhost.h"
#include "platform/zykgui/windows/window.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/utf8.h"

#include <algorithm>

namespace Zyk
{

namespace
{

// In UTF-8 the bytes after the first of a character have the form 10xxxxxx. For the two bytes C3
// A9 (one character), A9 & C0 is 80, a continuation, while C3 & C0 is C0, a lead byte.
bool isContinuation(char byte)
{
    return (uint8(byte) & 0xC0) == 0x80;
}

// One dot per character: a secret shows how much was typed and nothing of what.
std::string maskedText(const std::string& text)
{
    std::string dots;
    for (const char byte : text)
        if (!isContinuation(byte))
            dots += "\u2022";
    return dots;
}

// Steps back one byte and then on to the lead byte: in the bytes 61 C3 A9 offset 3 goes to 2, a
// continuation, and on to 1. Offset 0 stays.
size_t previousCharacter(const std::string& text, size_t at)
{
    if (at == 0)
        return 0;
    --at;
    while (at > 0 && isContinuation(text[at]))
        --at;
    return at;
}

// The counterpart of previousCharacter: in 61 C3 A9 offset 1 goes to 3. The end of the text is the
// limit.
size_t nextCharacter(const std::string& text, size_t at)
{
    if (at >= text.size())
        return text.size();
    ++at;
    while (at < text.size() && isContinuation(text[at]))
        ++at;
    return at;
}

bool isSpace(char byte)
{
    return byte == ' ' || byte == '\t';
}

// Word moves as text fields make them: left to the start of the word before the caret, right to
// the end of the word after it, stepping over the spaces between.
size_t previousWord(const std::string& text, size_t at)
{
    // In "one two" offset 7 goes to 4 and from there to 0. Comparing single bytes is enough, since
    // a space or tab byte is never part of a longer UTF-8 sequence; the result is thus a character
    // boundary.
    while (at > 0 && isSpace(text[at - 1]))
        --at;
    while (at > 0 && !isSpace(text[at - 1]))
        --at;
    return at;
}

// In "one two" offset 3 first passes the space to 4, then the word to 7.
size_t nextWord(const std::string& text, size_t at)
{
    while (at < text.size() && isSpace(text[at]))
        ++at;
    while (at < text.size() && !isSpace(text[at]))
        ++at;
    return at;
}

bool isTypable(uint32 c)
{
    // A lone surrogate is no character.
    return c >= 0x20 && c != 0x7F && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

} // namespace

// True means the key is used up; false leaves it to the views around. Key releases, and all keys
// while the box cannot be edited, are left.
bool TextBox::onKey(const KeyEvent& event)
{
    if (event.type != KeyEvent::kKeyDown || !canEdit())
        return false;
    const bool extend = (event.modifiers & kShiftKey) != 0;
    const bool command = (event.modifiers & kCommandKey) != 0;
    switch (event.key)
    {
    case KeyEvent::kKeyReturn:
    case KeyEvent::kKeyTab:
    {
        // The host may move the focus on or hide this box: both leave it alive until here.
        SharedPtr<View> self(this);
        // The order matters: stopTyping clears the buffer that commitTyping reads, and the
        // controller must find the parameter already set when the event reaches it. With typing
        // already ended, a focus change made by the host finds nothing left to drop.
        commitTyping();
        stopTyping();
        const bool taken = reportEditEvent(EditControlEvent::kEditDone, event.modifiers);
        // Return stays here in any case; a Tab that no host took goes on to the views around.
        return taken || event.key == KeyEvent::kKeyReturn;
    }
    case KeyEvent::kKeyEscape:
    {
        // Held for the same reason as above: the controller may let go of this box while it
        // answers.
        SharedPtr<View> self(this);
        stopTyping();
        reportEditEvent(EditControlEvent::kEditCanceled, event.modifiers);
        return true;
    }
    case KeyEvent::kKeyBackspace:
    case KeyEvent::kKeyDelete:
        startTyping();
        // Without a selection the anchor moves over one character, which replaceSelection then
        // removes; at the end of the text in that direction the range stays empty. When this key
        // starts the edit everything is selected, so it clears the whole text.
        if (anchor == caret)
            anchor = event.key == KeyEvent::kKeyBackspace ? previousCharacter(buffer, caret)
                                                          : nextCharacter(buffer, caret);
        replaceSelection({});
        return true;
    case KeyEvent::kKeyArrowLeft:
    case KeyEvent::kKeyArrowRight:
    case KeyEvent::kKeyHome:
    case KeyEvent::kKeyEnd:
        return moveCaret(event.key, command, extend);
    default:
        break;
    }
    // Tested after the caret keys, where the command key means a move by words.
    if (command)
        return onCommandKey(event);
    if (event.key != KeyEvent::kKeyNone || !isTypable(event.character))
        return false;
    std::string typed;
    appendUtf8(typed, char32_t(event.character));
    startTyping();
    replaceSelection(typed);
    return true;
}

bool TextBox::onCommandKey(const KeyEvent& event)
{
    if (event.key != KeyEvent::kKeyNone)
        return false;
    // Setting bit 0x20 turns 'C' (0x43) into 'c' (0x63) and leaves 'c' as it is.
    const uint32 c = event.character | 0x20; // either case
    if (c == 'a')
    {
        startTyping();
        anchor = 0;
        caret = buffer.size();
        invalidate();
        return true;
    }
    if (c == 'c' || c == 'x')
    {
        // Before the first key the whole text is selected; a copy leaves it untouched.
        if (c == 'x')
            startTyping();
        // The getters serve both cases: the range in the buffer while typing, else the whole
        // displayed text.
        const size_t start = getSelectionStart();
        const std::string selected = getEditText().substr(start, getSelectionEnd() - start);
        // A password box gives nothing away, not even to the clipboard.
        if (!isMasked() && !selected.empty())
            GetClipboard().setText(String::fromUTF8(selected.c_str()));
        if (c == 'x')
            replaceSelection({});
        return true;
    }
    if (c == 'v')
    {
        String text;
        // With no text to paste the key is still used up, but no edit begins.
        if (!GetClipboard().getText(text))
            return true;
        // One line: a line break or tab would end the edit, no character of the name.
        std::string line;
        // Filtering bytes keeps multi-byte characters whole, as their bytes are all 0x80 or above;
        // "a", tab, "b" becomes "ab".
        for (const char byte : text.toUtf8())
            if (uint8(byte) >= 0x20 && byte != 0x7F)
                line += byte;
        startTyping();
        replaceSelection(line);
        return true;
    }
    return false; // other command keys are the command table's
}

// As the first key it starts from the whole text selected, so Left goes to the start and Right to
// the end. With "abcd", anchor 1 and caret 3, Left gives 1, Right gives 3, and Shift+Left moves
// only the caret, to 2. A move by words starts at the caret even when there is a selection.
bool TextBox::moveCaret(int32 key, bool byWord, bool extend)
{
    startTyping();
    const size_t start = std::min(anchor, caret);
    const size_t end = std::max(anchor, caret);
    switch (key)
    {
    case KeyEvent::kKeyArrowLeft:
        // Without Shift a selection collapses to its start.
        caret = byWord                      ? previousWord(buffer, caret)
                : (!extend && start != end) ? start
                                            : previousCharacter(buffer, caret);
        break;
    case KeyEvent::kKeyArrowRight:
        caret = byWord                      ? nextWord(buffer, caret)
                : (!extend && start != end) ? end
                                            : nextCharacter(buffer, caret);
        break;
    case KeyEvent::kKeyHome:
        caret = 0;
        break;
    default:
        caret = buffer.size();
        break;
    }
    // Moving the anchor along leaves no selection; with Shift it stays and the selection spans
    // from it to the caret.
    if (!extend)
        anchor = caret;
    invalidate();
    return true;
}

// Needs typing to be on, with both offsets inside the buffer. Anchor and caret may be in either
// order, and equal ones make it an insertion. In "abcd" with anchor 3 and caret 1, "X" gives "aXd"
// with the caret at 2, behind the new text.
void TextBox::replaceSelection(const std::string& text)
{
    const size_t start = std::min(anchor, caret);
    buffer.replace(start, std::max(anchor, caret) - start, text);
    anchor = caret = start + text.size();
    invalidate();
}

bool TextBox::isMasked() const
{
    return styleMetric("masked", 0.f) != 0.f;
}

std::string TextBox::getEditText() const
{
    return typing ? buffer : displayText();
}

size_t TextBox::getSelectionStart() const
{
    return typing ? std::min(anchor, caret) : 0;
}

size_t TextBox::getSelectionEnd() const
{
    return typing ? std::max(anchor, caret) : displayText().size();
}

// Without typing the parameter is not touched, so Return in a box just focused sets nothing. The
// change is bracketed as one edit.
void TextBox::commitTyping()
{
    if (!typing)
        return;
    beginEdit();
    getParameter()->fromString(String::fromUTF8(buffer.c_str()), true);
    endEdit();
}

bool TextBox::reportEditEvent(int32 kind, int32 modifiers)
{
    IParameter* parameter = getParameter();
    if (!parameter)
        return false;
    // Keeps the parameter alive through the host's call, whatever the host does with it.
    SharedPtr<IParameter> keepAlive(parameter);
    UnknownPtr<IEditControlHost> host(parameter->getController());
    if (!host)
        return false;
    EditControlEvent event;
    event.kind = kind;
    // Only Shift is passed on, translated to the event's own flag.
    event.modifiers = (modifiers & kShiftKey) ? uint32(EditControlEvent::kShift) : 0u;
    return host->onEditControlEvent(event, parameter->getName());
}

// Losing the focus discards what was typed without setting the parameter; only Return and Tab
// commit.
void TextBox::onFocus(bool gained)
{
    if (!gained)
        stopTyping();
    invalidate();
}

std::string TextBox::displayed() const
{
    const std::string text = getEditText();
    return isMasked() ? maskedText(text) : text;
}

// The selection and the caret are painted before the label, so the text stays readable on top of
// them.
void TextBox::draw(Graphics& graphics)
{
    drawBackground(graphics);
    const std::string text = displayed();
    const bool focused = getWindow() && getWindow()->getFocusView() == this;
    if (focused && typing)
    {
        // The selection behind the text and the caret, measured as the label lays the text out.
        const Rect box = getLocalRect();
        const Font font = styleFont();
        const int32 alignment = ControlLook::alignmentOf(styleString("textalign"), kAlignCenter);
        const int32 width = measureTextWidth(text, font);
        // The left edge of the text, from which the offsets are measured: in a box 100 wide a text
        // 40 wide starts at 30 when centred and at 60 when aligned right.
        int32 left = box.left;
        if (alignment & kAlignHCenter)
            left = box.left + (box.getWidth() - width) / 2;
        else if (alignment & kAlignRight)
            left = box.right - width;
        // Offsets count bytes of the buffer, not of the dots, so a masked prefix is cut first and
        // masked afterwards.
        auto offsetOf = [&](size_t at)
        {
            const std::string before = isMasked() ? maskedText(buffer.substr(0, at)) : buffer.substr(0, at);
            return left + measureTextWidth(before, font);
        };
        const Color hilite = styleColor("hilitecolor", ControlLook::kDefaultHilite);
        const int32 start = offsetOf(std::min(anchor, caret));
        const int32 end = offsetOf(std::max(anchor, caret));
        if (end > start)
        {
            Color back = hilite;
            back.setAlphaF(0.4f);
            graphics.fillRect({start, box.top + 2, end, box.bottom - 2}, SolidBrush{back});
        }
        // The half unit centres the line of width 1 on one column instead of on the border between
        // two.
        const float x = float(offsetOf(caret)) + 0.5f;
        graphics.drawLine(x, float(box.top + 3), x, float(box.bottom - 3),
                          Pen{styleColor("textcolor", ControlLook::kDefaultText), 1.f});
    }
    drawLabel(graphics, getLocalRect(), text);
    if (focused)
        graphics.drawRect(getLocalRect(), Pen{styleColor("hilitecolor", ControlLook::kDefaultHilite), 1.f});
}

// Does nothing during an edit, so the key handlers can call it each time without losing the buffer
// or the selection.
void TextBox::startTyping()
{
    if (typing)
        return;
    // The edit begins from the text shown, all of it selected: a typed character replaces it.
    buffer = displayText();
    anchor = 0;
    caret = buffer.size();
    typing = true;
}

// Also right when no edit runs. The offsets go back to 0 together with the buffer, so none points
// past its end, and the box shows the parameter's text again.
void TextBox::stopTyping()
{
    typing = false;
    buffer.clear();
    anchor = caret = 0;
    invalidate();
}

} // namespace Zyk
