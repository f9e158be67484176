#pragma once
// Peak and current resident size of the calling process, from /proc (VmHWM, VmRSS, RssAnon), in
// KiB.

namespace tavno::bench {

long own_peak_kib();
long own_resident_kib();
// The part of the resident size that is the process's own memory rather than pages of mapped
// files (code, fonts), which the kernel shares with other processes and may drop at will.
long own_anonymous_resident_kib();

}  // namespace tavno::bench
