#pragma once
// What the processor offers beyond what the build may assume.

namespace processor {

// AVX2, for the few loops written with its instructions under a target attribute.
inline bool has_avx2()
{
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
#else
    return false;
#endif
}

}  // namespace processor
