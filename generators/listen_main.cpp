// tessivar_listen: the listening proxies of every program of a preset bank, the numbers
// the factory programs were tuned by.
//
//   tessivar_listen BANK.xml RESOURCE_DIR [SLOT NAME=VALUE...]
//
// With a slot, only that program is measured, with the settings on top (for tuning).
// Per program: the peak over the three standard renders, the lattice runaways, the echo
// level of a click over time, the colour movement on noise, and the spectral distance to
// the nearest other program and to the same program with Mix 0.1 higher (a tweak that
// does not make another sound). Then the loudness checks: the peak in dBFS on plucks, a
// voice and a click train at -3 dBFS, with the program's bitmaps and with its values
// alone (the bitmaps a fresh instance has, #0 and #0, as in a host that applies a
// preset's values but not its state).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/FactoryBankFile.h"
#include "factory/ProgramListening.h"
#include "platform/bundle/BundleRegistry.h"
#include "presets/BankFile.h"
#include "presets/BankXmlReader.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: tessivar_listen BANK.xml RESOURCE_DIR [SLOT NAME=VALUE...]\n");
        return 2;
    }
    using namespace tsv::factory;
    try {
        REGISTER_BUNDLE(argv[2]);
        const std::string bank = argv[1];
        auto entries = tsv::cli::FactoryBankFile::entries(bank);
        const std::vector<std::string> settings(argv + std::min(argc, 4), argv + argc);
        if (argc > 3) {
            const int only = std::stoi(argv[3]);
            std::erase_if(entries, [only](const auto& e) { return e.slot != only; });
        }
        std::vector<ListeningReport> reports;
        std::vector<double> tweak;
        const auto model = vx::BankXmlReader::read_text(vx::BankFile::read(bank));
        for (const auto& e : entries) {
            reports.push_back(ProgramListening::listen(bank, e.slot, settings));
            const std::string* mix = model->presets[std::size_t(e.slot)]->find_attribute("Mix", "value");
            const double tweaked_mix = std::min(1.0, (mix ? std::stod(*mix) : 0.5) + 0.1);
            std::vector<std::string> tweak_settings = settings;
            tweak_settings.push_back("Mix=" + std::to_string(tweaked_mix));
            const StereoSignal m = ProgramListening::render(bank, e.slot, tweak_settings, ProgramListening::melody());
            tweak.push_back(BandSonogram::distance(*reports.back().melody,
                                                      BandSonogram(m.left, m.right, ProgramListening::sample_rate)));
        }
        std::printf("%-4s %-18s %6s %4s %7s %7s %7s %7s %6s %6s %6s %6s\n", "slot", "name", "peak", "run", "echo<1s",
                    "1-2s", "2-3s", "4-5s", "move", "spread", "near", "tweak");
        for (std::size_t i = 0; i < reports.size(); ++i) {
            double nearest = 1e9;
            std::size_t who = i;
            for (std::size_t j = 0; j < reports.size(); ++j) {
                if (j == i) continue;
                const double d = BandSonogram::distance(*reports[i].melody, *reports[j].melody);
                if (d < nearest) nearest = d, who = j;
            }
            const ListeningReport& r = reports[i];
            std::printf("%-4d %-18s %6.3f %4llu %7.1f %7.1f %7.1f %7.1f %6.2f %6.2f %6.2f %6.2f  (%s)%s\n", entries[i].slot,
                        entries[i].name.c_str(), r.peak, static_cast<unsigned long long>(r.runaways), r.echo_db[0],
                        r.echo_db[1], r.echo_db[2], r.echo_db[3], r.movement_db, r.spread_db, nearest, tweak[i], entries[who].name.c_str(),
                        r.finite ? "" : " NOT FINITE");
        }
        std::printf("\n%-4s %-18s %7s %7s %7s   %s\n", "slot", "name", "plucks", "voice", "clicks",
                    "values alone (dBFS)");
        const StereoSignal inputs[3] = {ProgramListening::plucks(), ProgramListening::voice(),
                                        ProgramListening::click_train()};
        const auto db = [](float peak) { return peak > 0.0f ? 20.0 * std::log10(peak) : -200.0; };
        for (const auto& e : entries) {
            std::printf("%-4d %-18s", e.slot, e.name.c_str());
            for (bool values_only : {false, true}) {
                for (const StereoSignal& in : inputs) {
                    tsv::render::EffectSetup setup;
                    setup.bank_path = bank;
                    setup.program = e.slot;
                    setup.parameter_texts = settings;
                    if (values_only) setup.bitmap_left = setup.bitmap_right = "#0";
                    std::printf(" %7.2f", db(ProgramListening::peak(ProgramListening::render(setup, in))));
                }
                std::printf(values_only ? "\n" : "  ");
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tessivar_listen: %s\n", e.what());
        return 1;
    }
    return 0;
}
