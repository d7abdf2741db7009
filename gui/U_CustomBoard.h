// The custom colours window: two pickers for the light and dark squares, a
// preview of the start position in them, "Surprise me", undo and redo
// through the pairs applied before, and saving or loading a pair as a colour
// scheme file. It serves the main window's "Custom colours..." command.
#pragma once

#include <QDialog>

#include <memory>
#include <random>

#include "U_ColorSchemes.h"

class QLabel;
class QPushButton;
class TBoardRenderer;
class TColorPanel;
class TGUIForm;

class TCustomBoardForm : public QDialog {
 public:
  // Made once; it is the main window's "Custom colours" entry while it lives.
  explicit TCustomBoardForm(TGUIForm& mainForm);
  ~TCustomBoardForm() override;

  // Shows the form with the custom colours in force; after Apply they are
  // the form's, stored in the settings, and the custom board is put on.
  void CustomColoursCommand();

  void FormShow();
  void FormClose();
  void ColourChanged();
  void SurpriseButtonClick();
  void UndoButtonClick();
  void RedoButtonClick();
  void SaveButtonClick();
  void LoadButtonClick();
  void ApplyButtonClick();
  void CancelButtonClick();

  // The pair being edited.
  TAlphaColor Light = DefaultBoardColors.Light;
  TAlphaColor Dark = DefaultBoardColors.Dark;

  TColorPanel* LightPicker() const { return FLightPicker; }
  TColorPanel* DarkPicker() const { return FDarkPicker; }
  QPushButton* UndoButton() const { return FUndoButton; }
  QPushButton* RedoButton() const { return FRedoButton; }
  QImage PreviewImage() const;

 protected:
  void done(int result) override;

 private:
  void ShowColours();
  void DrawPreview();
  void UpdateHistoryButtons();
  TBoardColorPair Edited() const { return {Light, Dark}; }

  TGUIForm& FMainForm;
  QLabel* FPreview;
  TColorPanel* FLightPicker;
  TColorPanel* FDarkPicker;
  QPushButton* FUndoButton;
  QPushButton* FRedoButton;
  std::unique_ptr<TBoardRenderer> FRenderer;
  bool FLoading = false;
  std::unique_ptr<TBoardColorHistory> FHistory;
  std::mt19937 FRandom;
};
