// Internal to the widget set: the stock captions and glyphs of the glyph
// button's kinds, read and freed by the widget set's unit.
#pragma once

namespace widgets::internal {

// The ids of the stock captions in the widget set's string table, by kind
// from bkOK (38001) to bkAll (38010).
inline constexpr int kStockCaptionBase = 38001;

// Reads the captions and empties the glyph cache.
void StartStockButtons();
// Frees the cached glyphs and the captions.
void StopStockButtons();

}  // namespace widgets::internal
