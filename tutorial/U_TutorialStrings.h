// Every text the tutorial shows the learner. A text with "%s" or "%d" is a
// template filled with fmt::sprintf; course texts, moves and squares are only
// ever its arguments, never templates themselves.
#pragma once

// Coaching feedback on a wrong move.
inline constexpr char SIllegalNoPiece[] = "There is no piece on %s to move.";
// Arguments are matched by position: the piece, then the learner's colour, so "knight" and "white"
// give "That knight belongs to your opponent. You are playing the white pieces." Both are text, so
// a swap still formats without an error and only reads wrong.
inline constexpr char SIllegalNotYours[] = "That %s belongs to your opponent. You are playing the %s pieces.";
inline constexpr char SIllegalPawn[] =
    "A pawn moves straight ahead, one square at a time (two on its very first move), and never backwards.";
inline constexpr char SIllegalKnight[] = "A knight jumps in an L: two squares one way, then one square to the side.";
inline constexpr char SIllegalBishop[] =
    "A bishop moves diagonally, as far as it likes, and so stays on its own colour.";
inline constexpr char SIllegalRook[] = "A rook moves in straight lines, along a rank or a file.";
inline constexpr char SIllegalQueen[] =
    "The queen moves in straight lines and along diagonals, but never jumps like a knight.";
inline constexpr char SIllegalKing[] = "The king moves one square in any direction.";
// The argument is the occupied square ahead of the pawn, for example e5 for a pawn pushed from e4.
inline constexpr char SIllegalPawnBlocked[] =
    "A pawn cannot capture straight ahead, and %s is occupied. Pawns capture one square diagonally forward.";
// Covers the opposite case to a blocked pawn: the pawn went diagonally to an empty square, and
// that target square is the argument.
inline constexpr char SIllegalPawnCapturesOnly[] =
    "A pawn moves diagonally only to capture, and there is nothing to take on %s.";
// Takes the square of the piece in the way, not the target: for a rook going from a1 to a8 past a
// pawn on a2, it is a2.
inline constexpr char SIllegalPathBlocked[] =
    "The way is blocked: there is a piece on %s. Only the knight can jump over pieces.";
inline constexpr char SIllegalOwnPiece[] = "Your own %s is already standing on %s.";
// The target square comes first, then the attacker and its square. SIllegalKingGuarded has the
// same three values with the target last, so the argument lists cannot be exchanged.
inline constexpr char SIllegalKingIntoCheck[] = "Your king cannot go to %s: the %s on %s attacks that square.";
// Takes the learner's piece, then the attacker and its square. The double asterisks are ordinary
// characters to sprintf and stay in the finished text.
inline constexpr char SIllegalPinned[] = "Your %s is **pinned**: if it moved, the %s on %s would attack your king.";
inline constexpr char SIllegalMustAnswerCheck[] =
    "Your king is in **check** from the %s on %s. You must deal with that first: move the king, block the check, "
    "or capture the attacker.";
inline constexpr char SIllegalCastlingMoved[] =
    "You cannot castle on that side: the king or that rook has already moved.";
inline constexpr char SIllegalCastlingNoRook[] = "You cannot castle on that side: the rook is no longer on %s.";
// On the queen side this includes b1 or b8, which the rook passes but the king does not. The text
// has room for one occupied square, even when several are in the way.
inline constexpr char SIllegalCastlingBlocked[] =
    "You cannot castle yet: every square between the king and the rook must be empty, and %s is not.";
inline constexpr char SIllegalCastlingInCheck[] = "You cannot castle while your king is in check (from the %s on %s).";
// The last argument is the square crossed, not the one reached: when White castles king side that
// is f1, as in "the rook on f8 attacks f1".
inline constexpr char SIllegalCastlingThrough[] =
    "You cannot castle through check: the %s on %s attacks %s, the square your king must cross.";
// Same argument order as the text for crossing, but the last square is where the king lands, for
// example "the bishop on c5 attacks g1".
inline constexpr char SIllegalCastlingInto[] =
    "You cannot castle into check: the %s on %s attacks %s, where your king would land.";
// Names the square where the enemy pawn stands, not the one the capture would land on: after a
// pawn goes from d7 to d5, that is d5 and not d6.
inline constexpr char SIllegalEnPassantExpired[] =
    "En passant is only allowed on the very next move, just after the enemy pawn has moved two squares. That "
    "moment has passed for the pawn on %s.";
inline constexpr char SIllegalChoosePromotion[] = "Choose the piece your pawn becomes.";
inline constexpr char SIllegalEnemyPiece[] =
    "Leave the %s on %s alone: in this exercise, keep clear of the enemy pieces.";
// Four arguments: the guard, its square, the guarded square and the learner's piece. With
// "bishop", "g7", "d4" and "rook" it reads "The bishop on g7 guards d4: your rook would be
// captured there."
inline constexpr char SIllegalGuarded[] = "The %s on %s guards %s: your %s would be captured there.";
inline constexpr char SIllegalKingGuarded[] =
    "The king may never step onto a square the enemy attacks, and the %s on %s attacks %s.";
inline constexpr char SBlunderStalemate[] =
    "Stalemate! Your opponent has no legal move and is not in check, so the game is a draw. When you are winning, "
    "always leave the enemy king a square.";
inline constexpr char SBlunderMissedMate[] =
    "Not quite. There is a **checkmate** in one move here: look for a check the king cannot escape.";
inline constexpr char SBlunderAllowsMate[] =
    "Look out! After that, your opponent has checkmate with %s. Before each move, ask what your opponent threatens.";
// The attacker and its square come first and the learner's piece last. SBlunderHangsCheaper starts
// with the learner's piece instead, so switching between the two means reordering the arguments.
inline constexpr char SBlunderHangsFree[] = "Careful: the %s on %s can simply take your %s, and nothing takes back.";
inline constexpr char SBlunderHangsCheaper[] = "Careful: your %s can be taken by the %s on %s, a cheaper piece.";
// The learner's piece and square come first, then the attacker and its square. All four are text,
// so sprintf cannot notice a swapped pair.
inline constexpr char SBlunderLeftHanging[] =
    "Not quite: this leaves your %s on %s unprotected, and the %s on %s can take it.";
inline constexpr char SNotQuite[] = "Not quite. Try again!";

// Play-out verdicts.
inline constexpr char SGoalCheckmate[] = "Checkmate! Splendid.";
inline constexpr char SGoalPromoted[] = "Your pawn has reached the end of the board. Splendid!";
inline constexpr char SGoalReached[] = "You made it. Splendid!";
inline constexpr char SGoalMaterialWon[] = "Material won. Well played!";
inline constexpr char SGoalHeld[] = "You held on. Well defended!";
inline constexpr char SGoalDrawn[] = "A draw: %s. Well defended!";
inline constexpr char SGoalMated[] = "Your king has been checkmated. Not quite; shall we try again?";
inline constexpr char SGoalDrawNotEnough[] = "The game is drawn (%s), and here we were playing to win. Try again!";
inline constexpr char SGoalMaterialLost[] = "Your opponent has won material, so the draw is gone. Try again!";
inline constexpr char SGoalOutOfMoves[] = "Not quite: the goal was to do it within %d moves. Try again!";
// The draw reasons are lower-case fragments without a full stop because they have to fit inside a
// sentence, as in "A draw: stalemate. Well defended!" or "The game is drawn (stalemate), and here
// we were playing to win."
inline constexpr char SDrawStalemate[] = "stalemate";
inline constexpr char SDrawMaterial[] = "neither side has enough material left to checkmate";
// Under the rules of chess this means fifty moves by each side, so a counter of single moves
// reaches it at 100.
inline constexpr char SDrawFifty[] = "fifty moves without a capture or a pawn move";
inline constexpr char SDrawRepetition[] = "the same position three times";
inline constexpr char SGameWon[] = "Checkmate! You have won your first game. Splendid!";
inline constexpr char SGameLost[] =
    "Checkmated this time. Every game teaches something, and you played it to the end. Well done!";
inline constexpr char SGameResigned[] =
    "You resigned. There is no shame in it; a new game is waiting whenever you like.";

// The lesson runner.
inline constexpr char SCollectOverPar[] =
    "Every star collected, in %d moves. It can be done in %d: shall we try again?";
inline constexpr char SCollectDone[] = "Splendid! Every star in %d moves.";
inline constexpr char SSetupWrong[] = "Not quite: the %s does not belong on %s.";
// Wraps another coaching text. That text must be filled in beforehand, because sprintf does not
// look for placeholders inside an argument and would show its "%s" as it stands.
inline constexpr char SCoachAreYouSure[] = "Are you sure? %s";
inline constexpr char SPraise1[] = "Splendid!";
inline constexpr char SPraise2[] = "Well played!";
inline constexpr char SPraise3[] = "Excellent, quite right.";
inline constexpr char SPraise4[] = "Just so!";

// The home panel.
inline constexpr char SHomeTitle[] = "Learn to play chess";
inline constexpr char SSettings[] = "Settings";
inline constexpr char SGo[] = "Go";
inline constexpr char SSkipBasics[] = "I already know how the pieces move";
// Needs the name of the copy, so it fits only when a copy was made; SProgressNotCopied covers the
// other case and takes no argument.
inline constexpr char SProgressDamaged[] =
    "Your progress file could not be read. A copy of it is kept as %s, and every lesson record that could still be "
    "read is kept.";
// Already tells the learner that nothing is saved. The form therefore counts a damaged file
// without a copy as a save failure already reported.
inline constexpr char SProgressNotCopied[] =
    "Your progress file could not be read, and no copy of it could be made, so it is left as it is and your progress "
    "is not saved.";
inline constexpr char SProgressEmpty[] = "Your progress file was empty, so no lesson record could be read from it.";
// SaveProgress shows this once for a run of failures, not at each one. Its promise of another try
// on opening a lesson rests on StartLesson saving each time.
inline constexpr char SProgressNotSaved[] =
    "Your progress could not be saved. It is tried again each time you open or finish a lesson.";
inline constexpr char SCoursesNotLoaded[] = "Some lessons could not be loaded.";
// Stars earned first, then stars possible: 3 and 12 give "3 of 12 stars".
inline constexpr char SCourseStars[] = "%d of %d stars";
inline constexpr char SCardNew[] = "New";
inline constexpr char SCardStarted[] = "In progress";
inline constexpr char SCardDone[] = "Done";
inline constexpr char SCardRecommended[] = "Recommended";
inline constexpr char SCardComingSoon[] = "Coming soon";

// The lesson panel.
inline constexpr char SLessons[] = "Lessons";
inline constexpr char SHint[] = "Hint";
inline constexpr char SRetry[] = "Retry";
inline constexpr char SShowWhy[] = "Show me why";
inline constexpr char SNext[] = "Next";
inline constexpr char SPlayIt[] = "Play it anyway";
inline constexpr char SThinkAgain[] = "Think again";
inline constexpr char STakeBack[] = "Take back";
inline constexpr char SResign[] = "Resign";
inline constexpr char SLessonComplete[] = "Lesson complete!";
inline constexpr char SNextLesson[] = "Next lesson";
inline constexpr char SBackToLessons[] = "Back to lessons";
// The maximum of 3 is written into the text, so a different star scale would need this text
// changed as well.
inline constexpr char SLessonStars[] =
    "You earned %d of 3 stars. You can come back and try again whenever you like; your best score is kept.";

// The tutorial window.
inline constexpr char SWindowCaption[] = "The Vessick - Learn to play chess";
inline constexpr char SContinue[] = "Continue: %s";
inline constexpr char SStartWith[] = "Start with: %s";
inline constexpr char SUpNext[] = "Up next: %s";
inline constexpr char SReplay[] = "Replay";
inline constexpr char SFinish[] = "Finish";
inline constexpr char SThinking[] = "One moment, let me look...";
inline constexpr char SMenuLegalMoves[] = "Legal-move dots";
// Depends on a lesson's course index. RunSuppliedLesson passes INT_MAX so that a lesson outside
// the courses does not count as one of the first two.
inline constexpr char SMenuLegalAuto[] = "In the first two courses";
inline constexpr char SMenuLegalAlways[] = "Always";
inline constexpr char SMenuLegalNever[] = "Never";
inline constexpr char SMenuCoordinates[] = "Board coordinates";
inline constexpr char SMenuAnimation[] = "Animation speed";
inline constexpr char SMenuSlow[] = "Slow";
inline constexpr char SMenuNormal[] = "Normal";
inline constexpr char SMenuFast[] = "Fast";
inline constexpr char SMenuCoach[] = "Coach in your first game";
