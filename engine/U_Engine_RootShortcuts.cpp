// Moves played without a search: from the opening book and from the
// endgame tables.
#include "U_Engine.h"

// Points FSyzygy, through which the probes go, at the engine's own tablebase object, but looks for
// table files only in the global engine. Any other engine keeps the object without loading it
// here.
void TEngine::SetUpBookAndTablebases() {
  FOwnedSyzygy = std::make_unique<TSyzygyTablebase>();
  FSyzygy = FOwnedSyzygy.get();
  if (!IsGlobal()) return;
  std::string dllPath;
  std::string tablePath;
  if (TSyzygyTablebase::FindDefaultPaths(dllPath, tablePath)) {
    // Opened while the program goes on; the first use waits for them.
    FOwnedSyzygy->InitializeInBackground(dllPath, tablePath);
  } else {
    DebugLog(SyzygyLoadReport(*FSyzygy));
  }
}

// Publishes a move as if a search had found it: best move, a one-move line and a notification.
// CompletedDepth 0 shows that no iteration was completed.
void TEngine::PlayRootShortcut(TMove move, const std::string& debugLine) {
  BestMove[0] = move;
  TPVLine line;
  line.fill(NoMove);
  line[0] = move;
  CommitPV(line, 1);
  CompletedDepth = 0;
  DebugLog(debugLine);
  const std::string text = MoveToText(move);
  NotifyPVUpdate(text, "move " + text);
}

TOpeningBook* TEngine::LoadedOpeningBook() const {
  if (!IsGlobal()) return nullptr;
  // The book is loaded on first use; threads arriving together wait for the one that loads it.
  std::call_once(FOpeningBookOnce, [this] {
    TDefaultOpeningBook book = LoadDefaultOpeningBook();
    FOpeningBook = std::move(book.Book);
    FOpeningBookSource = book.Source;
  });
  return FOpeningBook.get();
}

int TEngine::OpeningBookEntries() const {
  const TOpeningBook* book = LoadedOpeningBook();
  return book ? book->EntryCount() : 0;
}

const std::string& TEngine::OpeningBookSource() const {
  // Called for its side effect, since the source is filled in by the load.
  LoadedOpeningBook();
  return FOpeningBookSource;
}

bool TEngine::TryGetBookMove(int side, TMove& move) {
  move = NoMove;
  if (!FBookEnabled) return false;
  TOpeningBook* book = LoadedOpeningBook();
  // The counter and the score below change only once a book move is found.
  if (book == nullptr || !book->TryGetMove(CurrentBoard, side, move)) return false;
  FSearchesSinceBookMove = 0;
  LastSearchScore = 0;
  PlayRootShortcut(move, "Opening book: " + MoveToText(move));
  return true;
}

bool TEngine::InitializeSyzygy(const std::string& dllPath, const std::string& tablePath) {
  // Nothing is owned until SetUpBookAndTablebases has run.
  if (FOwnedSyzygy == nullptr) return false;
  // The ponder thread probes the tables; it must not while they are replaced.
  StopHelpers();
  StopPondering();
  const bool loaded = FOwnedSyzygy->Initialize(dllPath, tablePath);
  DebugLog(SyzygyLoadReport(*FOwnedSyzygy));
  return loaded;
}

bool TEngine::TryProbeTablebaseWDL(const TBoard& board, int side, int& wdl) const {
  // A failed probe may leave this draw in place, so callers must look at the return value first.
  wdl = WdlDraw;
  return FSyzygy != nullptr && FSyzygy->TryProbeWDL(board, side, wdl);
}

// The callbacks hold this, so the context must not outlive the engine.
TTablebaseRootContext TEngine::TablebaseContext() {
  return {[this](const TBoard& board, int sideToMove) { return CountPositionRepetitions(board, sideToMove); },
          [this](const TBoard& board, int side) {
            // Evaluate reads CurrentBoard, so the given board is swapped in for the call and the
            // real one put back.
            const TBoard saved = CurrentBoard;
            CurrentBoard = board;
            const int score = Evaluate(side);
            CurrentBoard = saved;
            return score;
          }};
}

bool TEngine::TryGetTablebaseMove(int side, TMove& move) {
  move = NoMove;
  if (FSyzygy == nullptr) return false;
  TTablebaseRootDecision decision;
  const bool decided =
      DecideTablebaseRootMove(*FSyzygy, CurrentBoard, side, FHalfmoveClock, TablebaseContext(), decision);
  // Probes are counted even when they lead to no decision; with none, the old count stays.
  if (decision.Probes > 0) Counters.TablebaseHits = decision.Probes;
  if (!decided) return false;
  move = decision.Move;
  LastSearchScore = decision.Score;
  BestScore = decision.Score;
  PlayRootShortcut(move, decision.Report);
  return true;
}

// Searches the root with interior tablebase probes off and lets AcceptSearchedMove judge the
// result against the tablebase move. The search overwrites BestMove[0] and LastSearchScore, and
// these are not restored.
bool TEngine::TrySearchedMate(int side, TMove tablebaseMove, TMove& move, int& matePlies) {
  constexpr int64_t NodeLimit = 1500000;
  move = NoMove;
  matePlies = 0;
  if (FIsHelper || FSyzygy == nullptr) return false;
  // The settings come back however the search ends.
  struct TRestore {
    TEngine& Engine;
    int64_t NodeLimit;
    int ThreadCount;
    ~TRestore() {
      Engine.FSearchNodeLimit = NodeLimit;
      Engine.FThreadCount = ThreadCount;
      Engine.FTbInteriorOff = false;
    }
  };
  {
    const TRestore restore{*this, FSearchNodeLimit, FThreadCount};
    // Entries from earlier searches may hold tablebase scores, which would defeat switching the
    // probes off.
    ClearHash();
    FTbInteriorOff = true;
    // A stricter limit is kept: 200000 stays, while 0 or 2000000 becomes 1500000.
    if (FSearchNodeLimit < 1 || FSearchNodeLimit > NodeLimit) FSearchNodeLimit = NodeLimit;
    FThreadCount = 1;
    IterativeSearch(0, side, -InfiniteScore, InfiniteScore);
  }
  // Built after the inner block, so the settings are already back when the tables are consulted.
  const TSearchedMoveCheck check{tablebaseMove, BestMove[0], LastSearchScore, FHalfmoveClock};
  std::string report;
  const bool accepted =
      AcceptSearchedMove(*FSyzygy, CurrentBoard, side, check, TablebaseContext(), move, matePlies, report);
  if (!report.empty()) DebugLog(report);
  return accepted;
}
