#pragma once

#include <cstdint>
#include <functional>

#include "ui/BitmapFont.h"
#include "ui/UiElement.h"

// A text in a bitmap font, aligned in the element's rect by its style (UiTextStyle bits). Colours
// are 0xAARRGGBB; the UI alpha is multiplied into the alpha byte when drawn.
class UiLabel : public UiElement {
public:
    // Longest run of characters drawn by one label.
    static constexpr int kMaxDrawnChars = 4096;

    // White, scale 1, scale limits 0.1 .. 1, style 0. font is borrowed (may be null: nothing is
    // drawn); a text is copied and owned, null gives an empty text.
    UiLabel(float rectX, float rectY, float rectW, float rectH, BitmapFont* labelFont,
            const char16_t* labelText);
    ~UiLabel() override;

    std::int32_t typeId() const override { return kUiTypeLabel; }
    // Copies the label's fields (the text owned by the copy), flags, command and children.
    UiElement* clone() const override;
    void drawSelf(Renderer* renderer) override;

    // Replaces the text. Null empties an owned text and shows an empty one instead of a borrowed
    // text. With copy, the text is copied (into the owned buffer when it is big enough); without,
    // the label points at the caller's text, which must outlive the label (only texts of the UI
    // resources or static data). With kUiTextShrink the scale becomes w / measured width clamped
    // to minScale .. maxScale, or maxScale when the text fits.
    virtual void setText(const char16_t* newText, bool copy);

    // The text shown; never null.
    const char16_t* text() const { return m_text; }
    bool ownsText() const { return m_ownsText; }
    // Characters the owned buffer holds, terminator included; 0 for a borrowed text.
    int capacity() const { return m_capacity; }

    BitmapFont* font = nullptr; // borrowed
    std::int32_t style = 0;     // UiTextStyle bits
    float scale = 1.0f;
    ColorRGBA colour = 0xFFFFFFFF;
    std::int32_t waveOffset = 0; // pixels, drawn with kUiTextWaving
    float maxScale = 1.0f;
    float minScale = 0.1f;

protected:
    // Copies the label fields (text owned) into copy, then the base part.
    void copyLabelInto(UiLabel& copy) const;
    // Frees an owned text and shows the empty text.
    void dropText();

    char16_t* m_text;
    bool m_ownsText = false;
    std::int32_t m_capacity = 0;
};

// A label whose letters bob up and down (every other letter the other way) while it is the
// element under the mouse, or always with alwaysWave.
class UiWaveLabel : public UiLabel {
public:
    // As UiLabel; period 100 ms, amplitude 2 px.
    UiWaveLabel(float rectX, float rectY, float rectW, float rectH, BitmapFont* labelFont,
                const char16_t* labelText);

    std::int32_t typeId() const override { return kUiTypeWaveLabel; }
    UiElement* clone() const override;
    // The base update, then the wave: a triangle of period 4 x periodMs and height amplitude
    // while enabled and under the mouse (or alwaysWave); otherwise the wave stops (offset 0,
    // phase 0, kUiTextWaving cleared). A period below 1 counts as 1.
    void update(int elapsedMs) override;

    std::int32_t periodMs = 100;
    std::int32_t amplitude = 2;
    std::int32_t phaseMs = 0;
    bool alwaysWave = false;

private:
    void stopWave();
};

// An editable one-line text of at most maxLength characters, centred in its rect and clipped to
// it, with an I-beam caret while it has the keyboard focus (gUiFocusedEntry). Keys come from the
// input state's key queue (InputState key codes); characters are 8-bit codes 0..255.
class UiTextEntry : public UiLabel {
public:
    using Callback = std::function<void(UiTextEntry&)>;

    // Caret blink cycle and the part of it during which the caret shows.
    static constexpr int kBlinkPeriodMs = 1000;
    static constexpr int kBlinkShownFromMs = 400;
    // The queued code that pastes the clipboard text.
    static constexpr int kPasteKey = 22;

    // An empty owned buffer of maxLength + 1 characters (maxLength < 0 counts as 0), style
    // centre / middle, clipped to its own rect, Enter refused for the first 2000 ms.
    UiTextEntry(float rectX, float rectY, float rectW, float rectH, BitmapFont* entryFont,
                int maxChars);
    // Gives up the keyboard focus when it has it.
    ~UiTextEntry() override;

    std::int32_t typeId() const override { return kUiTypeTextEntry; }
    // A new entry with the rect, font, maxLength and text only.
    UiElement* clone() const override;
    // Blink and Enter-guard clocks, the click that focuses the entry and places the caret, then
    // (focused only) one queued key: Enter submits (when the guard has run out), Left / Right
    // move the caret, Backspace / Delete remove a character, the paste code inserts the
    // clipboard text, any other allowed character is inserted. Keys in passThroughKeys stay in
    // the queue.
    void update(int elapsedMs) override;
    // When focused, scrolls the text so that the caret stays at least 8 px inside the rect, draws
    // the label inside its clip and the caret.
    void render(Renderer* renderer) override;

    // The text cut to maxLength characters, caret at its end, Enter accepted at once (copy is
    // ignored: the entry always keeps its own buffer).
    void setText(const char16_t* newText, bool copy) override;
    void setText(const char16_t* newText) { setText(newText, true); }
    // The same copy and caret, the Enter guard unchanged.
    void setTextKeepCaret(const char16_t* newText);

    // Whether key stays in the queue for others.
    bool isPassThroughKey(int key) const;
    // Whether a character may be typed or pasted: not 0, below 256 and none of the quote
    // characters 34, 171, 187; then in allowedChars, or without them, in block 0 of the font.
    bool isAllowedChar(int c) const;

    int maxLength() const { return m_maxLength; }
    int length() const { return m_length; }

    std::int32_t caret = 0; // insertion index 0..length
    std::int32_t blinkMs = kBlinkPeriodMs;
    const char* allowedChars = nullptr;    // borrowed, zero-terminated; null: what the font has
    const char* passThroughKeys = nullptr; // borrowed, zero-terminated key codes
    std::int32_t enterGuardMs = 2000;      // Enter submits only while negative
    std::int32_t enterGuardPeriodMs = 2000;
    Callback onSubmit;     // on Enter
    Callback onBeforeEdit; // before every key the entry acts on

private:
    void copyText(const char16_t* newText);
    void insert(char16_t c);
    void beforeEdit();
    void paste();
    // The caret's x in pixels at the current text.
    float caretX() const;

    std::int32_t m_maxLength;
    std::int32_t m_length = 0;
};

// The entry that receives keys, or null. Not owned.
extern UiTextEntry* gUiFocusedEntry;

// The element as a label when it is one of the label kinds (a label, a wave label or a text
// entry), otherwise null; null gives null. For ids whose kind the UI sources may change.
UiLabel* asLabel(UiElement* element);
const UiLabel* asLabel(const UiElement* element);
