#include "app/commands/commands.hpp"
#include "core/config.hpp"
#include "platform/known_folders.hpp"

#include <filesystem>

namespace mipo {

namespace fs = std::filesystem;

namespace {

fs::path folder(Json const& args, Config const& config)
{
    auto const& name = args["directory"].get_ref<std::string const&>();
    if (auto path = known_folder(name, config.identity.identifier))
        return *path;
    throw CommandError("unknown directory '" + name + "'");
}

// Path operations are lexical: they compute names and touch no file.
Json text(fs::path const& path) { return path.lexically_normal().generic_string(); }

}

void add_path_commands(CommandTable& table, CommandContext& context)
{
    Config const& config = context.config;
    auto const path = ArgRule { "path", ArgType::String };
    auto arg = [](Json const& args) { return fs::path(args["path"].get<std::string>()); };

    table["path.resolve_directory"]
        = { { { "directory", ArgType::String } }, [&config](Json const& args) { return text(folder(args, config)); } };
    table["path.resolve"] = { { { "directory", ArgType::String }, path },
        [&config, arg](Json const& args) { return text(folder(args, config) / arg(args)); } };
    table["path.normalize"] = { { path }, [arg](Json const& args) { return text(arg(args)); } };
    table["path.join"] = { { { "paths", ArgType::Strings } }, [](Json const& args) {
                              fs::path joined;
                              for (auto const& part : args["paths"])
                                  joined /= part.get<std::string>();
                              return text(joined);
                          } };
    table["path.dirname"] = { { path }, [arg](Json const& args) { return text(arg(args).parent_path()); } };
    table["path.extname"] = { { path }, [arg](Json const& args) {
                                 auto ext = arg(args).extension().generic_string();
                                 if (ext.empty())
                                     throw CommandError("the path has no extension");
                                 return Json(ext.substr(1));
                             } };
    table["path.basename"] = { { path, { "ext", ArgType::String, true } },
        [arg](Json const& args) {
            auto name = arg(args).filename().generic_string();
            auto ext = args.contains("ext") && args["ext"].is_string() ? args["ext"].get<std::string>() : std::string();
            if (!ext.empty() && name.size() > ext.size() && name.ends_with(ext))
                name.resize(name.size() - ext.size());
            return Json(name);
        } };
    table["path.is_absolute"] = { { path }, [arg](Json const& args) { return Json(arg(args).is_absolute()); } };
}

}
