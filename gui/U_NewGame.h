// The New game dialog: who plays White and who plays Black, whether a new
// game starts, and a preview of the board in the current style that
// "Reverse board" turns, together with the main board.
#pragma once

#include <QDialog>

#include "U_GUI.h"

class QLabel;
class QRadioButton;
class QCheckBox;

class TNewGameForm : public QDialog {
 public:
  explicit TNewGameForm(TGUIForm* mainForm);

  // Shows the dialog modally over the main form with the choice's values;
  // on OK the choice holds the dialog's. The form is made once and shown
  // again for every New game and Change players.
  bool Ask(TGUIForm::TNewGameChoice& choice);

  void Set(const TGUIForm::TNewGameChoice& choice);
  TGUIForm::TNewGameChoice Choice() const;
  void ReverseBoard();
  // The start position in the current style, 256 pixels square.
  static QImage Preview();
  QImage ShownPreview() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void DrawPreview();

  TGUIForm* FMainForm;
  QRadioButton* FWhiteComputer;
  QRadioButton* FWhiteHuman;
  QRadioButton* FBlackComputer;
  QRadioButton* FBlackHuman;
  QCheckBox* FStartNewGame;
  QLabel* FPreview;
};
