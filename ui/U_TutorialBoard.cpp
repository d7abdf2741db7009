/*
 * Lays out, renders and paints the board widget and drives its four timers. SetPosition feeds the
 * slide queue, and FollowSlides turns the queue's state into a board picture and a piece in
 * flight. A new size passes from Relayout through a timer to Rebuild, which renders pieces and
 * board and then starts the refinement ticks. paintEvent composes the cached images with frame,
 * overlay and picker, so a setter that changes only these stores its value and calls update.
 */
#include "U_TutorialBoard.h"

#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <string>

#include "U_FormTheme.h"
#include "U_PenBoardOrder.h"
#include "U_Platform.h"
#include "U_QtMainThreadQueue.h"
#include "U_TutorialStyle.h"

namespace {

constexpr int RebuildDelayMs = 120;
constexpr int RefineIntervalMs = 30;
constexpr int SlideIntervalMs = 15;
constexpr int PulseIntervalMs = 15;

constexpr std::array<const char*, BoardStyleCount> BoardArtNames = {"NEWCHESSBOARD", "BLUECHESSBOARD",
                                                                    "MARBLECHESSBOARD", "", PenBoardArt};

QTimer* MakeTimer(QObject* owner, int intervalMs, bool singleShot) {
  auto* timer = new QTimer(owner);
  timer->setInterval(intervalMs);
  timer->setSingleShot(singleShot);
  return timer;
}

}  // namespace

TTutorialBoard::TTutorialBoard(QWidget* parent, std::shared_ptr<const IBoardImageSource> images)
    : QWidget(parent),
      FRenderer(std::make_unique<TBoardRenderer>(std::move(images))),
      FPenBoardWorker(
          std::make_shared<TQtMainThreadQueue>(), [] {}, TJobWorker::TPriority::Background),
      FRebuildTimer(MakeTimer(this, 0, true)),
      FRefineTimer(MakeTimer(this, RefineIntervalMs, false)),
      FSlideTimer(MakeTimer(this, SlideIntervalMs, false)),
      FPulseTimer(MakeTimer(this, PulseIntervalMs, false)),
      FClock(NowMs) {
  // The renderer then leaves the resampled pen picture to the order that Rebuild places.
  FRenderer->DeferPenBoard();
  connect(FRebuildTimer, &QTimer::timeout, this, [this] { Rebuild(); });
  connect(FRefineTimer, &QTimer::timeout, this, [this] { RefineTick(); });
  connect(FSlideTimer, &QTimer::timeout, this, [this] { SlideTick(); });
  connect(FPulseTimer, &QTimer::timeout, this, [this] { PulseTick(); });
  FSlides.ShowAtOnce(TBoard{});
}

// The timers are children of the widget and are deleted by the base destructor, after the members
// their ticks use are gone; hence they are stopped here.
TTutorialBoard::~TTutorialBoard() {
  FRebuildTimer->stop();
  FRefineTimer->stop();
  FSlideTimer->stop();
  FPulseTimer->stop();
}

void TTutorialBoard::SetClock(TClock clock) { FClock = std::move(clock); }

void TTutorialBoard::SetArt(int style, int pieceSet, TAlphaColor light, TAlphaColor dark) {
  try {
    // Style 3 is caught here, so its empty entry in BoardArtNames is not looked up.
    if (style == CustomColoursBoardStyle)
      FRenderer->SetCustomBoardArt(light, dark);
    else if (style >= 0 && style < int(BoardArtNames.size()))
      FRenderer->SetBoardArt(BoardArtNames[style]);
  } catch (const EBoardResourceError&) {
    // The renderer keeps the art it had; the board stays usable.
  }
  // A try block of its own lets the piece set change even when the board art failed to load.
  try {
    if (pieceSet >= 0 && pieceSet < int(PieceSheetNames.size())) FRenderer->SetPieceArt(PieceSheetNames[pieceSet]);
  } catch (const EBoardResourceError&) {}
  Rebuild();
}

void TTutorialBoard::SetPosition(const TBoard& board, const TMove& lastMove, bool animate) {
  CancelInput();
  // Before the first layout the cells have no size, so there is no path to slide along.
  if (!animate || FPixels == 0) {
    FSlides.ShowAtOnce(board);
    FSlideTimer->stop();
    HideDragImage();
  } else {
    FSlides.Append(board, lastMove, FClock());
  }
  FollowSlides();
}

void TTutorialBoard::SetOverlays(const std::vector<TOverlayItem>& items) {
  FItems = items;
  if (!AnyOverlayPulses(FItems)) {
    FPulseTimer->stop();
    FPulsePhase = 1.0f;
  } else if (!FPulseTimer->isActive()) {
    // Only an idle pulse gets a new start time; replacing the items during a running one does not
    // make it jump.
    FPulseStart = FClock();
    FPulseTimer->start();
  }
  update();
}

void TTutorialBoard::SetTray(const std::vector<int8_t>& pieces) {
  FTray = CountTray(pieces);
  // The tray takes its band from the board's height, so a tray appearing or going can change the
  // board's size.
  Relayout();
}

QRectF TTutorialBoard::SquareRect(int square) const { return BoardSquareRect(square, FCell, FInverted); }

QRectF TTutorialBoard::CellInControl(int square) const { return SquareRect(square).translated(FBoardRect.topLeft()); }

void TTutorialBoard::SetInverted(bool value) {
  if (value == FInverted) return;
  CancelInput();
  FInverted = value;
  DrawPosition(FDrawn);
  update();
}

void TTutorialBoard::SetShowCoordinates(bool value) {
  FCoordinates = value;
  update();
}

void TTutorialBoard::SetShowLegalMoves(bool value) {
  FLegalMoves = value;
  update();
}

void TTutorialBoard::SetInput(TBoardInput value) {
  if (value == FInput) return;
  CancelInput();
  FInput = value;
}

void TTutorialBoard::SetPulsePhase(float value) {
  FPulsePhase = value;
  update();
}

double TTutorialBoard::Scale() const {
  const double scale = devicePixelRatioF();
  return scale > 0 ? scale : 1.0;
}

void TTutorialBoard::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Relayout();
}

void TTutorialBoard::Relayout() {
  const TBoardLayout layout = LayoutBoard(width(), height(), Scale(), int(FTray.size()));
  // A control too small for a board keeps its last layout, and OnResized is not raised.
  if (layout.Pixels == 0) return;
  FBoardRect = layout.Board;
  FCell = layout.Cell;
  FTrayRects = layout.TraySlots;
  if (layout.Pixels != FPixels) {
    // A board never built is built in the next turn, so that the window
    // showing it answers between its own layout and the board's art; a
    // built board is rebuilt once resizing pauses.
    FPixels = layout.Pixels;
    // Starting a running timer begins its interval afresh, so a steady resize keeps pushing the
    // rebuild back.
    FRebuildTimer->start(FRenderer->BoardSize() == 0 ? 0 : RebuildDelayMs);
  }
  update();
  if (OnResized) OnResized();
}

void TTutorialBoard::Rebuild() {
  if (FPixels < MinBoardPixels) return;
  FRefineTimer->stop();
  FRenderer->SetBoardSize(FPixels);
  RebuildPieces();
  DrawPosition(FDrawn);
  update();
  FRefineTimer->start();
  // Does nothing unless the renderer wants a pen picture. The redraw runs only if the renderer
  // took the result, which it refuses once art or size has changed.
  OrderPenBoard(FPenBoardWorker, *FRenderer, [this] { DrawPosition(FDrawn); });
}

void TTutorialBoard::RefineTick() {
  // One piece is refined per tick, which leaves the event loop free in between; a negative result
  // means none is left.
  if (FRenderer->RefineNextPiece() < 0) {
    FRefineTimer->stop();
    return;
  }
  RebuildPieces();
  DrawPosition(FDrawn);
  update();
}

void TTutorialBoard::RebuildPieces() {
  // Piece codes serve as indices shifted by King: -King lands in slot 0, King in slot 12, and the
  // slot of Empty stays unused.
  for (int piece = -King; piece <= King; ++piece)
    if (piece != Empty) FRenderer->BuildDragBitmap(FPieces[piece + King], piece, 1.0f);
}

void TTutorialBoard::DrawPosition(const TBoard& board) {
  // Recorded even while no art is built, so that the first Rebuild can draw the position set
  // before it.
  FDrawn = board;
  if (FRenderer->BoardSize() <= 0) return;
  FRenderer->DrawBoard(board, FInverted);
  FRenderer->Present(FPicture);
  update();
}

// Brings the picture and the piece in flight in line with the slide queue.
void TTutorialBoard::FollowSlides() {
  // The slide timer comes here every 15 ms; comparing versions renders the board only when the
  // queue's picture has changed.
  if (FSlides.PictureVersion() != FDrawnVersion) {
    FDrawnVersion = FSlides.PictureVersion();
    DrawPosition(FSlides.Picture());
  }
  if (!FSlides.Sliding()) {
    FSlideTimer->stop();
    // A piece held by the mouse uses the same image and must stay visible.
    if (!FDragging) HideDragImage();
    return;
  }
  const TSlide& slide = FSlides.Current();
  // Both ends are computed anew on each call, so a resize or a flip during a slide carries the
  // piece along. With Travel at 0.5 it is centred midway between the two cells.
  const QPointF from = CellInControl(slide.FromSquare).center(), to = CellInControl(slide.ToSquare).center();
  StartDragImage(slide.Piece, from + FSlides.Travel() * (to - from));
  if (!FSlideTimer->isActive()) FSlideTimer->start();
}

void TTutorialBoard::SlideTick() {
  FSlides.Tick(FClock(), AnimationMs);
  FollowSlides();
}

void TTutorialBoard::PulseTick() { SetPulsePhase(PulsePhaseAt(FClock() - FPulseStart)); }

void TTutorialBoard::paintEvent(QPaintEvent*) {
  if (FPixels < MinBoardPixels) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  PaintFrame(p);
  // Drawing into FBoardRect scales the picture, so after a resize the old one fills the new board
  // until Rebuild has run.
  if (!FPicture.isNull()) p.drawImage(FBoardRect, FPicture);
  PaintOverlay(p);
  if (FDragVisible) {
    const QRectF cell(FDragCentre.x() - FCell / 2, FDragCentre.y() - FCell / 2, FCell, FCell);
    DrawPiece(p, FDragImagePiece, cell);
  }
  if (FPickerVisible) PaintPicker(p);
}

void TTutorialBoard::DrawPiece(QPainter& p, int8_t piece, const QRectF& rect) const {
  if (piece == Empty || piece < -King || piece > King) return;
  const QImage& image = FPieces[piece + King];
  if (!image.isNull()) p.drawImage(rect, image);
}

void TTutorialBoard::PaintFrame(QPainter& p) const {
  const QRectF r = FBoardRect;
  p.setOpacity(0.8);
  p.setPen(QPen(Colour(0xFFFFFFFF), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(r.adjusted(-2, -2, 2, 2));
  p.setOpacity(1.0);
  if (FCoordinates) {
    // A fifth of the cell, held within 9 to 15 pixels: a cell of 60 gives 12, one of 30 gives 9,
    // one of 100 gives 15.
    p.setFont(PixelFont(std::min(std::max(0.2 * FCell, 9.0), 15.0), false, font()));
    for (int i = 0; i < 8; ++i) {
      // The labels use the 24 units that half of BoardMargin leaves on each side. The file labels
      // end 24 below the board, just where the tray row begins.
      const QRectF rank(r.left() - 24, r.top() + i * FCell, 22, FCell);
      const QRectF file(r.left() + i * FCell, r.bottom() + 2, FCell, 22);
      const QString rankText = QString::fromStdString(RankLabel(i, FInverted));
      const QString fileText = QString::fromStdString(FileLabel(i, FInverted));
      for (const auto& [colour, shift] : {std::pair{0xA0000000u, QPointF(1, 1)}, {0xFFFFFFFFu, QPointF(0, 0)}}) {
        p.setPen(Colour(colour));
        p.drawText(rank.translated(shift), Qt::AlignCenter, rankText);
        p.drawText(file.translated(shift), Qt::AlignCenter, fileText);
      }
    }
  }
  PaintTray(p);
}

void TTutorialBoard::PaintTray(QPainter& p) const {
  // Both lengths are checked because SetTray can change FTray while Relayout, finding the control
  // too small, keeps the old slots.
  for (size_t i = 0; i < FTray.size() && i < FTrayRects.size(); ++i) {
    const QRectF slot = FTrayRects[i].adjusted(1, 1, -1, -1);
    p.setOpacity(0.92);
    p.setPen(Qt::NoPen);
    p.setBrush(Colour(BoardPalette.Cream));
    p.drawRoundedRect(slot, 4, 4);
    p.setOpacity(1.0);
    DrawPiece(p, FTray[i].Piece, slot);
    if (FTray[i].Count < 2) continue;
    p.setFont(PixelFont(std::min(std::max(0.24 * slot.width(), 9.0), 14.0), true, font()));
    p.setPen(Colour(0xFF202020));
    const QRectF countRect(QPointF(slot.left(), slot.bottom() - 0.36 * slot.height()),
                           QPointF(slot.right() - 3, slot.bottom()));
    p.drawText(countRect, Qt::AlignRight | Qt::AlignVCenter, QString::number(FTray[i].Count));
  }
}

void TTutorialBoard::PaintOverlay(QPainter& p) const {
  TOverlayScene scene;
  scene.Items = FItems;
  scene.Selected = FSelected;
  // Switching legal moves off hides the marks only; FTargets and FCaptures keep their values.
  scene.Targets = FLegalMoves ? FTargets : 0;
  scene.Captures = FLegalMoves ? FCaptures : 0;
  scene.Cell = float(FCell);
  scene.Pulse = FPulsePhase;
  const TSquareRectFunc squareRect = [this](int square) { return SquareRect(square); };
  p.save();
  p.translate(FBoardRect.topLeft());
  // These marks cover pieces already in the board picture, so the pieces on the marked squares are
  // drawn again on top before the upper marks follow. Bit s of the mask stands for square s.
  PaintOverlays(p, scene, squareRect, olUnder);
  const uint64_t under = UnderlaySquares(scene);
  for (int s = 0; s < 64; ++s)
    if ((under >> s) & 1) DrawPiece(p, FDrawn[s], SquareRect(s));
  PaintOverlays(p, scene, squareRect, olOver);
  p.restore();
}

void TTutorialBoard::PaintPicker(QPainter& p) const {
  const QRectF r = PickerRect();
  p.setOpacity(0.97);
  p.setPen(Qt::NoPen);
  p.setBrush(Colour(BoardPalette.Cream));
  p.drawRoundedRect(r, 6, 6);
  p.setOpacity(1.0);
  p.setPen(QPen(Colour(0xC0101010), 1.5));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(r, 6, 6);
  // Positive codes are White's, so the pawn's sign turns each promotion kind into a piece of its
  // own colour.
  const int sign = FSlides.Shown()[FPickerFrom] > 0 ? 1 : -1;
  const auto squares = PickerSquares(FPickerTo, FSlides.Shown()[FPickerFrom]);
  for (size_t i = 0; i < squares.size(); ++i) DrawPiece(p, int8_t(PromotionKinds[i] * sign), CellInControl(squares[i]));
}
