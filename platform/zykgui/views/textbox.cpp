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

namespace Zyk
{

namespace
{

// One dot per character: a secret shows how much was typed and nothing of what.
std::string maskedText(const std::string& text)
{
    std::string dots;
    for (const char byte : text)
        if ((uint8(byte) & 0xC0) != 0x80)
            dots += "\u2022";
    return dots;
}

} // namespace

bool TextBox::onKey(const KeyEvent& event)
{
    if (event.type != KeyEvent::kKeyDown || !canEdit())
        return false;
    if (event.key == KeyEvent::kKeyReturn || event.key == KeyEvent::kKeyTab)
    {
        // The host may move the focus on or hide this box: both leave it alive until here.
        SharedPtr<View> self(this);
        commitTyping();
        stopTyping();
        const bool taken = reportEditDone(event.modifiers);
        return taken || event.key == KeyEvent::kKeyReturn;
    }
    if (event.key == KeyEvent::kKeyEscape)
    {
        stopTyping();
        return true;
    }
    if (event.key == KeyEvent::kKeyBackspace)
    {
        startTyping();
        while (!buffer.empty() && (uint8(buffer.back()) & 0xC0) == 0x80)
            buffer.pop_back();
        if (!buffer.empty())
            buffer.pop_back();
        invalidate();
        return true;
    }
    if (event.modifiers & kCommandKey)
        return onCommandKey(event);
    // A lone surrogate is no character.
    const uint32 c = event.character;
    if (c >= 0x20 && c != 0x7F && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF))
    {
        startTyping();
        appendUtf8(buffer, char32_t(c));
        invalidate();
        return true;
    }
    return false;
}

bool TextBox::onCommandKey(const KeyEvent& event)
{
    const uint32 c = event.character | 0x20; // either case
    if (c == 'c')
    {
        // A password box gives nothing away, not even to the clipboard.
        if (styleMetric("masked", 0.f) == 0.f)
            GetClipboard().setText(String::fromUTF8((typing ? buffer : displayText()).c_str()));
        return true;
    }
    if (c == 'v')
    {
        String text;
        if (!GetClipboard().getText(text))
            return true;
        startTyping();
        // One line: a line break or tab would end the edit, no character of the name.
        for (const char byte : text.toUtf8())
            if (uint8(byte) >= 0x20 && byte != 0x7F)
                buffer += byte;
        invalidate();
        return true;
    }
    return false; // other command keys are the command table's
}

void TextBox::commitTyping()
{
    if (!typing)
        return;
    beginEdit();
    getParameter()->fromString(String::fromUTF8(buffer.c_str()), true);
    endEdit();
}

bool TextBox::reportEditDone(int32 modifiers)
{
    IParameter* parameter = getParameter();
    if (!parameter)
        return false;
    SharedPtr<IParameter> keepAlive(parameter);
    UnknownPtr<IEditControlHost> host(parameter->getController());
    if (!host)
        return false;
    EditControlEvent event;
    event.kind = EditControlEvent::kEditDone;
    event.modifiers = (modifiers & kShiftKey) ? uint32(EditControlEvent::kShift) : 0u;
    return host->onEditControlEvent(event, parameter->getName());
}

void TextBox::onFocus(bool gained)
{
    if (!gained)
        stopTyping();
    invalidate();
}

void TextBox::draw(Graphics& graphics)
{
    drawBackground(graphics);
    const std::string text = typing ? buffer : displayText();
    drawLabel(graphics, getLocalRect(), styleMetric("masked", 0.f) != 0.f ? maskedText(text) : text);
    if (getWindow() && getWindow()->getFocusView() == this)
        graphics.drawRect(getLocalRect(), Pen{styleColor("hilitecolor", ControlLook::kDefaultHilite), 1.f});
}

void TextBox::startTyping()
{
    if (!typing)
    {
        buffer.clear();
        typing = true;
    }
}

void TextBox::stopTyping()
{
    typing = false;
    buffer.clear();
    invalidate();
}

} // namespace Zyk
