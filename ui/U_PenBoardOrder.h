// The pen board's resampled picture, made off the main thread: a renderer
// that defers its pen board shows the plain picture until this hands it in.
#pragma once

#include <functional>

#include "U_BoardRender.h"
#include "U_JobWorker.h"

// Orders the resampled pen board that Renderer waits for, if any, from
// Worker: the order is read when the job starts, the picture is made on the
// job's thread and handed to Renderer on the main thread, where Taken runs
// if Renderer took it (the art and the size still the ones ordered). The
// renderer outlives the worker.
void OrderPenBoard(TJobWorker& worker, TBoardRenderer& renderer, std::function<void()> taken);
