// The chessboard control of the tutorial and review windows: shows a
// position painted by its own board renderer, framed with a border and
// coordinates, slides the moved piece when the position changes, draws the
// annotations through the overlay painter, offers a tray of pieces for
// setup exercises and turns the mouse into moves, square clicks or piece
// placements. It knows no chess rules: the owner says which squares a
// selected piece may reach, receives every attempt and decides what to show.
//
// The layers are painted in this order by the one widget: frame (border,
// coordinates, tray), the cached board picture, the overlay, the piece under
// the mouse or in flight, the promotion picker. Changes of selection,
// overlay or pulse never render the board picture again. The pen board
// shows a plain picture at once and its resampled one when a worker has made
// it.
#pragma once

#include <QImage>
#include <QRectF>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "U_BoardRender.h"
#include "U_JobWorker.h"
#include "U_TutorialBoard_Geometry.h"
#include "U_TutorialBoard_Slides.h"
#include "U_TutorialOverlay.h"
#include "U_TutorialTypes.h"

class QTimer;

// What the mouse does on the board.
enum TBoardInput {
  biNone,     // presses only raise OnSquareTouched
  biMoves,    // select and move pieces
  biSquares,  // report clicked squares
  biSetup,    // place pieces from the tray
};

class TTutorialBoard : public QWidget {
  Q_OBJECT

 public:
  using TClock = std::function<int64_t()>;

  explicit TTutorialBoard(QWidget* parent = nullptr,
                          std::shared_ptr<const IBoardImageSource> images = ResourceImageSource());
  ~TTutorialBoard() override;

  // Board style 0 wood, 1 blue, 2 marble, 3 the two custom colours, 4
  // ballpoint pen, and piece set 0..7; a value outside keeps that part of
  // the art, and so does art that cannot be loaded. Rebuilds at once.
  void SetArt(int style, int pieceSet, TAlphaColor light, TAlphaColor dark);
  // Shows a position, sliding the piece that explains the change when
  // Animate is set and the board has been laid out. Only the squares of
  // LastMove are read.
  void SetPosition(const TBoard& board, const TMove& lastMove, bool animate);
  void SetOverlays(const std::vector<TOverlayItem>& items);
  // The pieces offered in setup mode, counted per kind; empty removes the tray.
  void SetTray(const std::vector<int8_t>& pieces);
  // Abandons any selection, drag or open promotion picker.
  void CancelInput();

  // The cell of a square relative to the board picture's top-left corner.
  QRectF SquareRect(int square) const;
  // The board picture in the control's coordinates.
  QRectF BoardRect() const { return FBoardRect; }

  bool Inverted() const { return FInverted; }
  void SetInverted(bool value);
  bool ShowCoordinates() const { return FCoordinates; }
  void SetShowCoordinates(bool value);
  bool ShowLegalMoves() const { return FLegalMoves; }
  void SetShowLegalMoves(bool value);
  TBoardInput Input() const { return FInput; }
  void SetInput(TBoardInput value);
  bool Sliding() const { return FSlides.Sliding(); }
  float PulsePhase() const { return FPulsePhase; }
  void SetPulsePhase(float value);

  // Duration of one slide in milliseconds.
  int AnimationMs = 260;

  // Raised only when assigned.
  std::function<void(const TCoordMove&)> OnMoveAttempted;
  std::function<void(int square)> OnSquareClicked;              // biSquares
  std::function<void(int square)> OnSquareTouched;              // every accepted left press; -1 off the board
  std::function<void(int8_t piece, int square)> OnPiecePlaced;  // biSetup
  std::function<uint64_t(int square)> OnQueryTargets;           // legal targets of a selected piece
  std::function<void()> OnResized;                              // after a resize or a tray change has moved BoardRect

  // The millisecond clock of slides and pulse (the platform's by default).
  void SetClock(TClock clock);

  // What the board stands for and shows now.
  const TBoard& Shown() const { return FSlides.Shown(); }
  const TBoard& Drawn() const { return FDrawn; }
  int Selected() const { return FSelected; }
  uint64_t Targets() const { return FTargets; }
  uint64_t Captures() const { return FCaptures; }
  bool PickerVisible() const { return FPickerVisible; }
  QRectF PickerRect() const;
  // The piece under the mouse or in flight, centred on DragCentre.
  bool DragVisible() const { return FDragVisible; }
  QPointF DragCentre() const { return FDragCentre; }
  const std::vector<QRectF>& TrayRects() const { return FTrayRects; }
  // The board side in device pixels; 0 until the first layout.
  int Pixels() const { return FPixels; }
  // Whether the board's art has been built at some size: from the turn
  // after the first layout on.
  bool ArtBuilt() const { return FRenderer->BoardSize() > 0; }
  // The renderer that paints the board picture.
  const TBoardRenderer& Renderer() const { return *FRenderer; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // Display (U_TutorialBoard.cpp).
  double Scale() const;
  void Relayout();
  void Rebuild();
  void RefineTick();
  void RebuildPieces();
  void DrawPosition(const TBoard& board);
  void FollowSlides();
  void SlideTick();
  void PulseTick();
  void PaintFrame(QPainter& p) const;
  void PaintTray(QPainter& p) const;
  void PaintOverlay(QPainter& p) const;
  void PaintPicker(QPainter& p) const;
  void DrawPiece(QPainter& p, int8_t piece, const QRectF& rect) const;
  QRectF CellInControl(int square) const;

  // Input (U_TutorialBoard_Input.cpp).
  void PressOnSquare(int square, QPointF point);
  void PressOnPicker(QPointF point);
  void Select(int square);
  void Deselect();
  void TryMove(int from, int to);
  void OpenPicker(int from, int to);
  void HidePicker();
  void StartDragImage(int8_t piece, QPointF centre);
  void HideDragImage();
  int SquareAtControlPoint(QPointF point) const;

  std::unique_ptr<TBoardRenderer> FRenderer;
  // Resamples the pen board at the board's size, below the usual priority;
  // gone before the renderer, so that nothing is handed to it after.
  TJobWorker FPenBoardWorker;
  QTimer* FRebuildTimer;
  QTimer* FRefineTimer;
  QTimer* FSlideTimer;
  QTimer* FPulseTimer;
  TClock FClock;
  int64_t FPulseStart = 0;
  float FPulsePhase = 1.0f;
  std::array<QImage, 13> FPieces;  // piece code + 6
  QImage FPicture;                 // the rendered board, device pixels
  TSlideQueue FSlides;
  TBoard FDrawn{};
  uint64_t FDrawnVersion = 0;
  int FPixels = 0;
  double FCell = 0;
  QRectF FBoardRect;
  bool FInverted = false;
  bool FCoordinates = true;
  bool FLegalMoves = true;
  std::vector<TOverlayItem> FItems;

  TBoardInput FInput = biNone;
  int FSelected = NoSquare;
  uint64_t FTargets = 0;
  uint64_t FCaptures = 0;
  int FPressSquare = NoSquare;
  QPointF FPressPoint;
  bool FPressWasSelected = false;
  bool FDragging = false;
  bool FFromTray = false;
  int8_t FDragPiece = 0;
  bool FDragVisible = false;
  int8_t FDragImagePiece = 0;
  QPointF FDragCentre;
  bool FPickerVisible = false;
  int FPickerFrom = NoSquare;
  int FPickerTo = NoSquare;

  std::vector<TTraySlot> FTray;
  std::vector<QRectF> FTrayRects;
};
