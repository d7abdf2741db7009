// The software board painter: board art held at a base size and lit,
// resampled to the shown size, piece sheets cut into twelve sources, sprites
// with soft drop shadows, and a back buffer composited cell by cell. Every
// pixel is computed here; the framework only decodes images and shows the
// finished bitmap.
//
// Calling order: construct; any of SetBoardArt, SetCustomBoardArt and
// SetPieceArt; SetBoardSize after every change of art; optionally
// RefineNextPiece until it answers -1 and TakePenBoard; DrawBoard or
// DrawSquare; Present.
#pragma once

#include <QImage>
#include <QRectF>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "U_ChessTypes.h"

class QPainter;

// Colours are 32-bit $AARRGGBB.
using TAlphaColor = uint32_t;

struct TRGB {
  uint8_t R = 0;
  uint8_t G = 0;
  uint8_t B = 0;
  friend constexpr bool operator==(const TRGB&, const TRGB&) = default;
};
using TRGBArray = std::vector<TRGB>;
using TByteArray = std::vector<uint8_t>;

// Weights of one output index of the board filter, for source indices First on.
struct TBoardFilterWeights {
  int First = 0;
  std::vector<double> Values;
};

// An intermediate pixel of the Lanczos filter.
struct TBoardLinearRGB {
  float R = 0;
  float G = 0;
  float B = 0;
};

// One piece as a Size x Size square of straight RGB plus alpha; Size 0 and
// empty arrays mean no image.
struct TPieceSource {
  int Size = 0;
  TRGBArray Color;
  TByteArray Alpha;
};

// A piece at the cell size with its drop-shadow plane. Samples is the quality
// it was built at: 0 never built, 2 fast, 6 refined.
struct TPieceSprite {
  TRGBArray Color;
  TByteArray Alpha;
  TByteArray Shadow;
  int Samples = 0;
};

// An inclusive range of rows or columns.
struct TSpan {
  int First = 0;
  int Last = -1;
  friend constexpr bool operator==(const TSpan&, const TSpan&) = default;
};
using TSpanArray = std::vector<TSpan>;

// The sprite filter's weights of one output index, for source indices First on.
struct TContributions {
  int First = 0;
  std::vector<double> Weights;
};

// Alpha and alpha-weighted colour sums.
struct TPremultiplied {
  double A = 0;
  double R = 0;
  double G = 0;
  double B = 0;
};

// Working record of the sheet analysis.
struct TPieceSheet {
  TByteArray Alpha;
  int Width = 0;
  TRGBArray Color;
  int Height = 0;
  TSpanArray Rows;
  TSpanArray Cols;
};

// How a piece sheet's cells were found.
enum class TSheetLayout { Gridded, Gapped, Even };

// A piece sheet cut into its twelve sources: 0..5 White's pawn, knight,
// bishop, rook, queen, king; 6..11 Black's in the same order.
struct TPieceSheetCut {
  TSheetLayout Layout = TSheetLayout::Even;
  int SquareSize = 0;
  int BottomMargin = 0;
  std::array<TPieceSource, 12> Sources;
};

// Raised when a named image is missing or decodes to nothing.
class EBoardResourceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TBoardArtCache;

// Named board art ready for a renderer: at the base size with its light, or,
// for the pen board, unlit at the base size for a plain picture and its own
// pixels to be resampled as a whole. Renderers share it, unchanged.
struct TPreparedBoardArt {
  TRGBArray Base;
  TRGBArray NativePen;
  int PenWidth = 0;
  int PenHeight = 0;
};
using TPieceSources = std::array<TPieceSource, 12>;

// Where the renderer gets its named images from.
class IBoardImageSource {
 public:
  virtual ~IBoardImageSource() = default;
  // The decoded image of that name; a null image when there is none.
  virtual QImage Image(const std::string& name) const = 0;
  // Where art prepared from these images is kept for every renderer that
  // reads them; null: each renderer prepares its own.
  virtual TBoardArtCache* ArtCache() const { return nullptr; }
};

// The images compiled into the program as Qt resources, ":/" + name, with
// the program's one cache of art prepared from them.
std::shared_ptr<const IBoardImageSource> ResourceImageSource();

inline constexpr int BaseBoardSize = 736;  // 8 cells of 92 pixels
inline constexpr const char* DefaultBoardArt = "NEWCHESSBOARD";
inline constexpr const char* PenBoardArt = "BALLPOINTPENBOARD";
inline constexpr TAlphaColor PenBackgroundColor = 0xFF38558F;

// Piece-sheet resource of each piece set 0..7.
inline constexpr std::array<const char*, 8> PieceSheetNames = {"CHESSPIECES",        "CHESSPIECES2", "CHESSPIECES3",
                                                               "CHESSPIECES4",       "CHESSPIECES5", "CHESSPIECES6",
                                                               "BALLPOINTPENPIECES", "CHESSPIECES7"};

class TBoardRenderer {
 public:
  // Starts on the wood art and the first piece sheet, which are decoded only
  // when the board is first sized (another art chosen before that is decoded
  // at once instead), and no size.
  TBoardRenderer();
  explicit TBoardRenderer(std::shared_ptr<const IBoardImageSource> images);

  int CellSize() const { return FCellSize; }
  int BoardSize() const { return FBoardSize; }

  // Sets the cell to PixelSize div 8 and brings the scaled board, the back
  // buffer and the sprites up to date. Below 8 pixels nothing happens.
  void SetBoardSize(int PixelSize);
  // Switches to named board art; raises EBoardResourceError and keeps the
  // current art when the image cannot be had.
  void SetBoardArt(const std::string& ResourceName);
  // Switches to generated two-colour art.
  void SetCustomBoardArt(TAlphaColor Light, TAlphaColor Dark);
  // Switches to another piece sheet; raises EBoardResourceError and keeps
  // the current sheet when the image cannot be had.
  void SetPieceArt(const std::string& ResourceName);
  // The pen board resampled from its own pixels at the board's size, the
  // picture that takes long to make.
  struct TPenBoardOrder {
    std::shared_ptr<const TPreparedBoardArt> Art;
    int Size = 0;
  };
  // From now on the renderer shows the pen board's plain picture, from its
  // base, until the resampled one made elsewhere is handed in.
  void DeferPenBoard() { FDeferPenBoard = true; }
  // The resampled pen board the renderer waits for; Art null when none.
  TPenBoardOrder PenBoardWanted() const;
  // Takes the picture made for Order, unless the renderer no longer waits
  // for it (other art or another size); True when taken. DrawBoard shows it.
  bool TakePenBoard(const TPenBoardOrder& Order, TRGBArray Picture);
  // Rebuilds the next sprite at the refined quality; answers its index, or -1
  // when all twelve are refined.
  int RefineNextPiece();
  // Redraws cell (L, C) of the back buffer with that piece (0 = none).
  void DrawSquare(int Piece, int L, int C);
  // Redraws all 64 cells; a flipped board has a1 at the top right.
  void DrawBoard(const TBoard& Board, bool Inverted);
  // Copies the back buffer into Target, resizing it to the board.
  void Present(QImage& Target) const;
  // Renders one piece with its shadow, premultiplied, on a transparent ground.
  void BuildDragBitmap(QImage& Target, int Piece, float Scale) const;

 private:
  void LoadBoardArt(const std::string& ResourceName);
  void LoadPieceArt(const std::string& ResourceName);
  void BuildSpriteAt(int Index, int Cell, int Quality, TPieceSprite& Sprite) const;
  void BuildSprite(int Index, int Quality);
  void DrawCell(int Sprite, int L, int C);
  void CopyBackBuffer(QImage& Target) const;

  std::shared_ptr<const IBoardImageSource> FImages;
  std::shared_ptr<const TPreparedBoardArt> FArt = std::make_shared<const TPreparedBoardArt>();
  TRGBArray FScaled;
  TRGBArray FCanvas;
  int FBoardSize = 0;
  int FCellSize = 0;
  bool FBoardDirty = false;
  bool FSpritesDirty = false;
  bool FDeferPenBoard = false;
  // The pen board's plain picture shows.
  bool FPenBoardWanted = false;
  std::shared_ptr<const TPieceSources> FSources = std::make_shared<const TPieceSources>();
  std::array<TPieceSprite, 12> FSprites;
  int FRefineIndex = 0;
  std::string FBoardResource;
  std::string FPieceResource;
  // The named art is chosen but not decoded yet.
  bool FBoardArtPending = true;
  bool FPieceArtPending = true;
};

// Ties-to-even rounding, used by every filter and layout formula.
inline double RoundEven(double value) { return std::nearbyint(value); }

// A new image decoded from the named image; raises EBoardResourceError when
// it is missing or decodes to nothing.
QImage LoadResourceBitmap(const std::string& Name, const IBoardImageSource& Images = *ResourceImageSource());
// The image's pixels as straight RGB plus alpha, row by row.
void ReadBitmapPixels(const QImage& Bitmap, TRGBArray& Color, TByteArray& Alpha);
// "MINIWOOD", "MINIBLUE" or "MINIMARBLE" for style 0, 1, 2, + "INV" when flipped.
std::string MiniBackgroundName(int Style, bool Inverted);
// A 512 x 512 window background: the colour darkened to 45 % with noise.
QImage MakeBackgroundBitmap(TAlphaColor Color);
// The start position on named or custom art, 8 x (Size div 8) pixels square,
// with refined pieces.
QImage RenderBoardThumbnail(int Size, const std::string& BoardArt, const std::string& PieceArt, bool Inverted,
                            std::shared_ptr<const IBoardImageSource> Images = ResourceImageSource());
QImage RenderCustomThumbnail(int Size, TAlphaColor Light, TAlphaColor Dark, const std::string& PieceArt, bool Inverted,
                             std::shared_ptr<const IBoardImageSource> Images = ResourceImageSource());

// Hash noise -8..7, the same for the same pixel every time.
int CellNoise(int X, int Y);
// The colour with Amount / 8 of the pixel's noise added to each channel.
TRGB NoisyColor(TRGB Color, int X, int Y, int Amount);
// Red, green and blue of the colour; alpha dropped.
TRGB ColorToRGB(TAlphaColor Color);
// The brightness change the lighting pass adds to base pixel (X, Y).
int LightingDelta(int X, int Y, int Amount, int Offset);

// One output index of the 16.16 fixed-point bilinear filter from the base:
// the two base indices it blends and the weight of the second.
struct TBilinearTap {
  int S = 0;
  int S1 = 0;
  uint32_t F = 0;
};
std::vector<TBilinearTap> BilinearTaps(int OutputSize);
// Base (736 x 736) to OutputSize x OutputSize.
TRGBArray ResampleBilinear(const TRGBArray& Base, int OutputSize);
double Lanczos3(double X);
std::vector<TBoardFilterWeights> LanczosWeights(int SourceSize, int OutputSize);
// Width x Height to OutputSize x OutputSize, horizontal pass first.
TRGBArray ResampleLanczos(const TRGBArray& Source, int Width, int Height, int OutputSize);

// 0..5 for White's pawn..king, 6..11 for Black's, -1 for no piece.
int PieceSpriteIndex(int Piece);
// Cuts a sheet of two rows of six pieces (White on top; king, queen, rook,
// bishop, knight, pawn from the left) along its dark grid lines, its
// transparent gaps, or evenly. A sheet below 12 x 4 pixels gives empty sources.
TPieceSheetCut CutPieceSheet(const QImage& Sheet);
std::vector<TContributions> SpriteFilterWeights(int SourceSize, int Cell, int Quality);
// The source at Cell x Cell with Quality sub-samples per pixel and axis.
TPieceSprite ResampleSprite(const TPieceSource& Source, int Cell, int Quality);
// Box blur of Count values spaced Stride apart, radius R; outside counts as 0.
void BoxBlurLine(const uint8_t* In, uint8_t* Out, int Count, int Stride, int R);
// The drop-shadow plane of a sprite's alpha.
TByteArray SpriteShadow(const TByteArray& Alpha, int Cell);

// Adds a one-pixel light-grey halo behind the edge of a premultiplied icon.
void AddLightOutline(QImage& Bitmap);

// Captured-piece icons of one piece set and size, drawn by a renderer of
// their own and rebuilt in place when another set or size is asked for.
class TCapturedPieceIcons {
 public:
  explicit TCapturedPieceIcons(std::shared_ptr<const IBoardImageSource> images);
  // The icon of Piece (-6..6, not 0) for piece set 0..7 at Size x Size
  // (Size >= 4); null otherwise. The image belongs to the cache.
  const QImage* Icon(int PieceSet, int Piece, int Size);
  // The pieces taken by White along the top of Rect and by Black along the
  // bottom, each strip followed by the material lead.
  void DrawCapturedPieces(QPainter& Canvas, const QRectF& Rect, int PieceSet,
                          const std::vector<int8_t>& CapturedByWhite, const std::vector<int8_t>& CapturedByBlack);

 private:
  void DrawCapturedStrip(QPainter& Canvas, const std::vector<int8_t>& Kinds, int Sign, double X, double Y,
                         double IconSize, int Lead, int PieceSet);

  std::shared_ptr<const IBoardImageSource> FImages;
  std::unique_ptr<TBoardRenderer> FRenderer;
  std::array<QImage, 13> FSlots;
  int FPieceSet = -1;
  int FSize = 0;
};

// Where the strips of captured pieces go inside a rectangle.
struct TCapturedLayout {
  bool Visible = false;
  double Icon = 0;
  double FontSize = 0;
  int Lead = 0;  // White's material lead in pawns
};
TCapturedLayout LayoutCapturedPieces(const QRectF& Rect, const std::vector<int8_t>& CapturedByWhite,
                                     const std::vector<int8_t>& CapturedByBlack);

// The program's shared icon cache over the compiled-in images.
const QImage* CapturedPieceBitmap(int PieceSet, int Piece, int Size);
void DrawCapturedPieces(QPainter& Canvas, const QRectF& Rect, int PieceSet, const std::vector<int8_t>& CapturedByWhite,
                        const std::vector<int8_t>& CapturedByBlack);
