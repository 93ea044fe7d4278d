#include "FileOptions.h"

#include "Console.h"
#include "FtpName.h"
#include "HttpName.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <iterator>
#include <string_view>

namespace vxcio::tool {

namespace {

constexpr const char* kNamesFooter = "Each NAME is ftp://USER:PASSWORD@HOST:PORT/PATH or a file or folder of "
                                     "this system; a '*' or '@' in it is\n"
                                     "part of the name.\n";

struct ModeName {
    std::string_view name;
    FTPMODE mode;
};

constexpr ModeName kModes[] = {{"normal", FTPMODE_NORMAL},
                               {"delayed", FTPMODE_DELAYED},
                               {"exploded", FTPMODE_EXPLODED},
                               {"xdcam", FTPMODE_XDCAM}};

std::optional<int> ModeOf(const std::string& text) {
    const auto* const named = std::find_if(std::begin(kModes), std::end(kModes),
                                           [&text](const ModeName& one) { return one.name == text; });
    if (named != std::end(kModes)) {
        return named->mode;
    }
    int number = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    const bool isNumber = error == std::errc() && end == text.data() + text.size() && number >= 0;
    return isNumber ? std::optional<int>(number) : std::nullopt;
}

CLI::App* AddFileVerb(CLI::App& app, Options& options, const char* footer, const char* name, Verb which,
                      const char* help, const std::string& about) {
    CLI::App* const verb = app.add_subcommand(name, help);
    verb->fallthrough();
    verb->footer(about + kNamesFooter + footer);
    verb->callback([&options, which] { options.verb = which; });
    verb->add_option("NAME", options.names, "Names")->required()->type_name("");
    return verb;
}

} // namespace

void AddFtpOptions(CLI::App& app, Options& options) {
    app.add_flag("--active", options.active,
                 "FTP: the server opens the data connections. Downloads, too, go in a mode without passive "
                 "transfers then");
    app.add_option_function<std::string>(
           "--mode", [&options](const std::string& text) { options.ftpMode = ModeOf(text); },
           "FTP: normal or 0; delayed or 1 (300 ms before each reply); exploded or 2 (device, user MOVIE); "
           "xdcam or 9 (device); other numbers are like 1 without the delay. All but normal are active "
           "(normal)")
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
                return ModeOf(text)
                           ? std::string()
                           : "'" + Shown(text) + "' is no mode: normal, delayed, exploded, xdcam or a number";
            },
            ""))
        ->type_name("NAME|NUMBER");
    app.add_option("--netrc", options.netrcFile,
                   "FTP: where users and passwords stand that a name does not tell (~/.netrc)")
        ->type_name("FILE");
}

void AddFileVerbs(CLI::App& app, Options& options, const char* footer) {
    CLI::App* const list =
        AddFileVerb(app, options, footer, "ls", Verb::List, "List folders, or tell of single files",
                    "Names stand in their order, links of a server's folder are left out. With -l: d or -, "
                    "size, time (UTC) "
                    "and\nname. Listings of a server hold 32 bits of a size: a file of 4 GiB or more is "
                    "listed with its size "
                    "less a\nmultiple of 4 GiB, which is why --json names that number sizeLow32; info tells "
                    "the whole size. "
                    "A time\nwithout a year is taken for one of this year.\n");
    list->add_flag("-l", options.isLong, "Sizes and times, too");
    list->add_flag("--json", options.json, "Print one JSON array, an object for each name");
    AddFileVerb(
        app, options, footer, "exists", Verb::Exists,
        "Tell whether names are there; exit code 3 where one is not",
        "On a server a name is there if its folder lists it, if it can be entered as a folder, or opened "
        "as a\nfile. Nothing is changed or renamed for it. Exit code 3 where the server refuses "
        "both, 1 where it\ncannot be told.\n")
        ->add_flag("--json", options.json, "Print one JSON array, an object for each name");
    AddFileVerb(app, options, footer, "rm", Verb::Remove, "Remove files, each for good",
                "What cannot be removed is told, and the others are removed all the same.\n");
    CLI::App* const move =
        AddFileVerb(app, options, footer, "mv", Verb::Move, "Give a file or folder another name: FROM TO",
                    "TO is the whole new name, and a file that has it is replaced where the system or the "
                    "server does so. "
                    "FROM\nand TO lie on one server, or both here.\n");
    move->callback([&options] {
        options.verb = Verb::Move;
        if (options.names.size() != 2) {
            throw CLI::ValidationError("mv", "takes two names, FROM and TO");
        }
    });
    AddFileVerb(app, options, footer, "mkdir", Verb::MakeFolder, "Make folders",
                "The folder above is there already.\n");
    AddFileVerb(app, options, footer, "rmdir", Verb::RemoveFolder, "Remove empty folders", "");
}

namespace {

// What a URL cannot be asked for.
const char* AgainstUrls(Verb verb) {
    switch (verb) {
    case Verb::List:
    case Verb::Exists:
        return "a web server is asked for files alone; vxcio info tells whether one is there";
    case Verb::Remove:
    case Verb::Move:
    case Verb::MakeFolder:
    case Verb::RemoveFolder:
        return "nothing is changed on a web server";
    case Verb::Get:
        return "get asks FTP servers; vxcio copy fetches from a URL";
    case Verb::Put:
        return "put sends files of this system to FTP servers; vxcio copy reads from a URL";
    case Verb::XdcamInfo:
    case Verb::XdcamSpace:
    case Verb::XdcamFetch:
        return "a device is reached by an ftp:// name";
    case Verb::PlugLoad:
    case Verb::PlugCall:
    case Verb::PlugBench:
        return "a plug-in and its frames are files of this system";
    default:
        return nullptr;
    }
}

} // namespace

void CheckHttpNames(const Options& options) {
    std::string reason;
    for (const std::string& name : options.names) {
        if (!IsHttpName(name) || options.verb == Verb::Path) {
            continue;
        }
        const std::string shown = InQuotes(WithoutPasswords(name));
        if (const char* const against = AgainstUrls(options.verb)) {
            throw CLI::ValidationError(shown, against);
        }
        if (!ParseHttpName(name, reason)) {
            throw CLI::ValidationError(shown, reason);
        }
        if (options.check) {
            throw CLI::ValidationError("-c", "a list of digests is a file of this system");
        }
        if (options.verb == Verb::Copy && &name == &options.names.back()) {
            throw CLI::ValidationError(shown, "nothing is written to a URL");
        }
    }
}

void CheckFtpNames(const Options& options) {
    std::string reason;
    for (const std::string& name : options.names) {
        if (!IsFtpName(name) || options.verb == Verb::Path) {
            continue;
        }
        if (!ParseFtpName(name, reason)) {
            throw CLI::ValidationError(InQuotes(WithoutPasswords(name)), reason);
        }
        if (options.check) {
            throw CLI::ValidationError("-c", "a list of digests is a file of this system");
        }
    }
    if (options.verb != Verb::Copy || !IsFtpName(options.names.back())) {
        return;
    }
    if (options.append) {
        throw CLI::ValidationError("--append",
                                   "no file on an FTP server is written on, as some servers spoil it");
    }
    if (options.sync) {
        throw CLI::ValidationError("--sync", "an FTP server cannot be asked to force a file to its disk");
    }
}

} // namespace vxcio::tool
