// The tunable weights of the handcrafted evaluation: process-wide integers
// that the evaluation reads directly, and a registry that names them, clamps
// values set by name, lists them and reads and writes parameter files of
// name=value lines. The weights are written only from the console's main
// thread between searches; nothing here locks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "U_BitboardPosition.h"

struct TEvalParam {
  std::string Name;  // lower case with underscores
  int32_t* Value = nullptr;
  int32_t Minimum = 0;
  int32_t Maximum = 0;
  int32_t Step = 0;  // the increment the tuner tries
};

// The weights, in centipawns; initialised to their defaults at load and
// changed only through SetEvalParam, LoadEvalParams and the tuner.
extern int32_t EvalUndevelopedMinor;
extern int32_t EvalEarlyQueenBase;
extern int32_t EvalEarlyQueenPerMinor;
extern int32_t EvalEarlyQueenAdvanced;
extern int32_t EvalCastledKingBonus;
extern int32_t EvalCastlingRightBonus;
extern int32_t EvalNoCastlingRightsPenalty;
extern int32_t EvalCentralKingPenalty;
// attack_weight_pawn .. attack_weight_queen and attack_outer_ring, in attack
// units, handed to TPosition::KingAttackPressure.
extern TKingPressureWeights EvalKingPressure;
extern int32_t EvalBishopPairMG;
extern int32_t EvalBishopPairEG;
extern int32_t EvalRookPairMG;
extern int32_t EvalRookPairEG;
extern int32_t EvalDoubledPawnMG;
extern int32_t EvalDoubledPawnEG;
extern int32_t EvalIsolatedPawnMG;
extern int32_t EvalIsolatedPawnEG;
extern int32_t EvalShelterFrontPawn;
extern int32_t EvalShelterSecondPawn;
extern int32_t EvalShelterHolePenalty;
extern int32_t EvalShelterMissingFile;
extern int32_t EvalShelterMissingKingFile;
extern int32_t EvalShelterMissingOpenFile;
extern int32_t EvalShelterMissingOpenKingFile;
extern int32_t EvalStormNear;
extern int32_t EvalStormFar;
extern int32_t EvalStormFar2;
extern int32_t EvalKnightMobilityMG;
extern int32_t EvalKnightMobilityEG;
extern int32_t EvalTrappedKnightMG;
extern int32_t EvalTrappedKnightEG;
extern int32_t EvalMinorPawnAttackedMG;

// The registry, in registration order (the order of every listing and file).
int EvalParamCount();
// A copy of entry Index; throws std::out_of_range outside 0..count-1.
TEvalParam GetEvalParam(int index);
// Stores Value clamped to the bounds of the first entry whose name equals
// Name ignoring ASCII case; False, changing nothing, for an unknown name.
bool SetEvalParam(std::string_view name, int32_t value);
// "name=value" for every entry, each line ended by a line feed.
std::string DumpEvalParams();
// Applies the name=value lines of a file: blank, comment ("#") and malformed
// lines are skipped, unknown names ignored, values clamped. False only when
// the file does not exist; an unreadable file throws std::runtime_error.
bool LoadEvalParams(const std::string& fileName);
// Writes every entry as a name=value line ended by LF; throws
// std::runtime_error when the file cannot be written.
bool SaveEvalParams(const std::string& fileName);
