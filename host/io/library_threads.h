// libvips hands work to its own threads through GLib's locks, which
// ThreadSanitizer does not see. These mark such a hand-off for it: what one
// thread did before handOver(p) is seen by another after takeOver(p). They
// are nothing in any other build.
#pragma once

#if defined(__SANITIZE_THREAD__)
#define FX_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define FX_TSAN 1
#endif
#endif

#ifdef FX_TSAN
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace fx::io {

inline void handOver([[maybe_unused]] const void* p)
{
#ifdef FX_TSAN
    __tsan_release(const_cast<void*>(p));
#endif
}

inline void takeOver([[maybe_unused]] const void* p)
{
#ifdef FX_TSAN
    __tsan_acquire(const_cast<void*>(p));
#endif
}

}  // namespace fx::io
