/*
 * Checks how the engine starts: which shared objects it loads, how switches are read, where the
 * network and parameter files come from, and what is reported when one is refused. Some tests
 * launch the built executable, often a copy in a temporary folder, and compare its output, exit
 * code and log; others call the start-up functions inside the test process. The second kind works
 * on process-wide variables such as the loaded network, its failure text and the command-line
 * arguments, so tests put back or clear what they changed, or set the state they need first.
 */
#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "EngineProcess.h"
#include "NnueTestNetwork.h"
#include "TestEnvironment.h"
#include "U_CECP.h"
#include "U_CommandLine.h"
#include "U_EvalParams.h"
#include "U_NNUE.h"
#include "U_Startup.h"
#include "U_TextHelpers.h"

namespace fs = std::filesystem;

namespace {

// The content is zero bytes because the callers need only a file of a given size. The stream is a
// temporary, so the file is flushed and closed before the function returns and an engine launched
// next sees its full length.
void WriteBytes(const fs::path& path, size_t count) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << std::string(count, '\0');
}

// A copy of the console engine in a folder of its own, so that the files it
// looks for or writes beside itself are the test's.
std::string CopyEngineTo(const fs::path& folder) {
  fs::create_directories(folder);
  const fs::path target = folder / "VessickEngine";
  // copy_file without options throws when the target exists, so a folder can take the engine only
  // once; callers pass a fresh temporary folder.
  fs::copy_file(BuiltExecutable("VessickEngine"), target);
  return target.string();
}

// The quoted path, the reason and the fallback notice follow this prefix. Its trailing space
// belongs to the expected text.
const std::string NetworkFailure = "# Vessick: failed to load NNUE ";

// Copies the bytes instead of casting a pointer, so the offset needs no alignment. A read past the
// end gives a zeroed value: an executable that could not be opened thus yields a header with no
// sections and an empty library list.
template <typename T>
T ReadAt(const std::string& bytes, size_t offset) {
  T value{};
  if (offset + sizeof(T) <= bytes.size()) std::memcpy(&value, bytes.data() + offset, sizeof(T));
  return value;
}

// The shared objects an executable asks the loader for.
std::vector<std::string> NeededLibraries(const std::string& exe) {
  std::ifstream in(exe, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto header = ReadAt<Elf64_Ehdr>(bytes, 0);
  // The entry size comes from the header, not from sizeof. With a table at 1000 and entries of 64
  // bytes, section 3 is read at 1192.
  const auto section = [&](size_t i) { return ReadAt<Elf64_Shdr>(bytes, header.e_shoff + i * header.e_shentsize); };
  std::vector<std::string> needed;
  for (size_t i = 0; i < header.e_shnum; ++i) {
    const Elf64_Shdr dynamic = section(i);
    if (dynamic.sh_type != SHT_DYNAMIC) continue;
    // In a dynamic section, sh_link is the index of the string table that holds the library names.
    const Elf64_Shdr names = section(dynamic.sh_link);
    // Walks the section in steps of one entry, 16 bytes each, so 480 bytes give 30 entries.
    // Padding entries at the end carry another tag and are passed over.
    for (size_t at = dynamic.sh_offset; at < dynamic.sh_offset + dynamic.sh_size; at += sizeof(Elf64_Dyn)) {
      const auto entry = ReadAt<Elf64_Dyn>(bytes, at);
      // d_val is an offset into the string table, not into the file, hence the added sh_offset.
      // The name ends at its zero byte.
      if (entry.d_tag == DT_NEEDED) needed.emplace_back(bytes.c_str() + names.sh_offset + entry.d_un.d_val);
    }
  }
  return needed;
}

}  // namespace

// Every shared object costs a launch its mapping and relocation: the console
// engine and the tablebase library it opens carry the C++ runtime (the engine
// the formatting library too) instead; the library needs only the prober.
TEST(Startup, ConsoleEngineLoadsNoSharedObjectBeyondTheCLibrary) {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
  // The skip returns from the test at once; the code below is still compiled in such a build.
  GTEST_SKIP() << "a sanitizer's build loads its own runtime";
#endif
  for (const char* file : {"VessickEngine", "libFathomProbe.so"}) {
    SCOPED_TRACE(file);
    const std::vector<std::string> needed = NeededLibraries(BuiltExecutable(file));
    // Also keeps the loop below honest: if the file could not be parsed, the list would be empty
    // and the loop would pass without checking a name.
    EXPECT_NE(std::find(needed.begin(), needed.end(), "libc.so.6"), needed.end());
    for (const std::string& name : needed) {
      // The prober is accepted for the tablebase library alone. The string_view makes this a
      // comparison of text; two const char pointers would be compared by address.
      EXPECT_TRUE(name == "libc.so.6" || name == "libm.so.6" || name.starts_with("ld-linux") ||
                  (name.starts_with("libfathom.so") && std::string_view(file) == "libFathomProbe.so"))
          << name;
    }
  }
}

// No commands are sent, so empty output together with exactly one quit record shows that the
// console loop ran and ended, and that nothing was printed on the way.
TEST(Startup, EngineModeSwitchesInAnyCaseStartTheConsole) {
#ifndef VESSICK_WITH_WINDOW
  GTEST_SKIP() << "the program with its window is not built";
#endif
  for (const char* engineSwitch : {"-xboard", "--XBOARD", "-Cecp", "--cecp"}) {
    SCOPED_TRACE(engineSwitch);
    const TEngineSession session = RunEngineSession({}, {engineSwitch}, BuiltExecutable("vessick"));
    EXPECT_EQ(session.ExitCode, 0);
    EXPECT_TRUE(session.Output.empty());
    EXPECT_EQ(LinesStartingWith(session.Sync, "CECP|QUIT").size(), 1u);
  }
}

// Without one of them the program opens its window instead.
TEST(Startup, OnlyTheEngineSwitchesSelectTheConsole) {
  // A switch must match as a whole: a longer word, a missing dash and an attached value each fail.
  for (const char* other : {"-xboards", "xboard", "-ponder", "--xboard=1"}) {
    EXPECT_FALSE(IsEngineMode({"vessick", other})) << other;
  }
  // The switch counts behind other arguments too, not just in first place.
  EXPECT_TRUE(IsEngineMode({"vessick", "-ponder", "-XBoard"}));
}

// Only a relative path is told that it needs to be absolute.
TEST(Startup, RejectedNetworkGivenOnTheCommandLineIsReported) {
  const fs::path folder = MakeTempFolder("network");
  WriteBytes(folder / "small.nnue", 1000);
  const std::string small = (folder / "small.nnue").string();
  const std::string missing = (folder / "missing.nnue").string();
  const std::string sizes = NnueNetSizesText();
  // Pins the sizes that the messages below quote, and shows that the 1000-byte file fits neither
  // of these two widths.
  ASSERT_TRUE(sizes.starts_with("256:394754, 512:789506"));
  // Beyond the kinds of bad path, the cases cover the forms of the switch: value attached or in
  // the next argument, upper case, and quotes that are stripped. An escape character must come out
  // as the visible text \x1B, so a path cannot send control codes to a terminal. When the switch
  // is given twice, the last one counts and only that path is reported.
  const struct {
    std::vector<std::string> Args;
    std::string Line;
  } cases[] = {
      {{"--nnue=" + missing},
       NetworkFailure + "\"" + missing + "\" - not found: " + missing +
           " - continuing with the handcrafted evaluation."},
      {{"--NNUE", "relative.nnue"},
       NetworkFailure + "\"relative.nnue\" - not found: relative.nnue"
                        " - continuing with the handcrafted evaluation. --nnue needs an absolute path."},
      {{"--nnue=\"" + small + "\""},
       NetworkFailure + "\"" + small + "\" - small.nnue is 1000 bytes, which is no width this build reads (" + sizes +
           ") - continuing with the handcrafted evaluation."},
      {{"--nnue=" + folder.string()},
       NetworkFailure + "\"" + folder.string() + "\" - " + folder.string() +
           " is a folder - continuing with the handcrafted evaluation."},
      {{"--nnue=/dev/null"},
       NetworkFailure + "\"/dev/null\" - /dev/null is not a regular file"
                        " - continuing with the handcrafted evaluation."},
      {{"--nnue=" + missing + "\x1B[2J"},
       NetworkFailure + "\"" + missing + "\\x1B[2J\" - not found: " + missing +
           "\\x1B[2J - continuing with the handcrafted evaluation."},
      {{"--nnue=" + missing, "--nnue", small},
       NetworkFailure + "\"" + small + "\" - small.nnue is 1000 bytes, which is no width this build reads (" + sizes +
           ") - continuing with the handcrafted evaluation."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args[0]);
    const TEngineSession session = RunEngineSession({}, c.Args);
    // A refused network does not end the engine; it goes on with the handcrafted evaluation and
    // exits normally.
    EXPECT_EQ(session.ExitCode, 0);
    ASSERT_FALSE(session.Output.empty());
    EXPECT_EQ(session.Output[0], c.Line);
  }
}

// The search reaches three folders up and no further. From root/a/b/c/bin, "../../../vessick.nnue"
// is root/a/vessick.nnue and is found, while the file one step higher, in root itself, is not.
TEST(Startup, DefaultNetworkIsLookedForBesideAndAboveTheExecutable) {
  // Folders: root/a/b/c/bin holds the executable.
  const struct {
    const char* Where;  // relative to the executable's folder
    bool Found;
  } cases[] = {
      {"../Resources/vessick.nnue", true},
      {"vessick.nnue", true},
      {"../../../vessick.nnue", true},
      {"../../../../vessick.nnue", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Where);
    // A new tree for each case, so that a network left by an earlier case cannot be the one found.
    const fs::path root = MakeTempFolder("search");
    const fs::path bin = root / "a" / "b" / "c" / "bin";
    const std::string exe = CopyEngineTo(bin);
    // The engine reports the path without "..", so the expected text needs the same form:
    // bin/../Resources becomes c/Resources.
    const fs::path network = (bin / c.Where).lexically_normal();
    // A file of a wrong size is used on purpose: the refusal names the path, which tells where the
    // engine looked.
    WriteBytes(network, 1000);
    const TEngineSession session = RunEngineSession({}, {}, exe);
    EXPECT_EQ(session.ExitCode, 0);
    if (c.Found) {
      ASSERT_EQ(session.Output.size(), 1u);
      EXPECT_EQ(session.Output[0], NetworkFailure + "\"" + network.string() +
                                       "\" - vessick.nnue is 1000 bytes, which is no width this build reads (" +
                                       NnueNetSizesText() + ") - continuing with the handcrafted evaluation.");
    } else {
      // A missing default network is passed over in silence, unlike one named on the command line.
      EXPECT_TRUE(session.Output.empty());
    }
  }
}

TEST(Startup, SwitchesAreReadInOrderAndValuesStayArguments) {
  // The first "--evalparams" is consumed as the value of "--nnue" and so is not read as a switch.
  // The second takes "b.txt", which replaces the earlier "a.txt".
  const TStartupSwitches switches =
      ReadStartupSwitches({"--EvalParams=a.txt", "--nnue", "--evalparams", "--evalparams", "b.txt", "-TRACE"});
  EXPECT_EQ(switches.EvalParamsFile, "b.txt");
  EXPECT_TRUE(switches.NnueGiven);
  EXPECT_EQ(switches.NnuePath, "--evalparams");
  EXPECT_TRUE(switches.Trace);
  // One or two dashes make a switch; none or three do not. The final "--nnue" has no value left to
  // take and counts as not given.
  EXPECT_FALSE(ReadStartupSwitches({"trace", "---trace", "--nnue"}).Trace);
  EXPECT_FALSE(ReadStartupSwitches({"--nnue"}).NnueGiven);
}

TEST(Startup, StatusMessageWithoutNetwork) {
  UnloadNnueNet();  // whatever an earlier test in this process loaded
  // Zero stands for no tablebases; with them present the message speaks of the network alone.
  EXPECT_EQ(StartupStatusMessage(0), "No vessick.nnue and no endgame tablebases: playing well below strength.");
  EXPECT_EQ(StartupStatusMessage(5), "No vessick.nnue found: playing several hundred Elo below strength.");
}

TEST(Startup, StartupErrorLogAppendsOneLinePerException) {
  const std::string folder = MakeTempFolder("startup-log") + "/";
  // The stage is remembered between calls and is written with the exceptions logged after it,
  // until the next call changes it.
  SetStartupStage("TEngine");
  AppendStartupErrorLog(folder, std::invalid_argument("bad | value"));
  SetStartupStage("RunCECPEngine");
  AppendStartupErrorLog(folder, std::runtime_error("second"));
  const std::vector<std::string> lines = ReadLines(folder + "cecp_startup_errors.log");
  ASSERT_EQ(lines.size(), 2u);
  // "yyyy-mm-dd hh:nn:ss.zzz|stage|class|message"
  ASSERT_GT(lines[0].size(), 24u);
  // The time stamp fills positions 0 to 22, so the text from 23 on begins with the first separator
  // and can be compared exactly.
  EXPECT_EQ(lines[0][4], '-');
  EXPECT_EQ(lines[0][10], ' ');
  EXPECT_EQ(lines[0][19], '.');
  EXPECT_EQ(lines[0].substr(23), "|TEngine|std::invalid_argument|bad | value");
  EXPECT_EQ(lines[1].substr(23), "|RunCECPEngine|std::runtime_error|second");
  // A log that cannot be written must not throw, or it would hide the start-up error being
  // reported.
  EXPECT_NO_THROW(AppendStartupErrorLog(folder + "missing/", std::runtime_error("lost")));
}

// A graphical interface only sees the process end: the reason goes to
// standard error too, the same line as in the log.
TEST(Startup, ABadEngineSwitchIsExplainedOnStandardError) {
  const fs::path folder = MakeTempFolder("switches");
  const std::string exe = CopyEngineTo(folder);
  const struct {
    const char* Switch;
    const char* Reason;
  } cases[] = {
      {"--hash=abc", "|TEngine|std::invalid_argument|'abc' is not a valid integer value"},
      {"--hash=0", "|TEngine|EArgumentException|Hash must be 1..1024 MB"},
      {"--probcut=maybe", "|TEngine|EArgumentException|--probcut=maybe: use =on or =off"},
      {"--dump-leaves=/no/such/folder",
       "|TEngine|std::runtime_error|Cannot create the leaf dump file /no/such/folder/leaves_"},
  };
  // The cases share one folder and its log grows, so each compares only the last line.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Switch);
    // Standard error to the pipe, standard output away.
    TEngineProcess engine("/bin/sh", {"-c", "exec \"$0\" \"$1\" 2>&1 >/dev/null", exe, c.Switch});
    // The shell applies redirections from left to right: standard error first takes over the pipe,
    // then standard output is sent away. In the other order both would be lost.
    const std::optional<std::string> shown = engine.ReadLine();
    // exec replaces the shell, so this is the exit code of the engine itself.
    EXPECT_EQ(engine.WaitExit(), 1);
    ASSERT_TRUE(shown);
    ASSERT_GT(shown->size(), 23u);
    // A prefix is enough because the name of the dump file continues after "leaves_".
    EXPECT_TRUE(shown->substr(23).starts_with(c.Reason)) << *shown;
    const std::vector<std::string> logged = ReadLines((folder / "cecp_startup_errors.log").string());
    ASSERT_FALSE(logged.empty());
    // Equal down to the milliseconds, so the line has to be composed once and written to both
    // places.
    EXPECT_EQ(logged.back(), *shown);
  }
}

TEST(Startup, ExceptionWhileTheEngineIsCreatedIsLoggedBesideTheExecutable) {
  const fs::path folder = MakeTempFolder("startup");
  const std::string exe = CopyEngineTo(folder);
  // Two runs show that a later launch appends to the log instead of replacing it.
  for (int run = 0; run < 2; ++run) {
    TEngineProcess engine(exe, {"--check-ext=sometimes"});
    EXPECT_EQ(engine.WaitExit(), 1);
  }
  const std::vector<std::string> lines = ReadLines((folder / "cecp_startup_errors.log").string());
  ASSERT_EQ(lines.size(), 2u);
  for (const std::string& line : lines) {
    ASSERT_GT(line.size(), 23u);
    EXPECT_EQ(line.substr(23), "|TEngine|EArgumentException|Use --check-ext=permanent, decay or off");
  }
}

TEST(Startup, TraceLogWritesOnlyWithTheSwitchAndNeverThrows) {
  const fs::path documents = fs::path(PrepareTestHome()) / "Documents";
  // Starts without the folder, so the first call has nowhere to write; its message must not turn
  // up later.
  fs::remove_all(documents);
  SetCommandLineArguments(std::vector<std::string>{"--TRACE"});
  EXPECT_NO_THROW(TraceLog("no Documents folder"));
  fs::create_directories(documents);
  TraceLog("first");
  // The arguments are looked at on each call, so the switch takes effect, or stops doing so,
  // between two messages.
  SetCommandLineArguments(std::vector<std::string>{"-xboard"});
  TraceLog("untraced");
  SetCommandLineArguments(std::vector<std::string>{"-trace"});
  TraceLog("second");
  SetCommandLineArguments(std::vector<std::string>{});
  const std::vector<std::string> lines = ReadLines((documents / "trace.log").string());
  ASSERT_EQ(lines.size(), 2u);
  // "hh:nn:ss.zzz message"
  EXPECT_EQ(lines[0].size(), 12u + 1 + 5);
  EXPECT_EQ(lines[0][8], '.');
  EXPECT_TRUE(lines[0].ends_with(" first"));
  EXPECT_TRUE(lines[1].ends_with(" second"));
  fs::remove_all(documents);
}

TEST(Startup, ParameterFileIsLoadedAndAFileThatCannotBeReadIsIgnored) {
  const fs::path folder = MakeTempFolder("params");
  const int32_t saved = EvalUndevelopedMinor;
  // Picks a value that differs from the current one, 8 if that is 7 and otherwise 7; without this
  // a load that did nothing could pass.
  const int32_t wanted = saved == 7 ? 8 : 7;
  std::ofstream(folder / "params.txt") << "undeveloped_minor=" << wanted << "\n";
  StartupLoadEvalFiles(ReadStartupSwitches({"--evalparams", (folder / "params.txt").string()}));
  EXPECT_EQ(EvalUndevelopedMinor, wanted);
  // The parameter is a process-wide variable that other tests evaluate with.
  EvalUndevelopedMinor = saved;
  // The folder itself stands for a path that exists but cannot be read as a parameter file.
  for (const fs::path& unusable : {folder / "missing.txt", folder}) {
    EXPECT_NO_THROW(StartupLoadEvalFiles(ReadStartupSwitches({"--evalparams=" + unusable.string()})));
    EXPECT_EQ(EvalUndevelopedMinor, saved);
  }
  const TEngineSession session = RunEngineSession({}, {"--evalparams=" + (folder / "missing.txt").string()});
  EXPECT_EQ(session.ExitCode, 0);
  EXPECT_TRUE(session.Output.empty());
}

TEST(Startup, StatusMessageFollowsTheStartupNetwork) {
  const fs::path network = SaveNetwork(MaterialNetwork(256));
  StartupLoadEvalFiles(ReadStartupSwitches({"--nnue=" + network.string()}));
  EXPECT_EQ(LoadedNnuePath, network.string());
  EXPECT_TRUE(NnueLoadFailure.empty());
  // Turns the kernels off to get the slow-search message even on a machine where they loaded.
  SetNnueUseKernels(false);
  EXPECT_EQ(StartupStatusMessage(5), "NNUE vector kernels not loaded: searching several times slower.");
  if (NnueKernelsLoaded) {
    SetNnueUseKernels(true);
    EXPECT_EQ(StartupStatusMessage(5), "");
    EXPECT_EQ(StartupStatusMessage(0), "No endgame tablebases: endings are searched, not looked up.");
  }
  // A rejected network takes precedence over the other messages, and the text carries the reason
  // without the path prefix of the console line.
  StartupLoadEvalFiles(ReadStartupSwitches({"--nnue=relative.nnue"}));
  EXPECT_EQ(StartupStatusMessage(5), "vessick.nnue rejected: not found: relative.nnue");
  LoadedNnuePath.clear();
  NnueLoadFailure.clear();
}

TEST(Startup, LoadableNetworkIsTakenSilently) {
  const fs::path network = SaveNetwork(MaterialNetwork(512));
  // The bad position gives a known error line; as the only output, it shows that the network
  // caused no message before it.
  const TEngineSession session = RunEngineSession({"setboard bad"}, {"--nnue", "\"" + network.string() + "\""});
  EXPECT_EQ(session.Output, std::vector<std::string>{"Error (invalid FEN): bad"});
}

// Random bytes of an accepted size are no network: refused as a file of
// the wrong size is, with the position they misjudge.
TEST(Startup, NetworkThatMisjudgesTheStartPositionIsRefused) {
  // The size is right for width 256, so the size check passes and the refusal has to come from
  // evaluating the start position.
  const fs::path network = SaveRandomBytes(NnueFileSize(256), 11);
  StartupLoadEvalFiles(ReadStartupSwitches({"--nnue=" + network.string()}));
  EXPECT_FALSE(NnueNetLoaded);
  EXPECT_TRUE(LoadedNnuePath.empty());
  const std::string failure =
      network.filename().string() + " does not evaluate like a chess network: the start position scores ";
  EXPECT_TRUE(StartupStatusMessage(5).starts_with("vessick.nnue rejected: " + failure)) << StartupStatusMessage(5);
  NnueLoadFailure.clear();

  const TEngineSession session = RunEngineSession({"nnue"}, {"--nnue", network.string()});
  ASSERT_EQ(session.Output.size(), 2u);
  EXPECT_TRUE(session.Output[0].starts_with(NetworkFailure + "\"" + network.string() + "\" - " + failure))
      << session.Output[0];
  EXPECT_TRUE(session.Output[0].ends_with(" where about 0 is expected - continuing with the handcrafted evaluation."))
      << session.Output[0];
  EXPECT_EQ(session.Output[1], "nnue False");
}

// The shipped network comes with its digest: a copy whose bytes moved by two
// (two bytes in front, the last two gone, so the size still fits) scores like
// a network yet is refused for the digest beside it, by "nnue" too, which
// refuses random bytes as the start-up does.
TEST(Startup, ADamagedCopyOfTheShippedNetworkIsRefused) {
  const fs::path shipped = fs::path(TestExecutableFolder()) / "vessick.nnue";
  const std::string bytes = ReadWholeFile(shipped.string());
  ASSERT_EQ(bytes.size(), static_cast<size_t>(NnueFileSize(256)));
  // Two bytes are added and two dropped, so the length stays at 394754 and the size check cannot
  // catch the damage.
  const std::string shifted = std::string(2, '\0') + bytes.substr(0, bytes.size() - 2);
  const fs::path bin = MakeTempFolder("shifted");
  const std::string exe = CopyEngineTo(bin);
  std::ofstream(bin / "vessick.nnue", std::ios::binary) << shifted;
  fs::copy_file(shipped.string() + NnueDigestSuffix, bin / "vessick.nnue.sha256");
  const TEngineSession refused = RunEngineSession({"nnue"}, {}, exe);
  EXPECT_EQ(refused.Output,
            (std::vector<std::string>{NetworkFailure + "\"" + (bin / "vessick.nnue").string() +
                                          "\" - its bytes do not match the digest in vessick.nnue.sha256 - continuing "
                                          "with the handcrafted evaluation.",
                                      "nnue False"}));

  const std::string random = SaveRandomBytes(NnueFileSize(256), 5);
  const std::string withDigest = (bin / "vessick.nnue").string();
  // This copy has no digest file beside it and still loads: a digest is checked where there is
  // one, not required.
  const std::string good = MakeTempFolder("good") + "/good.nnue";
  fs::copy_file(shipped, good);
  const TEngineSession loaded =
      RunEngineSession({"nnue " + random, "nnue " + withDigest, "nnue " + good}, {}, HandcraftedEngine());
  EXPECT_EQ(loaded.Output,
            (std::vector<std::string>{"nnue error " + random, "nnue error " + withDigest, "nnue loaded " + good}));
}

TEST(Startup, NetworkShippedBesideTheExecutablesIsFoundAndRunsOnTheKernels) {
  StartupLoadEvalFiles(ReadStartupSwitches({}));
  EXPECT_TRUE(NnueLoadFailure.empty()) << NnueLoadFailure;
  ASSERT_TRUE(NnueNetLoaded);
  // Compares the files and not the spelling of their paths, which may differ.
  EXPECT_TRUE(fs::equivalent(LoadedNnuePath, fs::path(TestExecutableFolder()) / "vessick.nnue"));
  EXPECT_EQ(NnueUseKernels, NnueKernelsLoaded) << "output weights beyond the kernels' range";
  if (NnueKernelsLoaded) {
    EXPECT_EQ(StartupStatusMessage(5), "");
    EXPECT_EQ(StartupStatusMessage(0), "No endgame tablebases: endings are searched, not looked up.");
  }
  LoadNnueNet("");
  LoadedNnuePath.clear();

  // The console engine opens the kernels after the network it loads.
  const TEngineSession session = RunEngineSession({"nnue", "nnuesimd"});
  // The expected kernel state and name come from this process, so the engine must have picked the
  // same kernels.
  EXPECT_EQ(session.Output,
            (std::vector<std::string>{
                "nnue True", std::string("nnuesimd ") + BoolText(NnueKernelsLoaded) + " kernels=" + NnueKernelName}));
}
