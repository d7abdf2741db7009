/*
 * Writes the console's sync log as text lines whose fields are separated by '|'. Board, clock and
 * debug records are formatted here and all pass through AppendSync, which creates the writer on
 * first use and hands the text to its thread. While a search buffers its debug lines they collect
 * in memory, and FlushSearchDebugBuffer later sends them as one block.
 */
#include <fmt/format.h>

#include <algorithm>

#include "U_CECP.h"
#include "U_Engine.h"
#include "U_TextHelpers.h"
#include "U_TimeControl.h"

std::string BoardValuesText(const TBoard& board) {
  std::string text;
  text.reserve(71 * 4);
  for (int i = 0; i <= BoardEnPassant; ++i) {
    if (i > 0) text += ',';
    text += fmt::format("{}", board[i]);
  }
  return text;
}

// Without a sync file name nothing is logged and no writer thread is started.
void TCECPController::AppendSync(std::string_view text) {
  if (FSyncFileName.empty() || text.empty()) return;
  if (!FSyncWriter) FSyncWriter = std::make_unique<TCECPSyncWriter>(FSyncFileName);
  FSyncWriter->Append(text);
}

void TCECPController::WriteSyncLine(std::string_view text) {
  std::string line(text);
  line += '\n';
  AppendSync(line);
}

void TCECPController::WriteSyncRecord(std::string_view event, std::string_view move) {
  WriteSyncRecord(event, move, GlobalEngine->CurrentBoard);
}

void TCECPController::WriteSyncRecord(std::string_view event, std::string_view move, const TBoard& board) {
  WriteSyncLine(fmt::format("{}|{}|{}|{}", event, LowerAscii(move), FSideToMove, BoardValuesText(board)));
}

void TCECPController::WriteClockRecord() {
  const TChessTimeControl& clock = GlobalTimeControl();
  WriteSyncLine(fmt::format("CLOCK|{}|{}|{}", clock.RemainingMilliseconds(White), clock.RemainingMilliseconds(Black),
                            clock.ActiveSide()));
}

void TCECPController::EngineSearchDebug(const std::string& line) {
  std::string text = line;
  // A '|' inside the text would read as a field separator: "a|b" is logged as "DEBUG|a/b".
  std::replace(text.begin(), text.end(), '|', '/');
  if (FBufferSearchDebug) {
    FSearchDebugBuffer.push_back(std::move(text));
  } else {
    WriteSyncLine("DEBUG|" + text);
  }
}

void TCECPController::FlushSearchDebugBuffer() {
  if (FSearchDebugBuffer.empty()) return;
  std::string text;
  for (const std::string& line : FSearchDebugBuffer) text += "DEBUG|" + line + "\n";
  FSearchDebugBuffer.clear();
  AppendSync(text);
}
