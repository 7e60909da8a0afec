/*
 * Turns 24-bit pixels into palette indexes row by row, in serpentine order, through the colour
 * lookup. The base engine keeps the scan position and direction and does the lookup. Each
 * error-diffusing engine first adds the error owed to the pixel, then calls the base lookup
 * explicitly, then spreads the difference between the adjusted colour and the chosen one over
 * pixels not yet visited. Floyd-Steinberg keeps one error row per channel with running pending
 * sums; the other engines keep several rows in TErrorRows and share KernelPixel and AddPlaces.
 * DitherPixel, SkipPixel and StartNextRow each move the error entry together with the position.
 */
#include "gif/gif_dither.h"

#include <algorithm>

#include "gif/gif_common.h"
#include "gif/gif_messages.h"

namespace gif {

PLAT_IMPLEMENT_CLASS(TDitherEngine, TObject, nullptr)
PLAT_IMPLEMENT_CLASS(TFloydSteinbergDitherer, TDitherEngine, nullptr)
PLAT_IMPLEMENT_CLASS(T5by3Ditherer, TDitherEngine, nullptr)
PLAT_IMPLEMENT_CLASS(TStuckiDitherer, T5by3Ditherer, nullptr)
PLAT_IMPLEMENT_CLASS(TSierraDitherer, T5by3Ditherer, nullptr)
PLAT_IMPLEMENT_CLASS(TJaJuNiDitherer, T5by3Ditherer, nullptr)
PLAT_IMPLEMENT_CLASS(TSteveArcheDitherer, TDitherEngine, nullptr)
PLAT_IMPLEMENT_CLASS(TBurkesDitherer, TDitherEngine, nullptr)

namespace {

Integer Clamp255(Integer Value) { return std::clamp(Value, 0, 255); }

// The common step of the kernel ditherers: the pixel plus its share of the
// sums gathered at this row's entry (scaled by KernelSum, rounded to the
// nearest with the division truncating toward zero), clamped; the lookup;
// the error of the clamped value spread by Spread(Channel, Error).
template <class Spread>
Byte KernelPixel(TDitherEngine* Self, TErrorRows& Rows, Integer KernelSum, Byte Red, Byte Green,
                 Byte Blue, Byte& R, Byte& G, Byte& B, Spread&& SpreadError) {
  // Adding half the sum before dividing rounds positive sums to the nearest: a sum of 50 with
  // KernelSum 32 gives (50 + 16) / 32 = 2.
  const Integer Bias = KernelSum / 2;
  Integer Value[3] = {Red, Green, Blue};
  for (Integer c = 0; c < 3; ++c)
    Value[c] = Clamp255(Value[c] + (*Rows.At(c, 0) + Bias) / KernelSum);
  // Qualified so the call skips the ditherer's own override, which would come back here; the base
  // call also moves the position.
  const Byte Index =
      Self->TDitherEngine::DitherPixel(static_cast<Byte>(Value[0]), static_cast<Byte>(Value[1]),
                                       static_cast<Byte>(Value[2]), R, G, B);
  const Integer Chosen[3] = {R, G, B};
  for (Integer c = 0; c < 3; ++c) {
    const Integer Error = Value[c] - Chosen[c];
    // A colour met exactly spreads nothing.
    if (Error != 0) SpreadError(c, Error);
  }
  // The error rows' entry moves with the position, so At(c, 0) stays on the next pixel.
  Rows.Advance(Self->GetStep());
  return Index;
}

// Adds Error x Weights[i] to place i - N div 2 of Row, places counted from
// the current entry in the scan direction (Step).
template <size_t N>
void AddPlaces(Integer* Row, Integer Step, const Integer (&Weights)[N], Integer Error) {
  constexpr Integer Half = N / 2;
  for (size_t i = 0; i < N; ++i)
    if (Weights[i] != 0) Row[(static_cast<Integer>(i) - Half) * Step] += Weights[i] * Error;
}

}  // namespace

// ---------------------------------------------------------------------------

TDitherEngine::TDitherEngine(Integer ARowWidth, TColorLookup* AMapper)
    : FMapper(AMapper), FRowWidth(std::max(ARowWidth, 0)) {}

Byte TDitherEngine::DitherPixel(Byte Red, Byte Green, Byte Blue, Byte& R, Byte& G, Byte& B) {
  const Byte Index = FMapper->FindIndex(Red, Green, Blue, R, G, B);
  // Every engine reaches this move of the position, either directly or through KernelPixel.
  FPosition += FStep;
  return Index;
}

void TDitherEngine::StartNextRow() {
  // FStep starts at +1, so the first call turns the second row right to left; the position goes to
  // that direction's first pixel, which is RowWidth - 1 when the row runs leftward.
  FStep = -FStep;
  FPosition = FStep > 0 ? 0 : FRowWidth - 1;
}

// ---------------------------------------------------------------------------

TFloydSteinbergDitherer::TFloydSteinbergDitherer(Integer ARowWidth, TColorLookup* AMapper)
    : TDitherEngine(ARowWidth, AMapper) {
  // Two spare entries, so that FErrorPos at either end, 0 or RowWidth + 1, is still a valid index.
  for (TChannel& ch : FChannels) ch.Errors.assign(static_cast<size_t>(FRowWidth) + 2, 0);
}

Byte TFloydSteinbergDitherer::DitherPixel(Byte Red, Byte Green, Byte Blue, Byte& R, Byte& G,
                                          Byte& B) {
  // Outside the row only the lookup runs; no error entry is read or written.
  if (!InRow()) return inherited::DitherPixel(Red, Green, Blue, R, G, B);
  const auto p = static_cast<size_t>(FErrorPos);
  Integer Value[3] = {Red, Green, Blue};
  for (Integer c = 0; c < 3; ++c) {
    const TChannel& ch = FChannels[c];
    // Errors holds the share from the row above and Carry the 7/16 from the previous pixel, both
    // in sixteenths: 20 + 14 + 8 = 42, and 42 / 16 gives 2.
    Value[c] = Clamp255(Value[c] + (ch.Errors[p] + ch.Carry + 8) / 16);
  }
  const Byte Index =
      inherited::DitherPixel(static_cast<Byte>(Value[0]), static_cast<Byte>(Value[1]),
                             static_cast<Byte>(Value[2]), R, G, B);
  const Integer Chosen[3] = {R, G, B};
  for (Integer c = 0; c < 3; ++c) {
    TChannel& ch = FChannels[c];
    const Integer e = Value[c] - Chosen[c];
    if (e != 0) {
      // Each line reads a pending value before the next line replaces it: the entry takes the old
      // Pending2, and Pending2 takes the old Pending1.
      ch.Errors[p] = ch.Pending2 + 3 * e;
      ch.Pending2 = ch.Pending1 + 5 * e;
      ch.Pending1 = e;
      ch.Carry = 7 * e;
    } else {
      ch.Carry = 0;
    }
  }
  FErrorPos += FStep;
  return Index;
}

void TFloydSteinbergDitherer::SkipPixel() {
  if (InRow()) {
    // A skipped pixel carries nothing on to the next one.
    for (TChannel& ch : FChannels) ch.Carry = 0;
    FErrorPos += FStep;
  }
  inherited::SkipPixel();
}

void TFloydSteinbergDitherer::StartNextRow() {
  // The entry one beyond the row's last pixel takes the last pending sum.
  for (TChannel& ch : FChannels) {
    ch.Errors[static_cast<size_t>(FErrorPos)] = ch.Pending2;
    ch.Carry = ch.Pending1 = ch.Pending2 = 0;
  }
  inherited::StartNextRow();
  // The error position restarts at whichever end of the RowWidth + 2 entries the new direction
  // begins from.
  FErrorPos = FStep > 0 ? 0 : FRowWidth + 1;
}

// ---------------------------------------------------------------------------

TErrorRows::TErrorRows(Integer RowWidth, Integer Rows, Integer Margin)
    : FRowWidth(std::max(RowWidth, 0)), FMargin(Margin), FEntry(Margin) {
  // One block holds every row of all three channels: width 10, margin 2 and three rows give 14
  // entries a row and 126 in all.
  const size_t Length = static_cast<size_t>(FRowWidth) + 2 * static_cast<size_t>(Margin);
  FStore.assign(Length * 3 * static_cast<size_t>(Rows), 0);
  Integer* Next = FStore.data();
  // Each channel gets Rows pointers into the block, with row 0 first.
  for (auto& Channel : FRows)
    for (Integer r = 0; r < Rows; ++r, Next += Length) Channel.push_back(Next);
}

void TErrorRows::NextRow(Integer Step) {
  const Integer Length = FRowWidth + 2 * FMargin;
  for (auto& Channel : FRows) {
    // Only the row just finished is cleared; rotating the pointers moves the other rows up without
    // copying their sums.
    std::fill(Channel.front(), Channel.front() + Length, 0);
    std::rotate(Channel.begin(), Channel.begin() + 1, Channel.end());
  }
  // Step +1 starts at pixel 0 (entry Margin), and Step -1 starts at pixel RowWidth - 1.
  FEntry = Step > 0 ? FMargin : FRowWidth - 1 + FMargin;
}

// ---------------------------------------------------------------------------

T5by3Ditherer::T5by3Ditherer(Integer ARowWidth, TColorLookup* AMapper)
    : TDitherEngine(ARowWidth, AMapper), FRows(FRowWidth, 3, 2) {}

Byte T5by3Ditherer::DitherPixel(Byte Red, Byte Green, Byte Blue, Byte& R, Byte& G, Byte& B) {
  if (!InRow()) return inherited::DitherPixel(Red, Green, Blue, R, G, B);
  return KernelPixel(this, FRows, FKernelSum, Red, Green, Blue, R, G, B,
                     [this](Integer c, Integer Error) {
                       // At(c, 0), At(c, 1) and At(c, 2) are this row and the two rows below it,
                       // all at the current entry.
                       SpreadError(FRows.At(c, 0), FRows.At(c, 1), FRows.At(c, 2), Error);
                     });
}

void T5by3Ditherer::SkipPixel() {
  // InRow is tested before the base class moves the position, so the rows move only for pixels
  // inside the row.
  if (InRow()) FRows.Advance(GetStep());
  inherited::SkipPixel();
}

void T5by3Ditherer::StartNextRow() {
  inherited::StartNextRow();
  FRows.NextRow(FStep);
}

TStuckiDitherer::TStuckiDitherer(Integer ARowWidth, TColorLookup* AMapper)
    : T5by3Ditherer(ARowWidth, AMapper) {
  // The Stucki weights sum to 42: 8 + 4 on this row, 20 on the next, and 10 on the one after.
  FKernelSum = 42;
}

void TStuckiDitherer::SpreadError(Integer* ThisRow, Integer* NextRow, Integer* RowAfter,
                                  Integer Error) {
  AddPlaces(ThisRow, FStep, {0, 0, 0, 8, 4}, Error);
  AddPlaces(NextRow, FStep, {2, 4, 8, 4, 2}, Error);
  AddPlaces(RowAfter, FStep, {1, 2, 4, 2, 1}, Error);
}

TSierraDitherer::TSierraDitherer(Integer ARowWidth, TColorLookup* AMapper)
    : T5by3Ditherer(ARowWidth, AMapper) {
  // The Sierra weights sum to 8 + 17 + 7 = 32.
  FKernelSum = 32;
}

void TSierraDitherer::SpreadError(Integer* ThisRow, Integer* NextRow, Integer* RowAfter,
                                  Integer Error) {
  AddPlaces(ThisRow, FStep, {0, 0, 0, 5, 3}, Error);
  AddPlaces(NextRow, FStep, {2, 4, 5, 4, 2}, Error);
  AddPlaces(RowAfter, FStep, {0, 2, 3, 2, 0}, Error);
}

TJaJuNiDitherer::TJaJuNiDitherer(Integer ARowWidth, TColorLookup* AMapper)
    : T5by3Ditherer(ARowWidth, AMapper) {
  // The weights sum to 12 + 23 + 13 = 48.
  FKernelSum = 48;
}

void TJaJuNiDitherer::SpreadError(Integer* ThisRow, Integer* NextRow, Integer* RowAfter,
                                  Integer Error) {
  AddPlaces(ThisRow, FStep, {0, 0, 0, 7, 5}, Error);
  AddPlaces(NextRow, FStep, {3, 5, 7, 5, 3}, Error);
  AddPlaces(RowAfter, FStep, {1, 3, 5, 3, 1}, Error);
}

// ---------------------------------------------------------------------------

TSteveArcheDitherer::TSteveArcheDitherer(Integer ARowWidth, TColorLookup* AMapper)
    : TDitherEngine(ARowWidth, AMapper), FRows(FRowWidth, 4, 3) {}

Byte TSteveArcheDitherer::DitherPixel(Byte Red, Byte Green, Byte Blue, Byte& R, Byte& G, Byte& B) {
  if (!InRow()) return inherited::DitherPixel(Red, Green, Blue, R, G, B);
  // 200 is the sum of the weights below, 32 + 84 + 50 + 34; the margin of 3 covers the seven-wide
  // rows' reach of three places.
  return KernelPixel(this, FRows, 200, Red, Green, Blue, R, G, B, [this](Integer c, Integer Error) {
    // The places between the weights stay empty.
    AddPlaces(FRows.At(c, 0), FStep, {0, 0, 0, 0, 0, 32, 0}, Error);
    AddPlaces(FRows.At(c, 1), FStep, {12, 0, 26, 0, 30, 0, 16}, Error);
    AddPlaces(FRows.At(c, 2), FStep, {0, 12, 0, 26, 0, 12, 0}, Error);
    AddPlaces(FRows.At(c, 3), FStep, {5, 0, 12, 0, 12, 0, 5}, Error);
  });
}

void TSteveArcheDitherer::SkipPixel() {
  if (InRow()) FRows.Advance(GetStep());
  inherited::SkipPixel();
}

void TSteveArcheDitherer::StartNextRow() {
  inherited::StartNextRow();
  FRows.NextRow(FStep);
}

// ---------------------------------------------------------------------------

TBurkesDitherer::TBurkesDitherer(Integer ARowWidth, TColorLookup* AMapper)
    : TDitherEngine(ARowWidth, AMapper), FRows(FRowWidth, 2, 2) {}

Byte TBurkesDitherer::DitherPixel(Byte Red, Byte Green, Byte Blue, Byte& R, Byte& G, Byte& B) {
  if (!InRow()) return inherited::DitherPixel(Red, Green, Blue, R, G, B);
  // 32 is 12 on this row plus 20 on the next, so two rows suffice.
  return KernelPixel(this, FRows, 32, Red, Green, Blue, R, G, B, [this](Integer c, Integer Error) {
    AddPlaces(FRows.At(c, 0), FStep, {0, 0, 0, 8, 4}, Error);
    AddPlaces(FRows.At(c, 1), FStep, {2, 4, 8, 4, 2}, Error);
  });
}

void TBurkesDitherer::SkipPixel() {
  if (InRow()) FRows.Advance(GetStep());
  inherited::SkipPixel();
}

void TBurkesDitherer::StartNextRow() {
  inherited::StartNextRow();
  FRows.NextRow(FStep);
}

// ---------------------------------------------------------------------------

std::unique_ptr<TDitherEngine> CreateDitherer(TDitherMethod Method, Integer RowWidth,
                                              TColorLookup* Mapper) {
  switch (Method) {
    case dtNearest:
      return std::make_unique<TDitherEngine>(RowWidth, Mapper);
    case dtFloydSteinberg:
      return std::make_unique<TFloydSteinbergDitherer>(RowWidth, Mapper);
    case dtStucki:
      return std::make_unique<TStuckiDitherer>(RowWidth, Mapper);
    case dtSierra:
      return std::make_unique<TSierraDitherer>(RowWidth, Mapper);
    case dtJarvisJudiceNinke:
      return std::make_unique<TJaJuNiDitherer>(RowWidth, Mapper);
    case dtStevensonArce:
      return std::make_unique<TSteveArcheDitherer>(RowWidth, Mapper);
    case dtBurkes:
      return std::make_unique<TBurkesDitherer>(RowWidth, Mapper);
  }
  // Reached only for a Method that none of the cases names.
  RaiseGIFException(sInvalidDitherMethod);
}

}  // namespace gif
