// The console engine: the xboard protocol (version 2) on standard input and
// standard output. The controller holds the whole console game and runs on
// the main thread; a reader thread turns standard input into lines and wakes
// the main loop; a writer thread appends the sync file.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "U_ChessTypes.h"
#include "U_CECP_SyncWriter.h"
#include "U_ConsoleAccess.h"
#include "U_Platform.h"
#include "U_ZeroedBlock.h"

class TChessTimeControl;
class TEngine;
struct TPosition;

// Plies of the console game that "undo" can reach back.
constexpr int CECPHistoryCapacity = 2048;
// Longest input line kept; the rest of a longer line is dropped.
constexpr size_t CECPMaxLineBytes = 65536;

// An auto-reset event: a wait returns when it is signalled (and takes the
// signal) or after the time-out.
class TWakeEvent {
 public:
  void Signal();
  void Wait(int timeoutMs);

 private:
  std::mutex FLock;
  std::condition_variable FChanged;
  bool FSignalled = false;
};

// Where the reader takes its bytes: what is waiting, up to size bytes, waiting
// only while nothing is; 0 at the end of input.
using TInputSource = std::function<size_t(char* buffer, size_t size)>;
// Whether a read of the source would not wait.
using TInputWaiting = std::function<bool()>;

// The standard-input reader: blocking reads of whatever is waiting, lines
// split at line feeds (carriage returns dropped, trailing blanks and control
// characters removed, empty lines dropped, a line longer than
// CECPMaxLineBytes cut there). Every whole line is queued as soon as it has
// been read. The end of input, or a read error, queues "quit"; bytes after
// the last line feed are lost.
class TCECPReader {
 public:
  explicit TCECPReader(TInputSource source = ReadStdin, TInputWaiting waiting = StdinWaiting)
      : FSource(std::move(source)), FWaiting(std::move(waiting)) {}
  TCECPReader(const TCECPReader&) = delete;
  TCECPReader& operator=(const TCECPReader&) = delete;
  ~TCECPReader();

  // Before Start, on the calling thread: takes in one read what input is
  // waiting, if any, and queues its whole lines; the thread goes on from there.
  void ReadWaiting(TWakeEvent& wake);
  void Start(TWakeEvent& wake);
  bool Dequeue(std::string& line);
  // Takes the first queued line only when wanted says so of it.
  bool DequeueIf(std::string& line, const std::function<bool(const std::string&)>& wanted);
  bool Finished() const { return FFinished.load(std::memory_order_acquire); }

 private:
  void Execute(TWakeEvent& wake);
  // Splits read bytes into lines, the unfinished one kept for the next read.
  void Consume(std::string_view bytes, TWakeEvent& wake);
  void Enqueue(std::string line, TWakeEvent& wake);

  TInputSource FSource;
  TInputWaiting FWaiting;
  std::string FCollected;  // the line being read
  bool FCut = false;       // FCollected reached CECPMaxLineBytes
  std::mutex FLock;
  std::deque<std::string> FQueue;
  std::atomic<bool> FFinished{false};
  std::thread FThread;
};

// True when any argument, ignoring ASCII case, is "-xboard", "--xboard",
// "-cecp" or "--cecp".
bool IsEngineMode(const std::vector<std::string>& arguments);

// The stage of console start-up that the start-up error log names.
void SetStartupStage(const std::string& name);
// Appends "time|stage|class|message" to "cecp_startup_errors.log" in the
// executable's folder (a log that cannot be written is skipped) and writes
// the same line, escaped, to standard error.
void ReportStartupException(const std::exception& e);
// The same line appended to the log in the given folder.
void AppendStartupErrorLog(const std::string& folder, const std::exception& e);

// "# lat <label> <milliseconds>" on standard output, only with
// "--latency-debug".
void LogLatency(std::string_view label);

// A reader of standard input that has queued the lines waiting at the call
// (among them, as a rule, the interface's opening lines); RunCECPEngine starts
// its thread for the rest once the engine is made.
std::unique_ptr<TCECPReader> OpenCECPInput();

// The console main loop over the lines of input, which it takes over once
// the controller is made (until then a failure leaves it to the caller); ends
// only through "quit" or the end of input. Without a global engine, the
// opening lines that need none are answered first and makeEngine then makes
// it (a failure there is left to the caller too); the input's thread starts
// after.
[[noreturn]] void RunCECPEngine(const std::vector<std::string>& arguments, std::unique_ptr<TCECPReader>& input,
                                const std::function<TEngine*()>& makeEngine);

class TCECPController {
 public:
  // Reads the switches of the console ("--latency-debug", "-gui-sync=",
  // "-ponder") and starts a new game without a sync record.
  explicit TCECPController(const std::vector<std::string>& arguments);
  ~TCECPController();
  TCECPController(const TCECPController&) = delete;
  TCECPController& operator=(const TCECPController&) = delete;

  // Takes over the started reader whose lines it runs.
  void Start(std::unique_ptr<TCECPReader> input);
  // Runs the queued lines at the head of the input that need no engine
  // ("xboard", "protover"), so that the interface hears the features while
  // the engine is still to be made; stops at any other line or an empty queue.
  void AnswerHandshake();
  // Takes on the global engine made after the controller and starts the new
  // game on it.
  void AttachEngine();
  // Runs the queued lines. From the main loop it takes every line; from the
  // search's poll (one level deep) only while the search runs, leaving the
  // lines after one that ended the search to the outer drain.
  void DrainInput();
  void ProcessCommand(const std::string& line);
  // Recovery from an exception that escaped a pass of the main loop.
  void HandleApplicationException(const std::exception& e);
  // One protocol line on standard output, in one write, with its control
  // characters and malformed UTF-8 escaped (EscapedText). When the output is
  // gone the engine ends as on "quit".
  void SendLine(std::string_view text);
  // Text the program built itself, line ends included, as it stands.
  void SendProgramText(std::string_view text);
  // The engine's poll during a search: takes the lines waiting meanwhile.
  void EngineSearchPoll();

 private:
  friend struct TCECPControllerTestAccess;
  using TCommandHandler = void (TCECPController::*)(const std::string& args);
  // The one table of command words; a word not in it is read as a bare
  // move, or answered as an unknown command.
  static TCommandHandler FindCommand(const std::string& word);

  // Lines arriving while the engine searches for its own move: True when the
  // line was dealt with (parked, or "?" played the move so far), False when
  // it is carried out at once.
  bool TakeLineDuringThink(const std::string& word, const std::string& line);
  // Lines arriving while the engine ponders: a ping, the post switches and
  // the harmless words are taken at once; the predicted reply turns the
  // search into the real one; anything else ends it and is parked.
  void TakeLineDuringPonder(const std::string& word, const std::string& args, const std::string& line);
  // False for a word that is no command.
  bool Dispatch(const std::string& word, const std::string& args);
  void ReplayPendingCommands();
  void HandleCommandException(const std::string& line, const std::exception& e);
  void NewGame(bool sendSync);
  // Drops the think whose search a command stopped.
  void CancelThink();
  [[noreturn]] void Quit();
  bool SearchRuns() const { return FPonderActive || FForegroundActive; }
  bool EngineToMove() const { return !FForceMode && FEngineSide != 0 && FEngineSide == FSideToMove; }

  // Commands.
  void CommandProtover(const std::string& args);
  void CommandNew(const std::string& args);
  void CommandForce(const std::string& args);
  void CommandGo(const std::string& args);
  void CommandWhite(const std::string& args);
  void CommandBlack(const std::string& args);
  void CommandQuit(const std::string& args);
  void CommandResult(const std::string& args);
  void CommandPing(const std::string& args);
  void CommandPost(const std::string& args);
  void CommandNopost(const std::string& args);
  void CommandCores(const std::string& args);
  void CommandMemory(const std::string& args);
  void CommandClearhash(const std::string& args);
  void CommandOption(const std::string& args);
  void CommandHard(const std::string& args);
  void CommandEasy(const std::string& args);
  void CommandDraw(const std::string& args);
  void CommandLevel(const std::string& args);
  void CommandSt(const std::string& args);
  void CommandSd(const std::string& args);
  void CommandTime(const std::string& args);
  void CommandOtim(const std::string& args);
  void CommandSetboard(const std::string& args);
  void CommandUndo(const std::string& args);
  void CommandRemove(const std::string& args);
  void CommandUsermove(const std::string& args);
  void PlayOpponentMove(const std::string& moveText, const std::string& shownText);

  // Developer commands (U_CECP_Developer.cpp).
  void CommandEval(const std::string& args);
  void CommandBench(const std::string& args);
  void CommandNnue(const std::string& args);
  void CommandNnueSimd(const std::string& args);
  void CommandNnueVerify(const std::string& args);
  void CommandNnueEval(const std::string& args);
  void CommandCutStats(const std::string& args);
  void CommandEvalParam(const std::string& args);
  void CommandEvalParams(const std::string& args);
  void CommandTune(const std::string& args);
  void CommandDatagenBook(const std::string& args);
  void CommandDatagen(const std::string& args);
  // The console's line writer and position set-up for the developer commands.
  TConsoleAccess DeveloperConsole();

  // Position and game history.
  bool SetBoardFromFEN(const std::string& fen);
  void UndoOnePly();
  // The opponent's move in coordinate form, lowercased; False, changing
  // nothing, when it is not a legal move of the side to move.
  bool ApplyUserMove(const std::string& moveText);
  void PushHistory();
  // Plays move of FSideToMove on the engine's board: history entry, board,
  // side to move.
  void PlayOnBoard(TMove move);
  // After mover's move: its debug line, the engine's repetition history, the
  // new side's clock turn, the held debug lines, the MOVE and CLOCK records.
  void FinishPlayedMove(int mover, TMove move, std::string_view text);

  // Clocks. "time" and "otim" report the engine's and the opponent's time;
  // the reports are kept until the next move so that they can be bound again
  // when the engine's colour changes.
  void RestartClock();
  void ReportClock(const std::string& args, int64_t& reported);
  void ApplyReportedClocks();
  void ForgetReportedClocks();
  // Leaves force mode with the engine playing side.
  void TakeEngineSide(int side);

  // Thinking: the engine's move from the book, the tables or a timed search,
  // with the decisions to resign or to offer a draw.
  void Think();
  // Starts the engine side's clock turn and sets the search limits.
  void PrepareThinkTime();
  bool TryTablebaseMove(TMove& move);
  // Answers the think with move: the move line, or "resign" or a result
  // line; may ask for a ponder search.
  void SendEngineMove(TMove move);
  // The move, or nothing when a command stopped the search (CancelThink).
  void AnswerThink(TMove move);
  void UpdateResignDrawCounters(bool valid, int score);
  void EngineSearchProgress(int depth, int score, int64_t elapsedMs, int64_t nodes, const std::string& pv);

  // Pondering on the opponent's time.
  void RunPonderLoop();
  void Ponder();
  bool PlayPredictedMove();
  void UndoPonderMove();
  // The opponent played the predicted reply: the ponder search becomes the
  // search for the engine's move.
  void TakePonderHit();

  // Moves chosen without a search.
  void PlayEmergencyMove(const TBoard& rootBoard, int side, const std::string& reason);
  // "resign" when side is mated, else the stalemate result; force mode.
  void AnswerNoLegalMove(int side);

  // Sync file.
  void AppendSync(std::string_view text);
  void WriteSyncLine(std::string_view text);
  // EVENT|move|side to move|board values of the engine's board.
  void WriteSyncRecord(std::string_view event, std::string_view move);
  // The same for a given board (the engine's board is not the game's while
  // a search runs on it).
  void WriteSyncRecord(std::string_view event, std::string_view move, const TBoard& board);
  void WriteClockRecord();
  void EngineSearchDebug(const std::string& line);
  void FlushSearchDebugBuffer();
  void DiscardSearchDebugBuffer() { FSearchDebugBuffer.clear(); }
  // Debug lines of a think that ended without its move: no longer held, dropped.
  void DropSearchDebug() {
    FBufferSearchDebug = false;
    DiscardSearchDebugBuffer();
  }

  // Hands the engine the controller's callbacks.
  void ConnectEngine();

  std::unique_ptr<TCECPReader> FReader;
  // "protover" came before there was an engine whose table could be touched.
  bool FTouchTableOnAttach = false;
  bool FForceMode = false;
  int FEngineSide = Black;
  int FSideToMove = White;
  std::string FSyncFileName;
  std::unique_ptr<TCECPSyncWriter> FSyncWriter;
  std::vector<std::string> FSearchDebugBuffer;
  bool FBufferSearchDebug = false;
  bool FHandlingApplicationException = false;
  bool FThinkActive = false;
  bool FThinkResponseSent = false;
  TBoard FThinkRootBoard{};
  int FThinkRootSide = White;
  // Entry i: the engine's board and the side to move before the (i+1)-th
  // ply since the last "new" or "setboard". The boards stay in untouched
  // zeroed pages until a game reaches them.
  TZeroedBlock<std::array<TBoard, CECPHistoryCapacity>> FBoardHistory;
  std::array<int8_t, CECPHistoryCapacity> FSideHistory{};
  int FHistoryCount = 0;
  bool FPostMode = false;
  bool FDrawOfferPending = false;
  int FResignCandidateMoves = 0;
  int FDrawCandidateMoves = 0;
  int FDrawOffersMade = 0;
  int FSearchScore = 0;
  bool FSearchScoreValid = false;
  int FSearchDepthLimit = 63;
  int64_t FReportedOwnMs = -1;  // -1: no report since the last move
  int64_t FReportedOpponentMs = -1;
  bool FPonderEnabled = true;
  bool FPonderForced = false;
  bool FPonderActive = false;
  bool FPonderHit = false;
  bool FPonderRequested = false;
  bool FMoveFromTablebase = false;
  bool FPonderLoopActive = false;
  TMove FPonderMove = NoMove;
  TMove FPonderPlayed = NoMove;
  std::string FPonderMoveText;
  int FPonderHistoryCount = 0;
  int FPonderHalfmoveClock = 0;
  // The predicted reply stands on the board and the opponent has not played
  // it yet: the engine's side is "to move" only in that assumed position.
  bool FPredictionOnBoard = false;
  std::deque<std::string> FPendingCommands;
  int FDrainDepth = 0;
  bool FInSearchPoll = false;
  bool FForegroundActive = false;
  bool FSuppressSearchResult = false;
  bool FReplayingCommands = false;
};

// The controller of the running console engine; nullptr until RunCECPEngine.
extern std::unique_ptr<TCECPController> CECPController;

// Bytes 0..70 of a board (squares, king squares, castling rights, en-passant
// square) as signed decimals separated by ",".
std::string BoardValuesText(const TBoard& board);

// "level MPS BASE INC" on a clock: MPS moves in BASE minutes ("m" or "m:ss",
// "." as decimal separator), INC seconds added per move. Unreadable fields
// count as 0 and the mode follows from what is left: moves in time when MPS
// is above 0, else Fischer when INC is above 0, else sudden death.
void ConfigureLevel(TChessTimeControl& clock, std::string_view args);
// BASE of "level" in milliseconds; 0 when a part is not a number.
int64_t ParseLevelBaseTime(std::string_view text);

// Coordinate text of move on board: squares, and for a pawn becoming a
// knight, bishop or rook its letter, for any other promotion "q".
std::string MoveText(TMove move, const TBoard& board);
// Pawn 100, knight 320, bishop 330, rook 500, queen 900; king and empty 0.
int PieceValue(int piece);
// The move played without a search: the best static exchange, a threatened
// piece that moves away earning half its value; the first of equal moves.
// NoMove for an empty list.
TMove ChooseEmergencyMove(const TPosition& position, int side, const TListMoves& moves);
// Whether side has a legal move on board.
bool HasLegalMove(const TBoard& board, int side);

// The score of the thinking output: centipawns; 9999 with the sign for a
// tablebase win or loss; 100000 + moves to mate with the sign for a mate.
int DisplayedScore(int score);
// "depth score centiseconds nodes pv".
std::string ThinkingLine(int depth, int score, int64_t elapsedMs, int64_t nodes, const std::string& pv);
