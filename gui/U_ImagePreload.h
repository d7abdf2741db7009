// Images decoded ahead, each on a worker thread of its own, while start-up
// goes on: the window made later finds the images it starts with ready
// instead of decoding them on the main thread.
#pragma once

#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "U_BoardRender.h"

class TPreloadedImages final : public IBoardImageSource {
 public:
  // Starts decoding the named images from the source at once.
  TPreloadedImages(std::shared_ptr<const IBoardImageSource> source, const std::vector<std::string>& names);
  // Waits for the decoding still running.
  ~TPreloadedImages() override;

  // A preloaded image once its decoding has ended; any other from the source.
  QImage Image(const std::string& name) const override;

 private:
  std::shared_ptr<const IBoardImageSource> FSource;
  std::map<std::string, std::shared_future<QImage>> FDecoded;
};
