#!/usr/bin/env python3
"""Randomized protocol sessions against the console engine, for a build with
sanitizers. Each session sends random commands, moves, FENs and bytes, closes
with "quit", and checks that the engine answered every ping, ended with exit
code 0 and printed no sanitizer report. Every move the engine plays is handed
to a second engine process in force mode, which mirrors the session's
position commands and says "Illegal move" for a move the rules refuse.

Usage: tools/random_sessions.py ENGINE [--sessions N] [--seconds S] [--seed X]
"""
import argparse
import os
import random
import select
import subprocess
import sys
import time

HANG_LIMIT = 60.0
FENS = [
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1",
    "k7/1Q6/1K6/8/8/8/8/8 b - - 0 1",
    "k7/8/1QK5/8/8/8/8/8 b - - 0 1",
    "8/P7/8/8/8/8/7k/K7 w - - 0 1",
    "rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3",
]
FILES = "abcdefgh"


def random_move(rng):
    move = rng.choice(FILES) + str(rng.randint(1, 8)) + rng.choice(FILES) + str(rng.randint(1, 8))
    return move + rng.choice(["", "", "", "q", "n", "x"])


def mutated(rng, text):
    chars = list(text)
    for _ in range(rng.randint(1, 4)):
        i = rng.randrange(len(chars) + 1)
        chars.insert(i, rng.choice(["/", "9", "K", " ", "-", "z", "\x01", "\xff"]))
    return "".join(chars)


def random_line(rng):
    kind = rng.random()
    if kind < 0.30:
        return ("usermove " if rng.random() < 0.5 else "") + random_move(rng)
    if kind < 0.42:
        fen = rng.choice(FENS)
        return "setboard " + (mutated(rng, fen) if rng.random() < 0.3 else fen)
    if kind < 0.52:
        return "go"
    if kind < 0.58:
        return rng.choice(["undo", "remove", "new", "force", "white", "black", "playother", "?", "draw"])
    if kind < 0.70:
        return rng.choice([
            "sd %d" % rng.randint(-1, 3), "st %d" % rng.randint(0, 1), "time %d" % rng.randint(-5, 3000),
            "otim %d" % rng.randint(-5, 3000), "level %d %s %d" % (rng.randint(0, 40), rng.choice(["0:01", "1", "x"]), rng.randint(0, 2)),
            "memory %s" % rng.choice(["1", "16", "0", "abc", "2000"]), "cores %s" % rng.choice(["1", "2", "x"]),
        ])
    if kind < 0.80:
        return rng.choice(["post", "nopost", "easy", "computer", "random", "accepted usermove", "rejected x",
                           "result 1-0 {x}", "result *", "option SmpStats=1", "option AsymmetricTT=restricted",
                           "eval", "nnue", "nnuesimd", "cutstats", "evalparam", "hint", "bk", "name peer"])
    length = rng.randint(0, 40)
    return "".join(chr(rng.randint(1, 255)) for _ in range(length)).replace("\n", " ")


class Engine:
    def __init__(self, exe, env):
        self.proc = subprocess.Popen([exe], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     env=env)
        self.buffer = b""
        self.pings = 0

    def send(self, line):
        try:
            self.proc.stdin.write(line.encode("latin-1") + b"\n")
            self.proc.stdin.flush()
            return True
        except (BrokenPipeError, OSError):
            return False

    def read_line(self, deadline):
        while b"\n" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            ready, _, _ = select.select([self.proc.stdout], [], [], left)
            if not ready:
                return None
            chunk = os.read(self.proc.stdout.fileno(), 65536)
            if not chunk:
                return None
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return line.decode("utf-8", "replace")

    def barrier(self):
        """The lines before the pong of a fresh ping; None on a hang."""
        self.pings += 1
        if not self.send("ping %d" % self.pings):
            return None
        deadline = time.monotonic() + HANG_LIMIT
        lines = []
        while True:
            line = self.read_line(deadline)
            if line is None:
                return None
            if line == "pong %d" % self.pings:
                return lines
            lines.append(line)

    def finish(self):
        self.send("quit")
        try:
            _, err = self.proc.communicate(timeout=HANG_LIMIT)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            _, err = self.proc.communicate()
            return None, err
        return self.proc.returncode, err


def run_session(exe, env, rng, counts):
    engine = Engine(exe, env)
    referee = Engine(exe, env)
    referee.send("force")
    failures = []
    for _ in range(rng.randint(20, 120)):
        line = random_line(rng)
        counts["lines"] += 1
        if line.startswith("setboard"):
            counts["fens"] += 1
        engine.send(line)
        output = engine.barrier()
        if output is None:
            failures.append("hang after %r" % line)
            break
        if line.split(" ")[0] not in ("go", "?"):
            # The referee only follows the position: "new" must not make it play.
            referee.send(line)
            referee.send("force")
            if referee.barrier() is None:
                failures.append("referee hang after %r" % line)
                break
        for reply in output:
            if not reply.startswith("move "):
                continue
            counts["moves"] += 1
            referee.send("usermove " + reply[5:])
            checked = referee.barrier()
            if checked is None or any(r.startswith("Illegal move") for r in checked):
                failures.append("illegal engine move %s after %r" % (reply, line))
    for name, process in (("engine", engine), ("referee", referee)):
        code, err = process.finish()
        text = err.decode("utf-8", "replace")
        if code != 0:
            failures.append("%s exit code %s" % (name, code))
        if "Sanitizer" in text or "runtime error" in text:
            failures.append("%s sanitizer report:\n%s" % (name, text[:4000]))
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("engine")
    parser.add_argument("--sessions", type=int, default=300)
    parser.add_argument("--seconds", type=float, default=600)
    parser.add_argument("--seed", type=int, default=20261215)
    args = parser.parse_args()
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=1", UBSAN_OPTIONS="print_stacktrace=1")
    rng = random.Random(args.seed)
    counts = {"sessions": 0, "lines": 0, "moves": 0, "fens": 0, "failed": 0}
    stop = time.monotonic() + args.seconds
    while counts["sessions"] < args.sessions and time.monotonic() < stop:
        failures = run_session(args.engine, env, rng, counts)
        counts["sessions"] += 1
        if failures:
            counts["failed"] += 1
            print("session %d:" % counts["sessions"], *failures, sep="\n  ", file=sys.stderr)
    print("sessions {sessions}, lines {lines}, engine moves checked {moves}, setboard lines {fens}, "
          "failed sessions {failed}".format(**counts))
    return 1 if counts["failed"] else 0


if __name__ == "__main__":
    sys.exit(main())
