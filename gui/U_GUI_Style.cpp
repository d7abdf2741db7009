#include <array>

#include "U_ClocksFrame.h"
#include "U_FormTheme.h"
#include "U_GUI.h"
#include "U_GUI_Widgets.h"
#include "U_HistoryFrame.h"
#include "U_Settings.h"

namespace {

struct TBoardStyleArt {
  const char* Board;       // nullptr: the custom colours
  const char* Background;  // nullptr: generated
};
constexpr std::array<TBoardStyleArt, BoardStyleCount> BoardStyles = {{
    {"NEWCHESSBOARD", "WOODBACKGROUND"},
    {"BLUECHESSBOARD", "BLUEBACKGROUND"},
    {"MARBLECHESSBOARD", "MARBLEBACKGROUND"},
    {nullptr, nullptr},
    {PenBoardArt, nullptr},
}};

}  // namespace

std::vector<std::string> TGUIForm::ImagesAtCreation() {
  const TStoredLook look = StoredLook();
  const TBoardStyleArt& art = BoardStyles[look.BoardStyle];
  std::vector<std::string> names;
  if (art.Board) names.emplace_back(art.Board);
  if (art.Background) names.emplace_back(art.Background);
  names.emplace_back(PieceSheetNames[look.PieceSet.value_or(0)]);
  return names;
}

void TGUIForm::ApplyBoardStyle(int style) {
  if (style < 0 || style >= static_cast<int>(BoardStyles.size())) style = 0;
  const TBoardStyleArt& art = BoardStyles[style];
  QImage background;
  if (art.Background)
    background = LoadResourceBitmap(art.Background, *FImages);
  else
    background = MakeBackgroundBitmap(style == CustomColoursBoardStyle ? GUICustomDark : PenBackgroundColor);
  if (style == CustomColoursBoardStyle) {
    FRenderer.SetCustomBoardArt(GUICustomLight, GUICustomDark);
    DerivePalette(GUICustomLight, GUICustomDark);
  } else {
    FRenderer.SetBoardArt(art.Board);
    SelectPalette(style);
  }
  GUIBoardStyle = style;
  FBackground->SetTile(background);
  RestyleButtonStyle(this);
  RestyleButtons(FHistoryFrame);
  FClocksFrame->ApplyPalette();
  FHistoryFrame->ApplyPalette();
  SaveSetting([style] { WriteIntegerSetting("BoardStyle", style); });
  RenderAtCurrentSize();
  SyncChecks();
}

void TGUIForm::ApplyPieceSet(int set) {
  if (set < 0 || set >= static_cast<int>(PieceSheetNames.size())) return;
  FRenderer.SetPieceArt(PieceSheetNames[set]);
  GUIPieceSet = set;
  SaveSetting([set] { WriteIntegerSetting("PieceSet", set); });
  RenderAtCurrentSize();
  SyncChecks();
}
