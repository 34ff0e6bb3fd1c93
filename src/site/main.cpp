// mipo-site: the local companion service that a pet built without a service address talks to.
#include "core/identity.hpp"
#include "platform/known_folders.hpp"
#include "site/site_server.hpp"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <vector>

int main(int argc, char** argv)
{
    using namespace mipo;
    std::vector<std::string_view> args(argv + 1, argv + argc);
    auto parsed = site::parse_site_options(args);
    if (std::holds_alternative<site::ShowUsage>(parsed)) {
        std::cout << site::site_usage;
        return 0;
    }
    if (auto const* problem = std::get_if<std::string>(&parsed)) {
        std::cerr << "mipo-site: " << *problem << "\n" << site::site_usage;
        return 2;
    }
    auto const& options = std::get<site::SiteOptions>(parsed);
    auto folder = options.data_folder;
    if (folder.empty()) {
        auto data = known_folder("appData", identity.identifier);
        if (!data) {
            std::cerr << "mipo-site: no per-user data folder; name one with --data\n";
            return 1;
        }
        folder = *data;
    }

    // Every thread started from here on inherits the blocked signals, so only the wait below
    // takes them and the service stops in an orderly way. A peer that hangs up mid-answer must
    // not end the process.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    signal(SIGPIPE, SIG_IGN);
    if (options.parent != 0) {
        // Asked after the parent has already ended, nobody would send the signal: then stop now.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != static_cast<pid_t>(options.parent))
            return 0;
    }
    // Every held request keeps a connection open: the usual soft limit of 1,024 descriptors would
    // run out just before the cap of held requests does.
    if (rlimit files {}; getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = std::min<rlim_t>(files.rlim_max, std::max<rlim_t>(files.rlim_cur, 65536));
        setrlimit(RLIMIT_NOFILE, &files);
    }

    try {
        site::SiteServer server(options, folder, embedded_assets());
        int port = server.start();
        std::cout << "mipo-site listening on http://localhost:" << port << std::endl;
        int received = 0;
        sigwait(&stop_signals, &received);
        server.stop();
    } catch (std::exception const& error) {
        std::cerr << "mipo-site: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
