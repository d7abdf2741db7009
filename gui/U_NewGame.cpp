/*
 * Builds a fixed-size dialog that is reused: Ask loads the caller's choice into the controls, runs
 * the dialog modally and reads the controls back on OK. The preview stands apart from that
 * exchange. It is drawn from the global board style, piece set and orientation, so it is refreshed
 * at every showing and after a reversal, which turns the main window's board as well.
 */
#include "U_NewGame.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "U_BoardRender.h"
#include "U_FormTheme.h"

namespace {

// A group box "title" holding the two radio buttons Human and Computer.
QGroupBox* SideGroup(QWidget* parent, const char* title, int top, QRadioButton*& human, QRadioButton*& computer) {
  // The parent owns the box and the box owns the buttons and their group, so the pointers handed
  // back must not be deleted by the caller.
  auto* box = new QGroupBox(QString::fromLatin1(title), parent);
  box->setGeometry(0, top, 201, 41);
  human = new QRadioButton(QStringLiteral("Human"), box);
  computer = new QRadioButton(QStringLiteral("Computer"), box);
  human->setGeometry(8, 18, 90, 20);
  computer->setGeometry(100, 18, 96, 20);
  auto* group = new QButtonGroup(box);
  group->addButton(human);
  group->addButton(computer);
  return box;
}

}  // namespace

TNewGameForm::TNewGameForm(TGUIForm* mainForm) : QDialog(mainForm), FMainForm(mainForm) {
  setWindowTitle(QStringLiteral("New game"));
  SideGroup(this, "White Player", 0, FWhiteHuman, FWhiteComputer);
  SideGroup(this, "Black Player", 48, FBlackHuman, FBlackComputer);
  FStartNewGame = new QCheckBox(QStringLiteral("Start new game"), this);
  FStartNewGame->setGeometry(8, 96, 185, 20);
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  ok->setGeometry(8, 124, 88, 32);
  cancel->setGeometry(105, 124, 88, 32);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  FPreview = new QLabel(this);
  FPreview->setGeometry(8, 168, 64, 64);
  FPreview->setScaledContents(true);
  auto* reverse = new QPushButton(QStringLiteral("Reverse board"), this);
  reverse->setGeometry(80, 184, 113, 32);
  connect(reverse, &QPushButton::clicked, this, [this] { FMainForm->Guarded([this] { ReverseBoard(); }); });
  setFixedSize(201, 168 + 64 + 16);
  RestyleButtons(this);
  DrawPreview();
}

// Cancel returns before the assignment, so the caller's choice keeps its old values.
bool TNewGameForm::Ask(TGUIForm::TNewGameChoice& choice) {
  Set(choice);
  if (exec() != QDialog::Accepted) return false;
  choice = Choice();
  return true;
}

// The style or the orientation may have changed since the last showing.
void TNewGameForm::showEvent(QShowEvent* event) {
  DrawPreview();
  QDialog::showEvent(event);
}

// Checking one button of a pair unchecks the other through their exclusive group, so nothing has
// to be cleared when the form is reused.
void TNewGameForm::Set(const TGUIForm::TNewGameChoice& choice) {
  (choice.WhiteIsComputer ? FWhiteComputer : FWhiteHuman)->setChecked(true);
  (choice.BlackIsComputer ? FBlackComputer : FBlackHuman)->setChecked(true);
  FStartNewGame->setChecked(choice.StartNewGame);
}

TGUIForm::TNewGameChoice TNewGameForm::Choice() const {
  return {FWhiteComputer->isChecked(), FBlackComputer->isChecked(), FStartNewGame->isChecked()};
}

// The flip takes effect at once and is not part of the choice: closing with Cancel afterwards does
// not turn the board back.
void TNewGameForm::ReverseBoard() {
  GUIBoardFlipped = !GUIBoardFlipped;
  DrawPreview();
  FMainForm->DrawAll();
  FMainForm->BoardArea()->update();
}

QImage TNewGameForm::Preview() {
  const std::string pieces = PieceSheetNames[GUIPieceSet];
  if (GUIBoardStyle == CustomColoursBoardStyle)
    return RenderCustomThumbnail(256, GUICustomLight, GUICustomDark, pieces, GUIBoardFlipped);
  if (GUIBoardStyle == PenBoardStyle) return RenderBoardThumbnail(256, PenBoardArt, pieces, GUIBoardFlipped);
  // The remaining styles have a ready picture for each orientation, so the piece sheet plays no
  // part here.
  return LoadResourceBitmap(MiniBackgroundName(GUIBoardStyle, GUIBoardFlipped));
}

void TNewGameForm::DrawPreview() { FPreview->setPixmap(QPixmap::fromImage(Preview())); }

QImage TNewGameForm::ShownPreview() const { return FPreview->pixmap().toImage(); }
