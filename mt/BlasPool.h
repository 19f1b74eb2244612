#pragma once

namespace mt {

// OpenBLAS's threaded build starts a worker per core as it loads, before main. The engine calls
// BLAS from one thread, so those workers would only hold stacks and buffers and wake now and
// then. This sets OpenBLAS to one thread and ends them; it starts them again only if a caller
// later asks it for more threads. Runs once at start-up, and is safe to call again.
void endBlasPool();

}  // namespace mt
