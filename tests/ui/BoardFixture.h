// A laid-out tutorial board on a fake clock, with mouse helpers and a record
// of the events it raised.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>

#include <map>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "U_FEN.h"
#include "U_TutorialBoard.h"

// GoogleTest finds these overloads through the argument's namespace, so they must stay in the
// global one, where Qt declares the types. Failures then print coordinates, not raw bytes.
inline void PrintTo(const QPointF& p, std::ostream* os) { *os << "(" << p.x() << ", " << p.y() << ")"; }
inline void PrintTo(const QRectF& r, std::ostream* os) {
  *os << "(" << r.x() << ", " << r.y() << " " << r.width() << " x " << r.height() << ")";
}

inline TBoard FenBoard(const std::string& fen) {
  TBoard board{};
  int side = White;
  // A bad FEN fails the test but does not stop it, and the board is still returned. The side to
  // move is read and dropped.
  EXPECT_TRUE(ParseFEN(fen, board, side)) << fen;
  return board;
}

inline uint64_t Bits(std::initializer_list<int> squares) {
  uint64_t set = 0;
  // The one must be 64 bits wide before shifting, as squares run up to 63. Bits({0, 12}) is 4097,
  // and a repeated square changes nothing.
  for (int s : squares) set |= uint64_t{1} << s;
  return set;
}

// Waits for the event loop to make Condition true; the limit only catches a hang.
template <class Condition>
bool WaitFor(Condition condition) {
  return QTest::qWaitFor(condition, 20000);
}

class BoardFixture : public ::testing::Test {
 protected:
  // 448 x 448 gives a board of 400 at (24, 24): cells of 50.
  void SetUp() override {
    Board = std::make_unique<TTutorialBoard>();
    // The clock reads Now through the fixture at each call, so a test moves time just by adding to
    // it.
    Board->SetClock([this] { return Now; });
    Board->resize(448, 448);
    Board->show();
    Board->OnMoveAttempted = [this](const TCoordMove& m) { Moves.push_back(m); };
    Board->OnSquareTouched = [this](int s) { Touched.push_back(s); };
    // Tests that grab pixels need the art, which is built only in a turn after show().
    ASSERT_TRUE(WaitFor([this] { return Board->ArtBuilt(); }));
  }

  void ShowFen(const std::string& fen) { Board->SetPosition(FenBoard(fen), NoMove, false); }

  // SquareRect is relative to the board, so its corner is added to get the widget coordinates that
  // mouse events and grabbed pixels use.
  QPointF At(int square) const { return Board->BoardRect().topLeft() + Board->SquareRect(square).center(); }

  void Send(QEvent::Type type, QPointF point, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, point, Board->mapToGlobal(point), button, buttons, Qt::NoModifier);
    // Delivered directly and not queued, so the board has handled the event by the time this
    // returns.
    QCoreApplication::sendEvent(Board.get(), &event);
  }
  void Press(QPointF p, Qt::MouseButton b = Qt::LeftButton) { Send(QEvent::MouseButtonPress, p, b, b); }
  // As in Qt's own events, a move names no button of its own but lists the left one as held, while
  // a release lists none.
  void Drag(QPointF p) { Send(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton); }
  void Release(QPointF p, Qt::MouseButton b = Qt::LeftButton) { Send(QEvent::MouseButtonRelease, p, b, Qt::NoButton); }
  void Click(int square) {
    Press(At(square));
    Release(At(square));
  }

  std::unique_ptr<TTutorialBoard> Board;
  int64_t Now = 1000;
  std::vector<TCoordMove> Moves;
  std::vector<int> Touched;
};
