/*
 * Checks the embedded tables and gathers them into one Config, either on the calling thread or on
 * one with a stack of fixed size. The result borrows the assets and icon through spans, so the
 * caller's arrays must outlive it.
 */
#include "core/config.hpp"

#include "core/access_list.hpp"

#include <pthread.h>

#include <algorithm>
#include <exception>
#include <optional>

namespace mipo {

Config build_config(std::span<const AssetEntry> assets, std::span<const unsigned char> icon)
{
    // 16 * 16 * 4, so exactly 1024 bytes.
    if (icon.size() != icon_side * icon_side * 4)
        throw ConfigError("the application icon is not a 16 x 16 RGBA image");
    if (std::ranges::find(assets, std::string_view("/index.html"), &AssetEntry::path) == assets.end())
        throw ConfigError("the embedded UI document has no /index.html");
    return Config { identity, pet_window, access_list(), assets, icon };
}

Config build_config_on_own_thread(std::span<const AssetEntry> assets, std::span<const unsigned char> icon)
{
    // Carries the arguments in and the result or exception out; it lives on the caller's stack.
    struct Job {
        std::span<const AssetEntry> assets;
        std::span<const unsigned char> icon;
        std::optional<Config> config;
        std::exception_ptr error;
    } job { assets, icon, std::nullopt, nullptr };

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 8 * 1024 * 1024);
    pthread_t thread;
    int failed = pthread_create(
        &thread, &attr,
        [](void* data) -> void* {
            auto* job = static_cast<Job*>(data);
            try {
                job->config.emplace(build_config(job->assets, job->icon));
            } catch (...) {
                // An exception must not leave the thread's start function, so it is kept and
                // thrown again after the join.
                job->error = std::current_exception();
            }
            return nullptr;
        },
        &job);
    pthread_attr_destroy(&attr);
    if (failed)
        throw ConfigError("cannot start the configuration thread");
    // Until the join returns, the other thread may still be writing to job.
    pthread_join(thread, nullptr);
    if (job.error)
        std::rethrow_exception(job.error);
    return *job.config;
}

}
