#include "bench/bench_module.h"

// The module's commands register themselves in its own copy of the registry.
extern "C" __attribute__((visibility("default"))) const BenchModule *velmoran_bench_module()
{
    static const BenchModule module{bench_list, bench_has, bench_run};
    return &module;
}
