#include "platform/linux/engine_environment.hpp"

#include <glib.h>

#include <array>
#include <vector>

namespace mipo {

namespace {

struct Tuning {
    char const* name;
    char const* value;
};

constexpr std::array tunings {
    // Without a GPU, Mesa's software renderer draws the web process's frames, by default on one
    // thread per processor: for a window this small, handing each frame out and waiting for the
    // threads cost more than the drawing (a fifth of an idle pet's processor time on a machine
    // with 15 processors). One thread draws it instead; a GPU driver never reads this.
    Tuning { "LP_NUM_THREADS", "0" },
    // JavaScriptCore's optimising tiers compile the page's hot functions again and keep what they
    // compile: for a page this small they bought no processor time at rest, and cost about ten
    // megabytes of the web process's memory. The interpreter and the baseline compiler stay.
    Tuning { "JSC_useDFGJIT", "0" },
    // WebKit paints the page's layers with Skia through the GPU. Without one, that GPU is Mesa's
    // software renderer, and what Skia keeps there is the web process's own memory: the web
    // process of a pet left alone climbed by about 10 MB a minute, fell back by 25 MB every few
    // minutes and climbed again, nearly 40 MB above the same pet painted on the processor, which
    // held flat. The idle pet took about a tenth more processor time at the median for it. The
    // layers are still composited through the GPU. A machine with a GPU gets the same choice (not
    // measured here): a window this small is cheap to paint either way.
    Tuning { "WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1" },
    // JavaScriptCore's generational collector sweeps the young objects often and the whole heap
    // only once the old ones fill most of a heap that starts at 32 MB. The pet's polls and bridge
    // requests make short-lived objects many times a second, and those still waiting for their
    // answer at a young collection (a promise, its request text, its closure) move to the old
    // generation and stay there as garbage, with the engine's memory for them: while the pet was
    // carried the live heap after each young collection climbed by about 1.3 MB a minute, and the
    // web process faster still. Every collection now sweeps the whole heap, which holds about 2 MB
    // of live objects: the idle pet collects every two seconds, a few milliseconds each.
    Tuning { "JSC_useGenerationalGC", "0" },
    // Mesa's software renderer takes the commands of each frame in blocks of 64 KB from the C
    // heap and frees them when the frame is drawn. glibc raises its threshold for mapping large
    // blocks on its own, so these blocks came from the compositor thread's heap, in whatever gap
    // was free: each frame touched pages the engine's half-minute trim had just given back, and
    // the heap held about 20 MB free among what it used. Blocks of 64 KB and more now get pages
    // of their own, returned when freed (about 80 mappings a second under a busy user). glibc
    // reads this when a process starts, so it reaches the web process and not the pet's own.
    Tuning { "GLIBC_TUNABLES", "glibc.malloc.mmap_threshold=65536" },
};

std::vector<std::string_view>& set_here()
{
    static std::vector<std::string_view> names;
    return names;
}

}

void tune_engine_environment()
{
    for (auto const& tuning : tunings) {
        if (g_getenv(tuning.name))
            continue;
        g_setenv(tuning.name, tuning.value, TRUE);
        set_here().push_back(tuning.name);
    }
}

std::span<std::string_view const> engine_environment_set() { return set_here(); }

}
