/*
 * Starts one asynchronous decode per distinct name and hands out the results on request.
 */
#include "U_ImagePreload.h"

TPreloadedImages::TPreloadedImages(std::shared_ptr<const IBoardImageSource> source,
                                   const std::vector<std::string>& names)
    : FSource(std::move(source)) {
  for (const std::string& name : names)
    if (!FDecoded.contains(name))
      FDecoded.emplace(name, std::async(std::launch::async, [images = FSource, name] { return images->Image(name); }));
}

TPreloadedImages::~TPreloadedImages() {
  // A wait, unlike get, does not rethrow what a decode threw.
  for (auto& [name, image] : FDecoded) image.wait();
}

QImage TPreloadedImages::Image(const std::string& name) const {
  const auto found = FDecoded.find(name);
  // The shared future can be read repeatedly; get blocks while decoding runs and rethrows its
  // exception.
  return found == FDecoded.end() ? FSource->Image(name) : found->second.get();
}
