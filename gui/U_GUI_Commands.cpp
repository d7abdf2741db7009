/*
 * Holds the table of time controls and turns a chosen item, with the numbers entered for it, into
 * a time setting in milliseconds. An item without fields carries its time in FixedMs; the others
 * describe their dialog's fields, whose order is the order in which TimeSettingOf reads the
 * values.
 */
#include "U_GUI_Commands.h"

// The table is built at the first call and lives until the program ends, so references to its
// items stay valid. Positions matter: DefaultTimeItem is an index into it.
const std::vector<TTimeItem>& TimeItems() {
  static const std::vector<TTimeItem> items = {
      {"1 second per move", TTimeKind::FixedPerMove, 1000, nullptr, {}, nullptr},
      {"5 seconds per move", TTimeKind::FixedPerMove, 5000, nullptr, {}, nullptr},
      {"10 seconds per move", TTimeKind::FixedPerMove, 10000, nullptr, {}, nullptr},
      {"1 minute per move", TTimeKind::FixedPerMove, 60000, nullptr, {}, nullptr},
      {"All moves in 40 minutes", TTimeKind::SuddenDeath, 2400000, nullptr, {}, nullptr},
      {"Fixed time per move...",
       TTimeKind::FixedPerMove,
       0,
       "This limits the computer's thinking time, without time forfeits. For a timed game, choose sudden death, "
       "moves in time, increment or delay.",
       {{"Time for each move, in seconds (1 to 3600):", "30", 1, 3600,
         "Enter a whole number of seconds between 1 and 3600."}},
       nullptr},
      {"Sudden death...",
       TTimeKind::SuddenDeath,
       0,
       "Each side gets this much time for the whole game, however many moves it lasts. A side whose clock reaches "
       "zero loses on time.",
       {{"Time per side for the whole game, in minutes (1 to 1440):", "10", 1, 1440,
         "Enter a whole number of minutes between 1 and 1440."}},
       nullptr},
      {"Moves in time...",
       TTimeKind::MovesInTime,
       0,
       "Each side must play this many moves within the period. When the period ends, the same time is added again. "
       "For example 40 moves in 120 minutes, then 120 minutes more for the next 40 moves.",
       {{"Moves in each time period (1 to 200):", "40", 1, 200, "Enter a move count between 1 and 200."},
        {"Length of each period, in minutes (1 to 1440):", "120", 1, 1440,
         "Enter a whole number of minutes between 1 and 1440."},
        {"Increment after every move, in seconds (0 for none):", "0", 0, 3600,
         "Enter an increment between 0 and 3600 seconds."}},
       nullptr},
      {"Fischer increment...",
       TTimeKind::Fischer,
       0,
       "Each side starts with the base time, and the increment is added to its clock after every move it plays. For "
       "example 5 minutes plus 3 seconds a move.",
       {{"Base time per side, in minutes (0 to 1440):", "5", 0, 1440,
         "Enter a whole number of minutes between 0 and 1440."},
        {"Increment after every move, in seconds (0 to 3600):", "3", 0, 3600,
         "Enter an increment between 0 and 3600 seconds."}},
       "Enter a valid increment; base time and increment cannot both be zero."},
      {"Bronstein delay...",
       TTimeKind::Bronstein,
       0,
       "Each side starts with the base time. After a move, the time it used is given back, up to the delay: a move "
       "played within the delay costs nothing at all.",
       {{"Base time per side, in minutes (0 to 1440):", "5", 0, 1440,
         "Enter a whole number of minutes between 0 and 1440."},
        {"Delay before the clock is charged, in seconds (0 to 3600):", "3", 0, 3600,
         "Enter a delay between 0 and 3600 seconds."}},
       "Enter a valid delay; base time and delay cannot both be zero."},
  };
  return items;
}

// Expects one value per field, in field order, already checked against Min and Max; neither the
// count, the ranges nor the BothZero case is tested here.
TTimeSetting TimeSettingOf(const TTimeItem& item, const std::vector<int>& v) {
  // A fixed item ignores the values, so the vector may be empty: "5 seconds per move" gives a
  // BaseMs of 5000.
  if (item.Fields.empty()) return {item.Kind, 0, item.FixedMs, 0};
  switch (item.Kind) {
    // The LL factors carry the products out in 64 bits, the width of BaseMs and IncrementMs.
    case TTimeKind::FixedPerMove: return {item.Kind, 0, v[0] * 1000LL, 0};
    case TTimeKind::SuddenDeath: return {item.Kind, 0, v[0] * 60000LL, 0};
    // The one kind that fills Moves: 40, 120 and 0 give 40 moves, a BaseMs of 7200000 and no
    // increment.
    case TTimeKind::MovesInTime: return {item.Kind, v[0], v[1] * 60000LL, v[2] * 1000LL};
    // Fischer and Bronstein share this layout, and the second value is an increment or a delay
    // according to Kind. For example 5 and 3 give 300000 and 3000.
    default: return {item.Kind, 0, v[0] * 60000LL, v[1] * 1000LL};
  }
}
