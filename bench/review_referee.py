#!/usr/bin/env python3
"""Judges the review of real games against /usr/games/stockfish.

Runs build/bin/review_referee on the games (four shards in parallel), which
reviews every game as the review window's first pass does and writes each
move's class and the claims of its comment with their checks; then searches
every position with stockfish at a fixed depth and reports:
  - the share of the moves losing at least 300 cp (stockfish's loss, scores
    clamped to +-1000 cp) that the review calls Mistake or Blunder, in all
    positions, in open ones (stockfish's score before the move within
    +-500 cp) and game by game;
  - the share of the moves losing at most 20 cp that it so calls (false alarms);
  - best-move agreement (the review's best move is stockfish's);
  - for each kind of claim, the share of its sentences that hold on the board:
    material, mates, a mate allowed, promotions, pieces without a safe square,
    better moves, assessments, the only good move, a mate walked past, a win
    let slip, what a move gives away in a lost position, mate threats, strong
    replies and the advanced tier's score of the best line; then all of them
    together, and the false ones among the claims and among every sentence.
Every false claim is listed with its position, move, sentence and stockfish's view.

Usage: bench/review_referee.py [--games bench/referee_games.pgn] [--depth 14]
           [--jobs 4] [--out bench/review_referee.txt] [--reviews FILE.jsonl]
"""
import argparse
import json
import os
import re
import resource
import subprocess
import sys
import tempfile
import threading
import time
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
STOCKFISH = "/usr/games/stockfish"
MATE = 100000
VALUES = {"p": 1, "n": 3, "b": 3, "r": 5, "q": 9, "k": 0}
# A better move may score this much below the played one at the referee's depth.
BETTER_NOISE = 25
# A position is open while stockfish's score before the move is within this.
OPEN_CP = 500
# The most nodes a mate search within a claimed distance may take.
MATE_NODES = 20000000
KINDS = ["material", "mate", "allows_mate", "promotion", "no_safe_square", "better", "assessment", "only_good",
         "missed_mate", "slip", "lost_position", "threat_mate", "strong_reply", "best_line"]
# The only good move: the next best scores at least this much below it.
ONLY_GAP = 30
# A strong reply scores at most this much below the best one.
REPLY_NOISE = 30


# ---------------------------------------------------------------------------
# A small board: enough to follow lines and count material and attacks.

def parse_fen(fen):
    fields = fen.split()
    board = {}
    for r, row in enumerate(fields[0].split("/")):
        f = 0
        for ch in row:
            if ch.isdigit():
                f += int(ch)
            else:
                board[(f, 7 - r)] = ch
                f += 1
    return board, fields[1], fields[2], fields[3]


def square(text):
    return ord(text[0]) - ord("a"), int(text[1]) - 1


def play(board, uci):
    """Plays a move given in coordinates; legality is the engine's business."""
    src, dst = square(uci[0:2]), square(uci[2:4])
    piece = board.pop(src, None)
    if piece is None:
        return False
    if piece in "pP" and src[0] != dst[0] and dst not in board:
        board.pop((dst[0], src[1]), None)
    if piece in "kK" and abs(dst[0] - src[0]) == 2:
        rook_from = (7 if dst[0] > src[0] else 0, src[1])
        rook_to = ((src[0] + dst[0]) // 2, src[1])
        rook = board.pop(rook_from, None)
        if rook:
            board[rook_to] = rook
    if len(uci) == 5:
        piece = uci[4].upper() if piece.isupper() else uci[4].lower()
    board[dst] = piece
    return True


def material(board, side):
    """Side's material minus the other side's, in pawns; side is 1 (White) or -1."""
    total = 0
    for piece in board.values():
        value = VALUES[piece.lower()]
        total += value if piece.isupper() == (side > 0) else -value
    return total


def attacked(board, target, by_white):
    for (f, r), piece in board.items():
        if piece.isupper() != by_white:
            continue
        kind = piece.lower()
        df, dr = target[0] - f, target[1] - r
        if kind == "p":
            if abs(df) == 1 and dr == (1 if by_white else -1):
                return True
        elif kind == "n":
            if sorted((abs(df), abs(dr))) == [1, 2]:
                return True
        elif kind == "k":
            if max(abs(df), abs(dr)) == 1:
                return True
        else:
            straight = df == 0 or dr == 0
            diagonal = abs(df) == abs(dr)
            if (df, dr) == (0, 0) or not (straight or diagonal):
                continue
            if (kind == "r" and not straight) or (kind == "b" and not diagonal):
                continue
            step = ((df > 0) - (df < 0), (dr > 0) - (dr < 0))
            s = (f + step[0], r + step[1])
            while s != target and s not in board:
                s = (s[0] + step[0], s[1] + step[1])
            if s == target:
                return True
    return False


# ---------------------------------------------------------------------------
# Stockfish, one process per worker thread.

class Stockfish:
    def __init__(self):
        self.proc = subprocess.Popen([STOCKFISH], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     universal_newlines=True, bufsize=1)
        self.send("uci")
        self.wait("uciok")
        self.send("setoption name Threads value 1")
        self.send("setoption name Hash value 16")
        self.send("isready")
        self.wait("readyok")

    def send(self, line):
        self.proc.stdin.write(line + "\n")

    def wait(self, start):
        while True:
            line = self.proc.stdout.readline()
            if not line:
                raise RuntimeError("stockfish stopped")
            if line.startswith(start):
                return line

    def legal(self, fen):
        """The legal moves of the position, from stockfish's move generator."""
        self.send("position fen " + fen)
        self.send("go perft 1")
        moves = []
        while True:
            words = self.proc.stdout.readline().split()
            if words[:2] == ["Nodes", "searched:"]:
                return moves
            if len(words) == 2 and words[0].endswith(":"):
                moves.append(words[0][:-1])

    def search(self, fen, moves, depth, mate=0):
        """Score (side to move, cp; mates as +-(MATE - plies)), the line and the mate distance in moves.
        Without a depth, a mate search: it looks for a mate within Mate moves, as deep as that takes,
        up to MATE_NODES nodes, and gives the shortest mate it found."""
        self.send("ucinewgame")
        self.send("position fen " + fen)
        limit = "depth %d" % depth if depth else "mate %d nodes %d" % (mate, MATE_NODES)
        self.send("go %s%s" % (limit, " searchmoves " + " ".join(moves) if moves else ""))
        score, mate, pv = None, None, []
        while True:
            line = self.proc.stdout.readline()
            if not line:
                raise RuntimeError("stockfish stopped")
            words = line.split()
            if words and words[0] == "bestmove":
                best = words[1] if len(words) > 1 else "(none)"
                break
            if words and words[0] == "info" and "score" in words:
                if "lowerbound" in words or "upperbound" in words:
                    continue
                i = words.index("score")
                if words[i + 1] == "cp":
                    score, mate = int(words[i + 2]), None
                else:
                    n = int(words[i + 2])
                    mate = n
                    score = MATE - (2 * n - 1) if n > 0 else -MATE - 2 * n
                pv = words[words.index("pv") + 1:] if "pv" in words else []
        if best == "(none)":
            return None
        return {"score": score, "mate": mate, "pv": pv, "best": best}


class Referee:
    def __init__(self, depth, jobs):
        self.depth = depth
        self.jobs = jobs
        self.cache = {}
        self.pool = ThreadPoolExecutor(jobs)
        self.engines = {}

    def engine(self):
        key = threading.get_ident()
        if key not in self.engines:
            self.engines[key] = Stockfish()
        return self.engines[key]

    def run(self, requests):
        """Searches every (fen, moves, depth) not searched yet, in parallel."""
        todo = sorted({r for r in requests if r not in self.cache})
        results = self.pool.map(lambda r: (r, self.engine().search(r[0], list(r[1]), r[2])), todo)
        for request, result in results:
            self.cache[request] = result

    def close(self):
        for engine in self.engines.values():
            engine.send("quit")
            engine.proc.stdin.close()
            engine.proc.wait()

    def get(self, fen, moves=(), depth=None):
        return self.cache[(fen, tuple(moves), depth or self.depth)]

    def mate_search(self, fen, moves, n):
        """Stockfish's mate search for a mate within N moves (cached under the depth -N)."""
        key = (fen, tuple(moves), -n)
        if key not in self.cache:
            self.cache[key] = self.engine().search(fen, list(moves), None, mate=n)
        return self.cache[key]


def clamp(cp):
    return max(-1000, min(1000, cp))


def white_view(score, fen):
    return score if fen.split()[1] == "w" else -score


def null_fen(fen):
    fields = fen.split()
    fields[1] = "b" if fields[1] == "w" else "w"
    fields[3] = "-"
    return " ".join(fields)


# ---------------------------------------------------------------------------
# The checks: each names the searches it needs, then says whether it holds.

def mate_depth(ref):
    return ref.depth + 6


def check_requests(check, ref):
    t = check["t"]
    if t in ("mate", "nomate"):
        yield (check["at"], (check["move"],) if check["move"] else (), mate_depth(ref))
    elif t == "material":
        yield (fen_after(check["from"], check["pre"]), (), ref.depth)
    elif t == "better":
        yield (check["at"], (check["better"],), ref.depth)
        yield (check["at"], (check["played"],), ref.depth)
    elif t == "assess":
        yield (check["at"], (check["move"],), ref.depth)
    elif t == "only":
        yield (check["at"], (), ref.depth)
        if check["others"]:
            yield (check["at"], tuple(check["others"]), ref.depth)
    elif t in ("slip", "worse"):
        yield (check["at"], (), ref.depth)
        yield (check["at"], (check["move"],), ref.depth)
    elif t == "reply":
        yield (check["at"], (), ref.depth)
        yield (check["at"], (check["move"],), ref.depth)
    elif t == "line":
        yield (check["at"], (check["best"],), ref.depth)
        yield (check["at"], (check["move"],), ref.depth)
    elif t == "trapped" and "now" in check:
        yield (check["now"], (), ref.depth)
    elif t in ("promote", "trapped") and not check.get("illegal"):
        for move in check["moves"]:
            if t == "trapped" or len(move) == 5:
                yield (check["at"], (move,), ref.depth)


def fen_after(fen, moves):
    """The position after Moves as the text of a 'position fen' command."""
    return fen + (" moves " + " ".join(moves) if moves else "")


def mover_of(fen):
    return 1 if fen.split()[1] == "w" else -1


# A line's material is counted after this many plies, or after the captures that follow them.
SETTLE_PLIES = 8
MOST_PLIES = 14


def line_material(fen, pre, pv, side):
    board = parse_fen(fen)[0]
    start = material(board, side)
    for i, move in enumerate(list(pre) + list(pv)):
        capture = square(move[2:4]) in board
        if i >= MOST_PLIES or (i >= SETTLE_PLIES and not capture) or not play(board, move):
            break
    return material(board, side) - start


def reached_material(fen, pre, pv, side):
    """The most Side's material grows along the line, counted only where Side
    is to move (after the other side's reply), as far as line_material follows it."""
    board = parse_fen(fen)[0]
    start = material(board, side)
    to_move = mover_of(fen)
    most = 0
    for i, move in enumerate(list(pre) + list(pv)):
        capture = square(move[2:4]) in board
        if i >= MOST_PLIES or (i >= SETTLE_PLIES and not capture) or not play(board, move):
            break
        to_move = -to_move
        if to_move == side:
            most = max(most, material(board, side) - start)
    return most


# A side this far ahead by stockfish's score is winning whatever material it gives back.
DECISIVE_CP = 500


def mate_for(result, fen, side):
    """Mate distance in moves for Side, or None."""
    if result is None or result["mate"] is None:
        return None
    n = result["mate"]
    to_move = mover_of(fen)
    if n > 0 and side == to_move:
        return n
    if n < 0 and side == -to_move:
        return -n
    return None


def judge(check, ref):
    """(holds, what stockfish says)."""
    t = check["t"]
    if t in ("mate", "nomate"):
        moves = (check["move"],) if check["move"] else ()
        result = ref.get(check["at"], moves, mate_depth(ref))
        found = mate_for(result, check["at"], check["side"])
        if check["n"] and (found is None or found != check["n"]):
            # A search to a depth finds a mate, not the shortest: a mate search within N moves settles
            # whether there is one, and within N - 1 whether there is a shorter one.
            for n in (check["n"], check["n"] - 1):
                if n < 1:
                    continue
                deeper = ref.mate_search(check["at"], moves, n)
                shorter = mate_for(deeper, check["at"], check["side"])
                if shorter is not None and shorter <= n:
                    result, found = deeper, shorter
        view = "no mate" if found is None else "mate in %d" % found
        if result is not None and found is None:
            view = "%+d cp (side to move)" % result["score"]
        if t == "mate":
            return found is not None and (check["n"] == 0 or found == check["n"]), view
        return found is None or (check["n"] != 0 and found > check["n"]), view
    if t == "material":
        at = fen_after(check["from"], check["pre"])
        result = ref.get(at)
        if result is None:
            return False, "no legal move after the line"
        gain = line_material(check["from"], check["pre"], result["pv"], check["side"])
        # Material won and then given back by a side that stays decisively ahead was won.
        own_score = result["score"] if side_after(check) == check["side"] else -result["score"]
        reached = reached_material(check["from"], check["pre"], result["pv"], check["side"])
        spent = own_score >= DECISIVE_CP and reached >= check["gain"]
        holds = gain >= check["gain"] or spent or (result["mate"] is not None and
                                                   (result["mate"] > 0) == (side_after(check) == check["side"]))
        return holds, "gain %d (%d reached) along %s (%+d cp for the side to move)" % (
            gain, reached, " ".join((check["pre"] + result["pv"])[:SETTLE_PLIES + 2]), result["score"])
    if t == "better":
        better = ref.get(check["at"], (check["better"],))
        played = ref.get(check["at"], (check["played"],))
        return better["score"] >= played["score"] - BETTER_NOISE, "%s %+d cp, %s %+d cp" % (
            check["better"], better["score"], check["played"], played["score"])
    if t == "assess":
        result = ref.get(check["at"], (check["move"],))
        white = white_view(result["score"], check["at"])
        level = advantage_level(white, check["edges"])
        return abs(level - check["level"]) <= 1, "White %+d cp, level %d (said %d)" % (white, level, check["level"])
    if t == "only":
        best = ref.get(check["at"])
        others = ref.get(check["at"], tuple(check["others"])) if check["others"] else None
        gap = best["score"] - others["score"] if others else None
        holds = best["best"] == check["move"] and (gap is None or gap >= ONLY_GAP)
        return holds, "best %s %+d cp, next best %s" % (
            best["best"], best["score"], "none" if others is None else "%s %+d cp" % (others["best"], others["score"]))
    if t == "slip":
        best, played = ref.get(check["at"]), ref.get(check["at"], (check["move"],))
        edges = check["edges"]
        holds = played["score"] < edges[2] and best["score"] >= edges[1]
        return holds, "best %s %+d cp, played %+d cp; winning from %d cp" % (
            best["best"], best["score"], played["score"], edges[2])
    if t == "worse":
        return judge_worse(check, ref)
    if t == "reply":
        best, reply = ref.get(check["at"]), ref.get(check["at"], (check["move"],))
        # Stockfish's own first choice is a strong reply, whatever its search limited to that move scores.
        holds = check["move"] == best["best"] or reply["score"] >= best["score"] - REPLY_NOISE
        return holds, "best %s %+d cp, %s %+d cp" % (
            best["best"], best["score"], check["move"], reply["score"])
    if t == "line":
        return judge_best_line(check, ref)
    if t == "promote":
        return judge_promotion(check, ref)
    if t == "trapped":
        return judge_trapped(check, ref)
    return False, "unknown check"


def judge_worse(check, ref):
    """'Already lost, and this gives away more' (or 'about N pawns more'): the
    move loses at least WORSE_DROP cp, and when a number is said, about N pawns
    (a third of it, or a pawn, either way; a mate loses more than any number of pawns)."""
    best, played = ref.get(check["at"]), ref.get(check["at"], (check["move"],))
    said = re.search(r"about (\d+) pawns?", check["text"])
    drop = best["score"] - played["score"]
    view = "best %s %+d cp, played %+d cp" % (best["best"], best["score"], played["score"])
    if said is None:
        return drop >= WORSE_DROP, view
    n = 100 * int(said.group(1))
    spare = max(100, n // 3)
    if best["mate"] is not None or played["mate"] is not None:
        return drop >= n - spare, view
    return drop >= WORSE_DROP and abs(drop - n) <= spare, view


# A move said to make a lost position worse loses at least this much.
WORSE_DROP = 50


SCORE_TEXT = re.compile(r"(#-?\d+|[+-]win|-loss|[+-]?\d+\.\d\d)")


def said_score(text):
    """The first score written from the best line on, in centipawns for White."""
    found = SCORE_TEXT.search(text)
    if found is None:
        return None
    word = found.group(1)
    if word.startswith("#"):
        n = int(word[1:])
        return MATE - (2 * n - 1) if n > 0 else -MATE - 2 * n
    if word.endswith("win"):
        return MATE // 2
    if word.endswith("loss"):
        return -MATE // 2
    return round(float(word) * 100)


def best_line_scores(text):
    """The score the best line carries at its end and the played move's on the
    last line, in centipawns for White (None where a line gives none)."""
    lines = text.split("\n")
    return said_score(lines[0].split(LINE_LABEL, 1)[-1]), said_score(lines[-1])


def judge_best_line(check, ref):
    """The score the best line carries is the best line's: wherever stockfish's
    scores of the line's first move and of the played move differ by ONLY_GAP
    or more, it stands above or below the played move's score, as the advanced
    tier shows that, as stockfish's do, by ONLY_GAP or more. The two engines'
    scales differ, so the scores are compared with each other, not across;
    stockfish's are clamped, the review's are not (its large scores are its own)."""
    best = ref.get(check["at"], (check["best"],))
    played = ref.get(check["at"], (check["move"],))
    said_best, said_played = best_line_scores(check["text"])
    if said_best is None or said_played is None:
        return False, "no score given"
    best_white, played_white = (clamp(white_view(r["score"], check["at"])) for r in (best, played))
    side = mover_of(check["at"])
    lead, said_lead = (best_white - played_white) * side, (said_best - said_played) * side
    holds = abs(lead) < ONLY_GAP or (said_lead >= ONLY_GAP if lead > 0 else said_lead <= -ONLY_GAP)
    return holds, "said %+d cp, played %+d cp; best line %s %+d cp, played %+d cp (White)" % (
        said_best, said_played, check["best"], best_white, played_white)


def claim_kind(claim):
    """The kind a claim is counted under: a best line without a score of its
    own claims nothing of its kind."""
    if claim["kind"] == "best_line" and best_line_scores(claim["text"])[0] is None:
        return "other"
    return claim["kind"]


LINE_LABEL = "Best line: "


def threat_as_mate(check, text):
    """A mate threat is a mate from the position with the threatening side to
    move again, in the moves the sentence names (one when it names none)."""
    said = re.search(r"mate in (\d+)", text)
    return dict(check, t="mate", move="", n=int(said.group(1)) if said else 1)


def side_after(check):
    return mover_of(check["from"]) * (1 if len(check["pre"]) % 2 == 0 else -1)


def advantage_level(white_cp, edges):
    level = 0
    for i, edge in enumerate(edges):
        if abs(white_cp) >= edge:
            level = i + 1
    return level if white_cp >= 0 else -level


def promotes(at, moves, side, search):
    """(a promotion among Moves keeps at least a piece's worth, what stockfish says)."""
    views = []
    for move in moves:
        result = search(at, (move,))
        gain = line_material(at, [move], result["pv"][1:], side)
        views.append("%s: gain %d (%+d cp)" % (move, gain, result["score"]))
        if gain >= 3 or (result["mate"] is not None and result["mate"] > 0):
            return True, views
    return False, views


def judge_promotion(check, ref):
    side = check["side"]
    if not check.get("illegal"):
        promotions = [m for m in check["moves"] if len(m) == 5]
        if not promotions:
            return False, "the pawn has no promotion move"
        holds, views = promotes(check["at"], promotions, side, ref.get)
        return holds, "; ".join(views)
    # The other side is in check: the pawn's side plays after one of its replies.
    engine = ref.engine()
    at = null_fen(check["at"])
    sq = "%s%d" % ("abcdefgh"[check["square"] % 8], check["square"] // 8 + 1)
    for reply in engine.legal(at):
        after = fen_after(at, [reply])
        promotions = [m for m in engine.legal(after) if m.startswith(sq) and len(m) == 5]
        holds, views = promotes(after, promotions, side, lambda f, m: engine.search(f, list(m), ref.depth))
        if holds:
            return True, "after %s: %s" % (reply, "; ".join(views))
    return False, "no reply lets the pawn promote"


def judge_trapped(check, ref):
    """The piece is lost: with its side to move, wherever it goes; with the other
    side to move, in stockfish's line from the position as it stands."""
    board = parse_fen(check["at"])[0]
    sq = (check["square"] % 8, check["square"] // 8)
    piece = board.get(sq)
    if piece is None:
        return False, "no piece on the square"
    side = check["side"]
    if not attacked(board, sq, by_white=side < 0):
        return False, "the piece is not attacked"
    if "now" in check:
        result = ref.get(check["now"])
        if result is None:
            return False, "no legal move"
        net = exchange_of_piece(check["now"], result["pv"], sq)
        line = " ".join(result["pv"][:SETTLE_PLIES + 2])
        if net >= 0:
            return False, "the other side to move does not win it: %s along %s" % (exchange_text(net), line)
        return True, "lost (exchange %+d) along %s" % (net, line)
    safe = []
    for move in check["moves"]:
        result = ref.get(check["at"], (move,))
        if result is None:
            continue
        net = exchange_of_piece(check["at"], [move] + result["pv"][1:], sq)
        if net >= 0:
            safe.append("%s (%s)" % (move, exchange_text(net)))
    if safe:
        return False, "safe: " + ", ".join(safe)
    return True, "the piece is lost on every square it can go to"


def exchange_text(net):
    return "not taken" if net == NOT_TAKEN else "exchange %+d" % net


NOT_TAKEN = 1000


def exchange_of_piece(fen, line, at):
    """What the captures on the square of the piece on At come to for its side
    once the other side takes it there (NOT_TAKEN when it is not taken), the
    piece followed where it moves: it is lost there when this is below 0. The
    line is followed as far as line_material follows it; what is won elsewhere
    on the board does not save the piece."""
    board = parse_fen(fen)[0]
    owner_white = board[at].isupper()
    where, taken = at, False
    net = 0
    for i, move in enumerate(line):
        src, dst = square(move[0:2]), square(move[2:4])
        victim = board.get(dst)
        if i >= MOST_PLIES or (i >= SETTLE_PLIES and victim is None) or not play(board, move):
            break
        if src == where and not taken:
            where, net = dst, 0
        if dst == where and victim is not None:
            value = VALUES[victim.lower()]
            net += value if victim.isupper() != owner_white else -value
            taken = taken or victim.isupper() == owner_white
    return net if taken else NOT_TAKEN


# ---------------------------------------------------------------------------

def game_lengths(games):
    """The number of move numbers in each game's movetext."""
    lengths = []
    for line in open(games):
        if line.startswith("[Event"):
            lengths.append(0)
        elif lengths and not line.startswith("["):
            lengths[-1] += sum(1 for word in line.split() if word[:1].isdigit() and "." in word)
    return lengths


def shards(lengths, jobs):
    """Runs of whole games, (first, count), with about as many moves in each."""
    total, runs, first, done = sum(lengths), [], 0, 0
    for i, n in enumerate(lengths):
        done += n
        if done * jobs >= total * (len(runs) + 1) or i == len(lengths) - 1:
            runs.append((first, i + 1 - first))
            first = i + 1
    return runs


def review_games(games, jobs, out_dir):
    binary = os.path.join(ROOT, "build", "bin", "review_referee")
    procs = []
    for i, (first, count) in enumerate(shards(game_lengths(games), jobs)):
        path = os.path.join(out_dir, "reviews-%d.jsonl" % i)
        procs.append((path, subprocess.Popen([binary, games, str(first), str(count)], stdout=open(path, "w"))))
    rows = []
    for path, proc in procs:
        if proc.wait() != 0:
            sys.exit("review_referee failed on " + path)
        rows += [json.loads(line) for line in open(path)]
    return rows


def percent(part, whole):
    return "%5.1f %% (%d of %d)" % (100.0 * part / whole, part, whole) if whole else "  n/a (0 of 0)"


def save_cache(ref, path):
    with open(path, "w") as f:
        json.dump([[k[0], list(k[1]), k[2], v] for k, v in ref.cache.items()], f)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--games", default=os.path.join(ROOT, "bench", "referee_games.pgn"))
    parser.add_argument("--depth", type=int, default=14)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--out", default=os.path.join(ROOT, "bench", "review_referee.txt"))
    parser.add_argument("--reviews", help="read the reviews from this file instead of running review_referee")
    parser.add_argument("--cache", help="keep stockfish's answers in this file between runs")
    args = parser.parse_args()
    if args.depth < 14:
        sys.exit("the referee searches at depth 14 or more")
    started = time.time()
    if args.reviews:
        rows = [json.loads(line) for line in open(args.reviews)]
    else:
        rows = review_games(args.games, args.jobs, tempfile.mkdtemp(prefix="referee-"))
    reviewed = time.time()
    ref = Referee(args.depth, args.jobs)
    if args.cache and os.path.exists(args.cache):
        for item in json.load(open(args.cache)):
            ref.cache[(item[0], tuple(item[1]), item[2])] = item[3]

    scored = [r for r in rows if r["analysed"] and not r["book"]]
    requests = []
    for r in scored:
        requests.append((r["fen"], (), args.depth))
        requests.append((r["fen"], (r["move"],), args.depth))
    for r in rows:
        for c in r["claims"]:
            c["kind"] = claim_kind(c)
    claims = [(r, c) for r in rows for c in r["claims"] if c["kind"] in KINDS]
    for r, c in claims:
        c["checks"] = [threat_as_mate(check, c["text"]) if check["t"] == "threat" else dict(check, text=c["text"])
                       for check in c["checks"]]
    for r, c in claims:
        for check in c["checks"]:
            requests += list(check_requests(check, ref))
    ref.run(requests)
    if args.cache:
        save_cache(ref, args.cache)

    # Classes against stockfish's loss.
    big = small = big_called = small_called = agree = agree_top = compared = 0
    open_big = open_called = 0
    per_game = {}
    misses, alarms = [], []
    for r in scored:
        best = ref.get(r["fen"])
        played = ref.get(r["fen"], (r["move"],))
        if best is None or played is None:
            continue
        loss = max(0, clamp(best["score"]) - clamp(played["score"]))
        called = r["class"] in ("Mistake", "Blunder")
        if loss >= 300:
            big += 1
            big_called += called
            if abs(best["score"]) < OPEN_CP:
                open_big += 1
                open_called += called
            game = per_game.setdefault(r["game"], [0, 0])
            game[0] += called
            game[1] += 1
            if not called:
                misses.append((r, loss, best, played))
        if loss <= 20:
            small += 1
            small_called += called
            if called:
                alarms.append((r, loss, best, played))
        if r["best"]:
            compared += 1
            agree += r["best"][0]["move"] == best["best"]
            agree_top += best["best"] in [b["move"] for b in r["best"]]

    verdicts = {k: [] for k in KINDS}
    unjudged = []
    for r, c in claims:
        results = [judge(check, ref) for check in c["checks"]]
        if any(h is None for h, _ in results):
            unjudged.append((r, c, [v for _, v in results]))
            continue
        holds = bool(results) and all(h for h, _ in results)
        verdicts[c["kind"]].append((holds, r, c, [v for _, v in results]))
    if args.cache:
        save_cache(ref, args.cache)

    lines = []
    out = lines.append
    out("Review referee: the review's first pass (Standard preset, one thread) judged by stockfish")
    version = subprocess.run(["git", "-C", ROOT, "log", "-1", "--format=%h %s"], capture_output=True,
                             universal_newlines=True).stdout.strip()
    out("version: " + (version or "unknown"))
    out("games: %s (%d games, %d moves, %d scored: analysed, not book)" % (
        os.path.relpath(args.games, ROOT), len({r["game"] for r in rows}), len(rows), len(scored)))
    out("stockfish depth %d (mate claims %d, then a mate search within the claimed distance), loss = best - played "
        "with scores clamped to +-1000 cp; material counted %d plies into stockfish's line and through its "
        "captures (material reached there after a reply counts when stockfish has its side %d cp or more ahead); a "
        "piece with no safe square must be lost, by the captures on its square, wherever it goes (with its side to "
        "move) or in stockfish's line (with the other side to move)" % (args.depth, mate_depth(ref), SETTLE_PLIES,
                                                                          DECISIVE_CP))
    out("")
    out("moves losing >= 300 cp called Mistake or Blunder: " + percent(big_called, big) + "   goal >= 60 %")
    out("  of them in open positions (|score before| < %d):  " % OPEN_CP + percent(open_called, open_big) +
        "   goal >= 90 %")
    out("  game by game: " + ", ".join("%d: %d/%d" % (g, c, n) for g, (c, n) in sorted(per_game.items())))
    out("moves losing <= 20 cp called Mistake or Blunder:  " + percent(small_called, small) + "   goal <= 1 %")
    out("best move is stockfish's:                          " + percent(agree, compared))
    out("stockfish's move among the review's lines:         " + percent(agree_top, compared))
    out("")
    out("claims that hold on the board (every sentence of the set; goal >= 95 %, material and mate 100 %):")
    for kind in KINDS:
        v = verdicts[kind]
        out("  %-15s %s" % (kind, percent(sum(h for h, *_ in v), len(v))))
    judged = [h for kind in KINDS for h, *_ in verdicts[kind]]
    out("  %-15s %s   goal >= 95 %%" % ("all", percent(sum(judged), len(judged))))
    others = sum(1 for r in rows for c in r["claims"] if c["kind"] not in KINDS)
    sentences = len(judged) + others + len(unjudged)
    out("  false: %s of the claims, %s of every sentence   goal <= 1 %%" % (
        percent(len(judged) - sum(judged), len(judged)), percent(len(judged) - sum(judged), sentences)))
    out("  (%d further sentences make no claim of these kinds; %d could not be judged, listed below)" % (
        others, len(unjudged)))
    out("  better: the better move may score up to %d cp below the played one; only_good: the next best scores "
        "%d cp or more below the played move, stockfish's first choice; strong_reply: the reply is stockfish's first "
        "choice or scores at most %d cp below it; slip: the move falls below winning from at least clearly better; lost_position: the "
        "move loses %d cp or more, and the pawns said, within a third of them or a pawn; threat_mate: a mate in the moves said with the "
        "threatening side to move again; best_line: where the best line and the played move differ by %d cp or more, the "
        "score the best line carries stands %d cp or more above or below the played move's as stockfish's do (a best "
        "line without a score claims nothing of its kind)" % (BETTER_NOISE, ONLY_GAP, REPLY_NOISE, WORSE_DROP, ONLY_GAP, ONLY_GAP))
    out("")
    out("false claims:")
    for kind in KINDS:
        for holds, r, c, views in verdicts[kind]:
            if holds:
                continue
            out("  [%s] game %d ply %d %s (%s) %s" % (kind, r["game"], r["ply"], r["san"], r["move"], r["fen"]))
            out("    says: %s" % c["text"])
            out("    stockfish: %s" % " | ".join(views))
            if kind == "material" and "pv" in r:
                out("    the review's line: %s" % " ".join(r["pv"][:SETTLE_PLIES + 2]))
    for r, c, views in unjudged:
        out("  [%s, not judged] game %d ply %d %s (%s) %s" % (c["kind"], r["game"], r["ply"], r["san"], r["move"],
                                                            r["fen"]))
        out("    says: %s" % c["text"])
        out("    stockfish: %s" % " | ".join(views))
    out("")
    out("false alarms (loss <= 20 cp, called Mistake or Blunder):")
    for r, loss, best, played in alarms:
        out("  game %d ply %d %s %s: %s, review loss %.1f points; stockfish best %s %+d cp, played %+d cp" % (
            r["game"], r["ply"], r["san"], r["fen"], r["class"], r["loss"], best["best"], best["score"],
            played["score"]))
    out("")
    out("moves losing >= 300 cp not called Mistake or Blunder (open: in an open position):")
    for r, loss, best, played in misses:
        out("  game %d ply %d %s %s: %s, review loss %.1f points; stockfish best %s %+d cp, played %+d cp%s" % (
            r["game"], r["ply"], r["san"], r["fen"], r["class"], r["loss"], best["best"], best["score"],
            played["score"], " (open)" if abs(best["score"]) < OPEN_CP else ""))
    out("")
    ref.close()
    cpu = resource.getrusage(resource.RUSAGE_CHILDREN)
    out("time: review %.0f s, stockfish %.0f s (wall); %.0f s of processor time in all" % (
        reviewed - started, time.time() - reviewed, cpu.ru_utime + cpu.ru_stime))
    text = "\n".join(lines) + "\n"
    with open(args.out, "w") as f:
        f.write(text)
    sys.stdout.write(text)


if __name__ == "__main__":
    main()
