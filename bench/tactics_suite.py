#!/usr/bin/env python3
"""A tactics suite from real games, and engines timed on it.

  make: every position of the games (PGN files, read with pgn-extract) is
        searched by /usr/games/stockfish with two lines, first at a shallow
        depth to sift, then at --depth (18); a position is kept when the best
        line scores at least --gap (250) cp above the second one, scores
        clamped to +-1000 cp (so a second winning move rules it out), and when
        stockfish at depth 1 does not already see that move clear of the rest
        (a plain recapture or a piece left hanging). Written as EPD lines
        "FEN bm MOVE; c0 "gap N";" with the move in coordinates.
  run:  each engine searches each position for --time seconds (1) and solves
        it when it plays the suite's move; the engines run side by side, one
        process each, on the cores --cpus names (one each), so one run times
        them all under the same load. Engines: ours (ENGINE, the console
        engine, or ENGINE:NETWORK), toga2, ethereal, or any UCI engine as
        uci:PATH.

The shipped suite was made from bench/referee_games.pgn (our engine against
Debian's engines) and bench/tactics_games.pgn (216 games among Debian's
engines at 10+0.1, from random opening-table lines, none of them ours):

  bench/tactics_suite.py make bench/referee_games.pgn bench/tactics_games.pgn

Usage:
  bench/tactics_suite.py make [--out bench/tactics_suite.epd] GAMES.pgn...
  bench/tactics_suite.py run [--suite bench/tactics_suite.epd] [--time 1]
      [--cpus 4,5,6] build/bin/VessickEngine toga2 ethereal
"""
import argparse
import os
import subprocess
import sys
import tempfile
import threading
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
STOCKFISH = "/usr/games/stockfish"
PGN_EXTRACT = "/usr/games/pgn-extract"
CLAMP = 1000
PEERS = {"toga2": "/usr/games/toga2", "ethereal": "/usr/games/ethereal-chess"}


class Process:
    """An engine on pipes, line by line."""

    def __init__(self, argv, cpu=None):
        if cpu is not None:
            argv = ["taskset", "-c", str(cpu)] + argv
        self.proc = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True, bufsize=1,
                                     cwd=tempfile.gettempdir())

    def send(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def until(self, predicate):
        while True:
            line = self.proc.stdout.readline()
            if not line:
                raise RuntimeError("the engine ended")
            line = line.strip()
            if predicate(line):
                return line

    def close(self):
        try:
            self.send("quit")
            self.proc.wait(timeout=10)
        except (OSError, subprocess.TimeoutExpired):
            self.proc.kill()


class Uci(Process):
    def __init__(self, path, cpu=None, multipv=1):
        super().__init__([path], cpu)
        self.send("uci")
        self.until(lambda l: l == "uciok")
        self.send("setoption name Threads value 1")
        self.send("setoption name Hash value 64")
        if multipv > 1:
            self.send(f"setoption name MultiPV value {multipv}")
        self.ready()

    def ready(self):
        self.send("isready")
        self.until(lambda l: l == "readyok")

    def lines(self, fen, depth):
        """Stockfish's lines at a depth: {multipv: (score cp clamped, first move)}."""
        self.send("ucinewgame")
        self.send(f"position fen {fen}")
        self.send(f"go depth {depth}")
        found = {}
        while True:
            line = self.until(lambda l: l.startswith("info") or l.startswith("bestmove"))
            if line.startswith("bestmove"):
                return found
            words = line.split()
            if "multipv" not in words or "score" not in words or " pv " not in line:
                continue
            if int(words[words.index("depth") + 1]) != depth:
                continue
            kind, value = words[words.index("score") + 1], int(words[words.index("score") + 2])
            score = value if kind == "cp" else (CLAMP if value > 0 else -CLAMP)
            found[int(words[words.index("multipv") + 1])] = (max(-CLAMP, min(CLAMP, score)),
                                                             words[words.index("pv") + 1])

    def move(self, fen, seconds):
        self.send("ucinewgame")
        self.send(f"position fen {fen}")
        self.send(f"go movetime {int(seconds * 1000)}")
        return self.until(lambda l: l.startswith("bestmove")).split()[1]


class Ours(Process):
    def __init__(self, spec, cpu=None):
        path, _, network = spec.partition(":")
        argv = [os.path.abspath(path), "--threads=1", "--hash=64", "--no-book"]
        if network:
            argv.append(f"--nnue={os.path.abspath(network)}")
        super().__init__(argv, cpu)
        self.send("xboard")
        self.send("protover 2")
        self.until(lambda l: "done=1" in l)

    def move(self, fen, seconds):
        for line in ("new", "force", f"setboard {fen}", f"st {seconds:g}", "go"):
            self.send(line)
        return self.until(lambda l: l.startswith("move ")).split()[1]


def open_engine(spec, cpu):
    if spec in PEERS:
        return Uci(PEERS[spec], cpu)
    if spec.startswith("uci:"):
        return Uci(spec[4:], cpu)
    return Ours(spec, cpu)


def game_positions(pgn_files):
    """The FEN of every position of the games, in order, once each."""
    seen, positions = set(), []
    for pgn in pgn_files:
        epd = subprocess.run([PGN_EXTRACT, "-Wepd", "--quiet", pgn], capture_output=True, text=True).stdout
        for line in epd.splitlines():
            fields = line.split()
            if len(fields) < 4:
                continue
            fen = " ".join(fields[:4]) + " 0 1"
            if fen not in seen:
                seen.add(fen)
                positions.append(fen)
    return positions


def clear_best(engine, fen, depth, gap):
    lines = engine.lines(fen, depth)
    if 1 not in lines or 2 not in lines:
        return None
    (best, move), (second, _) = lines[1], lines[2]
    return (move, best - second) if best - second >= gap else None


def make(args):
    positions = game_positions(args.games)
    print(f"{len(positions)} positions from {len(args.games)} files", file=sys.stderr)
    local = threading.local()
    engines = []

    def judge(fen):
        if not hasattr(local, "engine"):
            local.engine = Uci(STOCKFISH, multipv=2)
            engines.append(local.engine)
        if not clear_best(local.engine, fen, args.sift_depth, args.gap * 0.6):
            return None
        deep = clear_best(local.engine, fen, args.depth, args.gap)
        if not deep:
            return None
        shallow = clear_best(local.engine, fen, 1, args.gap)
        if shallow and shallow[0] == deep[0]:
            return None
        return f'{fen.rsplit(" ", 2)[0]} bm {deep[0]}; c0 "gap {deep[1]}";'

    with ThreadPoolExecutor(args.jobs) as pool:
        kept = [line for line in pool.map(judge, positions) if line]
    for engine in engines:
        engine.close()
    with open(args.out, "w") as out:
        out.write("\n".join(kept) + "\n")
    print(f"{len(kept)} positions kept in {args.out}", file=sys.stderr)


def run(args):
    suite = []
    with open(args.suite) as f:
        for line in f:
            if " bm " in line:
                fen, rest = line.split(" bm ", 1)
                suite.append((fen.strip() + " 0 1", rest.split(";")[0].strip()))
    cpus = [int(c) for c in args.cpus.split(",")] if args.cpus else [None] * len(args.engines)
    if len(cpus) < len(args.engines):
        sys.exit("--cpus needs one core for each engine")

    def solve(spec, cpu):
        engine = open_engine(spec, cpu)
        try:
            return [engine.move(fen, args.time) == best for fen, best in suite]
        finally:
            engine.close()

    with ThreadPoolExecutor(len(args.engines)) as pool:
        results = list(pool.map(solve, args.engines, cpus))
    print(f"tactics suite {os.path.relpath(args.suite, ROOT)}: {len(suite)} positions, {args.time:g} s a move")
    for spec, solved in zip(args.engines, results):
        print(f"  {spec:40} {sum(solved):4} solved ({100.0 * sum(solved) / len(suite):.1f} %)")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    m = sub.add_parser("make")
    m.add_argument("--out", default=os.path.join(ROOT, "bench", "tactics_suite.epd"))
    m.add_argument("--depth", type=int, default=18)
    m.add_argument("--sift-depth", type=int, default=10)
    m.add_argument("--gap", type=int, default=250)
    m.add_argument("--jobs", type=int, default=4)
    m.add_argument("games", nargs="+")
    r = sub.add_parser("run")
    r.add_argument("--suite", default=os.path.join(ROOT, "bench", "tactics_suite.epd"))
    r.add_argument("--time", type=float, default=1.0)
    r.add_argument("--cpus", default="")
    r.add_argument("engines", nargs="+")
    args = parser.parse_args()
    make(args) if args.command == "make" else run(args)


if __name__ == "__main__":
    main()
