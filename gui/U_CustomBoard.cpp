/*
 * A modal dialog edits a working pair of square colours, with a live preview and an undo history.
 * CustomColoursCommand runs a whole session: FormShow loads the pair, history and renderer, exec
 * waits, and only an accepted result reaches the global colours, the settings and the board.
 * Picker changes flow through ColourChanged into Light and Dark; the buttons set Light and Dark
 * themselves and call ShowColours to push them back to the pickers. The history and renderer exist
 * only from FormShow until done, so the handlers that use them depend on an open session.
 */
#include "U_CustomBoard.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <filesystem>

#include "U_BoardRender.h"
#include "U_ColorPanel.h"
#include "U_FormTheme.h"
#include "U_GUI.h"
#include "U_GUI_Settings.h"
#include "U_Settings.h"
#include "U_UserFolders.h"

namespace {

constexpr const char* SchemeFilter = "Board color schemes (*.ini)";
constexpr const char* SchemeFileName = "Vessick-board-colors.ini";

// The arrow of the undo button; the redo arrow is its mirror image.
QPainterPath UndoArrow() {
  QPainterPath path;
  path.moveTo(10, 4);
  path.lineTo(2, 12);
  path.lineTo(10, 20);
  path.lineTo(10, 15);
  path.lineTo(15, 15);
  path.cubicTo(19, 15, 21, 17, 21, 21);
  path.cubicTo(23, 14, 20, 10, 15, 10);
  path.lineTo(10, 10);
  path.closeSubpath();
  return path;
}

// The transform maps x to 24 - x, so the tip at (2, 12) moves to (22, 12).
QPainterPath RedoArrow() { return QTransform(-1, 0, 0, 1, 24, 0).map(UndoArrow()); }

// A black arrow fitted into its box, faint while its button is disabled.
class TArrowIcon : public QWidget {
 public:
  // The button becomes the parent, so it owns and deletes the icon; clicks on the arrow pass
  // through to it.
  TArrowIcon(QPushButton* button, QPainterPath path) : QWidget(button), FPath(std::move(path)) {
    setGeometry(8, 4, 20, 20);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(parentWidget()->isEnabled() ? 1.0 : 0.35);
    const QRectF bounds = FPath.boundingRect();
    // The smaller ratio keeps the arrow's proportions and fits both directions.
    const double scale = std::min(width() / bounds.width(), height() / bounds.height());
    // Painter transforms act on the path in reverse order: it is moved to the origin, scaled, then
    // centred in the box.
    p.translate((width() - bounds.width() * scale) / 2, (height() - bounds.height() * scale) / 2);
    p.scale(scale, scale);
    p.translate(-bounds.topLeft());
    p.fillPath(FPath, Qt::black);
  }

 private:
  QPainterPath FPath;
};

QPushButton* Button(QWidget* parent, const char* text, QRect place) {
  auto* button = new QPushButton(QString::fromUtf8(text), parent);
  button->setGeometry(place);
  // Push buttons in a QDialog are auto-default, so Enter could otherwise press one of them.
  button->setAutoDefault(false);
  return button;
}

QLabel* Title(QWidget* parent, const char* text, int left) {
  auto* title = new QLabel(QString::fromUtf8(text), parent);
  title->setGeometry(left, 14, 168, 20);
  title->setAlignment(Qt::AlignCenter);
  QFont font = title->font();
  font.setPixelSize(13);
  title->setFont(font);
  return title;
}

std::string WithSchemeExtension(const std::string& path) {
  // Any existing extension is kept: "a.txt" stays as it is, while "a" becomes "a.ini".
  return std::filesystem::path(path).has_extension() ? path : path + ".ini";
}

}  // namespace

TCustomBoardForm::TCustomBoardForm(TGUIForm& mainForm)
    : QDialog(&mainForm),
      FMainForm(mainForm),
      FPreview(new QLabel(this)),
      FLightPicker(new TColorPanel(this)),
      FDarkPicker(new TColorPanel(this)) {
  setWindowTitle(QStringLiteral("Custom board"));
  setFixedSize(652, 330);
  FPreview->setGeometry(16, 16, 256, 256);
  FPreview->setScaledContents(true);
  Title(this, "Light squares", 286);
  Title(this, "Dark squares", 462);
  FLightPicker->move(292, 38);
  FDarkPicker->move(468, 38);
  for (TColorPanel* picker : {FLightPicker, FDarkPicker})
    picker->OnChange = [this] { FMainForm.Guarded([this] { ColourChanged(); }); };
  // Each button's handler runs inside the main form's Guarded, as the picker callbacks do.
  const auto bind = [this](QPushButton* button, void (TCustomBoardForm::*handler)()) {
    connect(button, &QPushButton::clicked, this,
            [this, handler] { FMainForm.Guarded([this, handler] { (this->*handler)(); }); });
  };
  bind(Button(this, "Surprise me", {16, 284, 118, 28}), &TCustomBoardForm::SurpriseButtonClick);
  FUndoButton = Button(this, "", {148, 284, 36, 28});
  FUndoButton->setToolTip(QStringLiteral("Previous board colors"));
  new TArrowIcon(FUndoButton, UndoArrow());
  bind(FUndoButton, &TCustomBoardForm::UndoButtonClick);
  FRedoButton = Button(this, "", {192, 284, 36, 28});
  FRedoButton->setToolTip(QStringLiteral("Next board colors"));
  new TArrowIcon(FRedoButton, RedoArrow());
  bind(FRedoButton, &TCustomBoardForm::RedoButtonClick);
  bind(Button(this, "Save...", {244, 284, 88, 28}), &TCustomBoardForm::SaveButtonClick);
  bind(Button(this, "Load...", {340, 284, 88, 28}), &TCustomBoardForm::LoadButtonClick);
  bind(Button(this, "Apply", {452, 284, 88, 28}), &TCustomBoardForm::ApplyButtonClick);
  bind(Button(this, "Cancel", {548, 284, 88, 28}), &TCustomBoardForm::CancelButtonClick);
  FMainForm.Entries["Custom colours"] = [this] { CustomColoursCommand(); };
}

// The registered command captures this form, so it must leave the table before the form is gone.
TCustomBoardForm::~TCustomBoardForm() { FMainForm.Entries.erase("Custom colours"); }

void TCustomBoardForm::CustomColoursCommand() {
  FMainForm.Guarded([this] {
    FormShow();
    // By now done has released the history and renderer, but Light and Dark still hold the chosen
    // pair. A cancelled session changes neither the globals nor the board.
    if (exec() != QDialog::Accepted) return;
    GUICustomLight = Light;
    GUICustomDark = Dark;
    FMainForm.SaveSetting([this] {
      // The globals and settings are updated before ApplyBoardStyle switches the board to the
      // custom style.
      WriteStringSetting("CustomLight", ColourSettingText(Light));
      WriteStringSetting("CustomDark", ColourSettingText(Dark));
    });
    FMainForm.ApplyBoardStyle(CustomColoursBoardStyle);
  });
}

void TCustomBoardForm::FormShow() {
  // Set until ShowColours clears it, so picker events during loading are ignored.
  FLoading = true;
  // The working pair must be in place before Load, which applies it as the newest entry.
  Light = GUICustomLight;
  Dark = GUICustomDark;
  FHistory = std::make_unique<TBoardColorHistory>();
  // A missing version reads as 0, which is not ColorHistoryVersion, so the stored text is then
  // dropped and the history starts with the current pair alone.
  FHistory->Load(ReadStringSetting("CustomColorHistory", ""), ReadIntegerSetting("CustomColorHistoryVersion", 0),
                 Edited());
  FRenderer = std::make_unique<TBoardRenderer>();
  FRenderer->SetPieceArt(PieceSheetNames[GUIPieceSet]);
  FRandom.seed(std::random_device{}());
  ShowColours();
}

void TCustomBoardForm::FormClose() {
  FHistory.reset();
  FRenderer.reset();
}

// Accepting, rejecting and closing a QDialog all pass through done, so this one place ends the
// session.
void TCustomBoardForm::done(int result) {
  FormClose();
  QDialog::done(result);
}

void TCustomBoardForm::ColourChanged() {
  // Without the flag, setting the light picker in ShowColours would run this method and overwrite
  // Dark with the dark picker's former colour before the new one was passed on.
  if (FLoading || !FHistory) return;
  Light = FLightPicker->Color() | 0xFF000000u;
  Dark = FDarkPicker->Color() | 0xFF000000u;
  DrawPreview();
  UpdateHistoryButtons();
}

// The drawn pair is only an edit; it enters the history when applied, and undo returns to the
// current entry.
void TCustomBoardForm::SurpriseButtonClick() {
  const TBoardColorPair pair = SurpriseColors(FRandom);
  Light = pair.Light;
  Dark = pair.Dark;
  ShowColours();
}

void TCustomBoardForm::UndoButtonClick() {
  // An edited pair first goes back to the entry it was made from.
  if (Edited() == FHistory->Current()) FHistory->Step(-1);
  // With entries A, B and an edit C made from B, the first click shows B and the second A. At the
  // oldest entry Step refuses and the same pair is shown again.
  Light = FHistory->Current().Light;
  Dark = FHistory->Current().Dark;
  ShowColours();
}

void TCustomBoardForm::RedoButtonClick() {
  // An edited pair has no place in the list to go forward from; the test comes first so that the
  // index does not move.
  if (Edited() != FHistory->Current() || !FHistory->Step(+1)) return;
  Light = FHistory->Current().Light;
  Dark = FHistory->Current().Dark;
  ShowColours();
}

void TCustomBoardForm::SaveButtonClick() {
  const std::string path =
      FMainForm.Dialogs().SaveFile("Save board colors", ProposedSavePath(SchemeFileName), SchemeFilter);
  if (path.empty()) return;
  // Caught here so that the message names the failed save and the dialog stays open with its
  // colours.
  try {
    SaveColorScheme(WithSchemeExtension(path), Edited());
  } catch (const std::exception& e) {
    FMainForm.Dialogs().Information(std::string("Could not save board colors: ") + e.what());
  }
}

void TCustomBoardForm::LoadButtonClick() {
  const std::string path = FMainForm.Dialogs().OpenFile("Load board colors", SchemeFilter, OpenDialogFolder());
  if (path.empty()) return;
  // Light and Dark change only after a successful read, so a bad file leaves the edit as it was.
  TBoardColorPair pair;
  try {
    if (!LoadColorScheme(path, pair)) {
      FMainForm.Dialogs().Information("This file does not contain a valid board color scheme.");
      return;
    }
  } catch (const std::exception& e) {
    FMainForm.Dialogs().Information(std::string("Could not load board colors: ") + e.what());
    return;
  }
  Light = pair.Light;
  Dark = pair.Dark;
  ShowColours();
}

void TCustomBoardForm::ApplyButtonClick() {
  // The history must be serialized before accept, whose call to done deletes it. The version goes
  // with the text, since Load discards text of any other version.
  FHistory->Apply(Edited());
  const std::string history = FHistory->Serialize();
  FMainForm.SaveSetting([&history] {
    WriteStringSetting("CustomColorHistory", history);
    WriteIntegerSetting("CustomColorHistoryVersion", ColorHistoryVersion);
  });
  accept();
}

void TCustomBoardForm::CancelButtonClick() { reject(); }

void TCustomBoardForm::ShowColours() {
  {
    // The pickers' change events are the form's own while it sets them.
    FLoading = true;
    // The destructor clears the flag even if a picker throws; otherwise later picker changes would
    // be ignored.
    struct TLoaded {
      bool& Loading;
      ~TLoaded() { Loading = false; }
    } loaded{FLoading};
    FLightPicker->SetColor(Light);
    FDarkPicker->SetColor(Dark);
  }
  DrawPreview();
  UpdateHistoryButtons();
}

void TCustomBoardForm::DrawPreview() {
  FRenderer->SetCustomBoardArt(Light, Dark);
  // The size matches the preview label's 256 pixels, so the picture is not rescaled.
  FRenderer->SetBoardSize(256);
  // Runs until the renderer answers with a negative number, so this refining is done before the
  // board is drawn.
  while (FRenderer->RefineNextPiece() >= 0) {}
  FRenderer->DrawBoard(StartPositionBoard(), GUIBoardFlipped);
  QImage bitmap;
  FRenderer->Present(bitmap);
  FPreview->setPixmap(QPixmap::fromImage(bitmap));
}

void TCustomBoardForm::UpdateHistoryButtons() {
  // The states mirror the click handlers: an edit can be undone even at the oldest entry, but
  // blocks redo.
  const bool edited = Edited() != FHistory->Current();
  FUndoButton->setEnabled(edited || FHistory->CanUndo());
  FRedoButton->setEnabled(!edited && FHistory->CanRedo());
}

// The label keeps the last picture drawn, so this does not need the renderer.
QImage TCustomBoardForm::PreviewImage() const { return FPreview->pixmap().toImage(); }
