/*
 * Shows a game as move list, evaluation line and graph, and lets the user step through it in
 * navigation mode. Recording calls change FModel first, then grow the grid if the model grew, and
 * refresh the text and graph from it. Buttons, cell clicks, grid keys and the graph all lead to
 * SeekTo, which clamps the position, stores it in the model, tells the owner and then updates the
 * display. Outside navigation mode SeekTo does nothing. The graph box is a friend and reads the
 * frame's model directly.
 */
#include "U_HistoryFrame.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <algorithm>
#include <climits>

#include "U_BoardRender.h"
#include "U_FormTheme.h"

namespace {

// Matches the model's 2048 initial slots at two per row, so EnsureRows adds nothing until the
// model grows.
constexpr int GridRows = 1024;
constexpr int TitleHeight = 24, NavHeight = 24, AnalyseHeight = 30, EvalHeight = 16, GraphHeight = 72;

QColor ToQColor(TAlphaColor c) { return QColor::fromRgba(c); }

// The seek a key asks for: a target position for the keys that jump, a step
// for the others; Handled false for keys the move list leaves alone.
struct TKeySeek {
  bool Handled = false;
  bool Jump = false;
  int Value = 0;
};

// Jump targets may lie outside the game, since SeekTo clamps them: INT_MAX simply means the last
// position. Up and Down step by 2, which keeps the column and changes the row.
TKeySeek GridKeySeek(int key) {
  switch (key) {
    case Qt::Key_PageUp:
    case Qt::Key_Home: return {true, true, 0};
    case Qt::Key_PageDown:
    case Qt::Key_End: return {true, true, INT_MAX};
    case Qt::Key_Left: return {true, false, -1};
    case Qt::Key_Up: return {true, false, -2};
    case Qt::Key_Right: return {true, false, 1};
    case Qt::Key_Down: return {true, false, 2};
    default: return {};
  }
}

}  // namespace

void THistoryGrid::keyPressEvent(QKeyEvent* event) {
  // Handled keys are kept from the base class, which would move the current cell by itself and
  // part the selection from the shown position. They are swallowed even when no seek is possible.
  if (!GridKeySeek(event->key()).Handled) return QTableWidget::keyPressEvent(event);
  event->accept();
  if (OnSeekKey) OnSeekKey(event->key());
}

// The evaluation graph with the captured pieces over it; while navigating it
// marks the shown position and seeks under the pointer.
class TGraphBox : public QWidget {
 public:
  explicit TGraphBox(THistoryFrame* frame) : QWidget(frame), FFrame(frame) {}

 protected:
  // Draws in layers: middle line, score area, captured pieces, then the position marker on top. An
  // amplitude 3 pixels short of the middle keeps the curve off the border: at height 72, mid is 36
  // and amp 33, so a score of 250 lies at 36 - 16.5 = 19.5.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = width(), h = height(), mid = h / 2, amp = mid - 3;
    p.setPen(QPen(ToQColor(0x50FFFFFF), 1));
    p.drawLine(QPointF(0, mid), QPointF(w, mid));
    const THistoryModel& m = FFrame->FModel;
    const int n = m.LastPly;
    if (n >= 1) {
      const double step = GraphStep(w, n);
      // The path starts and ends on the middle line, so closing it encloses the area between curve
      // and line. Scores[0] is not drawn.
      QPainterPath path(QPointF(0, mid));
      for (int i = 1; i <= n; ++i) path.lineTo(i * step, GraphY(m.Scores[i], mid, amp));
      path.lineTo(n * step, mid);
      path.closeSubpath();
      p.save();
      // The same path is filled twice, clipped to the upper and then the lower half, so White's
      // advantage shows light and Black's dark without splitting the path where it crosses the
      // line.
      p.setClipRect(QRectF(0, 0, w, mid));
      p.fillPath(path, ToQColor(0xFFD9D9D9));
      p.setClipRect(QRectF(0, mid, w, h - mid));
      p.fillPath(path, ToQColor(0xFF6A6A6A));
      p.restore();
    }
    DrawCapturedPieces(p, QRectF(0, 0, w, h), FFrame->FPieceSet, FFrame->FCapturedByWhite, FFrame->FCapturedByBlack);
    if (n >= 1 && FFrame->Navigating()) {
      const double step = GraphStep(w, n);
      // At position 0 the line would lie on the left border, so it is kept at least one pixel
      // inside.
      const double x = std::max(1.0, m.ViewPly * step);
      const double y = m.ViewPly < 0 ? mid : GraphY(m.Scores[m.ViewPly], mid, amp);
      p.setPen(QPen(ToQColor(BoardPalette.ActiveWhite), 1));
      p.drawLine(QPointF(x, 0), QPointF(x, h));
      p.setPen(QPen(ToQColor(0xFFFFFFFF), 1));
      p.setBrush(ToQColor(BoardPalette.ActiveWhite));
      p.drawEllipse(QPointF(x, y), 3, 3);
    }
  }

  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton || !FFrame->Navigating()) return;
    // This flag is set nowhere else, so pointer movement seeks only after a left press made while
    // navigating.
    FFrame->FDraggingGraph = true;
    FFrame->SeekTo(PlyAt(event->position().x()));
  }

  void mouseMoveEvent(QMouseEvent* event) override {
    if (!FFrame->FDraggingGraph) return;
    // Clamping before the comparison matters: with 40 plies, dragging on to position 55 still
    // gives 40, and OnSeek is not called again for the same position.
    const int ply = FFrame->FModel.Clamp(PlyAt(event->position().x()));
    if (ply != FFrame->FModel.ViewPly) FFrame->SeekTo(ply);
  }

  void mouseReleaseEvent(QMouseEvent*) override { FFrame->FDraggingGraph = false; }

 private:
  // The result can lie outside the game; the press relies on SeekTo to clamp it, the move handler
  // does so itself.
  int PlyAt(double x) const { return PlyUnderPointer(x, width(), FFrame->FModel.LastPly, FFrame->FModel.ViewPly); }

  THistoryFrame* FFrame;
};

// The analyse bar is declared before its button in the class, which the initialisers need because
// the bar is the button's parent. ApplyPalette and ClearHistory come last, as they use the
// finished grid, label and graph.
THistoryFrame::THistoryFrame(QWidget* parent)
    : QWidget(parent),
      FTitleLabel(new QLabel(QStringLiteral("Game history"), this)),
      FNavBar(new QWidget(this)),
      FAnalyseBar(new QWidget(this)),
      FAnalyseButton(new QPushButton(QStringLiteral("Analyse this game"), FAnalyseBar)),
      FGrid(new THistoryGrid(this)),
      FEvalLabel(new QLabel(this)),
      FGraph(new TGraphBox(this)) {
  QFont bold = FTitleLabel->font();
  bold.setBold(true);
  FTitleLabel->setFont(bold);
  FTitleLabel->setAlignment(Qt::AlignCenter);
  FTitleLabel->setStyleSheet(QStringLiteral("color: #DDDDDD;"));
  for (const char* caption : {"|<", "<", ">", ">|"}) {
    auto* button = new QPushButton(QString::fromLatin1(caption), FNavBar);
    // The index is the button count before this one is added, 0 to 3. The targets are worked out
    // at click time, so they follow the current position and game length.
    connect(button, &QPushButton::clicked, this, [this, index = FNavButtons.size()] {
      const int targets[] = {0, FModel.ViewPly - 1, FModel.ViewPly + 1, FModel.LastPly};
      SeekTo(targets[index]);
    });
    FNavButtons.push_back(button);
  }
  FNavBar->hide();
  FAnalyseBar->hide();
  connect(FAnalyseButton, &QPushButton::clicked, this, [this] {
    if (OnAnalyse) OnAnalyse();
  });
  FGrid->setColumnCount(3);
  FGrid->setHorizontalHeaderLabels({QStringLiteral("#"), QStringLiteral("White"), QStringLiteral("Black")});
  FGrid->setColumnWidth(0, 44);
  FGrid->horizontalHeader()->setStretchLastSection(true);
  FGrid->verticalHeader()->hide();
  FGrid->verticalHeader()->setDefaultSectionSize(22);
  FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  FGrid->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  FGrid->OnSeekKey = [this](int key) { GridKey(key); };
  FGrid->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(FGrid, &QWidget::customContextMenuRequested, this, [this] {
    if (FModel.LastPly >= 1 && OnExport) OnExport();
  });
  connect(FGrid, &QTableWidget::cellClicked, this, [this](int row, int col) {
    if (!FNavigating) return;
    const int p = PositionOfCell(row, col);
    // Cells past the last move are ignored rather than clamped, so a click on an empty cell
    // doesn't jump to the end. With 5 plies, row 2 column 2 is position 6 and does nothing. The
    // number column counts as White's move.
    if (p <= FModel.LastPly) SeekTo(p);
  });
  FEvalLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  FEvalLabel->setStyleSheet(QStringLiteral("color: #9A9A9A; font-size: 10px;"));
  resize(290, 566);
  ApplyPalette();
  ClearHistory();
}

std::string THistoryFrame::Title() const { return FTitleLabel->text().toStdString(); }
std::string THistoryFrame::EvalText() const { return FEvalText; }
QWidget* THistoryFrame::GraphBox() const { return FGraph; }

void THistoryFrame::GridKey(int key) {
  const TKeySeek seek = GridKeySeek(key);
  if (seek.Jump)
    SeekTo(seek.Value);
  else
    SeekBy(seek.Value);
}

// Follows the model's slot count, two slots to a row, and numbers just the added rows; existing
// rows keep their items. It never shrinks the grid, which ClearHistory does.
void THistoryFrame::EnsureRows() {
  const int rows = static_cast<int>(FModel.History.size()) / 2;
  const int first = FGrid->rowCount();
  if (rows <= first) return;
  FGrid->setRowCount(rows);
  for (int row = first; row < rows; ++row) FGrid->setItem(row, 0, new QTableWidgetItem(QString::number(row + 1)));
}

// Going through zero rows drops rows that a long game added. The title and the navigation mode
// stay as they are.
void THistoryFrame::ClearHistory() {
  FModel.Clear();
  FCapturedByWhite.clear();
  FCapturedByBlack.clear();
  SetEvalText({});
  FGrid->clearContents();
  FGrid->setRowCount(0);
  FGrid->setRowCount(GridRows);
  for (int row = 0; row < GridRows; ++row) FGrid->setItem(row, 0, new QTableWidgetItem(QString::number(row + 1)));
  FGrid->scrollToTop();
  FGraph->update();
}

void THistoryFrame::RecordMove(int ply, int origin, int destination) {
  if (!FModel.RecordMove(ply, origin, destination)) return;
  // Rows must exist before the cell is filled, and the cell must be filled before SelectPosition
  // scrolls to it. Ply 5, for example, goes to row 2, column 2, with its text from History[7], and
  // selects position 6.
  EnsureRows();
  if (ply / 2 < FGrid->rowCount()) {
    FGrid->setItem(ply / 2, 1 + ply % 2, new QTableWidgetItem(QString::fromStdString(FModel.History[ply + 2])));
    SelectPosition(ply + 1);
  }
  SetEvalText(FModel.EvalText);
  FGraph->update();
}

void THistoryFrame::UpdateGraph(int ply, int centipawns) {
  if (ply < 0) return;
  FModel.UpdateGraph(ply, centipawns);
  // A score can arrive for a ply beyond the recorded moves and make the model grow, so the grid is
  // brought level here too.
  EnsureRows();
  SetEvalText(FModel.EvalText);
  FGraph->update();
}

void THistoryFrame::MarkBookMove(int ply) {
  if (ply < 0) return;
  FModel.MarkBookMove(ply);
  EnsureRows();
  SetEvalText(FModel.EvalText);
  FGraph->update();
}

void THistoryFrame::SetCaptured(const std::vector<int8_t>& byWhite, const std::vector<int8_t>& byBlack, int pieceSet) {
  FCapturedByWhite = byWhite;
  FCapturedByBlack = byBlack;
  FPieceSet = pieceSet;
  FGraph->update();
}

void THistoryFrame::SetTitle(const std::string& text) { FTitleLabel->setText(QString::fromStdString(text)); }

void THistoryFrame::ShowNavigation(bool enabled) {
  FNavigating = enabled;
  FNavBar->setVisible(enabled);
  FAnalyseBar->setVisible(enabled);
  if (!enabled) {
    // Leaving navigation returns to the newest position and ends a drag that may still be under
    // way, so that later pointer movement finds no drag to go on with.
    FModel.ViewPly = FModel.LastPly;
    FDraggingGraph = false;
  }
  FGraph->setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
  // Layout reads FNavigating, so it must run after the flag changes: the two bars take 60 pixels
  // from the grid or give them back.
  Layout();
  if (FModel.ViewPly >= 1) SelectPosition(FModel.ViewPly);
  FGraph->update();
}

void THistoryFrame::SeekTo(int ply) {
  if (!FNavigating) return;
  // The position is stored before the callback, so an owner that asks for ViewPly there gets the
  // new one. ShowPosition reads it afresh afterwards.
  FModel.ViewPly = FModel.Clamp(ply);
  if (OnSeek) OnSeek(FModel.ViewPly);
  ShowPosition(FModel.ViewPly);
}

void THistoryFrame::SeekBy(int delta) { SeekTo(FModel.ViewPly + delta); }

void THistoryFrame::ShowPosition(int p) {
  SetEvalText(FModel.PositionText(p));
  // The start position has no cell, so the former selection stays when seeking to 0.
  if (p >= 1) SelectPosition(p);
  FGraph->update();
}

void THistoryFrame::SelectPosition(int p) {
  const TGridCell cell = CellOfPosition(p);
  // Position 0 maps to row -1 and is refused here.
  if (cell.Row < 0 || cell.Row >= FGrid->rowCount()) return;
  // Setting the current cell doesn't emit cellClicked, so this can't start another seek.
  FGrid->setCurrentCell(cell.Row, cell.Col);
  // A position known from a score alone has no item in its cell; it is then scrolled to by model
  // index.
  if (QTableWidgetItem* item = FGrid->item(cell.Row, cell.Col))
    FGrid->scrollToItem(item);
  else
    FGrid->scrollTo(FGrid->model()->index(cell.Row, cell.Col));
}

// The full text is kept apart because the label holds a version shortened to its present width.
void THistoryFrame::SetEvalText(const std::string& text) {
  FEvalText = text;
  const QString full = QString::fromStdString(text);
  FEvalLabel->setText(FEvalLabel->fontMetrics().elidedText(full, Qt::ElideRight, std::max(0, FEvalLabel->width())));
  FEvalLabel->setToolTip(full);
}

// name() yields plain #RRGGBB, so any transparency in the palette colours is dropped for the style
// sheet.
void THistoryFrame::ApplyPalette() {
  const QString panel = QColor::fromRgba(TintColor(BoardPalette.DarkPanel, 6)).name();
  const QString active = QColor::fromRgba(BoardPalette.ActiveWhite).name();
  FGrid->setStyleSheet(QStringLiteral("QTableWidget { background: %1; color: #DDDDDD; gridline-color: #3A3A3A;"
                                      " border: none; selection-background-color: %2; selection-color: white; }"
                                      " QHeaderView::section { background: %1; color: #9A9A9A; border: none;"
                                      " border-bottom: 1px solid #3A3A3A; }")
                           .arg(panel, active));
  update();
  FGraph->update();
}

void THistoryFrame::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath panel;
  // The half-pixel inset puts the one-pixel outline on pixel centres and keeps it inside the
  // widget.
  panel.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  p.fillPath(panel, ToQColor(BoardPalette.DarkPanel));
  p.setPen(QPen(ToQColor(0x40FFFFFF), 1));
  p.drawPath(panel);
}

void THistoryFrame::resizeEvent(QResizeEvent*) { Layout(); }

// Title and bars are stacked from the top, graph and evaluation line from the bottom, and the grid
// gets what is left, never less than 0. At 290 x 566 the grid starts at 34 and is 426 high; with
// navigation it starts at 94 and is 366 high.
void THistoryFrame::Layout() {
  const int w = width(), h = height();
  int top = 6;
  FTitleLabel->setGeometry(10, top, w - 20, TitleHeight);
  top += TitleHeight;
  if (FNavigating) {
    FNavBar->setGeometry(8, top + 2, w - 16, NavHeight);
    // Three gaps of 4 pixels make the 12: a bar of 274 gives four buttons of 65.
    const int buttonWidth = (FNavBar->width() - 12) / 4;
    if (buttonWidth >= 1) {
      for (size_t i = 0; i < FNavButtons.size(); ++i)
        FNavButtons[i]->setGeometry(static_cast<int>(i) * (buttonWidth + 4), 0, buttonWidth, NavHeight);
    }
    top += 2 + NavHeight;
    FAnalyseBar->setGeometry(8, top + 4, w - 16, AnalyseHeight);
    FAnalyseButton->setGeometry(0, 0, FAnalyseBar->width(), AnalyseHeight);
    top += 4 + AnalyseHeight;
  }
  const int graphTop = h - 10 - GraphHeight;
  FGraph->setGeometry(10, graphTop, w - 20, GraphHeight);
  const int evalTop = graphTop - EvalHeight;
  FEvalLabel->setGeometry(10, evalTop, w - 20, EvalHeight);
  FGrid->setGeometry(8, top + 4, w - 16, std::max(0, evalTop - 8 - (top + 4)));
  // The label's width may have changed, so the text is shortened again from the full copy.
  SetEvalText(FEvalText);
}
