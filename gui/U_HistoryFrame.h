// The sidebar panel of the game being played: the move list (one row per
// full move), an evaluation line with the last score or the opening name, an
// evaluation graph with the captured pieces drawn over it, and once a game is
// over a navigation bar and an "Analyse this game" button.
//
// Plies and positions: the move made at ply p (0 = White's first) leads to
// position p + 1; its grid row is p / 2, its column 1 for White and 2 for
// Black; its text is History[p + 2] and its score Scores[p + 1].
#pragma once

#include <QTableWidget>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;

// "+0.35", "-1.20", "+M1": centipawns from White's side, or a mate.
std::string ScoreText(int score);
// Horizontal distance between positions on a graph width units wide holding
// lastPly positions: at least 60 positions span the width.
double GraphStep(double width, int lastPly);
// Height on the graph of a score: half the amplitude at 250 centipawns.
double GraphY(int score, double mid, double amp);
// The position under x on the graph; viewPly when the graph has no width.
int PlyUnderPointer(double x, double width, int lastPly, int viewPly);
// The grid cell of position p >= 1 and the position of a grid cell.
struct TGridCell {
  int Row = 0;
  int Col = 0;
  friend bool operator==(const TGridCell&, const TGridCell&) = default;
};
TGridCell CellOfPosition(int p);
int PositionOfCell(int row, int col);

// The frame's record of the game, without widgets.
class THistoryModel {
 public:
  THistoryModel() { Clear(); }

  void Clear();
  // False when the ply or a square is out of range.
  bool RecordMove(int ply, int origin, int destination);
  void UpdateGraph(int ply, int centipawns);
  void MarkBookMove(int ply);
  // The position clamped to 0..LastPly.
  int Clamp(int ply) const;
  // The evaluation line for position p (a score, an opening name, or empty).
  std::string PositionText(int p) const;

  // History[ply + 2]: the move of ply as "e2e4"; slots 0 and 1 stay empty.
  std::vector<std::string> History;
  std::vector<int> Scores;
  int LastPly = 0;
  int ViewPly = 0;
  bool InBook = false;
  int BookPly = 0;
  std::string EvalText;

 private:
  void MakeRoom(int slot);
  std::string OpeningText(int p) const;
};

// The move list, whose own keys seek (Up and Down by a full move) and are
// always consumed.
class THistoryGrid : public QTableWidget {
  Q_OBJECT
 public:
  using QTableWidget::QTableWidget;
  std::function<void(int key)> OnSeekKey;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

class TGraphBox;

class THistoryFrame : public QWidget {
  Q_OBJECT

 public:
  explicit THistoryFrame(QWidget* parent);

  void ClearHistory();
  void RecordMove(int ply, int origin, int destination);
  void UpdateGraph(int ply, int centipawns);
  void MarkBookMove(int ply);
  void SetCaptured(const std::vector<int8_t>& byWhite, const std::vector<int8_t>& byBlack, int pieceSet);
  void SetTitle(const std::string& text);
  void ShowNavigation(bool enabled);
  bool Navigating() const { return FNavigating; }
  void SeekTo(int ply);
  void SeekBy(int delta);
  int PlyCount() const { return FModel.LastPly; }
  void ApplyPalette();

  const THistoryModel& Model() const { return FModel; }
  const std::vector<std::string>& History() const { return FModel.History; }
  int ViewPly() const { return FModel.ViewPly; }
  std::string Title() const;
  std::string EvalText() const;
  THistoryGrid* Grid() const { return FGrid; }
  QWidget* GraphBox() const;
  QPushButton* AnalyseButton() const { return FAnalyseButton; }

  std::function<void(int ply)> OnSeek;
  std::function<void()> OnExport;
  std::function<void()> OnAnalyse;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class TGraphBox;
  void ShowPosition(int p);
  void SelectPosition(int p);
  void SetEvalText(const std::string& text);
  void EnsureRows();
  void Layout();
  void GridKey(int key);

  THistoryModel FModel;
  bool FNavigating = false;
  bool FDraggingGraph = false;
  std::vector<int8_t> FCapturedByWhite;
  std::vector<int8_t> FCapturedByBlack;
  int FPieceSet = 0;
  QLabel* FTitleLabel;
  QWidget* FNavBar;
  std::vector<QPushButton*> FNavButtons;
  QWidget* FAnalyseBar;
  QPushButton* FAnalyseButton;
  THistoryGrid* FGrid;
  QLabel* FEvalLabel;
  TGraphBox* FGraph;
  std::string FEvalText;
};
