// Internal to the GIF library; its tests use it too.
//
// Ditherers: turn the pixels of one 24-bit row after another into palette
// indexes through a colour lookup. The plain engine takes the nearest
// colour; the others spread each pixel's error over neighbours not yet
// visited. All walk the rows in serpentine order: the first row left to
// right, the next right to left, and so on.
//
// A row walk starts at pixel GetPosition() and, while the position lies in
// 0..RowWidth-1, calls DitherPixel for it (which moves the position by
// GetStep()); after the row it calls StartNextRow.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "gif/gif_color_lookup.h"
#include "gif/gif_types.h"

namespace gif {

class TDitherEngine : public TObject {
  PLAT_DECLARE_CLASS(TDitherEngine, TObject)
  // Mapper is not owned.
  TDitherEngine(Integer ARowWidth, TColorLookup* AMapper);
  TDitherEngine(const TDitherEngine&) = delete;
  TDitherEngine& operator=(const TDitherEngine&) = delete;

  // The palette index for the pixel at the position, with that entry's
  // colour in R, G, B; moves to the next pixel of the row.
  virtual Byte DitherPixel(Byte Red, Byte Green, Byte Blue, Byte& R, Byte& G, Byte& B);
  // Turns round for the next row.
  virtual void StartNextRow();
  // Moves to the next pixel without a lookup, as a pixel whose colour was
  // met exactly: it passes no error on, and the error rows move with it.
  virtual void SkipPixel() { FPosition += FStep; }

  // +1 on rows that run left to right, -1 on the others.
  Integer GetStep() const { return FStep; }
  // The pixel the next DitherPixel is for.
  Integer GetPosition() const { return FPosition; }
  Integer GetRowWidth() const { return FRowWidth; }
  TColorLookup* GetMapper() const { return FMapper; }

 protected:
  bool InRow() const { return FPosition >= 0 && FPosition < FRowWidth; }

  Integer FStep = 1;
  Integer FPosition = 0;
  TColorLookup* FMapper;
  Integer FRowWidth;
};

// Floyd-Steinberg weights (7/16 ahead, 3/16, 5/16 and 1/16 on the row
// below) kept in one error row per channel that each pixel reads and then
// rewrites with the sum that is complete one entry behind it. A pixel
// without error leaves that entry and the pending sums alone.
class TFloydSteinbergDitherer : public TDitherEngine {
  PLAT_DECLARE_CLASS(TFloydSteinbergDitherer, TDitherEngine)
  TFloydSteinbergDitherer(Integer ARowWidth, TColorLookup* AMapper);
  Byte DitherPixel(Byte Red, Byte Green, Byte Blue, Byte& R, Byte& G, Byte& B) override;
  void StartNextRow() override;
  void SkipPixel() override;

 private:
  struct TChannel {
    std::vector<Integer> Errors;  // RowWidth + 2 entries
    Integer Carry = 0;
    Integer Pending1 = 0;
    Integer Pending2 = 0;
  };
  std::array<TChannel, 3> FChannels;
  Integer FErrorPos = 0;
};

// Per channel, rows of error sums for the kernel ditherers: pixel x of a
// row is entry x + Margin, so weights beyond the row's ends land in spare
// entries that are never read.
class TErrorRows {
 public:
  TErrorRows(Integer RowWidth, Integer Rows, Integer Margin);
  // The current entry of row Row (0: this row) of channel Channel.
  Integer* At(Integer Channel, Integer Row) { return FRows[Channel][Row] + FEntry; }
  void Advance(Integer Step) { FEntry += Step; }
  // Clears this row, moves every later row up one place and puts the
  // cleared row last; the entry moves to the first pixel of a row that
  // runs in direction Step.
  void NextRow(Integer Step);

 private:
  Integer FRowWidth;
  Integer FMargin;
  Integer FEntry;
  std::vector<Integer> FStore;
  std::array<std::vector<Integer*>, 3> FRows;
};

// Kernels five pixels wide and three rows deep.
class T5by3Ditherer : public TDitherEngine {
  PLAT_DECLARE_CLASS(T5by3Ditherer, TDitherEngine)
  T5by3Ditherer(Integer ARowWidth, TColorLookup* AMapper);
  Byte DitherPixel(Byte Red, Byte Green, Byte Blue, Byte& R, Byte& G, Byte& B) override;
  void StartNextRow() override;
  void SkipPixel() override;

 protected:
  // Adds Error, weighted by the kernel, around the current entries of the
  // three rows (places counted in the scan direction, GetStep()).
  virtual void SpreadError(Integer* ThisRow, Integer* NextRow, Integer* RowAfter,
                           Integer Error) = 0;

  Integer FKernelSum = 1;

 private:
  TErrorRows FRows;
};

class TStuckiDitherer : public T5by3Ditherer {
  PLAT_DECLARE_CLASS(TStuckiDitherer, T5by3Ditherer)
  TStuckiDitherer(Integer ARowWidth, TColorLookup* AMapper);

 protected:
  void SpreadError(Integer* ThisRow, Integer* NextRow, Integer* RowAfter, Integer Error) override;
};

class TSierraDitherer : public T5by3Ditherer {
  PLAT_DECLARE_CLASS(TSierraDitherer, T5by3Ditherer)
  TSierraDitherer(Integer ARowWidth, TColorLookup* AMapper);

 protected:
  void SpreadError(Integer* ThisRow, Integer* NextRow, Integer* RowAfter, Integer Error) override;
};

// Jarvis, Judice and Ninke.
class TJaJuNiDitherer : public T5by3Ditherer {
  PLAT_DECLARE_CLASS(TJaJuNiDitherer, T5by3Ditherer)
  TJaJuNiDitherer(Integer ARowWidth, TColorLookup* AMapper);

 protected:
  void SpreadError(Integer* ThisRow, Integer* NextRow, Integer* RowAfter, Integer Error) override;
};

// Stevenson and Arce: seven pixels wide, four rows deep, with empty places
// between the weights.
class TSteveArcheDitherer : public TDitherEngine {
  PLAT_DECLARE_CLASS(TSteveArcheDitherer, TDitherEngine)
  TSteveArcheDitherer(Integer ARowWidth, TColorLookup* AMapper);
  Byte DitherPixel(Byte Red, Byte Green, Byte Blue, Byte& R, Byte& G, Byte& B) override;
  void StartNextRow() override;
  void SkipPixel() override;

 private:
  TErrorRows FRows;
};

class TBurkesDitherer : public TDitherEngine {
  PLAT_DECLARE_CLASS(TBurkesDitherer, TDitherEngine)
  TBurkesDitherer(Integer ARowWidth, TColorLookup* AMapper);
  Byte DitherPixel(Byte Red, Byte Green, Byte Blue, Byte& R, Byte& G, Byte& B) override;
  void StartNextRow() override;
  void SkipPixel() override;

 private:
  TErrorRows FRows;
};

// The ditherer of Method for rows of RowWidth pixels; raises GIFException
// "Invalid dither method" for a value outside the enumeration.
std::unique_ptr<TDitherEngine> CreateDitherer(TDitherMethod Method, Integer RowWidth,
                                              TColorLookup* Mapper);

}  // namespace gif
