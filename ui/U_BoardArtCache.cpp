/*
 * Prepares board art and piece sheets and shares the results between threads through a cache keyed
 * by name. BoardArtOf and PieceArtOf look in the cache first and prepare on the calling thread
 * when nothing is there, while TArtPreparation fills the same cache from a worker. The lock guards
 * only the maps, never the slow preparation, so two threads may prepare the same art at once; Keep
 * then lets the first one win and hands its copy to both.
 */
#include "U_BoardArtCache.h"

#include "U_BoardRender_Pixels.h"
#include "U_Platform.h"

#include <functional>

namespace {

template <class T>
std::shared_ptr<const T> KeptOrPrepared(TBoardArtCache* cache, const std::string& name,
                                        std::shared_ptr<const T> (TBoardArtCache::*find)(const std::string&) const,
                                        const std::function<T()>& prepare) {
  // A source without a cache gives a null pointer here, and the art is prepared afresh for each
  // call. If prepare throws, nothing has been kept, so a later call tries again.
  if (std::shared_ptr<const T> kept = cache ? (cache->*find)(name) : nullptr) return kept;
  T made = prepare();
  return cache ? cache->Keep(name, std::move(made)) : std::make_shared<const T>(std::move(made));
}

}  // namespace

TPreparedBoardArt PrepareBoardArt(const std::string& name, const IBoardImageSource& images) {
  TRGBArray pixels;
  TByteArray alpha;
  const QImage bitmap = LoadResourceBitmap(name, images);
  ReadBitmapPixels(bitmap, pixels, alpha);
  const int w = bitmap.width();
  const int h = bitmap.height();
  TPreparedBoardArt art;
  art.Base.resize(static_cast<size_t>(BaseBoardSize) * BaseBoardSize);
  for (int y = 0; y < BaseBoardSize; ++y) {
    // Nearest-pixel sampling to the base size. The division comes before the multiplication by w
    // so that the offset lands on the start of a row: with h = 1472, y = 3 reads row 6.
    const TRGB* row = pixels.data() + static_cast<int64_t>(y) * h / BaseBoardSize * w;
    for (int x = 0; x < BaseBoardSize; ++x)
      art.Base[y * BaseBoardSize + x] = row[static_cast<int64_t>(x) * w / BaseBoardSize];
  }
  if (name == PenBoardArt) {
    // Moved only now, because the loop above reads from pixels.
    art.NativePen = std::move(pixels);
    art.PenWidth = w;
    art.PenHeight = h;
  } else {
    LightBoardArt(art.Base, NamedLightAmount, NamedLightOffset);
  }
  return art;
}

TPieceSources PreparePieceArt(const std::string& name, const IBoardImageSource& images) {
  return CutPieceSheet(LoadResourceBitmap(name, images)).Sources;
}

std::shared_ptr<const TPreparedBoardArt> BoardArtOf(const std::string& name, const IBoardImageSource& images) {
  return KeptOrPrepared<TPreparedBoardArt>(images.ArtCache(), name, &TBoardArtCache::Board,
                                           [&] { return PrepareBoardArt(name, images); });
}

std::shared_ptr<const TPieceSources> PieceArtOf(const std::string& name, const IBoardImageSource& images) {
  return KeptOrPrepared<TPieceSources>(images.ArtCache(), name, &TBoardArtCache::Pieces,
                                       [&] { return PreparePieceArt(name, images); });
}

// The returned pointer shares ownership, so the art stays valid after the lock is released.
std::shared_ptr<const TPreparedBoardArt> TBoardArtCache::Board(const std::string& name) const {
  std::lock_guard lock(FLock);
  const auto found = FBoards.find(name);
  return found == FBoards.end() ? nullptr : found->second;
}

std::shared_ptr<const TPieceSources> TBoardArtCache::Pieces(const std::string& name) const {
  std::lock_guard lock(FLock);
  const auto found = FPieces.find(name);
  return found == FPieces.end() ? nullptr : found->second;
}

std::shared_ptr<const TPreparedBoardArt> TBoardArtCache::Keep(const std::string& name, TPreparedBoardArt art) {
  auto made = std::make_shared<const TPreparedBoardArt>(std::move(art));
  std::lock_guard lock(FLock);
  // try_emplace leaves an existing entry alone, so art already handed out stays the one that later
  // callers get.
  return FBoards.try_emplace(name, std::move(made)).first->second;
}

std::shared_ptr<const TPieceSources> TBoardArtCache::Keep(const std::string& name, TPieceSources sources) {
  auto made = std::make_shared<const TPieceSources>(std::move(sources));
  std::lock_guard lock(FLock);
  return FPieces.try_emplace(name, std::move(made)).first->second;
}

// The thread starts inside the initializer list and uses the other members at once; FWorker must
// stay the last member declared, so that the images and both flags exist before Run. The lambda
// owns the name lists, which therefore outlive the constructor.
TArtPreparation::TArtPreparation(std::shared_ptr<const IBoardImageSource> images, std::vector<std::string> boards,
                                 std::vector<std::string> sheets)
    : FImages(std::move(images)),
      FWorker([this, boards = std::move(boards), sheets = std::move(sheets)] { Run(boards, sheets); }) {}

TArtPreparation::~TArtPreparation() {
  // The flag must be set before the join, or the destructor would wait for the whole list.
  FStop.store(true, std::memory_order_relaxed);
  FWorker.join();
}

bool TArtPreparation::Ready(const std::string& board, const std::string& sheet) const {
  TBoardArtCache* cache = FImages->ArtCache();
  // Without a cache there is nothing to wait for, so the answer is true.
  return !cache || ((board.empty() || cache->Board(board)) && cache->Pieces(sheet));
}

// The board art and the sheet the caller names first are prepared first,
// then the rest, boards and sheets taking turns.
void TArtPreparation::Run(const std::vector<std::string>& boards, const std::vector<std::string>& sheets) {
  if (TBoardArtCache* cache = FImages->ArtCache()) {
    // Runs to the longer list's length: 2 boards and 3 sheets go board 0, sheet 0, board 1, sheet
    // 1, sheet 2. After a stop the remaining rounds pass without preparing anything.
    for (size_t i = 0; i < std::max(boards.size(), sheets.size()); ++i) {
      try {
        if (i < boards.size() && !FStop.load(std::memory_order_relaxed) && !cache->Board(boards[i]))
          cache->Keep(boards[i], PrepareBoardArt(boards[i], *FImages));
        if (i < sheets.size() && !FStop.load(std::memory_order_relaxed) && !cache->Pieces(sheets[i]))
          cache->Keep(sheets[i], PreparePieceArt(sheets[i], *FImages));
      } catch (const EBoardResourceError&) {
        // A board that needs it meets the error itself.
      }
      // What the program starts with is ready: the rest yields to the main thread.
      if (i == 0) LowerThreadPriority(BackgroundPrioritySteps);
    }
  }
  // Also reached when the source has no cache. The release pairs with the acquire in Finished, so
  // a thread that sees true also sees the worker's earlier writes.
  FFinished.store(true, std::memory_order_release);
}
