/*
 * Turns the arguments into a Launch: options first, then the script they name, then the recording
 * header in that script's text. A header with options causes a second parse over both sets.
 */
#include "Launch.h"

#include "ScriptRecorder.h"
#include "engine/Readable.h"

bool prepareLaunch(const std::vector<std::string>& args, const std::string& version, Launch& launch, std::string& error,
                   bool& badOptions) {
    Options& options = launch.options;
    badOptions = !parseOptions(args, options, error);
    if (badOptions) return false;
    if (options.help || options.version || options.script.empty()) return true;

    // A copy, because options is reset below while messages still need the path.
    const std::string path = options.script;
    std::string text;
    if (!readScriptFile(path, text, error)) {
        error = "can't read script " + path + ": " + error;
        return false;
    }
    if (!parseScript(text, launch.script, error)) {
        error = path + ": " + error;
        return false;
    }
    RecordingHeader header;
    if (!readRecordingHeader(text, header, error) && !error.empty()) {
        error = path + ": " + error;
        return false;
    }
    if (!header.options.empty()) {
        std::vector<std::string> all = header.options;
        all.insert(all.end(), args.begin(), args.end());
        // Starts afresh so nothing from the first parse lingers. With --level 3 recorded and
        // --level 5 given, 5 is applied last and stays.
        options = Options{};
        if (!parseOptions(all, options, error)) {
            error = path + ": line 1: " + error;
            return false;
        }
    }
    if (!header.version.empty() && header.version != version)
        launch.warning = path + " was recorded by version " + engine::readable(header.version) + ", this is " +
                         version + ": the replay may differ";
    return true;
}
