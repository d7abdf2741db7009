/*
 * Works out the review window's geometry from sizes alone and sorts key presses into window
 * commands and keys for the panel.
 */
#include "U_ReviewForm_Layout.h"

#include <algorithm>

namespace {

constexpr int WideFrom = 1000;
constexpr int SideWidth = 440;
constexpr int NarrowSideMinHeight = 400;
// The side's padding: left, top, right, bottom.
constexpr int PadLeft = 12, PadTop = 16, PadRight = 16, PadBottom = 16;
// The bar at the host's left: its margins and width.
constexpr int BarLeft = 12, BarWidth = 18, BarRight = 6, BarTopBottom = 24;

}  // namespace

TReviewFormLayout ReviewFormLayout(int width, int height) {
  TReviewFormLayout layout;
  if (width < WideFrom) {
    // Half the height, but at least 400 and at most the whole: a height of 520 gives 400 and
    // leaves the board host 120, 1000 gives 500, and 300 gives 300 with nothing left for the
    // board.
    const int sideHeight = std::min(height, std::max(NarrowSideMinHeight, height / 2));
    layout.Side = QRect(0, height - sideHeight, width, sideHeight);
    layout.BoardHost = QRect(0, 0, width, height - sideHeight);
  } else {
    layout.Side = QRect(width - SideWidth, 0, SideWidth, height);
    layout.BoardHost = QRect(0, 0, width - SideWidth, height);
  }
  layout.Panel = QRect(PadLeft, PadTop, std::max(0, layout.Side.width() - PadLeft - PadRight),
                       std::max(0, layout.Side.height() - PadTop - PadBottom));
  const int hostHeight = layout.BoardHost.height();
  layout.Bar = QRect(BarLeft, BarTopBottom, BarWidth, std::max(0, hostHeight - 2 * BarTopBottom));
  const int boardLeft = BarLeft + BarWidth + BarRight;
  layout.Board = QRect(boardLeft, 0, std::max(0, layout.BoardHost.width() - boardLeft), hostHeight);
  return layout;
}

QRect CardFrame(int hostWidth) {
  // A host 780 wide gives a card of 460 at left 160; one of 400 gives 352 at 24. Below 240 the
  // card is wider than its host and the left edge turns negative.
  const int width = std::min(460, std::max(240, hostWidth - 48));
  return QRect((hostWidth - width) / 2, 0, width, 120);
}

int CardTop(int hostHeight, int cardHeight) { return std::max(8, hostHeight - cardHeight - 16); }

TReviewKeyCommand ReviewKeyCommand(int key, Qt::KeyboardModifiers modifiers) {
  const bool command = modifiers & (Qt::ControlModifier | Qt::MetaModifier);
  if (key == Qt::Key_Escape) return kcEscape;
  // F with Shift still flips; with Ctrl, Meta or Alt it goes on to the panel.
  if (key == Qt::Key_F && !command && !(modifiers & Qt::AltModifier)) return kcFlip;
  if (key == Qt::Key_V && command) return kcPaste;
  return kcPanel;
}
