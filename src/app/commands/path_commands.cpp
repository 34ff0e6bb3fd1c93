/*
 * Answers the page's questions about paths: finding a known folder, joining and normalizing, and
 * taking a path apart. Path strings pass a length check before they become filesystem paths, and
 * answers that are paths come back normalized with forward slashes. The commands that take a path
 * apart first drop separators at its end. No state is kept between requests, and the configuration
 * serves only to find folders by the program's identifier.
 */
#include "app/commands/commands.hpp"
#include "core/config.hpp"
#include "platform/known_folders.hpp"

#include <filesystem>
#include <string>

namespace mipo {

namespace fs = std::filesystem;

namespace {

// The longest path taken, in bytes. No system opens a longer one (Windows takes 32,767
// characters, Linux 4,096 bytes), and refusing longer ones keeps the lexical work of one request
// small: it grows with the number of parts.
constexpr size_t max_path_bytes = 32767;

void check_length(size_t bytes)
{
    if (bytes > max_path_bytes)
        throw CommandError("path longer than " + std::to_string(max_path_bytes) + " bytes");
}

// Returns the reference it was given, so the result lives only as long as the string passed in,
// here a value inside the request's JSON.
std::string const& checked(std::string const& text)
{
    check_length(text.size());
    return text;
}

std::string const& string_arg(Json const& args, char const* name)
{
    return checked(args[name].get_ref<std::string const&>());
}

fs::path folder(Json const& args, Config const& config)
{
    auto const& name = args["directory"].get_ref<std::string const&>();
    // An unknown name is an error and not an empty path, which would turn path.resolve's answer
    // into a relative path.
    if (auto path = known_folder(name, config.identity.identifier))
        return *path;
    throw CommandError("unknown directory '" + name + "'");
}

// The path without separators at its end, so that "a/b/" names b in a as "a/b" does; a root
// keeps its separator.
fs::path without_trailing_separators(std::string const& text)
{
    fs::path path(text);
    // "a/b/" has an empty file name, so parent_path makes it "a/b" and the loop ends. "/" has no
    // relative part, so it is left alone from the start; without that test the loop would never
    // end on it.
    while (path.has_relative_path() && !path.has_filename())
        path = path.parent_path();
    return path;
}

// Path operations are lexical: they compute names and touch no file.
Json text(fs::path const& path) { return path.lexically_normal().generic_string(); }

}

void add_path_commands(CommandTable& table, CommandContext& context)
{
    Config const& config = context.config;
    auto const path = ArgRule { "path", ArgType::String };
    auto arg = [](Json const& args) { return fs::path(string_arg(args, "path")); };
    auto last_part = [](Json const& args) { return without_trailing_separators(string_arg(args, "path")); };

    table["path.resolve_directory"]
        = { { { "directory", ArgType::String } }, [&config](Json const& args) { return text(folder(args, config)); } };
    // A relative path is placed below the folder and normalized, so "x/../y" in /data gives
    // /data/y. An absolute one replaces the folder, as the path operator / does.
    table["path.resolve"] = { { { "directory", ArgType::String }, path },
        [&config, arg](Json const& args) { return text(folder(args, config) / arg(args)); } };
    table["path.normalize"] = { { path }, [arg](Json const& args) { return text(arg(args)); } };
    table["path.join"] = { { { "paths", ArgType::Strings } }, [](Json const& args) {
                              // An empty list leaves this empty and answers "". An absolute part
                              // starts the path over: "a", "/b", "c" give "/b/c".
                              fs::path joined;
                              for (auto const& part : args["paths"]) {
                                  joined /= checked(part.get_ref<std::string const&>());
                                  // Many short parts can add up past the limit, so the sum is
                                  // checked after each one. size counts native characters, which
                                  // are wide ones on Windows.
                                  check_length(joined.native().size());
                              }
                              return text(joined);
                          } };
    // "/a/b/" gives "/a"; with the last separator kept, parent_path would give "/a/b".
    table["path.dirname"] = { { path }, [last_part](Json const& args) { return text(last_part(args).parent_path()); } };
    table["path.extname"] = { { path }, [last_part](Json const& args) {
                                 // The extension comes with its dot, which substr(1) drops:
                                 // "a.tar.gz" gives "gz". A name such as ".profile" has no
                                 // extension and is refused.
                                 auto ext = last_part(args).extension().generic_string();
                                 if (ext.empty())
                                     throw CommandError("the path has no extension");
                                 return Json(ext.substr(1));
                             } };
    table["path.basename"] = { { path, { "ext", ArgType::String, true } }, [last_part](Json const& args) {
                                  auto name = last_part(args).filename().generic_string();
                                  auto it = args.find("ext");
                                  if (it != args.end() && it->is_string()) {
                                      auto const& ext = checked(it->get_ref<std::string const&>());
                                      // The ending is cut only when something is left: "a.txt"
                                      // without ".txt" is "a", but ".txt" stays whole.
                                      if (!ext.empty() && name.size() > ext.size() && name.ends_with(ext))
                                          name.resize(name.size() - ext.size());
                                  }
                                  return Json(name);
                              } };
    table["path.is_absolute"] = { { path }, [arg](Json const& args) { return Json(arg(args).is_absolute()); } };
}

}
