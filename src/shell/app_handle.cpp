#include "shell/app_handle.hpp"

#include "shell/shell.hpp"

#include <mutex>

namespace mipo {

namespace {

// The lock makes "read the cell, then post" one step, so the shell cannot end between the two.
std::mutex lock;
Shell* cell = nullptr;

}

void fill_app_handle(Shell& shell)
{
    std::lock_guard guard(lock);
    if (!cell)
        cell = &shell;
}

void empty_app_handle(Shell& shell)
{
    std::lock_guard guard(lock);
    if (cell == &shell)
        cell = nullptr;
}

bool post_to_app(std::function<void()> task)
{
    std::lock_guard guard(lock);
    if (!cell)
        return false;
    cell->post(std::move(task));
    return true;
}

Shell* app_handle()
{
    std::lock_guard guard(lock);
    return cell;
}

}
