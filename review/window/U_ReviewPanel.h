// The side panel of the review window. Its upper part scrolls: the players'
// summary cards, the graph, the navigation row, the move list, the icon
// legend and the key moments. Its footer is fixed: the commentary with the
// tier button, the action buttons, the status line with the (hidden)
// language box, the progress bar, the open and close buttons, and while the
// line explorer is open its bar above the commentary. The panel keeps list,
// graph and key moments in step and reports picks, actions and changes of
// tier or language to the window, which does the work.
#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "U_ReviewCommentary.h"
#include "U_ReviewLanguage.h"
#include "U_ReviewPanel_Layout.h"
#include "U_ReviewTypes.h"
#include "U_ReviewWidgets.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class TMarkupView;
class TPanelPart;

class TReviewPanel : public QWidget {
 public:
  explicit TReviewPanel(QWidget* parent = nullptr);

  void SetGame(const TReviewGame& game, int analysed, int total);
  // Selects the move in list and graph; reports nothing.
  void ShowPly(int ply);
  void SetCommentary(const std::string& text, const std::string& legend);
  void SetStatus(const QString& text);
  QString StatusText() const;
  void SetPlayers(const std::string& white, const std::string& black);
  void ApplyTheme(const TReviewTheme& theme);
  void SetPieceSet(int index);
  void EnableActions(bool best, bool exportGame);
  void EnableBestLine(bool available);
  void SetLinePreview(bool active, int step, int total);
  TCommentTier Tier() const { return FTier; }
  TLanguage Language() const;
  void SetTier(TCommentTier value);
  // A review key code (Home, End, arrows, pages); true when it was used.
  bool HandleKey(uint16_t key);
  int Selected() const { return FList->Selected(); }

  void SetOnSelect(std::function<void(int)> onSelect) { FOnSelect = std::move(onSelect); }
  void SetOnAction(std::function<void(TReviewAction)> onAction) { FOnAction = std::move(onAction); }
  void SetOnOptionsChanged(std::function<void()> onChanged) { FOnOptionsChanged = std::move(onChanged); }

  // The parts, for the window's tests and pictures.
  TReviewSummaryCard* WhiteCard() const { return FWhiteCard; }
  TReviewSummaryCard* BlackCard() const { return FBlackCard; }
  TReviewGraph* Graph() const { return FGraph; }
  TReviewMoveList* List() const { return FList; }
  TReviewLegend* Legend() const { return FLegend; }
  QWidget* Moments() const;
  const std::vector<QString>& MomentRows() const { return FMomentsText; }
  const std::vector<int>& MomentPlies() const { return FMomentPlies; }
  TMarkupView* Comment() const { return FComment; }
  TReviewTierButton* TierButton() const { return FTierButton; }
  QComboBox* LanguageBox() const { return FLanguageBox; }
  QProgressBar* Progress() const { return FProgress; }
  QWidget* Footer() const;
  QWidget* LineBar() const;
  QWidget* FoldButton() const;
  bool ListFolded() const { return FListFolded; }
  // The button showing that caption, null when there is none.
  QPushButton* Button(const QString& caption) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void BuildScroll();
  void BuildNav(QWidget* content);
  void BuildFooter();
  QPushButton* ActionButton(QWidget* parent, const QString& caption, TReviewAction action);
  void LayOutParts();
  void LayOutFooter();
  void ShowStatus();
  void LayOutNav();
  void PaintMoments(QPainter& painter);
  void PressMoments(double y);
  void Pick(int ply);
  void RaiseAction(TReviewAction action);
  void NavClicked(uint16_t key);
  void ToggleFold();
  void ApplyFold();
  void OptionsChanged();
  void RebuildLegend();
  void RetitleCards();
  void FillMoments();

  TReviewTheme FTheme = LightReviewTheme();
  QScrollArea* FScroll;
  TReviewSummaryCard* FWhiteCard;
  TReviewSummaryCard* FBlackCard;
  TReviewGraph* FGraph;
  TReviewMoveList* FList;
  TReviewLegend* FLegend;
  TPanelPart* FMoments;
  TMarkupView* FComment;
  QLabel* FStatus;
  QString FStatusText;  // the whole text; the label may show it shortened
  TCommentTier FTier = ctIntermediate;
  TReviewTierButton* FTierButton;
  QComboBox* FLanguageBox;
  QWidget* FRow;
  TPanelPart* FButtons;
  TPanelPart* FFooter;
  TPanelPart* FNav;
  QScrollArea* FCommentBox;
  TPanelPart* FCommentFrame;
  QPushButton* FNavButtons[4];
  TPanelPart* FFoldButton;
  bool FListFolded = false;
  QProgressBar* FProgress;
  QPushButton* FBestButton;
  QPushButton* FFlipButton;
  QPushButton* FExportButton;
  QPushButton* FLoadButton;
  QPushButton* FCloseButton;
  QPushButton* FLineButton;
  QPushButton* FLineBack;
  QPushButton* FLineForward;
  QPushButton* FLineDone;
  QWidget* FLineNav;
  QLabel* FLineLabel;
  bool FLinePreview = false;
  TReviewGame FGame;
  std::string FWhiteName;
  std::string FBlackName;
  std::vector<QString> FMomentsText;
  std::vector<int> FMomentPlies;
  std::function<void(int)> FOnSelect;
  std::function<void(TReviewAction)> FOnAction;
  std::function<void()> FOnOptionsChanged;
};
