#pragma once

// Measures a pop-up text at a scale in the pop-up font; installed by setScorePopupFont (the
// drawing side), null while there is no font.
extern float (*gPopupTextMeasure)(const char16_t* text, float scale);
