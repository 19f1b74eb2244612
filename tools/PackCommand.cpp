#include "tools/PackCommand.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>

#include "platform/packs/PackLocations.h"
#include "platform/packs/PackState.h"
#include "platform/packs/download/PackDownloadError.h"
#include "platform/packs/download/PackDownloader.h"
#include "tools/ModelFolder.h"

namespace tervala::tools {

namespace {

namespace fs = std::filesystem;

struct Options {
    std::string modelDir;
};

struct Context {
    const packs::PackCatalogue& catalogue;
    CommandOutput output;
    Options options;
};

std::string languageName(const std::string& code) {
    if (code == "ko") {
        return "Korean";
    }
    return code == "en" ? "English" : code;
}

std::string shownSize(std::uint64_t bytes) {
    std::ostringstream text;
    text.precision(1);
    if (bytes >= 1'000'000'000) {
        text << std::fixed << static_cast<double>(bytes) / 1e9 << " GB";
    } else if (bytes >= 100'000) {
        text << std::fixed << static_cast<double>(bytes) / 1e6 << " MB";
    } else {
        text << bytes << " bytes";
    }
    return text.str();
}

const char* originName(packs::PackPlace::Origin origin) {
    switch (origin) {
        case packs::PackPlace::Origin::chosenFolder:
            return "the model folder you chose";
        case packs::PackPlace::Origin::installed:
            return "downloaded by Tervala";
        case packs::PackPlace::Origin::system:
            return "a pack installed for all users";
        case packs::PackPlace::Origin::hubCache:
            return "the Hugging Face cache";
    }
    return "";
}

// The sum of the folder's files, following the links a hub snapshot is made of.
std::uint64_t folderSize(const std::string& folder) {
    std::uint64_t total = 0;
    std::error_code error;
    for (const auto& file : fs::directory_iterator(folder, error)) {
        if (file.is_regular_file(error)) {
            total += file.file_size(error);
        }
    }
    return total;
}

class Pack {
public:
    explicit Pack(const Context& context)
        : context_(context),
          entry_(*context.catalogue.find("ko", "en")),
          locations_(
              packs::PackLocations::fromEnvironment(chosenModelFolder(context.options.modelDir))),
          out_(context.output.out),
          err_(context.output.err) {}

    int status() const {
        out_ << languageName(entry_.source) << " → " << languageName(entry_.target) << ": "
             << entry_.repository << " at revision " << entry_.revision << "\n";
        out_ << "Licence: " << entry_.licence << " (" << entry_.licenceUrl << ")\n";
        noteUnusableChosenFolder();
        const auto place = locations_.locate(entry_);
        if (place) {
            out_ << "Installed: yes, " << originName(place->origin) << "\n";
            out_ << "Folder: " << place->folder << "\n";
            out_ << "Size: " << shownSize(folderSize(place->folder)) << "\n";
            return 0;
        }
        out_ << "Installed: no (download it with \"tervala pack download\")\n";
        out_ << "Folder: " << locations_.installFolder(entry_) << " (where it goes)\n";
        const auto size = entry_.knownSize();
        out_ << "Size: " << (size ? shownSize(*size) : "said when the download starts") << "\n";
        return 0;
    }

    int download() const {
        if (const auto place = locations_.locate(entry_)) {
            out_ << "The pack is already in " << place->folder << " (" << originName(place->origin)
                 << "); there is nothing to download.\n";
            return 0;
        }
        std::uint64_t shownTenth = 0;
        packs::PackDownloader::Options options;
        options.onProgress = [&](const packs::PackProgress& progress) {
            show(progress, shownTenth);
        };
        const packs::PackDownloader downloader(entry_, locations_, options);
        try {
            const packs::PackDownloader::Plan plan = downloader.measure();
            out_ << "Downloading " << entry_.repository << " (" << shownSize(plan.totalSize())
                 << ") into " << locations_.installFolder(entry_) << "\n";
            downloader.download(plan);
        } catch (const packs::PackDownloadError& error) {
            if (context_.output.terminal) {
                out_ << "\n";
            }
            err_ << "tervala: the download failed: " << error.what() << "\n";
            if (error.resumable()) {
                err_ << "Run \"tervala pack download\" again to retry; what has arrived is kept.\n";
            }
            return 1;
        }
        out_ << (context_.output.terminal ? "\n" : "") << "Installed in "
             << locations_.installFolder(entry_) << "\n";
        return 0;
    }

    int remove() const {
        const std::string folder = locations_.installFolder(entry_);
        try {
            if (locations_.removeInstalled(entry_)) {
                out_ << "Removed " << folder << "\n";
                return 0;
            }
        } catch (const std::exception& error) {
            err_ << "tervala: cannot remove " << folder << ": " << error.what() << "\n";
            return 1;
        }
        err_ << "tervala: there is no pack downloaded by Tervala in " << folder << "\n";
        if (const auto place = locations_.locate(entry_)) {
            err_ << "The pack in " << place->folder << " (" << originName(place->origin)
                 << ") is not Tervala's to remove.\n";
        }
        return 1;
    }

private:
    void noteUnusableChosenFolder() const {
        const std::string& chosen = locations_.roots().chosenFolder;
        if (chosen.empty()) {
            return;
        }
        if (const auto missing = packs::PackLocations::missingFiles(chosen); !missing.empty()) {
            out_ << "Model folder " << chosen << " is not used: it lacks ";
            for (std::size_t i = 0; i < missing.size(); ++i) {
                out_ << (i > 0 ? ", " : "") << missing[i];
            }
            out_ << "\n";
        }
    }

    void show(const packs::PackProgress& progress, std::uint64_t& shownTenth) const {
        if (progress.total == 0) {
            return;
        }
        // Files the hub gave no size for count in done but not in total.
        const std::uint64_t done = std::min(progress.done, progress.total);
        const std::uint64_t percent = done * 100 / progress.total;
        const std::string amount = shownSize(done) + " of " + shownSize(progress.total);
        if (context_.output.terminal) {
            constexpr std::uint64_t width = 30;
            const std::uint64_t filled = done * width / progress.total;
            out_ << "\r[" << std::string(filled, '#') << std::string(width - filled, '-') << "] "
                 << percent << "%  " << amount << "   " << std::flush;
        } else if (percent / 10 > shownTenth) {
            shownTenth = percent / 10;
            out_ << "Downloaded " << shownTenth * 10 << "% (" << amount << ")\n";
        }
    }

    const Context& context_;
    packs::PackEntry entry_;
    packs::PackLocations locations_;
    std::ostream& out_;
    std::ostream& err_;
};

}  // namespace

void addPackCommand(CLI::App& app, int& exitCode) {
    addPackCommand(app, exitCode, packs::PackCatalogue::standard(),
                   {std::cout, std::cerr, ::isatty(STDOUT_FILENO) == 1});
}

void addPackCommand(CLI::App& app, int& exitCode, const packs::PackCatalogue& catalogue,
                    const CommandOutput& output) {
    auto context = std::make_shared<Context>(Context{catalogue, output, {}});
    auto* pack = app.add_subcommand("pack", "The Korean→English translation pack");
    pack->require_subcommand(1);
    // --model-dir is accepted after the action too.
    pack->fallthrough();
    pack->add_option("--model-dir", context->options.modelDir,
                     "A folder of your own that holds the model (default: the setting's)");
    const auto run = [context, &exitCode](int (Pack::*action)() const) {
        exitCode = (Pack(*context).*action)();
    };
    pack->add_subcommand("status", "Which pack, where it is, its size and licence")
        ->callback([run] { run(&Pack::status); });
    pack->add_subcommand("download", "Download the pack from the Hugging Face hub")
        ->callback([run] { run(&Pack::download); });
    pack->add_subcommand("remove", "Remove the pack Tervala downloaded")->callback([run] {
        run(&Pack::remove);
    });
}

}  // namespace tervala::tools
