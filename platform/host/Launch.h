#pragma once
// What a host starts with, read once by prepareLaunch for the desktop program and the
// browser alike (the page makes the address's parameters into the same arguments).
#include <string>
#include <vector>

#include "Options.h"
#include "Script.h"

struct Launch {
    Options options;
    std::vector<ScriptCommand> script;  // --script, read whole before anything starts
    // A recording made by another version: "PATH was recorded by version V, this is W:
    // the replay may differ". Empty otherwise.
    std::string warning;
    bool scripted() const { return !options.script.empty(); }
};

// Parses the arguments (argv[1..]); reads the script they name with readScriptFile
// and parses it; applies a recording's header, whose options come first so that the
// arguments given win. With --help or --version nothing more is read. False with
// `error` at the first failure, as "<what is wrong>" for an option (badOptions set),
// "can't read script PATH: <why>" or "PATH: line N: <what is wrong>" for the script.
bool prepareLaunch(const std::vector<std::string>& args, const std::string& version, Launch& launch, std::string& error,
                   bool& badOptions);
