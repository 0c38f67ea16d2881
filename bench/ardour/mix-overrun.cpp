// Calls the mixing routines of Ardour 7's libardour (x86 builds) on destination
// buffers surrounded by guard values and counts the (alignment, length) pairs for
// which a routine writes outside the frames it was given. See docs/ardour-export.md.
//
// Build and run (not part of the CMake build: it loads Ardour's own library):
//   g++ -std=c++20 -O1 -rdynamic bench/ardour/mix-overrun.cpp -ldl -o /tmp/mix-overrun
//   LD_LIBRARY_PATH=/usr/lib/ardour7 /tmp/mix-overrun
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <vector>

// libardour refers to these three functions of Ardour's executables; the probe never
// calls anything that uses them.
void vstfx_exit() {}
void vstfx_init(void*) {}
struct _VSTState;
void vstfx_destroy_editor(_VSTState*) {}

namespace {

using Mix = void (*)(float*, const float*, unsigned);
constexpr float kGuard = 7.0f;

struct Finding {
    int bad = 0;
    int total = 0;
    int worst = 0;        // most floats written past the end
    int worst_offset = 0;
    int worst_count = 0;
};

Finding probe(Mix mix) {
    Finding f;
    for (int offset = 0; offset < 16; ++offset) {      // floats past a 64-byte boundary
        for (int count = 0; count <= 200; ++count) {
            std::vector<float> dst(1024, kGuard), src(512, 1.0f);
            const auto base = (reinterpret_cast<std::uintptr_t>(dst.data() + 128) + 63) & ~std::uintptr_t{63};
            float* d = reinterpret_cast<float*>(base) + offset;
            const std::size_t start = static_cast<std::size_t>(d - dst.data());
            mix(d, src.data(), static_cast<unsigned>(count));
            int past = 0;
            for (std::size_t i = start + count; i < dst.size(); ++i)
                if (dst[i] != kGuard) past = static_cast<int>(i - (start + count)) + 1;
            bool before = false;
            for (std::size_t i = 0; i < start; ++i) before = before || dst[i] != kGuard;
            ++f.total;
            if (past || before) ++f.bad;
            if (past > f.worst) {
                f.worst = past;
                f.worst_offset = offset;
                f.worst_count = count;
            }
        }
    }
    return f;
}

}  // namespace

int main() {
    void* lib = dlopen("libardour.so.3", RTLD_NOW | RTLD_GLOBAL);
    if (!lib) {
        std::printf("cannot load libardour.so.3 (LD_LIBRARY_PATH=/usr/lib/ardour7?): %s\n", dlerror());
        return 1;
    }
    struct Routine {
        const char* symbol;
        const char* name;
        bool avx512;
    };
    const Routine routines[] = {
        {"_Z31x86_avx512f_mix_buffers_no_gainPfPKfj", "x86_avx512f_mix_buffers_no_gain", true},
        {"x86_sse_avx_mix_buffers_no_gain", "x86_sse_avx_mix_buffers_no_gain", false},
        {"x86_sse_mix_buffers_no_gain", "x86_sse_mix_buffers_no_gain", false},
    };
    for (const Routine& r : routines) {
        const auto mix = reinterpret_cast<Mix>(dlsym(lib, r.symbol));
        if (!mix) {
            std::printf("%-34s not in this libardour\n", r.name);
            continue;
        }
        if (r.avx512 && !__builtin_cpu_supports("avx512f")) {
            std::printf("%-34s not run: this processor has no AVX-512\n", r.name);
            continue;
        }
        const Finding f = probe(mix);
        std::printf("%-34s %4d of %d (alignment, length) pairs write outside their frames", r.name, f.bad, f.total);
        if (f.worst) std::printf("; up to %d floats past the end (e.g. +%d floats, %d frames)", f.worst,
                                 f.worst_offset, f.worst_count);
        std::printf("\n");
    }
    return 0;
}
