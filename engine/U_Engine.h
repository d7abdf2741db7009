// The chess engine as every other subsystem sees it: a board with its game
// history, search limits, the result of the last search, events, options
// and the operations that start, steer and stop a search.
//
// Three kinds exist. The global engine (one per process) owns the shared
// transposition table, reads every command-line switch and drives the
// global clock. A detached engine (tutorial, review) owns a table of its own
// and searches on one thread. A helper engine (Lazy SMP helpers, the ponder
// helper) uses its master's table and raises no event.
//
// The engine is split over several files by concern: U_Engine.cpp (object,
// options, events), U_Engine_Switches.cpp (command line), U_Engine_Board.cpp
// (own board: moves and check tests), U_Engine_History.cpp (game history and
// draw rules).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "U_BitboardPosition.h"
#include "U_ChessTypes.h"
#include "U_CorrectionHistory.h"
#include "U_HistoryLMR.h"
#include "U_NNUE.h"
#include "U_OpeningBook.h"
#include "U_Profile.h"
#include "U_Syzygy.h"
#include "U_TimeAllocation.h"
#include "U_Transposition.h"
#include "U_ZeroedBlock.h"

// A bad switch value or option; the message names the accepted values.
class EArgumentException : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

class TEngine;

// The thread of a Lazy SMP helper or of the ponder helper: from the moment it
// is made it runs the engine's helper iteration loop, which it leaves when the
// engine is aborted; an exception ends the thread quietly.
class TEngineHelperThread : public std::thread {
 public:
  TEngineHelperThread(TEngine& engine, int side, int startDepth, int step);
  int Side() const { return FSide; }
  int StartDepth() const { return FStartDepth; }
  int Step() const { return FStep; }

 private:
  int FSide;
  int FStartDepth;
  int FStep;
};

// A middlegame and an endgame score.
struct TScorePair {
  int MG = 0;
  int EG = 0;
};

using TNotifyEvent = std::function<void(TEngine& sender)>;
using TSearchDebugEvent = std::function<void(const std::string& line)>;
using TSearchProgressEvent =
    std::function<void(int depth, int score, int64_t elapsedMs, int64_t nodes, const std::string& principalVariation)>;
using TPVUpdateEvent = std::function<void(const std::string& pvText, const std::string& moveText)>;
using TStatusEvent = std::function<void(const std::string& text)>;

// The process's global engine, set by the program entry.
extern TEngine* GlobalEngine;
// Set by the console's input reader when a line arrives, cleared by its poll
// handler; the search's time check polls at once while it is set.
extern std::atomic<bool> SearchPollPending;
// Cleared by "-normal-priority" at every engine construction.
extern std::atomic<bool> HighPriorityWanted;
// "--smp-debug": helpers write a line per iteration.
extern std::atomic<bool> SmpDebugOutput;
constexpr int DefaultHashMegabytes = 256;

// The search's selective features by their bit in the two selective-feature
// masks. The first six are on under UseSelectiveSearch; the last three gate
// the quiet moves of the quiescence search by rules of their own.
enum TSelectiveFeature : int {
  sfInternalIterativeReduction,
  sfReverseFutility,
  sfNullMove,
  sfLateMoveReductions,
  sfDeltaPruning,
  sfCaptureExchangePruning,
  sfEnhancedQuiescence,
  sfPassedPawnPushes,
  sfQuietChecks,
};
constexpr uint32_t SelectiveFeatureBit(TSelectiveFeature feature) { return uint32_t{1} << feature; }

constexpr int MaxThreadCount = 16;
constexpr int PositionHistoryCapacity = 2048;
constexpr int SearchPathCapacity = MaxSearchPly;
constexpr int NnueStackEntries = 128;

class TEngine {
 public:
  // The global engine (asHelper False) or a helper engine.
  explicit TEngine(bool asHelper);
  // A detached engine with its own table of hashMegabytes, clamped to 1..1024.
  static std::unique_ptr<TEngine> CreateDetached(int hashMegabytes);
  ~TEngine();
  TEngine(const TEngine&) = delete;
  TEngine& operator=(const TEngine&) = delete;

  // New game: start position, empty history, cleared table.
  void Init();
  // Clears the search memory (killers, histories, principal variation); the
  // table stays.
  void ClearKillers();
  // Clears the table and the position caches.
  void ClearHash();
  // A new table of 1..1024 MB; helpers and pondering are stopped first and
  // every helper is pointed at the new table before the old one is freed.
  // After TouchTablePagesInBackground the new table's pages are touched too.
  void SetHashSize(int megabytes);
  // Brings the table's pages into memory on a thread of its own while the
  // engine waits for its first search, so that no search pays for them; the
  // searches need not wait for it, and the thread runs below the usual
  // priority, after the window's main thread. Nothing for a helper.
  void TouchTablePagesInBackground();
  // Touches the table's pages and returns when all of them are in memory.
  void TouchTablePages();
  // The SMP options by name; False for an unknown name or value.
  bool SetSmpOption(const std::string& name, const std::string& value);
  // Stop request from any thread; the search sees it at its next poll.
  void AbortSearch();
  // This engine's nodes plus those of every helper whose thread runs.
  int64_t TotalSearchNodes() const;
  // "absent", or the table's size and page kind.
  std::string HashTableInfo() const;

  // Coordinate text such as "e2e4" (no promotion letter), "(none)" when a
  // square is off the board.
  static std::string MoveToText(TMove move);
  // The first moves of the first principal-variation line, blank-separated.
  std::string PVLineToText(int count) const;

  // Lazy SMP threads and the ponder thread; see StopHelpers.
  void StopHelpers();
  void StopPondering();
  bool Pondering() const { return FPonderThread.joinable(); }
  // After the engine's move: the ponder helper searches the position after
  // predicted, played by sideToMove, until StopPondering, leaving what it
  // learns in the shared table. False, with nothing started, for a helper
  // engine or a move that is not legal on CurrentBoard.
  bool StartPondering(TMove predicted, int sideToMove);

  // --- Engine board (U_Engine_Board.cpp) ---

  // The moves of player on board, tactical moves first (captures, en passant,
  // promotions), ended by a move whose From is -1. The bitboard generator
  // gives pseudo-legal moves (castling is not tested against attacked
  // squares); with sortTactical the tactical moves are ordered by their
  // MVV-LVA key in byte 3. Depth is the ply from the root, read only by the
  // mailbox generator.
  TListMoves GenMoves(const TBoard& board, int player, int depth, bool sortTactical);
  // The same into moves, whose entries past the terminator are left as they were.
  void GenMoves(TListMoves& moves, const TBoard& board, int player, int depth, bool sortTactical);
  // Plays move on CurrentBoard without any legality test; Player and the
  // halfmove clock are left to the caller. While a search runs the board key
  // is kept up to date.
  void MakeMove(TMove move);
  // Whether player's king on CurrentBoard is attacked; a side without a king
  // is never in check.
  bool IsCheck(int player) const;
  // Whether square is attacked by the opponent of player (the defender).
  bool IsAttacked(int player, int square) const;
  // Asked after MakeMove of move by player: False when player's king is now
  // attacked, or a castling king started on or crossed an attacked square.
  bool IsMoveLegal(int player, TMove move) const;
  bool HasNonPawnMaterial(int side) const;
  // Leaf count of the legal-move tree of the given depth from CurrentBoard
  // with Player to move; the count is also left in NumberOfNodes.
  int64_t Perft(int depth);

  // Tactical-list ordering: most valuable victim first, cheapest attacker
  // first within a victim, promotions above every capture; 1..127.
  static int MvvLvaKey(const TBoard& board, TMove move);
  // Writes the key into byte 3 of the first count moves and sorts them by it,
  // highest first, keeping the generator order among equal keys.
  static void SortTacticalMoves(TListMoves& moves, int count, const TBoard& board);

  // --- Search time (U_Engine_Time.cpp) ---

  // The global engine's limits for a timed search of side on CurrentBoard,
  // from the global clock and the position: TimePerMove (the deadline), the
  // soft limit and the emergency allowance. Other engines never read the
  // global clock and set TimePerMove themselves.
  void PrepareSearchTime(int side);
  // A ponder hit while the search runs in ponder mode: the search becomes a
  // timed one whose time counts from now.
  void ConvertPonderToSearch();

  // --- Game history and draw rules (U_Engine_History.cpp) ---

  // Starts a new history at CurrentBoard; answers as RecordCurrentPosition.
  bool ResetPositionHistory(int sideToMove);
  // The same, for the same game or one that goes on from it: the side the
  // tablebases convert for stays, and with it the table.
  bool RestartPositionHistory(int sideToMove);
  // Appends CurrentBoard with sideToMove to move and keeps the halfmove
  // clock; True when the position has now occurred three times.
  bool RecordCurrentPosition(int sideToMove);
  void SavePositionHistoryMark(int& count, int& halfmoveClock) const;
  void RestorePositionHistoryMark(int count, int halfmoveClock);
  bool IsThreefoldRepetition(int sideToMove) const;
  // Ends the game when threefold repetition, the fifty-move rule or
  // insufficient material applies; the global engine also stops the global
  // clock. False when the game was already over or goes on.
  bool EndGameIfDrawn();
  void DebugLogPlayedMove(int side, TMove move);
  // Back to a sane idle state at rootBoard after a search raised.
  void RecoverFromSearchException(const TBoard& rootBoard, int sideToMove);
  int PositionHistoryCount() const { return FPositionHistoryCount; }
  int HalfmoveClock() const { return FHalfmoveClock; }

  // --- Static evaluation (U_Engine_Eval.cpp) ---

  // CurrentBoard in centipawns for player (+1 or -1): the network when one
  // is loaded, else the handcrafted evaluation; within +-EvaluationLimit.
  int Evaluate(int player);
  // Every handcrafted term on one line; its total equals the handcrafted
  // Evaluate of the same position and side.
  std::string EvaluateBreakdown(int player);
  // Forgets the pawn-structure scores and totals cached under the weights in
  // force when they were computed; called after the weights change.
  void ClearEvaluationCaches() {
    ClearPawnHash();
    ClearEvalCache();
  }
  int64_t PawnHashProbes = 0;
  int64_t PawnHashHits = 0;

  // --- Opening book and tablebases at the root (U_Engine_RootShortcuts.cpp) ---

  // A book move for CurrentBoard, played as the search's result; False
  // without a book, with "--no-book" or when the book has no move here.
  bool TryGetBookMove(int side, TMove& move);
  // The global engine reads its book when one of these three first asks for
  // it, once, whichever thread that is.
  int OpeningBookEntries() const;
  const std::string& OpeningBookSource() const;
  // Loads the tables into this engine's tablebase object (shut down first),
  // which stays the same object, so helpers sharing it never hold a freed
  // one. A helper has none: False.
  bool InitializeSyzygy(const std::string& dllPath, const std::string& tablePath);
  bool TryProbeTablebaseWDL(const TBoard& board, int side, int& wdl) const;
  // The tables' move for CurrentBoard, played as the search's result.
  bool TryGetTablebaseMove(int side, TMove& move);
  // Whether a short search (interior probes off, at most 1,500,000 nodes,
  // one thread) finds a move that may replace the tables' move: a mate in
  // time for the fifty-move rule, or a win the tables agree with when the
  // tables' move would lose material. Move and the plies to mate on True.
  bool TrySearchedMate(int side, TMove tablebaseMove, TMove& move, int& matePlies);
  // The last root decision of the tables was a win.
  bool TablebaseRootIsWin() const { return LastSearchScore >= WdlToScore(WdlWin, 0); }
  int TablebaseMaxPieces() const { return FSyzygy ? FSyzygy->MaxPieces() : 0; }
  std::string TablebasePath() const { return FSyzygy ? FSyzygy->TablePath() : std::string(); }

  // --- Search (U_Engine_Search*.cpp, U_Engine_QSearch.cpp, U_Engine_MoveScoring.cpp) ---

  // Iterative deepening of CurrentBoard for player within the outer window
  // alpha..beta (callers pass -100000..100000; depth is not read). Answers
  // the score; BestMove[0] is the move.
  int IterativeSearch(int depth, int player, int alpha, int beta);
  // One root call of the node search from ply depth.
  int NewSearch(int depth, int extension, int player, int alpha, int beta);
  // One quiescence search of CurrentBoard; the table is read and written only
  // while a search is already running.
  int NewQuiesce(int depth, int player, int alpha, int beta);
  // A search of the given depth (1..63) without time limit on this thread;
  // with a node limit, depth by depth until the limit stops it. An abort
  // requested before the start does not cut it short.
  TMove SearchFixedDepthForTest(int side, int requestedDepth, int& score);
  // As above with the root restricted to forcedMove.
  TMove SearchFixedDepthMoveForTest(int side, int requestedDepth, TMove forcedMove, int& score);
  // The committed principal variation, safe to read from any thread.
  std::string LastCommittedPVText();
  TMove LastCommittedPonderMove();
  std::vector<TMove> LastCommittedPVMoves(TBoard& root);
  // Root moves the search skips, at most 8, in force until cleared.
  void ClearRootExclusions() { FRootExclusionCount = 0; }
  bool ExcludeRootMove(TMove move);
  int RootExclusionCount() const { return FRootExclusionCount; }

  // Statistics of the last search, zeroed when it starts.
  struct TSearchCounters {
    int64_t TranspositionHits = 0;
    int64_t TranspositionCutoffs = 0;
    int64_t NullMoveAttempts = 0;
    int64_t NullMoveCutoffs = 0;
    int64_t LMRAttempts = 0;
    int64_t LMRResearches = 0;
    int64_t HistoryLMRQueries = 0;
    int64_t HistoryLMRContinuationProbes = 0;
    int64_t HistoryLMRGoodAdjustments = 0;
    int64_t HistoryLMRBadAdjustments = 0;
    int64_t PVSNullWindowSearches = 0;
    int64_t PVSResearches = 0;
    int64_t SacrificeResearches = 0;
    int64_t SacrificeResearchNodes = 0;
    int64_t TablebaseHits = 0;
    int64_t QuiescencePromotions = 0;
    int64_t QuiescencePassedPawnPushes = 0;
    int64_t QuiescenceQuietChecks = 0;
    int64_t QuiescenceWindowSuppressedChecks = 0;
    int64_t QuiescenceUnprovenFailLows = 0;
    int64_t SingularTests = 0;
    int64_t SingularExtensions = 0;
    int64_t SingularMultiCuts = 0;
    int64_t SingularVerificationNodes = 0;
    int64_t QuiescenceVerificationNodes = 0;
  };
  TSearchCounters Counters;
  // Statistics kept across searches or zeroed only by some.
  int64_t BetaCutoffCount = 0;       // not reset by a search
  int64_t FirstMoveCutoffCount = 0;  // not reset by a search
  int64_t AspirationResearches = 0;
  int64_t AspirationResearchNodes = 0;
  // The one re-verified quiescence fail-low of a search and its parent node.
  uint64_t QuiescenceVerificationHash = 0;
  int QuiescenceVerificationAlpha = 0;
  int QuiescenceVerificationBeta = 0;
  int QuiescenceVerificationPly = 0;
  int QuiescenceVerificationReturned = 0;
  int QuiescenceVerificationScore = 0;
  std::string QuiescenceVerificationPath;
  std::string QuiescenceVerificationSuppressedMove;
  uint64_t QuiescenceVerificationParentHash = 0;
  int QuiescenceVerificationParentAlpha = 0;
  int QuiescenceVerificationParentBeta = 0;
  int QuiescenceVerificationParentPly = 0;
  int QuiescenceVerificationParentReturned = 0;
  std::string QuiescenceVerificationParentMove;
  std::string QuiescenceVerificationParentMechanism;

  // --- Properties ---
  bool UseHistoryLMR() const { return FUseHistoryLMR; }
  bool UseCorrectionHistory() const { return FUseCorrectionHistory; }
  void SetUseCorrectionHistory(bool value);
  int64_t CorrectionHistoryUpdates() const { return FPawnCorrection->Updates(); }
  int TbConvertSide() const { return FTbConvertSide; }
  void SetTbConvertSide(int value);
  int64_t SearchNodeLimit() const { return FSearchNodeLimit; }
  void SetSearchNodeLimit(int64_t value) { FSearchNodeLimit = value; }
  bool NnueVerify() const { return FNnueVerify; }
  void SetNnueVerify(bool value) { FNnueVerify = value; }
  int ThreadCount() const { return FThreadCount; }
  // 1..16 threads; the helper engines they need are made here, before any
  // clock runs, so that a timed search does not spend its time making them.
  void SetThreadCount(int value);
  bool SmpStatsEnabled() const { return FSmpStatsEnabled; }
  void SetSmpStatsEnabled(bool value) { FSmpStatsEnabled = value; }
  bool PonderMode() const { return FPonderMode; }
  void SetPonderMode(bool value) { FPonderMode = value; }

  TNotifyEvent OnSearchPoll;
  TSearchDebugEvent OnSearchDebug;
  TSearchProgressEvent OnSearchProgress;
  TSearchDebugEvent OnSelectiveTrace;
  TPVUpdateEvent OnPVUpdate;
  TStatusEvent OnStatus;

  // --- Public state ---
  TBoard CurrentBoard{};
  int Player = White;
  // BestMove[0] is the move to play after a search; From -1 when none.
  TListMoves BestMove{};
  int LastSearchScore = 0;
  int BestScore = 0;
  int CompletedDepth = 0;
  int SelectiveDepth = 0;
  int Level = 99;  // iterations 1..min(Level, 63)
  bool AutoLevel = false;
  int TimePerMove = 0;  // hard limit of the next search, ms
  std::atomic<bool> TimeIsUp{false};
  std::atomic<bool> Searching{false};
  // Read by a computer move's worker while the window ends the game.
  std::atomic<bool> GameOver{false};
  std::string LastDrawReason;
  // Written by the searching thread only, read by others as a snapshot.
  std::atomic<int64_t> NumberOfNodes{0};
  std::atomic<int64_t> QuiescenceNodes{0};
  TListMoves KillerMove{};
  TListMoves KillerMove2{};
  TPVTable PV{};
  int MaxDepth = 0;

  // Search switches (command line).
  bool UseBitboardMoveGeneration = true;
  bool UseAspirationWindows = true;
  bool UsePrincipalVariationSearch = true;
  bool UseSelectiveSearch = true;
  bool UseEnhancedQuiescence = true;
  bool EnableSingularExtensions = true;
  int SingularMinDepth = 8;
  int SingularMarginPerDepth = 1;
  int SingularDoubleMargin = 0;
  uint32_t SelectiveFeatureDisableMaskForTest = 0;
  uint32_t SelectiveFeatureEnableMaskForTest = 0;
  bool EnableSelectiveStabilityTrace = false;
  bool VerifyFirstSelectiveQFailLowForTest = false;
  bool UseLegacyQQuietCheckWindowGateForTest = false;
  int TuneRfpMargin = 21;
  int TuneRazorMargin = 170;
  int TuneRfpBias = 19;
  int TuneFpMargin = 108;
  int TuneLmrBase = 91;
  int TuneLmrDivisor = 274;
  int TuneAspirationWindow = 25;
  int TuneNullMoveBase = 5;

 private:
  friend struct TEngineTestAccess;
  class TSwitchReader;
  enum class TKind { Global, Detached, Helper };

  TEngine(TKind kind, int detachedHashMegabytes);

  bool IsGlobal() const { return !FIsHelper && !FDetached; }
  // The global engine's book and tables near the executable; a detached
  // engine's unloaded tablebase object.
  void SetUpBookAndTablebases();
  // The global engine's book, nil for the other kinds or when none loads.
  TOpeningBook* LoadedOpeningBook() const;
  TTablebaseRootContext TablebaseContext();
  void PlayRootShortcut(TMove move, const std::string& debugLine);
  // Runs action on the global clock under its lock.
  static void WithGlobalClock(const std::function<void(TChessTimeControl&)>& action);
  void ApplySearchPriority(bool enabled);
  void DebugLog(const std::string& line);
  void NotifyPVUpdate(const std::string& pvText, const std::string& moveText);
  void NotifyStatus(const std::string& text);

  // Command line (U_Engine_Switches.cpp).
  void ReadPrioritySwitches(const std::vector<std::string>& arguments);
  void ReadSearchSwitches(const std::vector<std::string>& arguments);
  void ReadSearchSwitch(TSwitchReader& s);
  // The switches that set one field, read by one table of names and kinds;
  // False when none matches.
  bool ReadTableSwitch(TSwitchReader& s);
  void ReadTuningSwitch(const std::string& argument);
  void ReadGlobalSwitches(const std::vector<std::string>& arguments);
  void OpenLeafDump(const std::string& folder);

  // Lazy SMP (U_Engine_Smp.cpp).
  friend class TEngineHelperThread;
  // ThreadCount - 1 helpers search CurrentBoard for side on threads of their
  // own until StopHelpers; none for a helper or a single thread.
  void StartHelpers(int side);
  // The iteration loop of a helper: no deadline, depths startDepth, +step, ...
  void HelperIterativeSearch(int side, int startDepth, int step);
  // A table probe of the search: counted, and every 1024th position by key
  // marked in the visit map.
  void CountSmpProbe(uint64_t key) {
    ++FSmpStats.TTProbes;
    if ((key >> 54) == 0) FSmpVisited[(key & 8191) >> 6] |= uint64_t{1} << (key & 63);
  }
  void ResetSmpStats();
  void FinishSmpStats();
  // After the main search: its result into the statistics, then the lines of
  // this engine and of each helper that searched.
  void FinishAndReportSmpStats(int score);
  // The statistics lines of engine, one of this master's engines.
  std::string SmpStatsText(const TEngine& engine) const;
  // MoveToText with the promotion letter of a pawn move on CurrentBoard.
  std::string SmpMoveText(TMove move) const;
  // Prepares helper to search master's position with master's settings,
  // sharing its table and tablebase object.
  static void CopyStateToHelper(TEngine& helper, const TEngine& master);
  // At the root of a helper of rank 1 or 2 on an even depth from 4: the
  // move of that rank goes first when its last score was within 100 of the
  // first move's, so helpers spread over the close alternatives.
  void DiversifyRootMoves(TListMoves& moves, TMoveFlagArray& threatFlags, TMoveFlagArray& checkFlags,
                          TMoveSeeValues& seeValues);

  // Game history (U_Engine_History.cpp).
  // While a search runs on its bitboard position, FBoardHash is kept up to
  // date and stands for the board's key.
  bool IncrementalKeyUsable() const { return FSearchBitboardsActive && FHashActive; }
  int CountPositionRepetitions(const TBoard& board, int side) const;
  uint64_t CurrentPositionKey(int side) const;
  void PushSearchPath(int side);
  void PopSearchPath();
  bool MayBeRepetition(int side) const;
  bool IsSearchRepetition(int side) const;
  bool QueenArrivedLastMove(int side, int square) const;
  static bool SameBoardState(const TBoard& a, const TBoard& b, int sideA, int sideB);
  bool IsFiftyMoveDraw(int side) const;
  bool SideHasAtMostLegalMoves(int side, int maximumMoves) const;

  // Search time (U_Engine_Time.cpp).
  TSearchPositionFactors SearchTimeFactors(int side);

  // Engine board (U_Engine_Board.cpp).
  TListMoves GenMovesLegacy(const TBoard& board, int player, int depth) const;
  void BringForward(TListMoves& moves, int first, int count, TMove move) const;
  int64_t PerftSearch(int depth, int player);
  void ClearCastlingFlag(int index);
  void PutPiece(int square, int piece);
  static bool IsPromotionMove(const TBoard& board, TMove move);

  // Static evaluation (U_Engine_Eval.cpp).
  struct TPawnHashEntry {
    uint64_t WhitePawns = 0;
    uint64_t BlackPawns = 0;
    int MiddlegameScore = 0;
    int EndgameScore = 0;
    bool Valid = false;
  };
  struct TEvalCacheEntry {
    uint64_t Key = 0;  // the board hash
    int Score = 0;     // handcrafted total, White's view, without tempo
    bool Valid = false;
  };
  static constexpr int PawnHashEntries = 65536;
  static constexpr int EvalCacheEntries = 32768;
  // The search position while a search runs, else one built from CurrentBoard.
  const TPosition& EvaluationPosition(TPosition& scratch) const;
  int EvaluateNetwork(int player);
  int EvaluateHandcrafted(int player);
  int EvalScaleByPawns(int score) const;
  int ImbalanceCaution(int score, int player) const;
  TScorePair PawnStructureTerm(const TPosition& pos);
  TScorePair ActivityTerm(const TPosition& pos);
  void ClearPawnHash();
  void ClearEvalCache();
  // Derives the offsets the evaluation and the search add from the
  // eval-offset switches.
  void UpdateEvalOffsets();
  // Writes every FLeafDumpEvery-th quiescence entry to the leaf dump file.
  void DumpLeaf(int player, int score, int alpha, int beta, int ply);

  // NNUE accumulator stack (U_Engine_NnueStack.cpp).
  // Pushes the entry of the move just made on the search position.
  void NnuePush(const TPositionUndo& undo, int pieceAfter);
  // The top entry's accumulator, brought up to date from the highest
  // computed entry below it.
  const TNnueAccumulator& NnueCurrentAccumulator();

  // Kind and ownership.
  bool FIsHelper = false;
  bool FDetached = false;
  int FDetachedHashMegabytes = 0;
  std::unique_ptr<TTranspositionTable> FOwnedTable;  // nil in a helper
  TTranspositionTable* FTranspositionTable = nullptr;
  bool FTouchTablePages = false;  // every table of this engine gets its pages touched
  bool FBookEnabled = true;
  // The global engine's only, read at its first use (LoadedOpeningBook).
  mutable std::once_flag FOpeningBookOnce;
  mutable std::unique_ptr<TOpeningBook> FOpeningBook;
  mutable std::string FOpeningBookSource;
  std::unique_ptr<TSyzygyTablebase> FOwnedSyzygy;  // nil in a helper
  TSyzygyTablebase* FSyzygy = nullptr;             // a helper's is its master's
  std::unique_ptr<TPawnCorrectionHistory> FPawnCorrection;
  std::unique_ptr<TPawnCorrectionHistory> FNonPawnCorrection;
  TZeroedBlock<std::array<TNnueStackEntry, NnueStackEntries>> FNnueStack;
  bool FSearchPriorityApplied = false;  // what the platform hook was last told

  // Lazy SMP and pondering.
  int FThreadCount = 1;
  std::vector<std::unique_ptr<TEngine>> FHelpers;   // kept between searches
  std::vector<TEngineHelperThread> FHelperThreads;  // one per running helper, per search
  std::unique_ptr<TEngine> FPonderHelper;
  std::thread FPonderThread;
  std::atomic<bool> FAbortSearch{false};
  bool FAsymmetricSMP = true;
  TSmpProfileMix FProfileMix = smMixed;
  bool FRestrictAggressiveBounds = false;
  bool FRootDiversification = false;
  bool FSmpStatsEnabled = false;
  bool FUseSmpSkip = true;
  int FSmpStep = 2;
  int FWorkerID = 0;  // 0 for the main engine, 1.. for helpers
  // Profile written with every table entry and its reduction offset; the
  // main engine searches with the normal profile.
  TSearchProfile FSearchProfile = spNormal;
  int FLMRDelta = 0;
  int FRootDiversificationRank = 0;  // 0, 1 or 2: which root move a helper may try first
  uint64_t FHelperStartTick = 0;
  TSmpSearchStats FSmpStats{};
  TSmpVisitMap FSmpVisited{};

  // Options and switches read by the search and the evaluation.
  bool FUseCorrectionHistory = false;
  bool FUseNonPawnCorrection = false;
  bool FUseHistoryLMR = false;
  bool FUseTTFirst = true;
  bool FUseProbCut = true;
  bool FUseRazoring = true;
  int FTbProbePly = 3;
  bool FRule50Scale = false;
  int FImbCaution = 0;
  bool FTbConvert = true;
  bool FTbMaterial = false;
  int FTbClockGuard = 0;
  bool FTbInteriorOff = false;  // set only while TrySearchedMate searches
  int FTbConvertSide = 0;
  bool FUseCaptureMalus = true;
  bool FUseCaptureLMR = true;
  bool FFailLowTime = true;
  bool FPartialRootMove = true;
  bool FUseCutNode = true;
  bool FUseContinuation2 = false;
  bool FUseEvalScale = false;
  bool FUseFractionalLMR = true;
  bool FUseContinuousLMRHistory = true;
  int FEvalOffset = -5;
  int FEvalOffsetSites = 0;
  std::array<int, 2> FEvalOffsetQ{};  // even and odd quiescence plies
  std::array<int, 2> FOffRoot{};
  std::array<int, 2> FOffParity{};
  int FLeafDumpEvery = 10000;
  bool FLeafDumpActive = false;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> FLeafDumpFile{nullptr, &std::fclose};
  int FLeafDumpCount = 0;
  // Derived by UpdateEvalOffsets: added to the evaluation, to the quiescence
  // stand-pat by ply parity, and to the reverse-futility, low-depth and null
  // move margins of the search.
  int FOffEval = -5;
  std::array<int, 2> FOffQ{};
  int FOffRfp = 0;
  int FOffLow = 0;
  int FOffNull = 0;
  int FTimeScalePercent = 100;
  bool FPermanentCheckExtension = false;
  bool FCheckExtension = false;
  bool FDisableSacrificeVerification = true;
  int FSingularNeg = 1;
  int FSingularNegCut = 1;
  bool FImproving4 = false;
  bool FPawnExtension = false;
  bool FLmrVetoes = false;
  bool FLmrKiller = false;
  bool FLmpPawnExempt = true;
  bool FKz2Lmr = true;
  bool FRootTerms = true;
  bool FNmpVerify = false;
  bool FOrderTiers = false;
  int64_t FSearchNodeLimit = 0;
  bool FNnueVerify = false;
  bool FPonderMode = false;

  // Engine board.
  uint64_t FBoardHash = 0;   // key of CurrentBoard without the side to move
  bool FHashActive = false;  // MakeMove keeps FBoardHash only while a search runs
  TMove FLastGameMove = NoMove;

  // Search time, as prepared for the coming search.
  int FSoftSearchDuration = 0;
  int64_t FEmergencyExtraMs = 0;
  bool FAdaptiveTimeManagement = false;  // the clock is not in fixed-per-move mode
  int FSearchesSinceBookMove = 0;
  int FPreparedTimePriorityPercent = 100;
  int FPreparedTimeExtraMs = 0;
  bool FPreparedTacticalPosition = false;
  bool FPreparedSevereKingDanger = false;
  // The reply the last search expected; a different one deserves more time.
  TMove FPredictedReply = NoMove;
  bool FPredictedReplyValid = false;

  // Game history: boards oldest first, their keys with the side to move.
  TZeroedBlock<std::array<TBoard, PositionHistoryCapacity>> FPositionHistory;
  std::array<uint64_t, PositionHistoryCapacity> FPositionHistoryHash{};
  std::array<int8_t, PositionHistoryCapacity> FPositionHistorySide{};
  int FPositionHistoryCount = 0;
  int FHalfmoveClock = 0;  // 0..100
  std::array<uint64_t, SearchPathCapacity> FSearchPathHash{};
  int FSearchPathCount = 0;

  // Search board state: the views of CurrentBoard a search keeps in step.
  bool FSearchBitboardsActive = false;
  TPosition FSearchBitboardPosition;
  bool FPstActive = false;
  int FPstMG = 0;  // material and piece-square sums, White positive
  int FPstEG = 0;
  bool FNnueActive = false;
  int FNnueTop = 0;  // index of the current FNnueStack entry

  // Handcrafted evaluation tables.
  TZeroedBlock<std::array<TPawnHashEntry, PawnHashEntries>> FPawnHash;
  TZeroedBlock<std::array<TEvalCacheEntry, EvalCacheEntries>> FEvalCache;
  // The attack set of the piece on each occupied square, filled by every
  // handcrafted evaluation; entries of empty squares are stale.
  TSquareAttackMasks FEvalPieceAttacks{};

  // --- Search ---
  // Search board state (U_Engine_SearchBoard.cpp).
  void BeginSearchBoardState(int side);
  void EndSearchBoardState();
  void ComputePstSums();
  // Makes the move on the search position (or CurrentBoard) and keeps the
  // piece-square sums, the network stack and the board key in step.
  void MakeSearchMove(TMove move, TPositionUndo& undo);
  void UnmakeSearchMove(const TPositionUndo& undo, const TBoard& savedBoard, uint64_t savedHash);
  // A move made by the node procedures with what taking it back needs: the
  // undo record, the key, the halfmove clock and (mailbox board only) the board.
  struct TMadeMove {
    TPositionUndo Undo;
    uint64_t SavedHash = 0;
    int SavedClock = 0;
    TBoard SavedBoard{};
  };
  void PlaySearchMove(TMove move, TMadeMove& made);
  void TakeBackSearchMove(const TMadeMove& made);
  bool IsRootExcluded(TMove move) const;
  static bool IsCaptureMove(const TBoard& board, TMove move);
  bool MoveGivesCheck(TMove move, int side);
  bool MoveNearKing(TMove move, int radius) const;
  bool MoveCreatesThreat(TMove move, int side) const;
  static bool SliderPinsPawn(const TBoard& board, TMove move, int side);
  bool MoveResetsHalfmoveClock(TMove move) const;
  static bool HasSixthRankPawn(const TBoard& board);
  std::string SearchPathText(int count) const;
  // Knights 320, bishops 330, rooks 500, queens 900 of both sides.
  int NonPawnMaterialTotal() const;

  // Move ordering and history (U_Engine_MoveScoring.cpp).
  void ScoreMoves(TListMoves& moves, const TBoard& board, int side, int ply, TMove ttMove, bool hasTTMove,
                  TMoveFlagArray& threatFlags, TMoveFlagArray& checkFlags, TMoveSeeValues& seeValues, int startIndex);
  static int StaticExchangeMailbox(const TBoard& board, TMove move, int side);
  void UpdateHistoryBonus(TMove move, int side, int ply, int depth);
  void UpdateHistoryMalus(TMove move, int side, int ply, int depth);
  void UpdateCaptureHistoryBonus(int side, int movingKind, int toSquare, int capturedKind, int depth);
  void UpdateCaptureHistoryMalus(int side, int movingKind, int toSquare, int capturedKind, int depth);
  void InitLMRTables();
  void ClearSearchTables();

  // Quiescence (U_Engine_QSearch.cpp).
  int Quiesce(int ply, int side, int alpha, int beta, bool trackPath, int mainPly, bool& repetitionDependent);
  void VerifyQuiescenceFailLow(int ply, int side, int mainPly, int qPly, int entryAlpha, int beta, int returned,
                               int standPat, bool trackPath, TMove suppressedMove);
  // A selective feature is on under the master switch unless the disable mask
  // names it and the enable mask does not.
  bool SelectiveFeatureOn(TSelectiveFeature feature) const;
  // The score a table entry or a search result takes when it crosses plies.
  static int ScoreToTable(int score, int ply);
  static int ScoreFromTable(int score, int ply);

  // Node procedure (U_Engine_AlphaBeta.cpp, U_Engine_MoveLoop.cpp).
  struct TSearchNode;
  struct TMoveState;
  int AlphaBeta(int ply, int extension, int side, int alpha, int beta, bool allowNull, bool inNullSearch,
                int fullWidthPlies, int reduction, bool& repetitionDependent);
  // The tables' score for CurrentBoard when they may be asked at this ply.
  bool TryTablebaseScore(int ply, int side, int minimumPly, int& score);
  bool TryNullMove(TSearchNode& node, int& score);
  bool TryProbCut(TSearchNode& node, int& score);
  void SearchMoves(TSearchNode& node);
  // Steps 1-6 of a move: classification, singular test, pruning before the
  // move is made. False when the move is not searched; node.Done when the
  // node returns at once.
  bool PrepareMove(TSearchNode& node, TMoveState& m);
  void DecideExtensionsAndReduction(TSearchNode& node, TMoveState& m);
  int SearchChild(TSearchNode& node, TMoveState& m);
  bool MovePruned(const TSearchNode& node, const TMoveState& m, int searchedBefore, int moveCount) const;
  // The root's corrections of a searched move's score, and its draw probe.
  int ApplyRootTerms(TSearchNode& node, TMoveState& m, int score);
  void LearnCorrectionHistory(const TSearchNode& node, int score, bool quiet, TCorrectionBound bound);
  int CachedSee(TMoveState& m);
  void CountNode() {
    NumberOfNodes.store(NumberOfNodes.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  }
  void RecordSelectiveTrace(uint64_t key, int entryAlpha, int beta, int ply, int score, TMove move, bool nullWindow,
                            bool reduced, bool inNullSearch);
  void LogRootRepetitionAversion(TMove move);
  // The root's report of a new principal variation through OnPVUpdate.
  void RootMoveText(int maxIndex);

  // Driver (U_Engine_Search.cpp).
  bool CheckTimeAndPoll();
  // True when the node must stop: the time-up flag, or the time check that
  // runs every 512 nodes.
  bool SearchAborted();
  void ResetSearchCounters(bool keepAspirationAndPawnHash);
  // The fallback root move: the best one-ply evaluation, a check counting 32.
  void PrepareRootMoves(int side, TMove& move, int& score, bool& found);
  // Reports the best move of an unfinished depth in place of the last completed
  // one, when that depth proved it better.
  void TakePartialRootMove(int side, TMove& keptBest, int& keptScore, TPVLine& keptLine);
  // The table's legal reply in the position after Move, or no move.
  TMove TableReply(int side, TMove move);
  // Commits Line as the one shown for the best move, with the table's reply
  // where the line stops after its first move.
  void CommitRootLine(int side, TPVLine& line, int plies);
  void CommitPV(const TPVLine& line, int plies);
  void ResetCommittedPV();
  static std::string PVToDisplayText(const TBoard& board, const TPVLine& line, int maxIndex, int plies);

  // Search tables: fixed-size, owned by this engine, touched only by its
  // search thread; the larger ones wait in zeroed pages for the first search.
  TZeroedBlock<THistoryScores> FHistoryScores;
  TPieceHistory FPieceHistory{};
  TZeroedBlock<TCaptureHistory> FCaptureHistory;
  TZeroedBlock<TContinuationHistory> FContinuationHistory;
  TZeroedBlock<TContinuationHistory> FContinuationHistory2;
  TCounterMoves FCounterMoves{};
  std::array<TMove, MaxSearchPly> FSearchMovePath{};  // the move made at each ply; From -1 for none or a null move
  TLMRReductions FLMRReductions{};
  TLMRReductionsFrac FLMRReductionsFrac{};
  std::pair<int, int> FLMRTablesBuiltFor{-1, -1};  // the base and divisor the two tables above hold
  TZeroedBlock<std::array<std::array<int32_t, 64>, 64>> FRootMoveOrderingScores;
  TZeroedBlock<std::array<std::array<bool, 64>, 64>> FRootMoveOrderingValid;
  std::array<int, MaxSearchPly> FStaticEvalStack{};
  std::array<bool, MaxSearchPly + 1> FCutNodeStack{};
  std::array<int, MaxSearchPly + 1> FCheckExtensionStack{};
  std::array<TMove, MaxSearchPly> FExcludedMove{};
  std::array<bool, MaxSearchPly> FExcludedActive{};
  std::array<TMove, 8> FRootExclusions{};
  int FRootExclusionCount = 0;
  bool FForceRootMoveForTest = false;
  TMove FForcedRootMoveForTest = NoMove;
  int FSingularVerificationNesting = 0;
  bool FQVerificationActive = false;
  bool FQVerificationDone = false;
  bool FRootHasSixthRankPawnRace = false;
  int FRootSearchKingPressure = 0;

  // Time and poll state of the running search.
  uint64_t FSearchDeadline = 0;  // ms tick; 0 = none
  uint64_t FLastMessagePump = 0;
  int FNodesUntilTimeCheck = 0;
  bool FInMessagePump = false;
  std::atomic<bool> FPonderConverted{false};
  uint64_t FPonderHitTicks = 0;
  uint64_t FPonderSoftDeadline = 0;
  bool FRootFailLowActive = false;
  bool FLastRootRepetitionDependent = false;
  TMove FRootIterMove = NoMove;
  int FRootIterScore = 0;
  // The move failed high: its score is only a lower bound, at least this beta.
  bool FRootIterLowerBound = false;
  int FRootIterBeta = 0;
  bool FRootIterValid = false;
  // The best move of the last completed depth, and what a search of the
  // running depth proved of it: its score, or the window's lower edge when it
  // failed low (a bound of the window it was searched in, which a later,
  // wider window may be below); InfiniteScore until one has searched it.
  TMove FRootKeptMove = NoMove;
  int FRootKeptBound = InfiniteScore;
  std::string FRootPVText;

  // The committed principal variation, guarded by its lock.
  std::mutex FCommittedPVLock;
  TPVLine FCommittedPV{};
  TBoard FCommittedPVRoot{};
  int FCommittedPVPlies = 0;
};
