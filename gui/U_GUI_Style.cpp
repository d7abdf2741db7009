/*
 * Puts a board style or piece set into force and works out which pictures to prepare. Applying a
 * look hands the art to the renderer, records the number in the global, saves it, draws the board
 * anew and corrects the menu ticks. A board style also changes the palette, which is chosen before
 * the buttons and frames are restyled from it.
 */
#include <algorithm>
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
// The position is the board style number, so the order must not change.
constexpr std::array<TBoardStyleArt, BoardStyleCount> BoardStyles = {{
    {"NEWCHESSBOARD", "WOODBACKGROUND"},
    {"BLUECHESSBOARD", "BLUEBACKGROUND"},
    {"MARBLECHESSBOARD", "MARBLEBACKGROUND"},
    {nullptr, nullptr},
    {PenBoardArt, nullptr},
}};

}  // namespace

// Lists the stored look's pictures first and then the rest, without repeats. With style 1 stored,
// the blue board leads, followed by styles 0, 2 and 4; style 3 has no picture and is left out.
TGUIForm::TArtOrder TGUIForm::ArtToPrepare() {
  const TStoredLook look = StoredLook();
  TArtOrder order;
  const char* board = BoardStyles[look.BoardStyle].Board;
  order.Board = board ? board : "";
  order.Sheet = PieceSheetNames[look.PieceSet.value_or(0)];
  const auto add = [](std::vector<std::string>& names, const std::string& name) {
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  };
  add(order.Boards, order.Board);
  for (const TBoardStyleArt& art : BoardStyles) add(order.Boards, art.Board ? art.Board : "");
  add(order.Sheets, order.Sheet);
  for (const char* sheet : PieceSheetNames) add(order.Sheets, sheet);
  return order;
}

void TGUIForm::ApplyBoardStyle(int style) {
  // An unknown style falls back to 0, whereas ApplyPieceSet ignores an unknown set.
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
