#pragma once

#include "networking/context_pool/context_pool.h"

namespace kqwf {

// Contexts of the shared I/O pool for a reported hardware concurrency.
unsigned shared_pool_size(unsigned hardware_concurrency);

// The process-wide pool for posted work, created and started on first use;
// null when it could not be created.
ContextPool* shared_io_pool();

// The process-wide pool of the asynchronous downloader: one context, started
// by its user.
ContextPool& download_pool();

} // namespace kqwf
