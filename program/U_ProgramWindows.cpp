#include "U_ProgramWindows.h"

#include "U_Startup.h"
#include "U_TutorialForm.h"

TWindowServices MakeWindowServices() {
  TWindowServices services;
  services.ShowTutorial = [](QWidget* mainForm, const TBoardArt& art) {
    TTutorialSeams seams;
    seams.Trace = TraceLog;
    ShowTutorial(mainForm, art.BoardStyle, art.PieceSet, art.Light, art.Dark, std::move(seams));
  };
  return services;
}
