#include "host/core/image.h"

#include <sys/mman.h>
#include <unistd.h>

namespace fx {

void Image::prepareRowsForWriting(int top, int count)
{
    if (count <= 0 || stride() == 0) return;
    static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<std::uintptr_t>(row(top).data());
    const auto end = reinterpret_cast<std::uintptr_t>(row(top + count - 1).data() + stride());
    const std::uintptr_t begin = (first + page - 1) / page * page;
    const std::uintptr_t stop = end / page * page;
    // A kernel without the request (before Linux 5.14) refuses it: the
    // writes then take their faults as before.
    if (stop > begin) madvise(reinterpret_cast<void*>(begin), stop - begin, MADV_POPULATE_WRITE);
}

}  // namespace fx
