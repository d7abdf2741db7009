// The custom-drawn controls of the review window and the drawing routines
// they share: the two looks (TReviewTheme), the colour and icon of each move
// class, the fold chevron, the move list, the expected-score graph, the
// evaluation bar, the icon legend and the commentary tier button.
//
// The drawing routines set the painter's pen and brush themselves and leave
// them so; a caller sets its own again afterwards. Only DrawIconGlyph puts
// the font back. Every widget starts in the light look; the window hands the
// chosen look to each of them and repaints.
#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <string_view>
#include <vector>

#include "U_FormTheme.h"
#include "U_ReviewTypes.h"
#include "U_ReviewWidgets_Geometry.h"

class QPainter;
class QTimer;

struct TReviewTheme {
  bool Dark = false;          // marks the dark look; no widget reads it
  TAlphaColor Text = 0;       // moves, titles, counts, captions, filled tier bars
  TAlphaColor DimText = 0;    // move numbers, legend heading and meanings; classes without a colour
  TAlphaColor Panel = 0;      // every card's background, the graph's caption box
  TAlphaColor Row = 0;        // tint of every second row of the move list
  TAlphaColor Selection = 0;  // the selected move; the tier button's background
  TAlphaColor Line = 0;       // borders, hover outline, empty tier bars, the bar's middle line
  TAlphaColor WhiteArea = 0;  // White's share in the graph and the evaluation bar
  TAlphaColor BlackArea = 0;  // the graph's plot and the evaluation bar's background
  friend bool operator==(const TReviewTheme&, const TReviewTheme&) = default;
};

TReviewTheme LightReviewTheme();
TReviewTheme DarkReviewTheme();

// The opaque colour of a class; book, forced and unclassified moves take the
// theme's DimText.
TAlphaColor ClassColour(TMoveClass kind, const TReviewTheme& theme);

// The text inside a class's icon.
inline constexpr std::array<std::string_view, MoveClassCount> MoveClassGlyphs = {"", "", "",   "!!", "!", "",
                                                                                 "", "", "?!", "?",  "??"};

// The icon of a class centred in the rectangle, sized from its smaller side.
// An unclassified move has none.
void DrawClassIcon(QPainter& painter, const QRectF& rect, TMoveClass kind, const TReviewTheme& theme);
// Fills the closed polygon through the points (at least one).
void FillPolygon(QPainter& painter, const std::vector<QPointF>& points, TAlphaColor color);
// A short bold glyph centred in the rectangle; the font is regular at its
// former size afterwards. An empty text draws nothing.
void DrawIconGlyph(QPainter& painter, const QRectF& rect, const QString& text, TAlphaColor color);
// The chevron of a foldable section: pointing right when folded, else down.
void DrawFoldChevron(QPainter& painter, const QPointF& centre, bool folded, TAlphaColor color);

// Shared painting steps of the review's cards.
void SetFontSize(QPainter& painter, double size, bool bold = false);
void FillRoundRect(QPainter& painter, const QRectF& rect, double radius, TAlphaColor color);
void StrokeRoundRect(QPainter& painter, const QRectF& rect, double radius, TAlphaColor color);
// The card background of every widget: Panel fill, Line border, radius 6.
void PaintCard(QPainter& painter, const QRectF& rect, const TReviewTheme& theme);
// Text on one line, aligned by flags, in the colour.
void DrawTextIn(QPainter& painter, const QRectF& rect, const QString& text, int flags, TAlphaColor color);

// Runs an event's action; a failure is shown to the user in a message box
// instead of leaving the event handler.
void RunGuarded(QWidget* owner, const std::function<void()>& action);

// The scrolling move list: one row per full move with its number, White's
// and Black's moves, each after its class icon. Clicks and the navigation
// keys (HandleKey) pick a move and report it through OnSelect.
class TReviewMoveList : public QWidget {
 public:
  explicit TReviewMoveList(QWidget* parent = nullptr);

  // The selection is kept, or limited to the new moves; the offset stays.
  void SetMoves(std::vector<TReviewMove> moves);
  double HeightForRows(int rows) const { return rows * FRowHeight + 8; }
  // Limits the move index, scrolls a changed selection into view; no OnSelect.
  void Select(int ply);
  // A navigation key moves the selection and reports it; false for others.
  bool HandleKey(uint16_t key);
  int Selected() const { return FSelected; }
  int Hover() const { return FHover; }
  double Top() const { return FTop; }
  const TReviewTheme& Theme() const { return FTheme; }
  void SetTheme(const TReviewTheme& theme) { FTheme = theme; }
  void SetOnSelect(std::function<void(int)> onSelect) { FOnSelect = std::move(onSelect); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  TMoveListGeometry Geometry() const;
  void PaintRow(QPainter& painter, const TMoveListGeometry& geometry, int row);
  void Report(int ply);

  std::vector<TReviewMove> FMoves;
  int FSelected = -1;
  double FTop = 0;
  double FRowHeight = 24;
  TReviewTheme FTheme = LightReviewTheme();
  std::function<void(int)> FOnSelect;
  int FHover = -1;
};

// White's expected score over the game as an area about the 50 % line,
// marks on mistakes and blunders, the captured material, the selected move
// and a caption for the move under the mouse. A click or a drag with the
// left button picks the move of the column under the pointer.
class TReviewGraph : public QWidget {
 public:
  explicit TReviewGraph(QWidget* parent = nullptr);

  // The selection is kept as it is, even beyond the new moves.
  void SetMoves(std::vector<TReviewMove> moves);
  // Stores the selection unchecked; no OnSelect.
  void Select(int ply);
  int Selected() const { return FSelected; }
  int Hover() const { return FHover; }
  const TReviewTheme& Theme() const { return FTheme; }
  void SetTheme(const TReviewTheme& theme) { FTheme = theme; }
  int PieceSet() const { return FPieceSet; }
  void SetPieceSet(int pieceSet) { FPieceSet = pieceSet; }
  void SetOnSelect(std::function<void(int)> onSelect) { FOnSelect = std::move(onSelect); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  TGraphGeometry Geometry() const;
  QPointF PointOf(const TGraphGeometry& geometry, int move) const;
  void PaintArea(QPainter& painter, const TGraphGeometry& geometry);
  void PaintCaptured(QPainter& painter, const QRectF& plot);
  void PaintSelection(QPainter& painter, const TGraphGeometry& geometry);
  void PaintCaption(QPainter& painter, const TGraphGeometry& geometry);
  void PickAt(double x);

  std::vector<TReviewMove> FMoves;
  int FSelected = -1;
  int FHover = -1;
  TReviewTheme FTheme = LightReviewTheme();
  std::function<void(int)> FOnSelect;
  bool FDragging = false;
  int FPieceSet = 0;
};

// The vertical bar beside the board with White's share of the expected
// score; it glides to each new value on a 30 ms timer.
class TReviewEvalBar : public QWidget {
 public:
  explicit TReviewEvalBar(QWidget* parent = nullptr);
  ~TReviewEvalBar() override;

  // The target, limited to 0..100; the glide starts.
  void SetPoints(float points);
  // Black at the bottom: White's share grows down from the top.
  void SetInverted(bool value);
  float Points() const { return FPoints; }
  float Shown() const { return FShown; }
  bool Inverted() const { return FInverted; }
  bool Gliding() const;
  // One step of the glide, as each timer tick runs it.
  void GlideTick();
  const TReviewTheme& Theme() const { return FTheme; }
  void SetTheme(const TReviewTheme& theme) { FTheme = theme; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  float FPoints = 50;
  float FShown = 50;
  bool FInverted = false;
  TReviewTheme FTheme = LightReviewTheme();
  QTimer* FTimer;
};

// The foldable table of class icons with their titles and meanings. It
// starts folded, a left click folds or unfolds it, and it sets its own height.
class TReviewLegend : public QWidget {
 public:
  explicit TReviewLegend(QWidget* parent = nullptr);

  // The three lists go together, one row per class.
  void SetEntries(const QString& heading, std::vector<TMoveClass> kinds, std::vector<QString> titles,
                  std::vector<QString> meanings);
  double PreferredHeight() const { return LegendPreferredHeight(static_cast<int>(FKinds.size()), FCollapsed); }
  bool Collapsed() const { return FCollapsed; }
  const QString& Heading() const { return FHeading; }
  const std::vector<TMoveClass>& Kinds() const { return FKinds; }
  const TReviewTheme& Theme() const { return FTheme; }
  void SetTheme(const TReviewTheme& theme) { FTheme = theme; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void FitHeight();

  std::vector<TMoveClass> FKinds;
  std::vector<QString> FTitles;
  std::vector<QString> FMeanings;
  TReviewTheme FTheme = LightReviewTheme();
  QString FHeading;
  bool FCollapsed = true;
};

// One to three filled bars for the commentary's level of detail; a left
// click asks for the next level through OnPick.
class TReviewTierButton : public QWidget {
 public:
  explicit TReviewTierButton(QWidget* parent = nullptr);

  // Stored as given: 0 shows three empty bars, 3 or more three filled.
  void SetBars(int value);
  int Bars() const { return FBars; }
  void Pick();
  const TReviewTheme& Theme() const { return FTheme; }
  void SetTheme(const TReviewTheme& theme) { FTheme = theme; }
  void SetOnPick(std::function<void()> onPick) { FOnPick = std::move(onPick); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  int FBars = 1;
  TReviewTheme FTheme = LightReviewTheme();
  std::function<void()> FOnPick;
};

// The classes a summary card shows chips for, in order; forced and
// unclassified moves never get one.
inline constexpr std::array<TMoveClass, 9> SummaryClasses = {mcBrilliant,  mcGreat,   mcBest,    mcExcellent, mcGood,
                                                             mcInaccuracy, mcMistake, mcBlunder, mcBook};

// One player's card at the top of the review panel: the title, the accuracy
// figure and one icon-and-count chip per class played, wrapping onto further
// rows when narrow. Its height follows its chips.
class TReviewSummaryCard : public QWidget {
 public:
  explicit TReviewSummaryCard(QWidget* parent = nullptr);

  void SetSummary(const QString& title, const TReviewPlayerSummary& summary);
  double PreferredHeight() const;
  bool ShowAccuracy() const { return FShowAccuracy; }
  // Shows or hides the figure and its hint area; the caller repaints.
  void SetShowAccuracy(bool value);
  // The area over the figure that carries the explanation of accuracy.
  QWidget* AccuracyHint() const { return FAccuracyHint; }
  const QString& Title() const { return FTitle; }
  const TReviewTheme& Theme() const { return FTheme; }
  void SetTheme(const TReviewTheme& theme) { FTheme = theme; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  int ChipCount() const;
  QFont TitleFont() const;
  // The title column: wide enough for the whole title while the card has room.
  double NameWidth() const;
  void FitHeight();

  QString FTitle;
  TReviewPlayerSummary FSummary;
  TReviewTheme FTheme = LightReviewTheme();
  bool FShowAccuracy = true;
  QWidget* FAccuracyHint;
};

class TMarkupView;

// The floating card of the selected move: the class icon and a title on top,
// the commentary below as marked-up text, on a rounded card with a soft
// shadow. Its height follows its text. It starts hidden.
class TReviewCard : public QWidget {
 public:
  explicit TReviewCard(QWidget* parent = nullptr);

  void SetContent(const QString& title, TMoveClass kind, const std::string& body);
  // Text and square names both take the look's text colour.
  void ApplyTheme(const TReviewTheme& theme);
  TMarkupView* Body() const { return FText; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void LayOut();

  TReviewTheme FTheme = LightReviewTheme();
  TMarkupView* FText;
  QString FTitle;
  TMoveClass FKind = mcUnclassified;
};
