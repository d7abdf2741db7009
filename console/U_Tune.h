// Evaluation tuning by game results: a logistic function of the static
// evaluation predicts the result of each position; the tuner finds the best
// scaling divisor, then moves each weight by its step while the mean squared
// prediction error falls, and writes the weights as a parameter file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "U_ChessTypes.h"
#include "U_ConsoleAccess.h"

class TEngine;

struct TTuneArguments {
  std::string FileName;
  int Passes = 6;
};

// FILE [PASSES]: the last blank-separated word is PASSES when it is an
// integer, the rest (trimmed) FILE; otherwise all of it is FILE.
TTuneArguments ParseTuneArguments(std::string_view args);

// The input name with its extension replaced by ".tuned.txt", or with
// ".tuned.txt" appended when it has none.
std::string TunedFileName(const std::string& fileName);

struct TTuneLine {
  std::string Fen;
  double Result = 0;  // 1 White won, 0.5 draw, 0 Black won
};

// The positions of "FEN ; result" lines in file order. A line whose last ";"
// is missing or first is skipped, and so is a negative result; a result that
// is not a finite number, or so large that the error could not stay finite,
// throws std::invalid_argument naming its line (counted from 1).
std::vector<TTuneLine> ReadTuneLines(const std::vector<std::string>& lines);

struct TTunePosition {
  TBoard Board{};
  double Result = 0;
};

// The mean of (result - 1 / (1 + 10^(-e / k)))^2 over the positions, e being
// the engine's evaluation for White; 0 without positions.
long double TuneError(TEngine& engine, const std::vector<TTunePosition>& positions, double k);

// The "tune" command with its progress lines; positions are set up through
// the console.
void RunTune(TEngine& engine, std::string_view args, const TConsoleAccess& console);
