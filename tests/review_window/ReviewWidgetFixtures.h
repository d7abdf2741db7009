// Small reviewed games for the widget tests, and pixel helpers over grabbed
// widgets.
#pragma once

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

#include <string>
#include <vector>

#include "U_FEN.h"
#include "U_ReviewTypes.h"

inline TBoard BoardOf(const std::string& fen) {
  TBoard board{};
  int side = White;
  ParseFEN(fen, board, side);
  return board;
}

inline const char* const StartFEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// A move with only what the widgets read: side, SAN, class and the mover's
// expected score. The boards are the start position.
inline TReviewMove ReviewedMove(int ply, int side, const std::string& san, TMoveClass kind = mcBest,
                                float expected = 50, bool analysed = true) {
  TReviewMove move;
  move.Ply = ply;
  move.Side = static_cast<int8_t>(side);
  move.SAN = san;
  move.Classification = kind;
  move.Played.Expected = expected;
  move.Played.Valid = analysed;
  move.Analysed = analysed;
  move.Before = move.After = BoardOf(StartFEN);
  return move;
}

// count moves alternating from White (or from Black), each classified Best.
inline std::vector<TReviewMove> AlternatingMoves(int count, bool blackFirst = false) {
  std::vector<TReviewMove> moves;
  for (int i = 0; i < count; ++i) {
    const bool black = (i % 2 == 0) == blackFirst;
    moves.push_back(ReviewedMove(i, black ? Black : White, "m" + std::to_string(i + 1)));
  }
  return moves;
}

// A mouse move with these buttons held, delivered straight to the widget.
inline void MoveMouse(QWidget& widget, QPoint position, Qt::MouseButtons held = Qt::NoButton) {
  QMouseEvent event(QEvent::MouseMove, QPointF(position), widget.mapToGlobal(QPointF(position)), Qt::NoButton, held,
                    Qt::NoModifier);
  QApplication::sendEvent(&widget, &event);
}

inline QImage Grab(QWidget& widget) { return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32); }

// Whether any pixel of the rectangle has exactly that colour.
inline bool HasColour(const QImage& image, const QRect& area, QRgb colour) {
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (image.pixel(x, y) == colour) return true;
  return false;
}
