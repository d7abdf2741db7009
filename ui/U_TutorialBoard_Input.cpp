/*
 * Turns mouse presses, moves and releases into selections, drags, promotion choices and callbacks.
 * A press either completes a move from the square selected earlier or selects a piece and
 * remembers it in FPressSquare; moving far enough then starts a drag, which the release ends. Both
 * ways of moving meet in TryMove, which opens the promotion picker or reports the move. The
 * position is read from FSlides.Shown() throughout, and presses outside the picker do nothing
 * while a slide runs.
 */
#include <QMouseEvent>

#include <cmath>

#include "U_TutorialBoard.h"

namespace {

constexpr double DragThreshold = 4;  // units the mouse must move beyond before a press becomes a drag

}  // namespace

// FPickerFrom and FPickerTo are read only while the picker is visible. Uniting the first and last
// cell works in either board orientation.
QRectF TTutorialBoard::PickerRect() const {
  if (!FPickerVisible) return {};
  const auto squares = PickerSquares(FPickerTo, FSlides.Shown()[FPickerFrom]);
  return CellInControl(squares.front()).united(CellInControl(squares.back()));
}

int TTutorialBoard::SquareAtControlPoint(QPointF point) const {
  return BoardSquareAt(point - FBoardRect.topLeft(), FCell, FInverted);
}

// A drag from the board has emptied its start square in the drawn position, so that position is
// drawn again. Clearing FPressSquare keeps the next mouse move from starting a drag.
void TTutorialBoard::CancelInput() {
  Deselect();
  HidePicker();
  if (FDragging) {
    FDragging = false;
    HideDragImage();
    if (!Sliding()) DrawPosition(FSlides.Shown());
  }
  FPressSquare = NoSquare;
}

void TTutorialBoard::mousePressEvent(QMouseEvent* event) {
  QWidget::mousePressEvent(event);
  const QPointF point = event->position();
  // The picker comes first: other buttons pressed inside it are swallowed.
  if (FPickerVisible && PickerRect().contains(point)) {
    if (event->button() == Qt::LeftButton) PressOnPicker(point);
    return;
  }
  if (event->button() != Qt::LeftButton || Sliding()) return;
  // A left press beside the picker only closes it and does not also select the piece underneath.
  if (FPickerVisible) {
    HidePicker();
    return;
  }
  const int square = SquareAtControlPoint(point);
  if (OnSquareTouched) OnSquareTouched(square);
  switch (FInput) {
    case biMoves: PressOnSquare(square, point - FBoardRect.topLeft()); break;
    case biSquares:
      if (square >= 0 && OnSquareClicked) OnSquareClicked(square);
      break;
    case biSetup:
      // A tray piece is dragged from the press on, without waiting for DragThreshold.
      for (size_t i = 0; i < FTrayRects.size() && i < FTray.size(); ++i) {
        if (!FTrayRects[i].contains(point)) continue;
        FDragPiece = FTray[i].Piece;
        FFromTray = true;
        FDragging = true;
        StartDragImage(FDragPiece, point);
        break;
      }
      break;
    case biNone: break;
  }
}

void TTutorialBoard::PressOnSquare(int square, QPointF point) {
  FPressSquare = NoSquare;
  const TBoard& shown = FSlides.Shown();
  // With a piece selected, a press on an empty square or on a code of the opposite sign is a move;
  // a piece of the same sign becomes the new selection instead.
  if (square >= 0 && FSelected >= 0 && square != FSelected &&
      (shown[square] == Empty || (shown[square] > 0) != (shown[FSelected] > 0))) {
    TryMove(FSelected, square);
    return;
  }
  if (square >= 0 && shown[square] != Empty) {
    // Read before Select overwrites FSelected; the release uses it to deselect on a second click.
    FPressWasSelected = square == FSelected;
    Select(square);
    FPressSquare = square;
    FPressPoint = point;
    FDragPiece = shown[square];
    return;
  }
  Deselect();
}

void TTutorialBoard::mouseMoveEvent(QMouseEvent* event) {
  QWidget::mouseMoveEvent(event);
  const QPointF point = event->position();
  if (FDragging) {
    StartDragImage(FDragImagePiece, point);
    return;
  }
  if (FPressSquare < 0 || FInput != biMoves) return;
  const QPointF moved = point - FBoardRect.topLeft() - FPressPoint;
  // The distance is the straight line: (4, 0) is still a click, (3, 3) gives about 4.24 and starts
  // the drag.
  if (std::hypot(moved.x(), moved.y()) <= DragThreshold) return;
  FDragging = true;
  FFromTray = false;
  // Only a copy loses the piece, since the release and TryMove still need it in Shown().
  TBoard lifted = FSlides.Shown();
  lifted[FPressSquare] = Empty;
  DrawPosition(lifted);
  StartDragImage(FDragPiece, point);
}

void TTutorialBoard::mouseReleaseEvent(QMouseEvent* event) {
  QWidget::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton) return;
  const int square = SquareAtControlPoint(event->position());
  const int pressed = FPressSquare;
  FPressSquare = NoSquare;
  if (!FDragging) {
    if (pressed >= 0 && FPressWasSelected) Deselect();
    return;
  }
  FDragging = false;
  HideDragImage();
  if (FFromTray) {
    if (square >= 0 && OnPiecePlaced) OnPiecePlaced(FDragPiece, square);
    return;
  }
  // The piece goes back to its start square before the move is tried, so a refused move leaves the
  // board right.
  DrawPosition(FSlides.Shown());
  if (square >= 0 && square != pressed) TryMove(pressed, square);
}

void TTutorialBoard::Select(int square) {
  FSelected = square;
  FTargets = OnQueryTargets ? OnQueryTargets(square) : 0;
  // Captures are the targets whose square is occupied, which keeps them a subset of FTargets.
  FCaptures = 0;
  const TBoard& shown = FSlides.Shown();
  for (int s = 0; s < 64; ++s)
    if ((FTargets >> s) & 1 && shown[s] != Empty) FCaptures |= uint64_t{1} << s;
  update();
}

void TTutorialBoard::Deselect() {
  if (FSelected < 0) return;
  FSelected = NoSquare;
  FTargets = 0;
  FCaptures = 0;
  update();
}

void TTutorialBoard::TryMove(int from, int to) {
  // Copied first because Deselect clears FTargets.
  const uint64_t targets = FTargets;
  Deselect();
  if (OpensPromotionPicker(FSlides.Shown()[from], to, targets)) {
    OpenPicker(from, to);
    return;
  }
  if (OnMoveAttempted) OnMoveAttempted(TCoordMove{int8_t(from), int8_t(to), 0});
}

void TTutorialBoard::OpenPicker(int from, int to) {
  FPickerFrom = from;
  FPickerTo = to;
  FPickerVisible = true;
  update();
}

void TTutorialBoard::HidePicker() {
  if (!FPickerVisible) return;
  FPickerVisible = false;
  update();
}

void TTutorialBoard::PressOnPicker(QPointF point) {
  const auto squares = PickerSquares(FPickerTo, FSlides.Shown()[FPickerFrom]);
  for (size_t i = 0; i < squares.size(); ++i) {
    // The index i picks both the cell and its entry in PromotionKinds, so the two must keep the
    // same order.
    if (!CellInControl(squares[i]).contains(point)) continue;
    HidePicker();
    if (OnMoveAttempted) OnMoveAttempted(TCoordMove{int8_t(FPickerFrom), int8_t(FPickerTo), PromotionKinds[i]});
    return;
  }
}

void TTutorialBoard::StartDragImage(int8_t piece, QPointF centre) {
  // The range is tested before the lookup: adding King maps -King to index 0 and King to 2 * King.
  if (piece == Empty || piece < -King || piece > King || FPieces[piece + King].isNull()) return;
  FDragImagePiece = piece;
  FDragCentre = centre;
  FDragVisible = true;
  update();
}

void TTutorialBoard::HideDragImage() {
  if (!FDragVisible) return;
  FDragVisible = false;
  update();
}
