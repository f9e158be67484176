#pragma once
// Peak and current resident size of the calling process, from /proc (VmHWM, VmRSS), in KiB.

namespace tavno::bench {

long own_peak_kib();
long own_resident_kib();

}  // namespace tavno::bench
