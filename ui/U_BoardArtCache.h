// Board art and piece sheets prepared once for every board of the program:
// the named board art read, brought to the base size and lit, and each piece
// sheet cut into its twelve sources. A worker prepares them ahead while the
// program starts and idles; a board that needs art takes it from the cache
// when it is there and otherwise prepares it itself, so no board ever waits
// for the worker.
#pragma once

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "U_BoardRender.h"

// Both read the named image from the source; any thread. They raise
// EBoardResourceError when it is missing.
TPreparedBoardArt PrepareBoardArt(const std::string& name, const IBoardImageSource& images);
TPieceSources PreparePieceArt(const std::string& name, const IBoardImageSource& images);

// The art from the source's cache; art not there yet is prepared now, on the
// calling thread, and kept there (by the caller alone for a source that keeps
// no art).
std::shared_ptr<const TPreparedBoardArt> BoardArtOf(const std::string& name, const IBoardImageSource& images);
std::shared_ptr<const TPieceSources> PieceArtOf(const std::string& name, const IBoardImageSource& images);

class TBoardArtCache {
 public:
  // The art once prepared; null before.
  std::shared_ptr<const TPreparedBoardArt> Board(const std::string& name) const;
  std::shared_ptr<const TPieceSources> Pieces(const std::string& name) const;
  // Keeps the art under the name, unless some art is kept there already;
  // answers what is kept.
  std::shared_ptr<const TPreparedBoardArt> Keep(const std::string& name, TPreparedBoardArt art);
  std::shared_ptr<const TPieceSources> Keep(const std::string& name, TPieceSources sources);

 private:
  mutable std::mutex FLock;
  std::map<std::string, std::shared_ptr<const TPreparedBoardArt>> FBoards;
  std::map<std::string, std::shared_ptr<const TPieceSources>> FPieces;
};

// A worker that prepares the named board art and piece sheets, in the order
// given, into the source's cache (nothing when the source keeps none),
// skipping art already there and art that cannot be read; after the first
// board art and sheet it runs below the usual priority. Destruction stops it
// after the art in hand and joins it.
class TArtPreparation {
 public:
  TArtPreparation(std::shared_ptr<const IBoardImageSource> images, std::vector<std::string> boards,
                  std::vector<std::string> sheets);
  ~TArtPreparation();
  TArtPreparation(const TArtPreparation&) = delete;
  TArtPreparation& operator=(const TArtPreparation&) = delete;

  // Whether the board art (none asked for when empty) and the sheet are both
  // in the cache.
  bool Ready(const std::string& board, const std::string& sheet) const;
  // Whether the worker has been through every name.
  bool Finished() const { return FFinished.load(std::memory_order_acquire); }

 private:
  void Run(const std::vector<std::string>& boards, const std::vector<std::string>& sheets);

  std::shared_ptr<const IBoardImageSource> FImages;
  std::atomic<bool> FStop{false};
  std::atomic<bool> FFinished{false};
  std::thread FWorker;
};
