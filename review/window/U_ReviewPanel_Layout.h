// The review panel's arithmetic and texts apart from its widgets: where the
// footer's controls go, the navigation row and the action buttons, the
// status line, the key-moment rows, the commentary's markup, the explorer
// bar's captions and the keys that drive the line explorer. Pure functions.
#pragma once

#include <QRectF>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

// What the panel asks its window to do.
enum TReviewAction : uint8_t {
  raShowBest,
  raFlip,
  raExport,
  raLoad,
  raShowLine,
  raLineFirst,
  raLineBack,
  raLineForward,
  raLineLast,
  raLineDone,
  raClose,
};

// Where the footer's controls go, for a footer W wide. The explorer bar's
// three buttons and its caption are placed inside the bar.
struct TFooterLayout {
  QRectF LineBar, LineLabel, LineBack, LineForward, LineDone;
  QRectF CommentFrame, TierButton, CommentBox;
  QRectF Buttons, Status, LanguageRow, Progress, Open, Close;
};
TFooterLayout FooterLayout(double width, bool explorerOpen, bool languageVisible);
// 256, or 320 while the explorer is open.
double FooterHeight(bool explorerOpen);

// The navigation row: four buttons (none when they would be under a pixel
// wide) and the fold chevron at the right end.
struct TNavLayout {
  bool ButtonsShown = false;
  std::array<QRectF, 4> Buttons;
  QRectF Chevron;
};
TNavLayout NavLayout(double width, double height);
// The four action buttons in two rows: best move, best line / flip, save.
std::array<QRectF, 4> ActionButtonRects(double width);

// "3 of 5 moves reviewed", "5 moves reviewed", "1 move reviewed", or "" with
// nothing to review.
std::string ReviewStatusText(int analysed, int total);
// A key moment's row: "12. Nf3 - Mistake, 14 points" for a swing,
// "12... Nc6 - a win was there" for the others.
std::string SwingMomentText(int moveNumber, int side, const std::string& san, const std::string& className,
                            float swing);
std::string NoteMomentText(int moveNumber, int side, const std::string& san, const std::string& note);
// The key-moment row under a press at y, -1 when there is no such row; rows
// are 20 apart from y 4, and the strip above the first row picks it.
int MomentRowAt(double y, int rows);
// Rows painted whole in a list that high.
int MomentRowsThatFit(double height, int rows);

// The commentary with the legend as a bold paragraph of its own.
std::string CommentaryMarkup(const std::string& text, const std::string& legend);

// The explorer bar: its caption, and the Forward button's, at a step.
std::string LineBarCaption(int step, int total);
std::string LineForwardCaption(int step, int total);
// The line action of a key while the explorer is open; none for other keys.
std::optional<TReviewAction> LineActionOfKey(uint16_t key);
