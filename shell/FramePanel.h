#pragma once

class UiElement;

// The framed background of popups: a plain element (0, 0, w, h) holding the nine pieces of the
// frame sheet (UI image 18): the corners at their own sizes (rects 118-121), the edges (122-124,
// 126) and the centre (128) stretched between them, each piece showing its whole rect. Pieces are
// inserted at the front of the child list, so the piece made last is drawn first. The caller owns
// the result; without the UI definition the pieces have no picture.
UiElement* buildFramePanel(float w, float h);
