// The review analyser: turns a game into a TReviewGame. It builds the
// skeleton (positions, SAN, book moves, opening names, clocks), then lets an
// engine of its own search every position for its best lines and the line of
// the move played, classifies each move and summarises the game. One
// analyser serves one worker thread at a time; only Cancel and Arm may be
// called from another thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "U_EngineRequest.h"
#include "U_ReviewTypes.h"

class TEngine;
class TOpeningBook;

struct TReviewGameInput {
  TBoard StartBoard{};
  int8_t StartSide = White;
  int32_t StartNumber = 1;  // 0 or less counts as 1
  std::vector<TMove> Moves;
  std::vector<TMoveClock> Clocks;  // entry i belongs to move i; may be shorter
};

// Called after each analysed move; setting stop cancels the analysis.
using TReviewProgress = std::function<void(const TReviewMove& move, int32_t done, int32_t total, bool& stop)>;
// True when the position was found; wdl for the side to move: 2 or more a
// win, -2 or less a loss, a draw in between.
using TReviewTablebaseProbe = std::function<bool(const TBoard& board, int8_t sideToMove, int32_t& wdl)>;

// What the analysis signature says about the running program.
struct TAnalysisEnvironment {
  std::string ExecutableDate;  // "yyyymmddhhnn"
  int64_t ExecutableSize = 0;
  std::string NetName;  // file name of the loaded network, empty when none
  int64_t NetSize = 0;
  std::string NetTime;  // "yyyymmddhhnnss", empty when unknown
};

// The running executable and the loaded network; the executable is read once.
TAnalysisEnvironment CurrentAnalysisEnvironment();
// The file's modification time as "yyyymmddhhnnss" in local time, empty when it cannot be read.
std::string FileTimeText(const std::string& path);
// "exe=%s/%d net=%s/%d/%s nodes=%d multipv=%d pv=%d repro=%d back=%d".
std::string AnalysisSignature(const TReviewOptions& options, const TAnalysisEnvironment& environment);

// The opponent's score one ply later seen by the mover: a mate one ply further away.
int32_t NegateMateScore(int32_t score);
// Not in check, and no legal capture wins material by exchange.
bool IsQuietPosition(const TBoard& board, int side);
// Boards[0] is the start; False when a move is not legal, the boards then
// ending at the last good position.
bool ReplayGameInput(const TReviewGameInput& input, std::vector<TBoard>& boards);

class TReviewAnalyser {
 public:
  explicit TReviewAnalyser(int hashMegabytes);
  ~TReviewAnalyser();
  TReviewAnalyser(const TReviewAnalyser&) = delete;
  TReviewAnalyser& operator=(const TReviewAnalyser&) = delete;

  // The game without engine data; touches neither the engine nor the book's
  // random generator, so it may run beside an analysis on another thread.
  TReviewGame Skeleton(const TReviewGameInput& input) const;
  TReviewGame Analyse(const TReviewGameInput& input, const TReviewOptions& options,
                      const TReviewProgress& progress = {});
  // The best lines of the last position (the earlier ones are its history,
  // oldest first), highest score first.
  std::vector<TReviewLine> AnalysePosition(const std::vector<TBoard>& positions, int side,
                                           const TReviewOptions& options);
  // The line of one given move from the last position.
  TReviewLine AnalyseMove(const std::vector<TBoard>& positions, int side, const TMove& move,
                          const TReviewOptions& options);
  static std::string Signature(const TReviewOptions& options);

  // Any thread: stops the current analysis.
  void Cancel();
  // Before a worker starts: the next Analyse keeps a Cancel that comes after this.
  void Arm();
  int RootExclusionsPending() const;

  const TReviewTablebaseProbe& TablebaseProbe() const { return FProbe; }
  void SetTablebaseProbe(TReviewTablebaseProbe probe) { FProbe = std::move(probe); }
  const TReviewThresholds& Thresholds() const { return FThresholds; }
  void SetThresholds(const TReviewThresholds& thresholds) { FThresholds = thresholds; }
  int64_t NodesSearched() const { return FNodesSearched; }
  int32_t SearchesRun() const { return FSearchesRun; }
  bool Cancelled() const { return FCancelled.load(std::memory_order_relaxed); }

 private:
  std::unique_ptr<TEngine> FEngine;
  // Searches every move to its full depth, so that a mate it finds is proven
  // and is the shortest; its own table keeps the main search's entries out.
  std::unique_ptr<TEngine> FProver;
  // Searches the defence of a line said to win material again; its own table
  // leaves the main search's entries, and so the other moves' lines, as they
  // would be without it.
  std::unique_ptr<TEngine> FVerifier;
  std::unique_ptr<TOpeningBook> FBook;  // freed before the engine
  std::atomic<bool> FCancelled{false};
  std::atomic<bool> FArmed{false};
  TReviewTablebaseProbe FProbe;
  int64_t FNodesSearched = 0;
  int32_t FSearchesRun = 0;
  TReviewThresholds FThresholds = DefaultThresholds();

  void AnalyseMoves(TReviewGame& game, const std::vector<TBoard>& boards, const TReviewOptions& options,
                    const TReviewProgress& progress);
  // The played line, its mates settled, its loss confirmed where it is to be
  // claimed, the other lines searched again where it is to be called the only
  // good move, the class, and the second opinions on what the comment would
  // say. Next: the lines of the position after the move, when searched.
  void JudgeMove(TReviewMove& move, const std::vector<TBoard>& positions, const std::vector<TReviewLine>* next,
                 const TReviewOptions& options);
  // Searches the best moves of a move whose own line is mated as that line was
  // searched, and takes the mate for those that are mated as well.
  void CheckThatTheMateWasPrevented(TReviewMove& move, const std::vector<TBoard>& positions,
                                    const TReviewOptions& options);
  // A request for the best lines of the last position, each built and
  // appended to Lines as it is found.
  TEngineRequest LinesRequest(const std::vector<TBoard>& positions, int side, const TReviewOptions& options,
                              std::vector<TReviewLine>& lines);
  // Searches the lines after the first of Lines, as many as the options want,
  // within Budget each and at most as deep as the first, so that all of them
  // are compared at one depth; appends them.
  void SearchOtherLines(const std::vector<TBoard>& positions, int side, const TReviewOptions& options, int64_t budget,
                        std::vector<TReviewLine>& lines);
  // Before the played move is called the only good one, searches the other
  // lines again with the full budget each, and takes them.
  void ConfirmTheOnlyGoodMove(TReviewMove& move, const std::vector<TBoard>& positions, const TReviewOptions& options);
  // One request within the analyser's limits, counted in its totals: the
  // budget, and at most depth iterations.
  TEngineResult Search(TEngine& engine, TEngineRequest request, int64_t budget, int depth = 99);
  TReviewLine BuildLine(const TBoard& position, int side, const TEngineLine& found, const TReviewOptions& options);
  // Appends the moves that settle the exchanges on the board, searched by Engine.
  int32_t ExtendToQuiet(TEngine& engine, const TBoard& position, int side, TReviewLine& line,
                        const TReviewOptions& options);
  void ProbeTablebase(const TBoard& position, int side, TReviewLine& line) const;
  // The shortest mate within maxPlies for either side of the last position,
  // side to move: True with its score and line when the prover found it
  // within its budget, budgetFactor times the usual one. The usual budget
  // starts from an empty table; a larger one goes on from the table that the
  // proof of the same position before it left.
  bool ProveMate(const std::vector<TBoard>& positions, int side, int maxPlies, const TReviewOptions& options,
                 int32_t& score, std::vector<TMove>& line, int64_t budgetFactor = 1);
  // A line whose score is a mate keeps it only as the prover finds it: the
  // proven distance and its line, else a decisive score that claims no mate.
  void SettleMate(const std::vector<TBoard>& positions, int side, TReviewLine& line, const TReviewOptions& options);
  // Where the first best line mates, a full-width search from the position
  // itself looks for a shorter mate by any move, which then takes the place
  // of its own line or of the last one.
  void LookForAShorterMate(TReviewMove& move, const std::vector<TBoard>& positions, const TReviewOptions& options);
  // Settles the mates of the best lines and of the played line, the first
  // line's mate at the shortest distance found from the position.
  void SettleMates(TReviewMove& move, const std::vector<TBoard>& positions, const TReviewOptions& options);
  // A move that is not the first choice and loses enough for its class to be
  // lowered, by its expected score or by its centipawns in a bad position
  // that is not lost already.
  bool LossToConfirm(const TReviewMove& move) const;
  // The next position's own search, a ply further along the played move's
  // line, scores the move as a mistake at least, or finds a mate against the
  // mover, where its own line did not.
  bool FallsAfterTheNextPly(const TReviewMove& move, const std::vector<TReviewLine>* next) const;
  // Searches such a move and the first best line again with a larger budget,
  // so that the loss the move is classed and described by holds beyond the
  // first search's horizon; then keeps the fall, when there is one.
  void ConfirmLoss(TReviewMove& move, const std::vector<TBoard>& positions, const TReviewOptions& options,
                   const TReviewLine* fall);
  // Fall: the next position's first line, when that search saw the move fall.
  // A deeper search of the move that no longer sees the fall has missed the
  // refutation rather than answered it: the move keeps the lower of the two.
  void KeepTheFall(TReviewMove& move, const std::vector<TBoard>& positions, const TReviewOptions& options,
                   const TReviewLine* fall);
  // The move's line searched by Engine at the confirmation's budget, its mate
  // settled at that budget too.
  TReviewLine ConfirmationLine(TEngine& engine, const std::vector<TBoard>& positions, int side, const TMove& move,
                               const TReviewOptions& options);
  // Takes Search's line of the played move, then of the first best line
  // until that is one Search gave: the first line must come from the same
  // searches as the played one, so a rival that rises above a searched line
  // is searched as well. False when a search found no line or the analysis
  // was cancelled; the move keeps what was searched by then.
  bool SearchToTheTop(TReviewMove& move, const std::function<TReviewLine(const TMove&)>& search);
  // Before a move is said to miss the best line's mate, looks for a mate of
  // its own as fast or a little slower.
  void LookForThePlayedMate(TReviewMove& move, const std::vector<TBoard>& positions, const TReviewOptions& options);
  // Where the commentary would say that the played line wins material for one
  // side, searches each position of the other side's defence within the
  // counted plies again, the first with a larger budget; where that search prefers
  // another defence, the line follows it from there, so that a gain is only
  // stated as far as the better defence allows it.
  void VerifyGainLine(TReviewMove& move, const std::vector<TBoard>& positions, const TReviewOptions& options);
  // Where the comment would name a better move and neither line is a mate,
  // searches it and the played move again with the verifier, a second
  // opinion with a table of its own, at the confirmation's budget, with every
  // rival that rises to the top, and keeps the fall, when there is one by
  // the first search's scores or by its own; when those searches no longer
  // name the same better move, the move takes their lines and is classed by
  // them.
  void VerifyBetterMove(TReviewMove& move, const std::vector<TBoard>& positions, const TReviewOptions& options,
                        const std::vector<TReviewLine>* next, const TReviewLine* fall);
  // With a reply, the first line of the position after the move, that line
  // is the move's own search: the same request, made once.
  TReviewLine AnalyseMove(TEngine& engine, const std::vector<TBoard>& positions, int side, const TMove& move,
                          const TReviewOptions& options, const TReviewLine* reply = nullptr);
};
