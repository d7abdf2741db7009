/*
 * Resamples the pen board in three nested stages, each returning the next: read the order, compute
 * the picture, hand it over.
 */
#include "U_PenBoardOrder.h"

#include <utility>

void OrderPenBoard(TJobWorker& worker, TBoardRenderer& renderer, std::function<void()> taken) {
  if (!renderer.PenBoardWanted().Art) return;
  worker.Submit([&renderer, taken = std::move(taken)] {
    const TBoardRenderer::TPenBoardOrder order = renderer.PenBoardWanted();
    // Only the order is read on the job's thread.
    return [&renderer, taken, order](const TJobWorker::TPost&) -> TJobWorker::TDelivery {
      // The order may have lapsed since Submit; an empty delivery then hands nothing over and
      // taken does not run.
      if (!order.Art) return {};
      TRGBArray picture = ResampleLanczos(order.Art->NativePen, order.Art->PenWidth, order.Art->PenHeight, order.Size);
      return [&renderer, taken, order, picture = std::move(picture)]() mutable {
        if (renderer.TakePenBoard(order, std::move(picture))) taken();
      };
    };
  });
}
