// Stands in for the match tool where a test needs one that fails: it writes
// its arguments, one a line, and a few diagnostic lines to standard error
// only, writes no game and exits with code 3 at once.
#include <cstdio>

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) std::fprintf(stderr, "arg %s\n", argv[i]);
  for (int i = 1; i <= 14; ++i) std::fprintf(stderr, "stand-in diagnostic %d\n", i);
  return 3;
}
