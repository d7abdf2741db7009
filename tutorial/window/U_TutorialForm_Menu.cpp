// The settings menu of the home page: legal-move dots, board coordinates,
// animation speed and the coach of the first game, each kept in a setting.
#include "U_TutorialForm.h"

#include <QMenu>

#include "U_Settings.h"
#include "U_TutorialBoard.h"
#include "U_TutorialStrings.h"

namespace {

// The menu tag is the index here, but the setting stores the milliseconds.
constexpr int SpeedMs[3] = {400, 260, 140};  // slow, normal, fast

}  // namespace

// A checkable item of Menu that runs Click, guarded, when chosen.
QAction* TTutorialForm::AddCheckItem(QMenu* menu, const char* caption, const std::function<void()>& click) {
  QAction* item = menu->addAction(caption);
  item->setCheckable(true);
  connect(item, &QAction::triggered, this, [this, click] { Guarded(click); });
  return item;
}

// Each tag is captured by value and serves as the item's index and its handler's argument. The
// items must all exist before RefreshMenuChecks, which uses them without a null test.
void TTutorialForm::BuildSettingsMenu() {
  FMenu = new QMenu(this);
  QMenu* legal = FMenu->addMenu(SMenuLegalMoves);
  const char* legalTexts[3] = {SMenuLegalAuto, SMenuLegalAlways, SMenuLegalNever};
  for (int tag = 0; tag < 3; ++tag)
    FLegalItems[tag] = AddCheckItem(legal, legalTexts[tag], [this, tag] { LegalItemClick(tag); });
  FCoordinatesItem = AddCheckItem(FMenu, SMenuCoordinates, [this] { CoordinatesItemClick(); });
  QMenu* speed = FMenu->addMenu(SMenuAnimation);
  const char* speedTexts[3] = {SMenuSlow, SMenuNormal, SMenuFast};
  for (int tag = 0; tag < 3; ++tag)
    FSpeedItems[tag] = AddCheckItem(speed, speedTexts[tag], [this, tag] { SpeedItemClick(tag); });
  FCoachItem = AddCheckItem(FMenu, SMenuCoach, [this] { CoachItemClick(); });
  RefreshMenuChecks();
}

void TTutorialForm::ShowSettingsMenu(QWidget* anchor) {
  RefreshMenuChecks();
  FMenu->popup(anchor->mapToGlobal(QPoint(0, anchor->height())));
}

// Qt toggles a checkable item by itself when it is clicked, so choosing the checked speed again
// would uncheck it. Each handler therefore ends here to restore one mark per group. setChecked
// does not emit triggered, so no handler runs again. A speed outside SpeedMs leaves all three
// unchecked.
void TTutorialForm::RefreshMenuChecks() {
  const int legal = ReadIntegerSetting("TutorialLegalMoves", 0);
  for (int tag = 0; tag < 3; ++tag) {
    FLegalItems[tag]->setChecked(tag == legal);
    FSpeedItems[tag]->setChecked(SpeedMs[tag] == FBoard->AnimationMs);
  }
  FCoordinatesItem->setChecked(FBoard->ShowCoordinates());
  FCoachItem->setChecked(ReadBoolSetting("TutorialCoach", true));
}

// The tag is stored as the setting and applied to the board at once, without waiting for the next
// lesson.
void TTutorialForm::LegalItemClick(int tag) {
  WriteIntegerSetting("TutorialLegalMoves", tag);
  FBoard->SetShowLegalMoves(LegalMovesWanted(FCourses, FCourseIndex, tag));
  RefreshMenuChecks();
}

void TTutorialForm::CoordinatesItemClick() {
  FBoard->SetShowCoordinates(!FBoard->ShowCoordinates());
  // Read back from the board, so the setting records what the board now shows.
  WriteBoolSetting("TutorialCoordinates", FBoard->ShowCoordinates());
  RefreshMenuChecks();
}

void TTutorialForm::SpeedItemClick(int tag) {
  FBoard->AnimationMs = SpeedMs[tag];
  WriteIntegerSetting("TutorialAnimationMs", SpeedMs[tag]);
  RefreshMenuChecks();
}

void TTutorialForm::CoachItemClick() {
  const bool coach = !ReadBoolSetting("TutorialCoach", true);
  WriteBoolSetting("TutorialCoach", coach);
  // A running lesson takes the change at once; a later one reads the setting in OpenLesson.
  if (FRunner) FRunner->Coach = coach;
  RefreshMenuChecks();
}
