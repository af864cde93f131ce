#include "platform/memory.h"

#include <QPixmapCache>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace platform {

void boundProcessMemory() {
#ifdef __GLIBC__
  // The blocks of a held result set are large. By default the C library raises its threshold
  // for giving such a block a mapping of its own each time one is freed; later blocks then
  // come from the heap, which keeps their space after they are freed, and every closed window
  // left some megabytes behind. A fixed threshold keeps every large block in a mapping of its
  // own, given back to the system when the block is freed.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
  // The style keeps a drawn picture of every header section size it meets, and grid columns
  // are sized to their values, so new sizes come with every result. A few hundred pictures
  // cover every window on a screen; beyond that the cache only grows.
  QPixmapCache::setCacheLimit(2048);
}

} // namespace platform
