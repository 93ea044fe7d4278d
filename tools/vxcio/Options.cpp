#include "Options.h"

#include "Console.h"
#include "ExitCodes.h"
#include "FileOptions.h"
#include "FtpName.h"
#include "GetOptions.h"
#include "PlugOptions.h"
#include "Sizes.h"
#include "XdcamOptions.h"

#include <CLI/CLI.hpp>

#include <functional>
#include <sstream>

namespace vxcio::tool {

namespace {

constexpr uint64 kMostBlock = 0x7FFFFFFF; // a read counts its bytes in an int

constexpr uint64 kMostPreRead = 0x7FFFFFFF;
constexpr uint32 kCopyPreRead = 8u << 20;
constexpr uint64 kLeastTimeOut = 1000; // the library takes less for a mistake

constexpr const char* kCommonFooter =
    "Every verb also takes -v, --log FILE, --log-level N, --settings FILE and --time-out MS, and for FTP "
    "names\n"
    "--active, --mode NAME and --netrc FILE (vxcio --help).\n"
    "Sizes take K, M and G (1024). A name that begins with '-' goes behind '--'.";

constexpr const char* kNamesFooter =
    "FIRST*SECOND names two copies of one clip: what one does not deliver in time comes from the other.\n"
    "A star that is part of a name is written twice, 'a**b'; one at its start may stand alone.\n"
    "@FILE is one stream of the files that FILE names, one a line, each may be FIRST*SECOND, or a URL where\n"
    "none of them is; relative names count from FILE's folder, blank lines and lines that begin with # are\n"
    "skipped. A file whose name begins with '@' is written ./@name.\n"
    "ftp://USER:PASSWORD@HOST:PORT/PATH is a file on a server, http://... and https://... one on a web "
    "server\n"
    "(vxcio --help).\n";

constexpr const char* kMainFooter =
    "ftp://USER:PASSWORD@HOST:PORT/PATH names a file on an FTP server. PATH counts from the folder in which "
    "the\n"
    "session begins, and as a whole where it starts with %2F; %20 is a blank, %25 a '%'. Without a USER it "
    "is "
    "the\n"
    "one of the netrc file, else anonymous; without a PASSWORD it is what VXCIO_FTP_PASSWORD holds (where "
    "the "
    "name\n"
    "has a USER), else that of the netrc file. Passwords are shown nowhere, and wiped from the list of "
    "processes\n"
    "once they have been read; better is not to write them into a name at all. Transfers are passive, with "
    "IPv4.\n"
    "\n"
    "http://USER:PASSWORD@HOST:PORT/PATH?QUERY and https:// name a file on a web server, to be read alone.\n"
    "Blanks and what is no ASCII may stand as they are; a '%', '?' or '#' of the path itself is written %25, "
    "%3F\n"
    "or %23. Every name that begins with 'http' is taken for a URL: a file of such a name is written "
    "./httpd.conf.\n"
    "\n"
    "Exit codes: 0 all is well; 1 something could not be opened, read, written or called; 2 wrong usage;\n"
    "3 md5 -c or --verify found a digest that differs, or exists a name that is not there; 4 copy, get or "
    "put "
    "could\n"
    "not write its target;\n"
    "130 interrupted by Ctrl-C or SIGTERM (a second one ends the tool at once); 141 the reader of\n"
    "standard output went away.\n"
    "Results go to standard output, all else to standard error.";

// What CLI11 asks for: an empty text for a good value, else the complaint.
CLI::Validator SizeUpTo(uint64 least, uint64 most) {
    return CLI::Validator(
        [least, most](std::string& text) -> std::string {
            const std::optional<uint64> size = ParseSize(text);
            if (!size) {
                return "'" + Shown(text) +
                       "' is no size: write a number, with K, M or G behind it if you like";
            }
            if (*size < least || *size > most) {
                return "'" + Shown(text) + "' is out of range: " + std::to_string(least) + " to " +
                       std::to_string(most) + " bytes";
            }
            return {};
        },
        "");
}

CLI::Validator Milliseconds() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            const bool plain = text.find_first_not_of("0123456789") == std::string::npos;
            const std::optional<uint64> number = plain ? ParseSize(text) : std::nullopt;
            if (!number || *number < kLeastTimeOut || *number > UINT32_MAX) {
                return "'" + Shown(text) + "' is no time-out: " + std::to_string(kLeastTimeOut) + " to " +
                       std::to_string(UINT32_MAX) + " milliseconds, the last of which means no limit";
            }
            return {};
        },
        "");
}

// Adds an option that takes a size; `take` gets the number.
CLI::Option* AddSize(CLI::App& app, const std::string& name, const std::string& help, uint64 least,
                     uint64 most, const std::function<void(uint64)>& take) {
    CLI::Option* option = app.add_option_function<std::string>(
        name, [take](const std::string& text) { take(ParseSize(text).value_or(0)); }, help);
    option->check(SizeUpTo(least, most));
    return option->type_name("SIZE");
}

void AddNames(CLI::App& app, Options& options, const std::string& help) {
    app.add_option("NAME", options.names, help)->required()->type_name("");
}

// The parser takes "[a,b]" apart into two names. A mark at its end keeps such a name whole.
constexpr char kWhole = '\x01';

std::vector<std::string> Guarded(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = argc - 1; i > 0; --i) { // the parser wants them from the last to the first
        arguments.emplace_back(argv[i]);
        if (arguments.back().starts_with('[')) {
            arguments.back() += kWhole;
        }
    }
    return arguments;
}

void Unguard(std::string& text) {
    if (text.starts_with('[') && text.ends_with(kWhole)) {
        text.pop_back();
    }
}

void Unguard(std::optional<std::string>& text) {
    if (text) {
        Unguard(*text);
    }
}

void Unguard(Options& options) {
    for (std::string& name : options.names) {
        Unguard(name);
    }
    Unguard(options.logFile);
    Unguard(options.settingsFile);
    Unguard(options.setting);
    Unguard(options.value);
    Unguard(options.section);
    Unguard(options.plug);
    Unguard(options.netrcFile);
}

CLI::App* AddVerb(CLI::App& parent, const std::string& name, const std::string& help) {
    CLI::App* const verb = parent.add_subcommand(name, help);
    verb->fallthrough();
    verb->footer(kCommonFooter);
    return verb;
}

// What every verb knows that reads.
void AddReading(CLI::App& verb, Options& options) {
    AddSize(verb, "--pre-read", "Keep a ring of at least so many bytes read ahead", 1, kMostPreRead,
            [&options](uint64 size) { options.preRead = static_cast<uint32>(size); });
    verb.add_flag("--join", options.join, "All names are one stream, in their order");
    verb.footer(std::string(kNamesFooter) + kCommonFooter);
}

void AddInfo(CLI::App& app, Options& options) {
    CLI::App* const verb =
        AddVerb(app, "info", "Tell what serves a name, its size, and what its disk asks for");
    verb->add_flag("--json", options.json, "Print one JSON array, an object for each name");
    AddReading(*verb, options);
    AddNames(*verb, options, "File, FIRST*SECOND, @FILE, FTP name or URL");
    verb->callback([&options] { options.verb = Verb::Info; });
}

void AddCat(CLI::App& app, Options& options) {
    CLI::App* const verb = AddVerb(app, "cat", "Read through the library and write to standard output");
    AddSize(*verb, "--offset", "First byte; one at or beyond the end gives nothing", 0, INT64_MAX,
            [&options](uint64 size) { options.offset = size; });
    AddSize(*verb, "--length", "Most bytes; fewer come where the file ends before", 0, INT64_MAX,
            [&options](uint64 size) { options.length = size; });
    verb->add_flag("--unbuffered", options.unbuffered, "Read past the system's cache");
    AddSize(*verb, "--block", "Bytes of one read, up to 2147483647 (1M)", 1, kMostBlock,
            [&options](uint64 size) { options.block = static_cast<uint32>(size); });
    AddReading(*verb, options);
    AddNames(*verb, options, "File, FIRST*SECOND or @FILE; more than one with --join");
    verb->callback([&options] {
        options.verb = Verb::Cat;
        if (options.names.size() > 1 && !options.join) {
            throw CLI::ValidationError("cat", "takes one name, or several with --join");
        }
    });
}

void AddMd5(CLI::App& app, Options& options) {
    CLI::App* const verb = AddVerb(app, "md5", "Print or check digests, made by the library while it reads");
    verb->add_flag("-c,--check", options.check,
                   "The names are lists of digests (- is standard input): check the files they name");
    verb->add_flag("--unbuffered", options.unbuffered, "Read past the system's cache");
    verb->add_flag("--json", options.json, "Print one JSON array, an object for each file");
    AddReading(*verb, options);
    AddNames(*verb, options,
             "File, FIRST*SECOND or @FILE; list of digests with -c, whose names count as they stand");
    verb->callback([&options] {
        options.verb = Verb::Md5;
        if (options.check && options.join) {
            throw CLI::ValidationError("--join", "cannot be used with -c");
        }
    });
}

// What the copy's own help tells besides.
constexpr const char* kCopyFooter =
    "TO is one file, or a folder that is there, which gets each FROM under its own name. TO is taken as it\n"
    "stands, but for a drive letter of the drive map. The copy is written beside it as TO.vxcio-part (with "
    "a\n"
    "number behind it where that name is taken) and gets its name when it is whole: until then a TO that is\n"
    "there stays as it was. What a failed or interrupted copy leaves is told with its name and size. The md5 "
    "of\n"
    "each copy goes to standard output, for md5sum -c.\n"
    "The copy ends with exit code 4 where TO could not be written.\n"
    "A TO on a server is one file, or a folder that is there. The file is sent under the name "
    "TO.vxcio-part,\n"
    "which nobody may have, and renamed when the server tells the size that was sent; where the server "
    "refuses\n"
    "that because of the former file, that one is deleted first. In the modes exploded and xdcam it is sent "
    "under\n"
    "its own name at once. --verify reads it back from the server, and --block is what is sent at once; "
    "--unbuffered\n"
    "and --buffer mean nothing there, and --append and --sync are refused.\n";

// What every verb knows that makes a copy.
void AddTarget(CLI::App& verb, Options& options) {
    verb.add_flag("--unbuffered", options.targetUnbuffered, "Write past the system's cache");
    AddSize(verb, "--buffer", "Bytes of the ring in front of the writer thread, 0 for no thread (32M)", 0,
            kMostBlock, [&options](uint64 size) { options.targetBuffer = static_cast<uint32>(size); });
    AddSize(verb, "--block", "Bytes of one write; to a file, with a ring of 1M or less, 512K (1M)", 1,
            kMostBlock, [&options](uint64 size) { options.targetBlock = static_cast<uint32>(size); });
    verb.add_flag("--verify", options.verify,
                  "Force the copy to the disk, read it back from there, and compare (exit code 3)");
    verb.add_flag("--sync", options.sync, "Force the copy and its name to the disk");
    verb.add_flag("--discard", options.discard, "Remove what a failed or interrupted copy has written");
}

void AddCopy(CLI::App& app, Options& options) {
    CLI::App* const verb = AddVerb(app, "copy", "Copy through the library, with the digest made on the way");
    AddTarget(*verb, options);
    verb->add_flag("--append", options.append,
                   "Write at the end of TO; after a failure TO is cut back to what it was");
    verb->add_flag("--read-unbuffered", options.unbuffered, "Read past the system's cache");
    verb->add_flag("--json", options.json,
                   "Print one JSON object a line: progress, and what became of each file");
    AddSize(*verb, "--pre-read", "Keep a ring of at least so many bytes read ahead, 0 for none (8M)", 0,
            kMostPreRead, [&options](uint64 size) { options.preRead = static_cast<uint32>(size); });
    verb->add_flag("--join", options.join, "All FROMs are one stream, in their order");
    AddNames(*verb, options, "FROM... TO. FROM: file, FIRST*SECOND, @FILE, FTP name or URL");
    verb->footer(std::string(kCopyFooter) + kNamesFooter + kCommonFooter);
    verb->callback([&options] {
        options.verb = Verb::Copy;
        if (options.names.size() < 2) {
            throw CLI::ValidationError("copy", "takes at least two names, the last of which is the target");
        }
        if (!options.preRead) {
            options.preRead = kCopyPreRead;
            options.isPreReadAsked = false;
        }
    });
}

constexpr const char* kPathFooter =
    "For each NAME: the name that a file of that name is opened by, and which rule decided (names of media "
    "such\n"
    "as DVD*, LOCAL\\, the setting NotCall_UNC2LOCAL, a share that is known); the local file of a share's "
    "name and\n"
    "the share's name of a local file, whatever the setting says; and the file of this system that is opened "
    "in\n"
    "the end, which need not be there. A name of this system is looked up with '\\' in the place of '/', as "
    "the\n"
    "table of shares has it. Names of servers and URLs are left alone.\n";

void AddNetNames(CLI::App& app, Options& options) {
    CLI::App* const path = AddVerb(
        app, "path", "Tell what becomes of names: rules of media, shares, and the file of this system");
    path->add_flag("--json", options.json, "Print one JSON array, an object for each name");
    AddNames(*path, options, "File, name on a share or drive, or any other name, taken as it stands");
    path->footer(std::string(kPathFooter) + kCommonFooter);
    path->callback([&options] { options.verb = Verb::Path; });
    CLI::App* const shares =
        AddVerb(app, "shares", "List the shares that are folders of this machine, or that folders lead to");
    shares->add_flag("--json", options.json, "Print one JSON object");
    shares->callback([&options] { options.verb = Verb::Shares; });
}

void AddSettings(CLI::App& app, Options& options) {
    CLI::App* const verb = AddVerb(app, "settings", "List, read and change the settings of the library");
    verb->require_subcommand(1);
    const auto add = [&](const char* name, const char* help, Verb which, bool named) {
        CLI::App* const sub = AddVerb(*verb, name, help);
        if (named) {
            sub->add_option("SETTING", options.setting,
                            "Name of a setting, or SECTION\\NAME such as DriveMap\\D")
                ->required()
                ->type_name("");
            sub->add_option("--section", options.section,
                            "Whole path of the section, for names the library does not know")
                ->type_name("PATH");
        }
        sub->callback([&options, which] { options.verb = which; });
        return sub;
    };
    add("list", "Every setting with its value, default and meaning", Verb::SettingsList, false)
        ->add_flag("--json", options.json, "Print one JSON object");
    add("get", "Print one value; exit code 1 when it is not set", Verb::SettingsGet, true)
        ->add_flag("--json", options.json, "Print one JSON object");
    add("set", "Set one value in the user's file", Verb::SettingsSet, true)
        ->add_option("VALUE", options.value, "Text, or a number (decimal or 0x) where the setting is one")
        ->required()
        ->type_name("");
    add("unset", "Remove one value from the user's file", Verb::SettingsUnset, true);
}

void AddCommon(CLI::App& app, Options& options) {
    app.add_flag("-v,--verbose", options.verbose, "Show the library's own log on standard error");
    app.add_option("--log", options.logFile, "Write the library's own log to the end of this file")
        ->type_name("FILE");
    app.add_option_function<int>(
           "--log-level", [&options](const int& level) { options.logLevel = static_cast<INFOTYPE>(level); },
           "Highest level of both: 1 errors, 4 also path conversion, 8 everything (8)")
        ->check(CLI::Range(1, 8))
        ->type_name("N");
    app.add_option("--settings", options.settingsFile, "Use this settings file alone")->type_name("FILE");
    app.add_option_function<std::string>(
           "--time-out",
           [&options](const std::string& text) {
               options.timeOut = static_cast<uint32>(ParseSize(text).value_or(0));
               options.ftpTimeOut = options.timeOut;
           },
           "How long one operation on one of two copies, or on a target, may take in this run, whatever the "
           "settings say "
           "(HandleTimeOut, WriteHandleTimeOut); 10000 where they say nothing. How long an FTP or web server "
           "may take to "
           "answer, or to send data (FtpTimeOut, HttpTimeOut); 60000 where they say nothing")
        ->check(Milliseconds())
        ->type_name("MS");
}

} // namespace

std::optional<int> ParseOptions(int argc, char** argv, Options& options) {
    CLI::App app("vxcio - look at, read, copy and check media files through VXCSoftCodecIO", "vxcio");
    app.set_version_flag("--version", "vxcio " VXCIO_VERSION);
    app.require_subcommand(1);
    app.footer(kMainFooter);
    AddCommon(app, options);
    AddFtpOptions(app, options);
    AddInfo(app, options);
    AddCat(app, options);
    AddMd5(app, options);
    AddCopy(app, options);
    AddGetVerbs(app, options, kCommonFooter);
    AddFileVerbs(app, options, kCommonFooter);
    AddNetNames(app, options);
    AddSettings(app, options);
    AddPlugVerbs(*AddVerb(app, "plug", "Load and call plug-ins in a process of another width"), options,
                 kCommonFooter);
    AddXdcamVerbs(*AddVerb(app, "xdcam", "Ask an XDCAM device for clips, space and stretches of clips"),
                  options, AddTarget);
    try {
        app.parse(Guarded(argc, argv));
        Unguard(options);
        CheckFtpNames(options);
        CheckHttpNames(options);
        CheckXdcam(options);
        CheckGetOptions(options);
    } catch (const CLI::ParseError& error) {
        std::ostringstream out;
        std::ostringstream complaint;
        if (app.exit(error, out, complaint) == 0) {
            Print(out.str());
            return kExitOk;
        }
        Complain(WithoutPasswords(error.what()));
        PrintErrorLine("Run 'vxcio --help', or 'vxcio VERB --help'.");
        return kExitUsage;
    }
    return std::nullopt;
}

} // namespace vxcio::tool
