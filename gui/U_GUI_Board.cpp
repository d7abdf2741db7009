/*
 * Paints the board's frame and turns mouse input and timer ticks into moving pieces. GUIBoard is
 * the view's own copy of the position: a pressed piece leaves it for FMovingPiece and returns on
 * release, before the game controller judges the move. Squares are drawn into FRenderer and reach
 * the screen through PresentBoard. FLiftTimer drives the lift, the drop and the intro,
 * FAnimationTimer the computer's glide; both move the FCurseur image, so one must stop before the
 * other starts. During intro and drop, FIntroPending holds the squares whose pieces have yet to
 * land.
 */
#include <QCursor>
#include <QLabel>
#include <QPainter>
#include <QTimer>

#include <algorithm>

#include "U_Engine.h"
#include "U_GUI.h"
#include "U_GUI_Widgets.h"
#include "U_GameController.h"
#include "U_ProgramFiles.h"

namespace {

constexpr double LiftedScale = 1.2, IntroScale = 2.0;
constexpr int LiftMs = 120, GlideMs = 260, IntroMs = 60;

// The one is widened to 64 bits before the shift, since shifting a plain int by 32 or more is
// undefined.
TSquareSet Bit(int square) { return TSquareSet{1} << square; }

}  // namespace

void TGUIForm::BindBoardView() {
  FBoardLayout->OnPaint = [this](QPainter& p) { PaintBoardFrame(p); };
  FBoardImage->OnMouseDown = [this](Qt::MouseButton b, QPointF at) { Guarded([&] { BoardMouseDown(b, at); }); };
  FBoardImage->OnMouseMove = [this](QPointF at) { Guarded([&] { BoardMouseMove(at); }); };
  FBoardImage->OnMouseUp = [this](Qt::MouseButton b, QPointF at) { Guarded([&] { BoardMouseUp(b, at); }); };
}

void TGUIForm::PaintBoardFrame(QPainter& p) {
  TraceLog("BoardFramePaint pixels=" + std::to_string(FBoardPixels) +
           " img=" + std::to_string(FBoardImage->Bitmap.width()));
  if (FBoardPixels < 64) return;
  const QRectF r = FBoardImage->geometry();
  // A crisp white line of one unit on the pixels 2 units outside the board:
  // an antialiased line between two pixel rows would show as a grey one of two.
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(Qt::white, 1.0));
  p.setBrush(Qt::NoBrush);
  const QRect image = FBoardImage->geometry();
  // A one-pixel pen draws a rectangle one pixel wider and taller than its size, hence 1 and not 2
  // at the right and bottom. An image 400 wide at 10 covers 10 to 409 and gets its lines at 8 and
  // 411.
  p.drawRect(image.adjusted(-2, -2, 1, 1));
  p.setRenderHint(QPainter::Antialiasing);
  const double cell = r.width() / 8;
  QFont font = p.font();
  font.setPixelSize(static_cast<int>(CoordinateFontSize(height())));
  p.setFont(font);
  for (int i = 1; i <= 8; ++i) {
    const QRectF rank(r.left() - 24, r.top() + (i - 1) * cell, 22, cell);
    p.drawText(rank, Qt::AlignCenter, QString::fromStdString(CoordinateRank(i, GUIBoardFlipped)));
    const QRectF file(r.left() + (i - 1) * cell, r.bottom() + 2, cell, 22);
    p.drawText(file, Qt::AlignCenter, QString::fromStdString(CoordinateFile(i, GUIBoardFlipped)));
  }
}

double TGUIForm::CellSize() const { return FBoardImage->width() / 8.0; }

TPointF TGUIForm::CentreOf(int square) const { return CellCentre(SquareToCell(square, GUIBoardFlipped), CellSize()); }

// Draws from GUIBoard into the renderer; nothing shows until PresentBoard, so several squares can
// change together.
void TGUIForm::DrawSquareAt(int square) {
  const TCell cell = SquareToCell(square, GUIBoardFlipped);
  FRenderer.DrawSquare(GUIBoard[square], cell.Row, cell.Col);
}

// Leaves GUIBoard alone, so a later DrawSquareAt brings the piece back.
void TGUIForm::PaintCellEmpty(int square) {
  const TCell cell = SquareToCell(square, GUIBoardFlipped);
  FRenderer.DrawSquare(0, cell.Row, cell.Col);
}

void TGUIForm::PresentBoard() {
  FRenderer.Present(FBoardImage->Bitmap);
  FBoardImage->update();
}

// A glide image is a square of the cell times the lift scale, centred on a
// point of the board image.
void TGUIForm::PlaceImage(QWidget* image, TPointF at) {
  // The point is relative to the board image, so the image's origin is added. With cells of 50, a
  // lift of 1.2 and an origin of 24, a centre of 75 gives a side of 60 and a left edge of 24 + 75
  // - 30 = 69.
  const double side = CellSize() * FLift;
  const QPoint origin = FBoardImage->pos();
  image->setGeometry(static_cast<int>(std::lround(origin.x() + at.X - side / 2)),
                     static_cast<int>(std::lround(origin.y() + at.Y - side / 2)), static_cast<int>(std::lround(side)),
                     static_cast<int>(std::lround(side)));
}

void TGUIForm::StartDrag(int piece, TPointF at) {
  // A lift or drop still running would go on moving the same image at its next tick.
  FLiftTimer->stop();
  FLift = 1.0;
  FRenderer.BuildDragBitmap(FCurseur->Bitmap, piece, 1.0f);
  FLiftAt = at;
  PlaceImage(FCurseur, at);
  FCurseur->show();
  FCurseur->raise();
  FCurseur->update();
}

void TGUIForm::StartLift(double to, int ms, bool drop) {
  // Starting from the present scale lets a piece released halfway through its lift shrink from
  // there without a jump.
  FLiftFrom = FLift;
  FLiftTo = to;
  FLiftStart = FTick();
  FLiftMs = ms;
  FLiftDrop = drop;
  FLiftTimer->start();
}

void TGUIForm::BoardMouseDown(Qt::MouseButton button, QPointF at) {
  // This also ends a drop under way, because a dropping piece keeps its square in FIntroPending.
  StopIntro();
  if (button == Qt::RightButton) {
    ShowPopup(FBoardImage->mapToGlobal(at.toPoint()));
    return;
  }
  if (button != Qt::LeftButton) return;
  if (FGame->Busy() || FEngine.Searching || FEngine.GameOver || FGame->Animating()) return;
  FGame->StartHumanPerMoveTurn();
  if (FGame->CheckTimeForfeit() || !FGame->LocalClockEnabled) return;
  const TCell cell = CellAt(at.x(), at.y(), CellSize());
  // A piece is still held here when its release did not arrive; it goes back to its square first,
  // or the new press would overwrite it.
  if (FMovingPiece != 0) {
    GUIBoard[FOrigin] = static_cast<int8_t>(FMovingPiece);
    DrawSquareAt(FOrigin);
    FMovingPiece = 0;
  }
  FOrigin = SquareAt(cell.Row, cell.Col, GUIBoardFlipped);
  FMovingPiece = GUIBoard[FOrigin];
  if (FMovingPiece == 0) return;
  // The held piece leaves the view's board so that redrawing its square shows it empty;
  // FMovingPiece remembers it until it is put back.
  GUIBoard[FOrigin] = 0;
  DrawSquareAt(FOrigin);
  PresentBoard();
  StartDrag(FMovingPiece, {at.x(), at.y()});
  FRenderer.BuildDragBitmap(FCurseur->Bitmap, FMovingPiece, static_cast<float>(LiftedScale));
  StartLift(LiftedScale, LiftMs, false);
  setCursor(Qt::PointingHandCursor);
}

void TGUIForm::BoardMouseMove(QPointF at) {
  if (FMovingPiece == 0 || !FCurseur->isVisible() || FGame->Animating()) return;
  FLiftAt = {at.x(), at.y()};
  PlaceImage(FCurseur, FLiftAt);
}

void TGUIForm::BoardMouseUp(Qt::MouseButton button, QPointF at) {
  if (button != Qt::LeftButton || FMovingPiece == 0 || FGame->Animating()) return;
  unsetCursor();
  const bool outside = at.x() < 0 || at.y() < 0 || at.x() >= FBoardImage->width() || at.y() >= FBoardImage->height();
  const TCell cell = CellAt(at.x(), at.y(), CellSize());
  // CellAt clamps to the edge cells, so a release off the board is caught separately and becomes a
  // move to the piece's own square.
  FDestination = outside ? FOrigin : SquareAt(cell.Row, cell.Col, GUIBoardFlipped);
  const int lifted = FMovingPiece;
  // The view's board is made whole before TryHumanMove, since the controller's callbacks draw from
  // it. After a refused move the piece is then already back on its origin.
  GUIBoard[FOrigin] = static_cast<int8_t>(lifted);
  FMovingPiece = 0;
  DrawSquareAt(FOrigin);
  PresentBoard();
  FCurseur->hide();
  const bool accepted = FGame->TryHumanMove(FOrigin, FDestination, 0);
  const int landing = accepted ? FDestination : FOrigin;
  // An animation started during the call now owns FCurseur, so the drop is left out.
  if (FGame->Animating() || GUIBoard[landing] == 0) return;
  // The pieces differ after a promotion, so the image is rebuilt for the one that lands.
  if (GUIBoard[landing] != lifted)
    FRenderer.BuildDragBitmap(FCurseur->Bitmap, GUIBoard[landing], static_cast<float>(LiftedScale));
  FCurseur->show();
  FCurseur->raise();
  // The drop borrows the intro's bookkeeping: the landing square is marked pending and painted
  // empty, and LiftTick draws its piece when the image arrives.
  FIntroPending |= Bit(landing);
  FIntroSquares[0] = landing;
  FIntroSquares[1] = -1;
  PaintCellEmpty(landing);
  PresentBoard();
  FDropFrom = FLiftAt;
  FDropTo = CentreOf(landing);
  StartLift(1.0, LiftMs, true);
}

void TGUIForm::LiftTick() {
  const double e = EaseOut(static_cast<int64_t>(FTick() - FLiftStart), FLiftMs);
  FLift = FLiftFrom + (FLiftTo - FLiftFrom) * e;
  const auto along = [e](TPointF from, TPointF to) {
    return TPointF{from.X + (to.X - from.X) * e, from.Y + (to.Y - from.Y) * e};
  };
  // During a lift the curve changes just the scale; the place is the last mouse point, kept in
  // FLiftAt.
  if (!FLiftDrop) {
    PlaceImage(FCurseur, FLiftAt);
  } else {
    PlaceImage(FCurseur, along(FDropFrom, FDropTo));
    if (FPartner->isVisible()) PlaceImage(FPartner, along(FPartnerFrom, FPartnerTo));
  }
  if (e < 1) return;
  FLiftTimer->stop();
  if (!FLiftDrop) return;
  if (FIntroPending != 0) {
    for (int square : FIntroSquares) {
      if (square < 0) continue;
      FIntroPending &= ~Bit(square);
      DrawSquareAt(square);
    }
    PresentBoard();
    // An ordinary drop passes here too, so this trace line does not by itself mean that the intro
    // ran.
    if (FIntroPending == 0) TraceLog("Intro end");
  }
  FCurseur->hide();
  FPartner->hide();
  if (FIntroPending != 0) IntroGlide();
}

void TGUIForm::AnimateComputerMove(int from, int to, std::function<void()> done) {
  // The intro and the glide use the same image, so the intro gives way and its remaining pieces
  // are drawn at once.
  StopIntro();
  FAnimPiece = GUIBoard[from];
  FAnimDone = std::move(done);
  FAnimFrom = CentreOf(from);
  FAnimTo = CentreOf(to);
  PaintCellEmpty(from);
  PresentBoard();
  StartDrag(FAnimPiece, FAnimFrom);
  FAnimStart = FTick();
  FAnimDuration = GlideMs;
  FAnimationTimer->start();
}

void TGUIForm::AnimationTick() {
  const double t = static_cast<double>(FTick() - FAnimStart) / FAnimDuration;
  if (t < 1) {
    // Same curve as EaseOut: after 130 of 260 ms the piece has covered 1 - 0.25 = 75% of its path.
    const double e = 1 - (1 - t) * (1 - t);
    PlaceImage(FCurseur, {FAnimFrom.X + (FAnimTo.X - FAnimFrom.X) * e, FAnimFrom.Y + (FAnimTo.Y - FAnimFrom.Y) * e});
    return;
  }
  FAnimationTimer->stop();
  FCurseur->hide();
  // The callback is taken out before it runs, because it may start another animation that stores
  // its own in FAnimDone.
  std::function<void()> done = std::move(FAnimDone);
  FAnimDone = nullptr;
  if (done) done();
}

void TGUIForm::IntroGlide() {
  int nearSquare = NextIntroSquare(FIntroPending, GUIBoard, GUIBoardFlipped, false);
  int farSquare = NextIntroSquare(FIntroPending, GUIBoard, GUIBoardFlipped, true);
  if (farSquare == nearSquare) farSquare = -1;
  // Once the near half is finished, a piece left in the far half flies alone on the first image.
  if (nearSquare < 0) {
    nearSquare = farSquare;
    farSquare = -1;
  }
  if (nearSquare < 0) return;
  // Set before PrepareGlide, which places the images at this scale; StartLift then shrinks them
  // from 2 to 1.
  FLift = IntroScale;
  PrepareGlide(nearSquare, FCurseur);
  // PrepareGlide writes its path to the partner's fields for either image, so the near piece's
  // path is copied before the far piece overwrites it.
  FDropFrom = FPartnerFrom;
  FDropTo = FPartnerTo;
  if (farSquare >= 0)
    PrepareGlide(farSquare, FPartner);
  else
    FPartner->hide();
  StartLift(1.0, IntroMs, true);
  FIntroSquares[0] = nearSquare;
  FIntroSquares[1] = farSquare;
}

// Leaves the image's path in FPartnerFrom and FPartnerTo.
void TGUIForm::PrepareGlide(int square, TImageView* image) {
  const double half = FBoardImage->width() / 2.0;
  FPartnerTo = CentreOf(square);
  FPartnerFrom = IntroStart(FPartnerTo, {half, FBoardImage->height() / 2.0}, CellSize());
  FRenderer.BuildDragBitmap(image->Bitmap, GUIBoard[square], static_cast<float>(IntroScale));
  PlaceImage(image, FPartnerFrom);
  image->show();
  image->raise();
  image->update();
}

void TGUIForm::StopIntro() {
  // A plain lift sets no pending square, so a piece held by the mouse is not disturbed.
  if (FIntroPending == 0) return;
  FIntroPending = 0;
  FLiftTimer->stop();
  FLift = 1.0;
  FCurseur->hide();
  FPartner->hide();
  DrawAll();
}

void TGUIForm::PieceCacheTick() {
  if (SplashVisible && SplashVisible()) return;
  const int index = FRenderer.RefineNextPiece();
  if (index < 0) {
    FPieceCacheTimer->stop();
    return;
  }
  // Redraws the squares showing the sprite just refined; pending ones stay empty until their piece
  // lands.
  for (int square = 0; square < 64; ++square)
    if (!(FIntroPending & Bit(square)) && PieceSpriteIndex(GUIBoard[square]) == index) DrawSquareAt(square);
  PresentBoard();
}

bool TGUIForm::MatchPlatesShown() const {
  // A process without a ProcessRuns callback counts as running.
  const bool runs = !Match.ProcessRuns || Match.ProcessRuns();
  return Match.ProcessHandle != 0 && runs && Match.OpponentName.find_first_not_of(" \t") != std::string::npos;
}

// The board makes room for the plates while they show, and takes it back.
void TGUIForm::UpdateMatchPlates() {
  if (MatchPlatesShown() != FPlateRoom) {
    LayoutBoard();
    RenderAtCurrentSize();
    return;
  }
  if (!FPlateRoom) {
    FBlackPlate->hide();
    FWhitePlate->hide();
    return;
  }
  std::string opponent = Match.OpponentName;
  // MatchPlatesShown has found a character that is not blank, so both searches succeed.
  opponent.erase(0, opponent.find_first_not_of(" \t"));
  opponent.erase(opponent.find_last_not_of(" \t") + 1);
  const QRect g = FBoardImage->geometry();
  const TPlates plates =
      PlaceMatchPlates({double(g.x()), double(g.y()), double(g.width()), double(g.height())}, FBoardLayout->height(),
                       opponent, Match.VessickEval, Match.OpponentEval, Match.GameIndex);
  const auto place = [](QLabel* label, const TRectF& r, const std::string& text) {
    label->setText(QString::fromStdString(text));
    label->setGeometry(static_cast<int>(r.Left), static_cast<int>(r.Top), static_cast<int>(r.Width),
                       static_cast<int>(r.Height));
    label->show();
    label->raise();
  };
  place(FBlackPlate, plates.Black, plates.BlackText);
  place(FWhitePlate, plates.White, plates.WhiteText);
}
