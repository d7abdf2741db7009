/*
 * Classifies by exclusion, so a new step kind counts as interactive unless ruled out here.
 */
#include "U_TutorialTypes.h"

bool IsInteractiveStep(TStepKind kind) { return kind != skExplain && kind != skDemo; }
