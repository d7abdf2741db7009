/*
 * Builds the menu bar and carries out its commands for games, strength, time controls and help.
 * BuildMenus keeps the tickable actions in lists whose positions are the style, set or item
 * numbers, and SyncChecks ticks them by comparing those positions with the current numbers, so
 * list order and numbering must agree. Commands that change the game or its clock first test that
 * no move is under way and no match process is held. The clock is set up under its Monitor lock.
 */
#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include "U_ClocksFrame.h"
#include "U_Engine.h"
#include "U_FormTheme.h"
#include "U_GUI.h"
#include "U_GUI_Commands.h"
#include "U_GUI_Widgets.h"
#include "U_GameController.h"
#include "U_HistoryFrame.h"
#include "U_Settings.h"
#include "U_WelcomeTour.h"

namespace {

// Indexed by board style number, so there must be a caption for each style below BoardStyleCount,
// in the same order as BoardStyles.
constexpr const char* BoardCaptions[] = {"Wooden", "Blue", "Marble", "Custom colours...", "Ballpoint pen"};
// Indexed by piece set number, 0 to 7; the loop in BuildMenus counts to the same eight.
constexpr const char* PieceCaptions[] = {"Classic", "Simple",  "Rounded",       "Bold",
                                         "Marble",  "Legible", "Ballpoint pen", "Stylized"};

}  // namespace

// Every command runs guarded and then sets the ticks from the state in
// force, so that a refused or cancelled command leaves them right.
QAction* TGUIForm::AddCommand(QMenu* menu, const std::string& caption, std::function<void()> command, bool checkable) {
  QAction* action = menu->addAction(QString::fromStdString(caption));
  action->setCheckable(checkable);
  connect(action, &QAction::triggered, this, [this, command = std::move(command)] {
    Guarded(command);
    SyncChecks();
  });
  return action;
}

void TGUIForm::BuildMenus() {
  QMenuBar* bar = menuBar();
  QMenu* file = bar->addMenu(QStringLiteral("File"));
  AddCommand(file, "New game", [this] { NewGameCommand(); });
  AddCommand(file, "Stop game (Esc)", [this] { StopGameCommand(); });
  AddCommand(file, "Analyse a PGN or FEN file...", [this] { AnalyseFile(); });
  AddCommand(file, "Play engine match with CuteChess CLI...", [this] { RunEntry("Engine match"); });
  AddCommand(file, "Quit", [this] { close(); });

  QMenu* options = bar->addMenu(QStringLiteral("Options"));
  AddCommand(options, "Change players", [this] { ChangePlayersCommand(); });
  FPonderAction = AddCommand(
      options, "Ponder in CuteChess matches",
      [this] {
        // Qt flips a checkable action before it emits triggered, so this reads the new value.
        // SyncChecks then sets the tick from the stored setting, not from the click.
        const bool ponder = FPonderAction->isChecked();
        SaveSetting([ponder] { WriteBoolSetting("PonderInMatches", ponder); });
      },
      true);
  QMenu* board = options->addMenu(QStringLiteral("Board"));
  for (int style = 0; style < BoardStyleCount; ++style) {
    FBoardActions.push_back(AddCommand(
        board, BoardCaptions[style],
        [this, style] {
          // Custom colours go through their registered entry when there is one; otherwise the
          // style is applied with the colours already in force.
          if (style == CustomColoursBoardStyle && Entries.count("Custom colours"))
            Entries["Custom colours"]();
          else
            ApplyBoardStyle(style);
        },
        true));
  }
  QMenu* pieces = options->addMenu(QStringLiteral("Pieces"));
  for (int set = 0; set < 8; ++set)
    FPieceActions.push_back(AddCommand(
        pieces, PieceCaptions[set], [this, set] { ApplyPieceSet(set); }, true));
  QMenu* strength = options->addMenu(QStringLiteral("Strength"));
  for (int item = 0; item < static_cast<int>(StrengthItems.size()); ++item)
    FStrengthActions.push_back(AddCommand(
        strength, StrengthItems[item].Caption, [this, item] { SetStrength(item); }, true));
  FTimeMenu = options->addMenu(QStringLiteral("Time controls"));
  for (int item = 0; item < static_cast<int>(TimeItems().size()); ++item) {
    if (item == 6) FTimeMenu->addSeparator();
    FTimeActions.push_back(AddCommand(
        FTimeMenu, TimeItems()[item].Caption, [this, item] { ChooseTimeControl(item); }, true));
  }

  // One item of each of these submenus is in force: they are radio items.
  for (const std::vector<QAction*>* items : {&FBoardActions, &FPieceActions, &FStrengthActions, &FTimeActions}) {
    auto* group = new QActionGroup(this);
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    for (QAction* item : *items) group->addAction(item);
  }

  QMenu* help = bar->addMenu(QStringLiteral("Help"));
  AddCommand(help, "The Vessick help", [this] { HelpCommand(); });
  AddCommand(help, "Welcome tour...", [this] { WelcomeTour(); });
  help->addSeparator();
  AddCommand(help, "Learn to play chess...", [this] { LearnClick(); });
  AddCommand(help, "Review this game...", [this] { ReviewCurrentGame(); });
  AddCommand(help, "Analysis board...", [this] { OpenAnalysisBoard(); });
  AddCommand(help, "About", [this] { ShowAbout(this); });

  // The popup shows the same menus, so its ticks are those of the menu bar.
  FPopup = new QMenu(this);
  // The popup holds the very same QMenu objects, not copies, so one SyncChecks serves both.
  for (QAction* top : bar->actions()) FPopup->addMenu(top->menu());
  FPonderAction->setChecked(ReadBoolSetting("PonderInMatches", true));
  FTimeMenu->setTitle(QString::fromStdString("Time controls (" + FClock.Description() + ")"));
}

// Looks the name up with find, because operator[] would add an empty entry. A name that is absent
// and one with an empty function get the same message.
void TGUIForm::RunEntry(const std::string& name) {
  const auto entry = Entries.find(name);
  if (entry != Entries.end() && entry->second)
    entry->second();
  else
    FDialogs->Information("This part of The Vessick is not built yet.");
}

// Written before the tour shows, so that a tour closed at once counts as seen.
void TGUIForm::WelcomeTour() {
  SaveSetting([] { WriteBoolSetting("WelcomeTourShown", true); });
  ShowWelcomeTour(this);
}

// The opener runs on by itself; it is watched until it ends, and one that
// could not show the page is told with where the page is.
void TGUIForm::HelpCommand() {
  std::string error, page;
  TProcessHandle opener = 0;
  if (!OpenHelp(error, opener, page, HelpOpener)) {
    FDialogs->Information("Could not open the help: " + error);
    return;
  }
  FHelpOpeners.push_back({opener, page});
  FHelpWatch->start();
}

// PollProcess returns true while an opener still runs, and such an opener is left for the next
// round. One that has ended is removed, erase giving the next position, and its exit code decides
// whether there is a failure to show. The watch stops once the list is empty.
void TGUIForm::WatchHelpOpeners() {
  for (auto it = FHelpOpeners.begin(); it != FHelpOpeners.end();) {
    int exitCode = 0;
    if (PollProcess(it->first, exitCode)) {
      ++it;
      continue;
    }
    const std::string failure = HelpOpenerFailure(exitCode, it->second);
    it = FHelpOpeners.erase(it);
    if (!failure.empty()) FDialogs->Information(failure);
  }
  if (FHelpOpeners.empty()) FHelpWatch->stop();
}

void TGUIForm::ShowPopup(QPoint at) {
  SyncChecks();
  FPopup->popup(at);
}

// Compares the whole text, trailing dots included, and returns the first match among the window's
// actions, or null if there is none.
QAction* TGUIForm::MenuAction(const std::string& caption) const {
  const QString wanted = QString::fromStdString(caption);
  for (QAction* action : findChildren<QAction*>())
    if (action->text() == wanted) return action;
  return nullptr;
}

// A current number outside a list leaves that list without a tick. Empty lists and a null ponder
// action are passed over, so a call before the menus exist does no harm.
void TGUIForm::SyncChecks() {
  const auto tick = [](const std::vector<QAction*>& items, int current) {
    for (int i = 0; i < static_cast<int>(items.size()); ++i) items[i]->setChecked(i == current);
  };
  tick(FBoardActions, GUIBoardStyle);
  tick(FPieceActions, GUIPieceSet);
  tick(FStrengthActions, FStrengthItem);
  tick(FTimeActions, FTimeItem);
  if (FPonderAction) FPonderAction->setChecked(ReadBoolSetting("PonderInMatches", true));
}

// --- Games ---

void TGUIForm::NewGameCommand() { NewGameWith(true); }
void TGUIForm::ChangePlayersCommand() { NewGameWith(false); }

// Serves both commands: true asks for a new game, false only for a change of players. If the user
// picks a new game in the players' box, the question is put again as a new game, starting from the
// roles just stored. A refusal leaves the roles as they were.
void TGUIForm::NewGameWith(bool startNewGame) {
  if (FGame->Busy() || FGame->Animating() || Match.ProcessHandle != 0) return;
  TNewGameChoice choice{FGame->WhiteIsComputer, FGame->BlackIsComputer, startNewGame};
  if (!AskNewGame || !AskNewGame(choice)) return;
  FGame->WhiteIsComputer = choice.WhiteIsComputer;
  FGame->BlackIsComputer = choice.BlackIsComputer;
  FGame->ApplyClockRoles();
  if (!startNewGame && choice.StartNewGame) return NewGameWith(true);
  if (startNewGame && choice.StartNewGame) {
    // Clears what the last engine match left in the view and frames, so that its opponent's name
    // and clock times do not carry over into this game.
    Match.Finished = false;
    Match.ClockPendingPly = -1;
    Match.LastOpponentName.clear();
    FClocksFrame->ClearExternalTimes();
    FHistoryFrame->SetTitle("Game history");
    FHistoryFrame->ClearHistory();
    FGame->NewGame();
    // A new game starts on full clocks.
    std::lock_guard lock(FClock.Monitor());
    FClock.StartGame(White);
    FGame->HoldPersonsPerMoveClock();
  }
  DrawAll();
  FGame->Go();
}

// An engine match leaves the window's own game unplayed: its clock is off
// from the match's start, and only a new game plays again.
void TGUIForm::StopGameCommand() {
  if (FEngine.GameOver || !FGame->LocalClockEnabled) {
    FDialogs->Information("No game is in progress.");
    return;
  }
  if (!FDialogs->Confirm("Stop this game now?\nA stopped game cannot be resumed; only a new game can follow.")) return;
  StopGameNow();
}

void TGUIForm::StopGameNow() {
  // A piece in the user's hand is off the board array while it is dragged. It goes back to its
  // origin square before the game is aborted, or the final position would lack it.
  if (FMovingPiece != 0) {
    GUIBoard[FOrigin] = static_cast<int8_t>(FMovingPiece);
    FMovingPiece = 0;
    DrawAll();
  }
  FCurseur->hide();
  unsetCursor();
  FGame->AbortGame();
  FHistoryFrame->SetTitle("Game history - game stopped");
}

// --- Strength and time ---

// The level is read by a running search: it changes only between searches.
void TGUIForm::SetStrength(int item) {
  if (FGame->Busy() || FEngine.Searching) return;
  int level = StrengthItems[item].Level;
  // Only the fixed depth item asks for a number, and cancelling returns before anything has been
  // changed.
  if (item == FixedDepthItem && !FDialogs->InputInteger("Maximum search depth ?", "Enter a number between 1 and 99", 1,
                                                        1, 99, "Enter a depth between 1 and 99.", level))
    return;
  FStrengthItem = item;
  FEngine.Level = level;
  FEngine.AutoLevel = StrengthItems[item].AutoLevel;
}

bool TGUIForm::CanChangeTimeControl() const {
  return !FGame->Busy() && !FGame->Animating() && Match.ProcessHandle == 0;
}

void TGUIForm::ChooseTimeControl(int item) {
  const TTimeItem& control = TimeItems()[item];
  // An item without fields takes effect at once, so the test comes here. One with fields is tested
  // after its box closes, since the game may have moved on while the box was open.
  if (control.Fields.empty() && !CanChangeTimeControl()) return;
  std::vector<int> values;
  if (!control.Fields.empty()) {
    std::vector<std::string> texts;
    std::vector<std::string> prompts;
    for (const TTimeField& field : control.Fields) {
      texts.push_back(field.Initial);
      prompts.push_back(field.Prompt);
    }
    std::string caption = control.Caption;
    // Cuts the last three characters for the box's title, so an item with fields needs a caption
    // at least that long.
    caption.erase(caption.size() - 3);
    if (!FDialogs->Input(caption, control.HelpText, prompts, texts)) return;
    for (size_t i = 0; i < control.Fields.size(); ++i) {
      const TTimeField& field = control.Fields[i];
      int value = 0;
      if (!FDialogs->ParseIntegerField(texts[i], field.Min, field.Max, field.Error, value)) return;
      values.push_back(value);
    }
    // An item that sets BothZero must have at least two fields, as the first two values are read
    // here.
    if (control.BothZero && values[0] == 0 && values[1] == 0) {
      FDialogs->Information(control.BothZero);
      return;
    }
    if (!CanChangeTimeControl()) return;
  }
  const TTimeSetting setting = TimeSettingOf(control, values);
  {
    // The block ends the lock before ApplyTimeControl takes it again.
    std::lock_guard lock(FClock.Monitor());
    switch (setting.Kind) {
      case TTimeKind::FixedPerMove: FClock.ConfigureFixedPerMove(setting.BaseMs); break;
      case TTimeKind::SuddenDeath: FClock.ConfigureSuddenDeath(setting.BaseMs); break;
      case TTimeKind::MovesInTime:
        FClock.ConfigureMovesInTime(setting.Moves, setting.BaseMs, setting.IncrementMs);
        break;
      case TTimeKind::Fischer: FClock.ConfigureFischer(setting.BaseMs, setting.IncrementMs); break;
      case TTimeKind::Bronstein: FClock.ConfigureBronstein(setting.BaseMs, setting.IncrementMs); break;
    }
  }
  ApplyTimeControl(item);
}

// Puts the clock just configured into use for the side to move, or for side 1 when the engine's
// Player is neither 1 nor -1. Expects FClock to be configured already.
void TGUIForm::ApplyTimeControl(int item) {
  FTimeItem = item;
  const int side = FEngine.Player == 1 || FEngine.Player == -1 ? FEngine.Player : 1;
  {
    std::lock_guard lock(FClock.Monitor());
    FClock.StartGame(side);
    FGame->LocalClockEnabled = !FEngine.GameOver;
    // The clock stands still when the game is over, and also when a person is to move on a fixed
    // time per move.
    if (!FGame->LocalClockEnabled || (FClock.Mode() == tcFixedPerMove && FGame->SideIsHuman(side))) FClock.Stop();
  }
  // A new time control also puts the strength back to the maximum item, so a level or fixed depth
  // chosen earlier does not stay in force.
  FStrengthItem = MaximumItem;
  FEngine.Level = 63;
  FEngine.AutoLevel = false;
  FEngine.PrepareSearchTime(side);
  FTimeMenu->setTitle(QString::fromStdString("Time controls (" + FClock.Description() + ")"));
  SyncChecks();
}
