#include "foreground/foreground_app.hpp"
#include "foreground/foreground_lookup.hpp"

namespace mipo {

Json get_foreground_app()
{
    // The UI polls this every 700 ms and only draws what it gets, so every failure is an
    // answer of null: nothing is thrown and nothing is logged.
    try {
        auto process = find_foreground_process();
        if (!process)
            return nullptr;
        // Another copy of the program is not worth extracting an icon for.
        if (is_own_executable(file_stem(process->executable_path)))
            return nullptr;
        return foreground_answer(process->executable_path, extract_icon(*process));
    } catch (...) {
        return nullptr;
    }
}

}
