// The process's peak resident memory so far, which a benchmark reports beside its time.
#pragma once

#include <sys/resource.h>

namespace vendrel {

inline double PeakRssMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

} // namespace vendrel
