#include "XdcamOptions.h"

#include "Console.h"
#include "FtpName.h"

#include <CLI/CLI.hpp>

#include <cstdint>
#include <string>

namespace vxcio::tool {

namespace {

constexpr uint32 kMostFrame = INT32_MAX; // devices are told no larger number

constexpr const char* kXdcamFooter =
    "Devices are reached in the mode xdcam, with active transfers: --mode is refused here, --active\n"
    "means nothing.\n";

constexpr const char* kInfoFooter =
    "NAME is ftp://USER:PASSWORD@HOST:PORT/CLIP. The library knows the lines of a device by their ends:\n"
    "any codec that it does not know is video 2, and any rate 25. What the device does not tell is\n"
    "named, and left out of --json but for notTold; exit code 1 where it tells nothing at all.\n";

constexpr const char* kSpaceFooter =
    "NAME is ftp://USER:PASSWORD@HOST:PORT/. The number is printed as the device tells it, and in the\n"
    "device's own unit, which is not known here: compare it with itself alone. One of 0 cannot be told\n"
    "from a refusal, and counts as one.\n";

constexpr const char* kFetchFooter =
    "The device cuts the frames from N up to, but not including, M out of the clip and sends them as an\n"
    "MXF file of their own. It may begin some frames before N, from which a picture can be decoded; a\n"
    "line on standard output tells where it begins; it may hold pictures behind M that others need.\n"
    "TARGET is one file of this system, or a folder that is there, which gets it under the clip's own\n"
    "name. As with copy it is written beside it as TARGET.vxcio-part and gets its name when it is\n"
    "whole: when the device has closed the transfer with a word of success, and the file begins with a\n"
    "whole partition pack and reaches to the footer that this names. A TARGET that is there is replaced.\n"
    "The md5 goes to standard output, for md5sum -c, and exit codes are those of copy. The library\n"
    "waits a minute for data at the most, whatever --time-out says.\n";

CLI::App* Add(CLI::App& xdcam, Options& options, const char* name, Verb which, const char* help,
              const char* about) {
    CLI::App* const verb = xdcam.add_subcommand(name, help);
    verb->fallthrough();
    verb->footer(std::string(about) + kXdcamFooter + xdcam.get_footer());
    verb->callback([&options, which] { options.verb = which; });
    return verb;
}

CLI::Option* AddFrame(CLI::App& verb, const char* name, uint32& frame, const char* help) {
    return verb.add_option(name, frame, help)
        ->required()
        ->check(CLI::Range(uint32{0}, kMostFrame))
        ->type_name("FRAME");
}

void AddNames(CLI::App& verb, Options& options, const char* help) {
    verb.add_option("NAME", options.names, help)->required()->type_name("");
}

} // namespace

void AddXdcamVerbs(CLI::App& xdcam, Options& options, void (*addTarget)(CLI::App&, Options&)) {
    xdcam.require_subcommand(1);
    CLI::App* const info =
        Add(xdcam, options, "info", Verb::XdcamInfo, "Tell what a device knows of clips", kInfoFooter);
    info->add_flag("--json", options.json, "Print one JSON array, an object for each clip");
    AddNames(*info, options, "Clips");
    CLI::App* const space = Add(xdcam, options, "space", Verb::XdcamSpace,
                                "Print the free space of a device, in its own unit", kSpaceFooter);
    space->add_flag("--json", options.json, "Print one JSON object");
    AddNames(*space, options, "The device");
    CLI::App* const fetch = Add(xdcam, options, "fetch", Verb::XdcamFetch,
                                "Fetch some frames of a clip: CLIP TARGET", kFetchFooter);
    AddFrame(*fetch, "--from", options.fromFrame, "The first frame");
    AddFrame(*fetch, "--to", options.toFrame, "The frame behind the last one");
    addTarget(*fetch, options);
    fetch->add_flag("--json", options.json,
                    "Print one JSON object a line: progress, what became of it, and its frames");
    AddNames(*fetch, options, "CLIP TARGET");
}

void CheckXdcam(Options& options) {
    if (options.verb != Verb::XdcamInfo && options.verb != Verb::XdcamSpace &&
        options.verb != Verb::XdcamFetch) {
        return;
    }
    const auto device = [](const std::string& text) {
        std::string reason;
        const std::optional<FtpName> name = IsFtpName(text) ? ParseFtpName(text, reason) : std::nullopt;
        if (!name) {
            throw CLI::ValidationError(InQuotes(WithoutPasswords(text)),
                                       "is no name on a device, ftp://USER:PASSWORD@HOST:PORT/CLIP");
        }
        return *name;
    };
    if (options.ftpMode) {
        throw CLI::ValidationError("--mode", "a device is reached in the mode xdcam alone");
    }
    options.ftpMode = FTPMODE_XDCAM;
    if (options.verb == Verb::XdcamInfo) {
        for (const std::string& name : options.names) {
            device(name);
        }
        return;
    }
    if (options.verb == Verb::XdcamSpace) {
        if (options.names.size() != 1 || !device(options.names.front()).path.empty()) {
            throw CLI::ValidationError("xdcam space", "takes one name, of a device and no clip of it");
        }
        return;
    }
    if (options.names.size() != 2) {
        throw CLI::ValidationError("xdcam fetch", "takes two names, CLIP and TARGET");
    }
    device(options.names.front());
    if (IsFtpName(options.names.back())) {
        throw CLI::ValidationError("xdcam fetch", "TARGET is a file of this system");
    }
    if (options.fromFrame >= options.toFrame) {
        throw CLI::ValidationError("--to", "is the frame behind the last one, and above --from");
    }
}

} // namespace vxcio::tool
