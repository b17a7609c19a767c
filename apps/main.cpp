// The `stampede` executable: play (headless or in a window) or edit a save.
#include <iostream>
#include <string>
#include <vector>

#include "apps/CommandLine.h"
#include "apps/PlayCommand.h"
#include "engine/save/SaveCommand.h"

int main(int argc, char** argv) {
    // The program's own name is skipped; the parser sees only what follows it.
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    std::optional<app::Options> options = app::ParseCommandLine(args, error);
    if (!options) {
        std::cerr << "stampede: " << error << " (see stampede --help)\n";
        // 2 marks a command line that could not be parsed; the message goes to stderr.
        return 2;
    }
    switch (options->mode) {
        case app::Options::Mode::Help:
            std::cout << app::UsageText();
            return 0;
        case app::Options::Mode::Save:
            // Editing a save returns here, so RunGame is never reached in this mode.
            return engine::RunSaveCommand(options->saveArgs, options->savePath, std::cout,
                                          std::cerr, app::SaveCommandRules());
        case app::Options::Mode::Play:
            // Play alone leaves the switch and takes its exit code from RunGame.
            break;
    }
    return app::RunGame(*options);
}
