/*
 * Publishes one Shell pointer atomically across threads; the first fill wins, later ones change
 * nothing.
 */
#include "app/app_handle.hpp"

#include <atomic>

namespace mipo {

namespace {
std::atomic<Shell*> cell { nullptr };
}

void fill_app_handle(Shell& shell)
{
    Shell* empty = nullptr;
    cell.compare_exchange_strong(empty, &shell);
}

Shell* app_handle() { return cell.load(); }

}
