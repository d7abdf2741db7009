// The review window's file actions: a game opened from a file or the
// clipboard, and the reviewed game saved as annotated PGN. A file that cannot
// be read or written is reported in a message box; the game stays.
#include <QClipboard>
#include <QGuiApplication>

#include <filesystem>

#include "U_DialogSeam.h"
#include "U_ReviewForm.h"
#include "U_ReviewForm_Entries.h"
#include "U_ReviewGameText.h"
#include "U_ReviewLanguage.h"
#include "U_ReviewPanel.h"

void TReviewForm::LoadFromText(const std::string& text) {
  TPGNGame game;
  std::string error;
  const TChooseGame choose = [this](const std::vector<TPGNGame>& games) { return AskWhichGame(games, *FDialogs); };
  if (!ParseGameText(text, choose, game, error)) {
    if (!error.empty()) SetStatus(error);
    return;
  }
  PrepareView(FBoardStyle, FPieceSet, FLight, FDark, game.Tags.White, game.Tags.Black);
  FSession->LoadGame(game);
}

void TReviewForm::OpenFile() {
  const std::string path =
      FDialogs->OpenFile("Open a PGN or FEN", "Games and positions (*.pgn *.fen *.epd *.txt);;All files (*)");
  if (path.empty()) return;
  std::string text, error;
  if (!ReadGameFile(path, text, error)) {
    FDialogs->Information(error);
    return;
  }
  LoadFromText(text);
}

void TReviewForm::PasteFromClipboard() {
  const QClipboard* clipboard = QGuiApplication::clipboard();
  const std::string text = clipboard ? clipboard->text().toStdString() : std::string();
  if (TrimText(text).empty()) {
    SetStatus("there is no text on the clipboard");
    return;
  }
  LoadFromText(text);
}

void TReviewForm::SaveAnnotated() {
  if (FSession->Game().Moves.empty()) return;
  const TPGNTags tags = FSession->SaveTags();
  std::string path =
      FDialogs->SaveFile("Save the annotated game", FSession->SaveFileName(), "PGN files (*.pgn);;All files (*)");
  if (path.empty()) return;
  if (std::filesystem::path(path).extension().empty()) path += ".pgn";
  std::string error;
  if (!WriteAnnotatedPGN(path, FSession->ExportPGN(tags), error)) {
    FDialogs->Information(error);
    return;
  }
  SetStatus("saved to " + std::filesystem::path(path).filename().string());
}
