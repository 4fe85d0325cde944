/*
 * Implements the text elements: a label, a label that waves and an editable entry. Their text sits
 * in m_text, which points at the shared empty string, at borrowed text or at an owned buffer;
 * m_ownsText tells whether it may be written and freed. update turns time, mouse and keys into
 * state such as the wave offset, the caret and the edited characters, and drawing reads that state
 * afterwards. Only the entry in gUiFocusedEntry takes typed keys, and it edits inside one buffer
 * allocated at construction.
 */
#include "ui/UiLabel.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/String.h"
#include "os/clipboard/Clipboard.h"
#include "platform/GameLoop.h"
#include "platform/InputState.h"

UiTextEntry* gUiFocusedEntry = nullptr;

namespace {

// The text a label shows when it has none of its own; never written.
char16_t sEmptyText[1] = {0};

ColorRGBA withUiAlpha(ColorRGBA colour) {
    const std::uint32_t a = ((colour >> 24) * std::uint32_t(std::max(gUiAlpha, 0))) >> 8;
    return (std::min(a, 255u) << 24) | (colour & 0x00FFFFFF);
}

} // namespace

// ---- UiLabel ----

UiLabel* asLabel(UiElement* element) {
    // The cast to const selects the other overload; without it this function would call itself.
    // Casting the result back is sound because the element came in as non-const.
    return const_cast<UiLabel*>(asLabel(static_cast<const UiElement*>(element)));
}

const UiLabel* asLabel(const UiElement* element) {
    if (element == nullptr) {
        return nullptr;
    }
    const std::int32_t type = element->typeId();
    const bool label = type == kUiTypeLabel || type == kUiTypeWaveLabel || type == kUiTypeTextEntry;
    return label ? static_cast<const UiLabel*>(element) : nullptr;
}

UiLabel::UiLabel(float rectX, float rectY, float rectW, float rectH, BitmapFont* labelFont,
                 const char16_t* labelText)
    : UiElement(rectX, rectY, rectW, rectH), font(labelFont), m_text(sEmptyText) {
    // Without text the label keeps the shared empty string and allocates nothing. Capacity counts
    // the terminator, so a text of 3 characters has capacity 4.
    if (labelText) {
        const int n = wideLength(labelText);
        m_text = new char16_t[std::size_t(n) + 1];
        std::copy(labelText, labelText + n + 1, m_text);
        m_ownsText = true;
        m_capacity = n + 1;
    }
}

UiLabel::~UiLabel() {
    dropText();
}

// Leaves m_text pointing at a valid empty string, so code that reads it needs no null test.
void UiLabel::dropText() {
    if (m_ownsText) {
        delete[] m_text;
    }
    m_text = sEmptyText;
    m_ownsText = false;
    m_capacity = 0;
}

void UiLabel::copyLabelInto(UiLabel& copy) const {
    // Comes before the scale is copied, because setText may work out a scale of its own. Passing
    // true gives the copy its own buffer even where the original only borrows its text.
    copy.setText(m_text, true);
    copy.font = font;
    copy.style = style;
    copy.scale = scale;
    copy.colour = colour;
    copy.waveOffset = waveOffset;
    copy.maxScale = maxScale;
    copy.minScale = minScale;
    copyBaseInto(copy);
}

UiElement* UiLabel::clone() const {
    auto* copy = new UiLabel(x, y, w, h, font, nullptr);
    copyLabelInto(*copy);
    return copy;
}

void UiLabel::setText(const char16_t* newText, bool copy) {
    if (!newText) {
        if (m_ownsText) {
            m_text[0] = 0;
        } else {
            m_text = sEmptyText;
        }
    } else {
        const int n = wideLength(newText);
        // Without this case, borrowing the label's own buffer would free it in dropText and then
        // keep the dead pointer.
        if (newText == m_text) {
            // The label's own text: nothing to copy or borrow.
        } else if (copy && m_ownsText && m_capacity > n) {
            std::copy(newText, newText + n + 1, m_text);
        } else if (copy) {
            // The new buffer is filled before the old one is dropped, since newText may point into
            // the old one.
            auto* buffer = new char16_t[std::size_t(n) + 1];
            std::copy(newText, newText + n + 1, buffer);
            dropText();
            m_text = buffer;
            m_ownsText = true;
            m_capacity = n + 1;
        } else {
            dropText();
            m_text = const_cast<char16_t*>(newText); // borrowed: never written
        }
    }
    // A text measuring 400 in a width of 300 gets scale 0.75, held between minScale and maxScale.
    // This runs only when text is set, so after a change of w, font or style the scale stays as it
    // was until the next setText.
    if ((style & kUiTextShrink) && font) {
        const int width = font->measure(m_text);
        if (float(width) > w) {
            scale = std::clamp(w / float(width), minScale, maxScale);
        } else {
            scale = maxScale;
        }
    }
}

void UiLabel::drawSelf(Renderer* renderer) {
    if (!font || m_text[0] == 0) {
        return;
    }
    const ColorRGBA savedColour = colour;
    const std::int32_t savedStyle = style;
    if (!(flags & kUiEnabled)) {
        // A label with its own colour has all four channels halved, alpha included: 0xFF8040C0
        // becomes 0x7F402060. Others turn grey, and the style bit is set to go with that replaced
        // colour.
        colour = (style & kUiTextColour) ? (colour >> 1) & 0x7F7F7F7F : 0xFF808080;
        style |= kUiTextColour;
    }
    const ColorRGBA drawColour = withUiAlpha(colour);

    float px = absX;
    if (const BitmapGlyph* first = font->glyph(m_text[0])) {
        px -= float(first->xOffset) * scale;
    }
    float py = absY;
    const bool waving = (style & kUiTextWaving) != 0;

    if (style & kUiTextWrap) {
        if (waving) {
            font->drawTextBoxWavy(renderer, m_text, drawColour, style, px, py, w, h, scale,
                                  waveOffset);
        } else {
            font->drawTextBox(renderer, m_text, drawColour, style, px, py, w, h, scale);
        }
    } else if (style != 0) {
        // With w = 200 and a text width of 120, centring adds 40 and right alignment adds 80. A
        // text wider than the rect gives a negative offset, so centred text overhangs both sides
        // equally.
        const float textWidth = font->measureScaled(m_text, scale);
        if (style & kUiTextCentre) {
            px += (w - textWidth) * 0.5f;
        } else if (style & kUiTextRight) {
            px += w - textWidth;
        }
        const float lineHeight = float(font->lineHeight);
        if (style & kUiTextShrink) {
            if (style & kUiTextMiddle) {
                py += (h - lineHeight * scale) * 0.5f;
            } else if (style & kUiTextBottom) {
                py += h - lineHeight * scale;
            }
            if (waving) {
                font->drawTextWavy(renderer, drawColour, m_text, px, py, waveOffset, scale);
            } else {
                font->drawTextScaledColored(renderer, drawColour, m_text, px, py, scale,
                                            kMaxDrawnChars);
            }
        } else {
            if (style & kUiTextMiddle) {
                py += std::trunc((h - lineHeight) * 0.5f);
            } else if (style & kUiTextBottom) {
                py += h - lineHeight;
            }
            if (waving) {
                font->drawTextWavy(renderer, drawColour, m_text, px, py, waveOffset, 1.0f);
            } else {
                font->drawTextColored(renderer, drawColour, m_text, px, py, kMaxDrawnChars);
            }
        }
    } else {
        font->drawTextColored(renderer, drawColour, m_text, px, py, kMaxDrawnChars);
    }
    // Without restoring these, a disabled label would have its colour halved again on each draw.
    colour = savedColour;
    style = savedStyle;
}

// ---- UiWaveLabel ----

UiWaveLabel::UiWaveLabel(float rectX, float rectY, float rectW, float rectH,
                         BitmapFont* labelFont, const char16_t* labelText)
    : UiLabel(rectX, rectY, rectW, rectH, labelFont, labelText) {}

UiElement* UiWaveLabel::clone() const {
    auto* copy = new UiWaveLabel(x, y, w, h, font, nullptr);
    copyLabelInto(*copy);
    copy->periodMs = periodMs;
    copy->amplitude = amplitude;
    copy->phaseMs = phaseMs;
    copy->alwaysWave = alwaysWave;
    return copy;
}

void UiWaveLabel::stopWave() {
    waveOffset = 0;
    phaseMs = 0;
    style &= ~std::int32_t(kUiTextWaving);
}

void UiWaveLabel::update(int elapsedMs) {
    UiLabel::update(elapsedMs);
    if (!(flags & kUiEnabled)) {
        stopWave();
        return;
    }
    if (!alwaysWave) {
        // The hit test starts from the topmost ancestor so that it sees the whole tree; the label
        // waves only if it is itself the element found there.
        UiElement* top = this;
        while (top->parent()) {
            top = top->parent();
        }
        if (!gInput || top->hitTest(gInput->mouseX, gInput->mouseY) != this) {
            stopWave();
            return;
        }
    }
    // A period of 0 would divide by zero below.
    const int period = std::max(periodMs, 1);
    const int cycle = 4 * period;
    phaseMs += elapsedMs;
    // The second modulo brings a negative phase back into range. With a cycle of 1000, 1030
    // becomes 30 and -20 becomes 980.
    if (phaseMs >= cycle || phaseMs < 0) {
        phaseMs = ((phaseMs % cycle) + cycle) % cycle;
    }
    // Over the four periods the value rises from 0 to 1, falls through 0 to -1 and returns to 0.
    // With amplitude 6, p = 1.5 gives an offset of 3 and p = 2.5 gives -3.
    const float p = float(phaseMs) / float(period);
    float triangle;
    if (p < 1.0f) {
        triangle = p;
    } else if (p < 2.0f) {
        triangle = 2.0f - p;
    } else if (p - 2.0f < 1.0f) {
        triangle = -(p - 2.0f);
    } else {
        triangle = -(2.0f - (p - 2.0f));
    }
    waveOffset = std::int32_t(triangle * float(amplitude));
    style |= kUiTextWaving;
}

// ---- UiTextEntry ----

UiTextEntry::UiTextEntry(float rectX, float rectY, float rectW, float rectH, BitmapFont* entryFont,
                         int maxChars)
    : UiLabel(rectX, rectY, rectW, rectH, entryFont, nullptr), m_maxLength(std::max(maxChars, 0)) {
    // The base constructor got no text, so m_text held the shared empty string and nothing leaks.
    // The trailing parentheses zero the buffer, which makes it an empty text.
    m_text = new char16_t[std::size_t(m_maxLength) + 1]();
    m_ownsText = true;
    m_capacity = m_maxLength + 1;
    style = kUiTextCentre | kUiTextMiddle;
    // The clip rect is relative to the element's own corner: the entry clips to itself.
    clipRect = std::make_unique<RectF>(RectF{0.0f, 0.0f, rectW, rectH});
}

UiTextEntry::~UiTextEntry() {
    if (gUiFocusedEntry == this) {
        gUiFocusedEntry = nullptr;
    }
}

UiElement* UiTextEntry::clone() const {
    auto* copy = new UiTextEntry(x, y, w, h, font, m_maxLength);
    copy->setTextKeepCaret(m_text);
    return copy;
}

void UiTextEntry::copyText(const char16_t* newText) {
    const int n = newText ? std::min(wideLength(newText), m_maxLength) : 0;
    if (newText) {
        std::copy(newText, newText + n, m_text);
    }
    m_text[n] = 0;
    m_length = n;
    caret = n;
}

// The copy argument is ignored, because the entry writes into its text and so cannot borrow one.
// Resetting the guard lets Enter submit at once.
void UiTextEntry::setText(const char16_t* newText, bool copy) {
    (void)copy;
    copyText(newText);
    enterGuardMs = -1;
}

// Differs from setText only in leaving enterGuardMs alone; the caret still goes to the end of the
// text.
void UiTextEntry::setTextKeepCaret(const char16_t* newText) {
    copyText(newText);
}

bool UiTextEntry::isPassThroughKey(int key) const {
    if (!passThroughKeys || key == 0) {
        return false;
    }
    for (const char* k = passThroughKeys; *k; ++k) {
        if (static_cast<unsigned char>(*k) == key) {
            return true;
        }
    }
    return false;
}

bool UiTextEntry::isAllowedChar(int c) const {
    // 0 would end the text early; the quotes would break the places texts are written to.
    if (c <= 0 || c >= 256 || c == 34 || c == 171 || c == 187) {
        return false;
    }
    // A given list decides alone; the font is asked for a glyph only when there is none.
    if (allowedChars) {
        for (const char* a = allowedChars; *a; ++a) {
            if (static_cast<unsigned char>(*a) == c) {
                return true;
            }
        }
        return false;
    }
    return font && font->glyph(char16_t(c)) != nullptr;
}

void UiTextEntry::beforeEdit() {
    if (onBeforeEdit) {
        onBeforeEdit(*this);
    }
}

void UiTextEntry::insert(char16_t c) {
    if (m_length >= m_maxLength) {
        return;
    }
    caret = std::clamp(caret, 0, m_length);
    // Moves the tail and its terminator one place right, from the back because the ranges overlap:
    // "ac" with the caret at 1 opens a gap for "b". The length check above ensures that the
    // terminator still fits the buffer.
    std::copy_backward(m_text + caret, m_text + m_length + 1, m_text + m_length + 2);
    m_text[caret] = c;
    ++caret;
    ++m_length;
}

void UiTextEntry::paste() {
    std::string bytes;
    if (!os::clipboardText(bytes)) {
        return;
    }
    // Called once for the whole paste, while the text is still unchanged. Characters that are not
    // allowed are skipped, and the rest still go in.
    beforeEdit();
    for (const char byte : bytes) {
        if (m_length >= m_maxLength) {
            break;
        }
        const int c = static_cast<unsigned char>(byte);
        if (isAllowedChar(c)) {
            insert(char16_t(c));
        }
    }
}

void UiTextEntry::update(int elapsedMs) {
    UiLabel::update(elapsedMs);
    if (enterGuardMs >= 0) {
        enterGuardMs -= elapsedMs;
    }
    blinkMs -= elapsedMs;
    if (blinkMs < 0) {
        blinkMs = ((blinkMs % kBlinkPeriodMs) + kBlinkPeriodMs) % kBlinkPeriodMs;
    }
    if (!(flags & kUiEnabled) || !gInput) {
        return;
    }
    const float mx = float(gInput->mouseX);
    const float my = float(gInput->mouseY);
    if (mx >= absX && mx < absX + w && my >= absY && my < absY + h) {
        gUiHasMouse = true;
        if (gInput->pressed & kButtonLeft) {
            // Consumes the click, so that code checking gInput->pressed later does not act on it
            // too.
            gInput->pressed &= ~kButtonLeft;
            // A scale of 0 would divide by zero; it draws nothing anyway.
            const float s = scale != 0.0f ? scale : 1.0f;
            const int measured = font ? int(font->measureScaled(m_text, scale)) : 0;
            // The text is centred, so this is the distance from its left edge in unscaled pixels.
            // With absX = 100, w = 200, a measured width of 80, the mouse at 180 and scale 1, it
            // is 20.
            const int limit = int((mx - absX - w * 0.5f + float(measured / 2)) / s);
            caret = font ? std::clamp(font->indexAtX(m_text, limit), 0, m_length) : m_length;
            gUiFocusedEntry = this;
            gInput->clearKeys();
        }
    }
    if (gUiFocusedEntry != this) {
        return;
    }
    // Peeking first leaves a pass-through key in the queue for other readers. At most one key is
    // handled per update.
    const int key = gInput->peekKey();
    if (key == 0 || isPassThroughKey(key)) {
        return;
    }
    gInput->popKey();
    caret = std::clamp(caret, 0, m_length);
    switch (key) {
    case kInputEnter:
        // The guard is set after onSubmit, so it also overrides the reset made by a setText inside
        // that handler. Until it has run below 0, further Enter keys are taken from the queue
        // without effect.
        if (enterGuardMs < 0) {
            beforeEdit();
            if (onSubmit) {
                onSubmit(*this);
            }
            enterGuardMs = enterGuardPeriodMs;
        }
        break;
    case kInputLeft:
        beforeEdit();
        if (caret > 0) {
            --caret;
        }
        break;
    case kInputRight:
        beforeEdit();
        if (caret < m_length) {
            ++caret;
        }
        break;
    case kInputBackspace:
        beforeEdit();
        if (caret > 0) {
            // Moves the tail and its terminator left over the deleted character: "abc" with the
            // caret at 2 becomes "ac" with the caret at 1.
            std::copy(m_text + caret, m_text + m_length + 1, m_text + caret - 1);
            --caret;
            --m_length;
        }
        break;
    case kInputDelete:
        beforeEdit();
        if (caret < m_length) {
            std::copy(m_text + caret + 1, m_text + m_length + 1, m_text + caret);
            --m_length;
        }
        break;
    case kPasteKey:
        paste();
        break;
    case 'v':
        // The input state turns Ctrl+V into a plain "v"; a player still expects it to paste.
        if (gInput && (gInput->heldKeys & kHeldCtrl)) {
            paste();
            break;
        }
        [[fallthrough]];
    default:
        if (m_length < m_maxLength && isAllowedChar(key)) {
            beforeEdit();
            insert(char16_t(key));
        }
        break;
    }
}

float UiTextEntry::caretX() const {
    if (!font) {
        return absX + w * 0.5f;
    }
    // The reverse of the click calculation in update: with absX = 100, w = 200, a text 80 wide and
    // 20 pixels before the caret, the result is 180 at scale 1.
    return absX + w * 0.5f - float(font->measure(m_text)) * scale * 0.5f +
           float(font->measurePrefix(m_text, caret)) * scale;
}

void UiTextEntry::render(Renderer* renderer) {
    if (!(flags & kUiVisible)) {
        return;
    }
    const bool focused = gUiFocusedEntry == this;
    float cx = 0.0f;
    float shift = 0.0f;
    if (focused) {
        cx = caretX();
        // Keeps the caret at least 8 pixels inside either edge by sliding the content. For a right
        // edge at 300 and a caret at 310, the shift is 292 - 310 = -18.
        if (cx > absX + w - 8.0f) {
            shift = (absX + w - 8.0f) - cx;
        } else if (cx < absX + 8.0f) {
            shift = (absX + 8.0f) - cx;
        }
        if (shift != 0.0f) {
            renderer->moveOrigin(shift, 0.0f);
            if (clipRect) {
                // The clip rect moves against the origin, so the visible window stays over the
                // entry while the text slides beneath it.
                clipRect->x -= shift;
            }
        }
    }
    UiLabel::render(renderer);
    // The caret is drawn while the origin is still moved, which is why cx needs no shift added.
    // White lines over wider black bars keep it visible on light and dark backgrounds.
    if (focused && blinkMs >= kBlinkShownFromMs) {
        renderer->fillRectColor(0xFF000000, cx, absY, 3.0f, h);
        renderer->fillRectColor(0xFF000000, cx - 3.0f, absY, 9.0f, 3.0f);
        renderer->fillRectColor(0xFF000000, cx - 3.0f, absY + h - 3.0f, 9.0f, 3.0f);
        renderer->drawLineColor(0xFFFFFFFF, cx + 1.0f, absY + 2.0f, cx + 1.0f, absY + h - 2.0f);
        renderer->drawLineColor(0xFFFFFFFF, cx - 2.0f, absY + 2.0f, cx + 5.0f, absY + 2.0f);
        renderer->drawLineColor(0xFFFFFFFF, cx - 2.0f, absY + h - 1.0f, cx + 5.0f,
                                absY + h - 1.0f);
    }
    // Both changes are undone here; otherwise the clip rect would wander further with each frame
    // and later elements would be drawn displaced.
    if (shift != 0.0f) {
        renderer->moveOrigin(-shift, 0.0f);
        if (clipRect) {
            clipRect->x += shift;
        }
    }
}
